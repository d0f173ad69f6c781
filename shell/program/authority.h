// The authorities file TARVO.AUT: the operations each location's queue manager may be given,
// the default mask, the union of every mask granted, and the menu commands removed outright.
#pragma once

#include <cstdint>
#include <cstdio>

#include "location.h"

// The mask of "all": every operation.
constexpr AuthorityMask AUTHORITY_ALL = {0xFFFFFFFFu, 0xFFFFFFFFu};

// The masks the actions and the menus require, by the keyword whose bits they hold (AllLow is
// every bit of the first word, ChlAuthBit and PubSubBit bits no keyword grants alone).
namespace AuthorityMasks {
inline constexpr AuthorityMask AllLow = {0xFFFFFFFF, 0};
inline constexpr AuthorityMask AuthinfoDisplay = {0x100, 0};
inline constexpr AuthorityMask ChannelDisplay = {0, 0x10000};
inline constexpr AuthorityMask ChlAuthBit = {0x01000000, 0};
inline constexpr AuthorityMask ClusqmDisplay = {0, 0x800};
inline constexpr AuthorityMask CommDisplay = {0x100000, 0};
inline constexpr AuthorityMask LocationCreate = {0, 0x5};
inline constexpr AuthorityMask LocationDelete = {0, 0x9};
inline constexpr AuthorityMask LocationDisplay = {0, 0x1};
inline constexpr AuthorityMask MsgCreate = {0x4, 0};
inline constexpr AuthorityMask MsgDisplay = {0x1, 0};
inline constexpr AuthorityMask NamelistDisplay = {0, 0x1000};
inline constexpr AuthorityMask NetworkDisplay = {0x1000, 0};
inline constexpr AuthorityMask ProcessDisplay = {0, 0x1000000};
inline constexpr AuthorityMask PubSubBit = {0x00010000, 0};
inline constexpr AuthorityMask QmgrAdmin = {0, 0x50000000};
inline constexpr AuthorityMask QmgrDisplay = {0, 0x10000000};
inline constexpr AuthorityMask QmgrJxsc = {0, 0x80000000};
inline constexpr AuthorityMask QueueDisplay = {0, 0x10};
inline constexpr AuthorityMask QueueStats = {0, 0x200};
inline constexpr AuthorityMask QueueUsage = {0, 0x100};
} // namespace AuthorityMasks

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

// Whether the location's authorities let it issue a list command (by its command code) in the
// background: what the list action showing the same objects requires (the cluster queue
// managers and the channel status are shown with the channels). A command no list action
// issues passes. Any thread; the hook of the information refresh.
int LocationListAllowed(Location* location, int32_t command);

// False when "nomenu_" keywords removed the menu command.
bool IsMenuAllowed(int32_t commandId);
// The removed commands, in the order they were added.
int DisabledCommandCount();
int32_t DisabledCommand(int index);
