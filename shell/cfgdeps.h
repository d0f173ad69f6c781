// What the configuration files call of the parts around them: start-up and the command line,
// the menus' command usage table, the saved dialog definitions, the authorities file and the
// Filter Manager's named filters. Declared here until those parts publish
// their own headers; each is defined by the part that owns it.
#pragma once

#include <windows.h>
#include <cstdint>
#include <cstdio>

#include "cssettings.h"
#include "cstree.h"
#include "filter.h"

struct ConfigToken;

// The main window, the program state word, the configuration file's full name and the
// read-only switch are cssettings.h's.

// The menus' command usage table: UsageWrite writes its "MNU:" groups; UsageRestore gives the
// row with the command id its last use and average interval (1 when no row has the id).
void UsageWrite(FILE* out);
int UsageRestore(int32_t commandId, int32_t lastUse, int32_t averageInterval);

// The saved dialog definitions ("PDG:" sections).
int ReadPredefinedDialog(FILE* in, ConfigToken* token);
void WritePredefinedDialogs(FILE* out);

// The authorities file, read at the end of the profile.
int ReadAuthorities();

// The Filter Manager's named filters (filter.h): a node holds the pooled name after the tree
// links and the definition text inline after that.
constexpr size_t NAMED_FILTER_TEXT = FILTER_NODE_TEXT; // the text's offset
