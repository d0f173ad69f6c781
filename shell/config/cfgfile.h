// The main configuration file TARVO.CFG: its locations with their client channel definitions,
// script histories, dialog settings and event queues, read at start-up and written back safely
// through the ".CFN" and ".BAK" files; and the saved settings of the dialog kinds.
#pragma once

#include <windows.h>
#include <cstdint>
#include <cstdio>

#include "cfglex.h"
#include "cslist.h"
#include "cstree.h"
#include "dlgsettings.h"

struct Location;
struct ObjectRecord;
struct ListColumn;
struct DialogTemplate;
struct EventQueue;
struct EventDef;

// Reads the location part of TARVO.CFG and creates the locations. Returns 0, or 1 when the
// file cannot be opened and mustExist is set, or storage for a client channel ran out.
int ReadConfigFile(int mustExist);
// Start-up, before the locations are read: when TARVO.CFG is missing beside the files a save
// cut short leaves (".CFN", ".BAK"), tells the operator and offers the newest that reads whole
// (else the newest with a location); Yes (the default) makes it TARVO.CFG (with -r it is read
// where it stands), No starts without them (ConfigLocationsRemoved). GUI thread.
void CfgRecoverCutSave();
// Set by start-up while it reads the locations: their problems are shown with the profile's,
// which is read next, in one message. GUI thread.
extern bool ConfigProblemsWithProfile;
// Set by ReadConfigFile when the file it read could not be read whole, so that locations of
// the file may be missing from this run (the network definitions keep theirs). GUI thread.
extern bool ConfigNotReadWhole;
// Set when the operator removed locations in this run (or chose at start not to take those a
// save cut short left): the file may then be saved without any. GUI thread.
extern bool ConfigLocationsRemoved;
// Writes the whole file when it has changed (ProgramState 0x2; never with the read-only
// switch): to the ".CFN" file, flushed to the disk, the old file copied to ".BAK", then the new
// file renamed over the old in one step, so that the configuration name always names a whole
// file. The file begins with CFG_FIRST_LINE and ends with CFG_LAST_LINE, so that a cut one can
// be told. A file that was not read whole (PROGRAM_CONFIG_DAMAGED) is replaced only when the
// operator agrees, and is then kept as read beside the new one (CfgAskToReplaceDamaged);
// TARVO.BAK stays as it was. A save that would hold no location is not made over a file (or a
// ".CFN" file) that holds some unless the operator removed locations (ConfigLocationsRemoved).
// Returns 0 when written, declined or nothing was to be written, 1 when the error box was
// answered with Cancel.
int WriteConfigFile();
constexpr const char* CFG_FIRST_LINE =
    "; TARVO configuration: a file saved whole ends with the line \"; end\"";
constexpr const char* CFG_LAST_LINE = "; end";
// The name with its last three characters replaced ("CFN", "BAK"); false when it does not fit.
bool CfgSiblingName(const char* path, const char* ending, char* name, size_t size);
// False when the file begins with CFG_FIRST_LINE and does not end with CFG_LAST_LINE: it was
// cut short (*lastLine, when given, is then the number of its last line that holds anything).
// True for a file without that first line (saved by an earlier program) or one not there.
bool CfgEndsAsAnnounced(const char* path, int* lastLine);
// Whether the file reads whole: no token of it has to be cut, skipped or refused by the lexer
// and no section is swallowed; with profile, it also has its "AP:" line (the tokens after it
// count) and ends as it announces. The problems go nowhere (a session of their own).
bool CfgFileReadsWhole(const char* path, bool profile);
// The locations a configuration file holds (its lines that begin "QM:" after its "AP:" line),
// or -1 when it cannot be read.
int CfgCountLocations(const char* path);
// Asks the operator whether a file that was not read whole may be replaced, naming where it
// will be kept: the first free name of the file's with its last letter made 'D' (TARVO.CFD,
// TARVO.DFD), then with a number before the extension (TARVO1.CFD ...). 1 when he agrees (the
// name in kept), 0 when he does not, -1 when there is no free name.
int CfgAskToReplaceDamaged(const char* path, char* kept, size_t size);
// Opens the new ".CFN" file for writing ("w"). Tests put in its place a stream that fails
// part-way, as a full disk does.
extern FILE* (*CfgOpenNewFile)(const char* path);
// Writes one "QM:" section with its sub-sections (a walk callback: the stream is the user).
void WriteLocation(Location* location, FILE* out);
// Whether the location is saved: temporary locations and another copy's "ZJX." ones are not.
bool LocationIsSaved(const Location* location);

// The settings of the dialog kind with this title in the tree, made when it has none with
// the start flags: fields and buttons shown (and the filter for a list kind), the toolbar
// shown. Null when the title does not fit the key or storage runs out.
DialogSettings* GetDlgSettings(CSTreeNode** tree, const char* title, bool listKind);

// One "DLG:" section with its "LST:" and "FLT:" into the tree; the token holds the tag that
// ended it (empty at the end of input). Returns 0.
int ReadDlgSection(FILE* in, CSTreeNode** tree, uint32_t maskLow, uint32_t maskHigh,
                   ConfigToken* token);
void WriteDlgSection(DialogSettings* settings, FILE* out);
// Every DialogSettings of the tree in key order.
void WriteDlgSections(CSTreeNode* tree, FILE* out);
// Frees a DialogSettings tree with every record's filter texts and column list.
void FreeDlgSettings(CSTreeNode** tree);
// Copies the sort marks of a kind's default column list into a saved one, unless the saved
// list has any of its own.
void MergeColumnFlags(const ListColumn* defaults, ListColumn* saved);

// The profile's "GDG:" sections: replaced default column lists of the dialog kinds.
int ReadDefaultListSection(FILE* in, ConfigToken* token);
void WriteDefaultListSections(FILE* out);
// Frees the replaced default column lists (each kind gets its built-in one back).
void FreeDefaultLists();

// The "CLN:" attribute lines of a client channel definition record.
void SaveObject(FILE* out, ObjectRecord* record);
int RestoreObject(ConfigToken* token, FILE* in, ObjectRecord* record, DialogTemplate* templ);

// The "EVQ:" and "EV:" sections.
void WriteEventQueue(EventQueue* queue, FILE* out);
void WriteEvent(FILE* out, EventDef* definition);
// Reads one "EVQ:" section with its "EV:" sections into the location (the token holds the
// tag after them). Returns 0.
int ReadEventQueueSection(FILE* in, ConfigToken* token, Location* location, int32_t now);

// Replaces the location's pooled network names (empty text: none); true when they changed.
bool SetNetworkNames(const char* text, Location* location);
// Keeps at most one location with LO_HTTP_DEFAULT (the given one, when it has the bit) and
// remembers the last one in key order as HttpDefaultLocation.
void SetHttpDefaultLocation(Location* location);
