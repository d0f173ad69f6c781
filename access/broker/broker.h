// Publish/subscribe broker administration: the inquiries of the broker's subscribers and
// publishers (the system's own requests 1026 and 1027), each a short conversation with the
// queued broker of the location's queue manager: register on the identity metatopic, ask for
// an update, forward the publications that answer it, deregister. Everything here runs under
// lock 5, so that the timer's purge never frees an inquiry that a reader is working on.
#pragma once

#include <cstdint>

#include "jxapi.h"

struct Location;
struct PCFMsgCursor;
struct PendingRequest;
struct ReplyRouting;

// An inquiry older than this (seconds) is ended by the purge; the purge runs every 600 s.
constexpr int32_t BROKER_INQUIRY_AGE = 300;
// The subscription name of the program's own registrations.
constexpr const char* BROKER_OWN_SUBSCRIPTION = "RT58";

// The handler of requests 1026 and 1027 (read by the routing's location's reader).
void BrokerInquire(PCFMsgCursor* request, int32_t command, ReplyRouting* routing);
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
// The handler of a broker publication (command 63): forwarded when its correlation id names an
// inquiry's stream, ignored otherwise.
void BrokerAdaptCommand(const void* publication, int32_t length, ReplyRouting* routing);
// Ends every inquiry older than BROKER_INQUIRY_AGE seconds (LocationClock's time), after its
// registrations still standing on the broker are deregistered through the location's put
// thread (kept for the location's next connection when it is not connected), and sends again
// the kept deregistrations that could not be queued. Called by the main window's timer.
void BrokerPurgeRequests();
// Inquiries alive now (for tests and the leak check).
int32_t BrokerInquiryCount();
// Deregistrations kept for the location until the broker has answered them (for tests).
int32_t BrokerKeptCount(const Location* location);
