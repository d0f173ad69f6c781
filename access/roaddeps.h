// What the road of a request (queue access, location threads, put requests, command dispatch
// and replies) calls of the parts around it that publish no header of their own yet: the
// request processor, the broker, and the shell's operational errors, debug window and command
// line (the client channel conversion is jxcd.h's, the script-command conversion jxsc.h's).
// Declarations only; each is defined by the part that owns it. The profile's values and
// preference bits are the shell's (prf.h).
#pragma once

#include <windows.h>
#include <cstdint>

#include "jxapi.h"
#include "accesshooks.h"
#include "cslist.h"
#include "csmessages.h"
#include "cssettings.h"
#include "csprofile.h"
#include "jxcd.h"
#include "jxsc.h"

struct Location;
struct DialogWords;
struct DialogAction;
struct DialogTemplate;
struct PendingRequest;
struct ScriptReplyState;

// ---------------------------------------------------------------------------------------------
// The request processor

// Every message a reply reader reads: peer messages, the system's own requests and replies.
// Sets *stop when the reader must end. Returns 0.
int AnalyseCommand(Location* location, int* stop, JXHCONN hconn, JXMD* md, void* data,
                   int32_t length);

// ---------------------------------------------------------------------------------------------
// Script commands of mainframe queue managers

// The conversion and the reply parsing are declared in jxsc.h.
// The script-command window's Submit action.
void IssueJXSC(DialogWords* dialog, DialogAction* action);

// ---------------------------------------------------------------------------------------------
// The broker

// One reply of a broker command; the request is done once all its commands are answered.
// The broker frees its requests itself.
void BrokerProcessReply(PendingRequest* request, const void* reply, const JXMD* md,
                        Location* location);
// The location's reply reader ends (called on it, before its connection goes): the broker
// inquiries it runs end, and their deregistrations go out through the put thread, or are kept
// for the next connection.
void BrokerReaderEnding(Location* location);
// The location's put side has connected (called on the put thread): the deregistrations kept
// for it go out.
void BrokerLocationConnected(Location* location);
// The location is freed (lock 5 held): its inquiries and kept deregistrations go with it.
void BrokerFreeLocation(Location* location);

// ---------------------------------------------------------------------------------------------
// The client channel definition of a location

// ConvertDataJXCD: jxcd.h.

// ---------------------------------------------------------------------------------------------
// The shell

// Operational errors and the debug window's dump are reached through AccessShell
// (accesshooks.h).
