// The authorities file TARVO.AUT: the operations each location's queue manager may be given,
// the default mask, the union of every mask granted, and the menu commands removed outright.
#pragma once

#include <cstdint>
#include <cstdio>

#include "location.h"

// The mask of "all": every operation.
constexpr AuthorityMask AUTHORITY_ALL = {0xFFFFFFFFu, 0xFFFFFFFFu};

// The union of every mask the file granted (the default once per location); an action that
// concerns no particular location is tested against it. GUI thread.
extern AuthorityMask AuthorityUnion;

// Reads the configuration directory's TARVO.AUT (GUI thread, at the end of the profile): every
// location gets its mask, later locations take theirs from AuthorityForQueueManager. Returns 0.
int ReadAuthorities();
// Reads keywords up to a section tag or the end of input into mask and adds it to the union;
// *tokenLength is the length of the tag left in the token (0 at end of input).
struct ConfigToken;
void ParseAuthorities(int* tokenLength, AuthorityMask* mask, FILE* in, ConfigToken* token);
// Applies one keyword (with an optional leading "!") to the mask; false when it is unknown.
bool ApplyAuthorityKeyword(const char* keyword, AuthorityMask* mask);
// The mask a location of that queue manager gets: its "QM:" section's, else the default.
AuthorityMask AuthorityForQueueManager(const char* qmName);
// The same for a location added now; the union takes it (the location records' hook).
AuthorityMask AuthorityForNewLocation(const char* qmName);
// Forgets everything read (the default mask becomes "all", no command is disabled).
void FreeAuthorities();

// The authority test: no required mask passes; a required first word must be held wholly,
// else the required second word.
bool AuthorityAllows(const AuthorityMask* required, const AuthorityMask* granted);

// False when "nomenu_" keywords removed the menu command.
bool IsMenuAllowed(int32_t commandId);
// The removed commands, in the order they were added.
int DisabledCommandCount();
int32_t DisabledCommand(int index);
