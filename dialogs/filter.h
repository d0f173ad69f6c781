// The Filter Manager's named filters as the shell sees them. Declarations only; the filter
// language defines everything here.
#pragma once

#include <cstdint>

struct CSTreeNode;

// The named filters (name, filter text), sorted by name.
extern CSTreeNode* NamedFilterTree;

// Adds a named filter from a work block holding the filter text after a 32-byte header, or
// replaces the definition of the filter of that name; *created is 1 for a new name.
CSTreeNode* FilterAdd(void* nodeImage, const char* name, int* created);
// Opens the Filter Manager, or brings it to the front, and selects the named filter.
int FilterManager(const char* filterName);
void FilterManagerSetFont();
