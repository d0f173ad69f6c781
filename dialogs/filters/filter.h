// The named filters (the Filter Manager's collection) and the filter language's bindings to
// the dialog tables. The language itself is in filtlang.h.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "cstree.h"
#include "filtlang.h"

struct DialogTemplate;

// The named filters, ordered by name (case-blind, then exact). A node holds the pooled name
// after the tree header and the definition text inline after that. Owner: the GUI thread
// (the configuration reader, the Filter Manager and the filter compiler all run on it).
extern CSTreeNode* NamedFilterTree;
constexpr size_t FILTER_NODE_TEXT = CS_TREE_HEADER + sizeof(const char*); // the text's offset

// Adds a named filter from a work block holding the filter text at FILTER_NODE_TEXT, or
// replaces the definition of the filter of that name; *created is 1 for a new name. Returns
// the stored node; when storage runs out the existing node (or null) is returned unchanged.
CSTreeNode* FilterAdd(void* nodeImage, const char* name, int* created);
// Adds or replaces a named filter from its name and text.
CSTreeNode* FilterAddText(const char* name, const char* text, int* created);
// Removes the named filter of exactly that name: 0, or 3 when there is none.
int FilterDelete(const char* name);
// The definition of the named filter of exactly that name, or null.
const char* FilterNamedText(const char* name);
// Frees every named filter (program end).
void FilterFreeAll();

// The named filters as the compiler reads "$name" includes.
class FilterTreeLibrary : public FilterLibrary {
  public:
    bool Find(const std::string& name, std::string* text) const override;
};

// The fields of a dialog template (its detail field table when it has one) for a location's
// platform/level mask, as the compiler binds names and value names.
class FilterTemplateFields : public FilterFields {
  public:
    FilterTemplateFields(DialogTemplate* templ, uint32_t maskLow, uint32_t maskHigh)
        : templ_(templ), maskLow_(maskLow), maskHigh_(maskHigh) {}
    int Match(const char* name, FilterField* field) const override;
    bool ValueOf(const FilterField& field, const char* name, int32_t* value) const override;
    const char* LabelOf(const FilterField& field, int32_t value) const override;

  private:
    DialogTemplate* templ_;
    uint32_t maskLow_, maskHigh_;
};

// Points a filter context's output files (fopen) at the profile's directory for them.
void FilterSetFileDirectory(FilterContext* context);

// An event definition's filter (compiled without user variables) evaluated for one event
// message of length bytes: each field the filter names is the message's parameter of the same
// id (a text without its trailing blanks), unset when the message has none; the evaluation has
// a context of its own (no list entry or dialog: only the computing functions, the files under
// fileDirectory and the sink's console take effect). *result is the filter's value (1 with no
// program). 0. Any thread.
int FilterEvaluateEvent(const FilterProgram* program, const void* message, int32_t length,
                        FilterSink* sink, const char* fileDirectory, int32_t* result);

// ---------------------------------------------------------------------------------------------
// The Filter Manager window "DLG_FILTERS" (filtmgr.cpp). Owner of its globals: the GUI thread.

struct DDInstance;
struct WindowBox;
extern HWND FilterManagerWindow;          // the open window, or null
extern DDInstance* FilterManagerInstance; // its dynamic dialog instance while open
// Where the window was last (x, y on every move, cx, cy on every restored size); cx 0 until
// the first opening has been placed.
extern WindowBox FilterManagerPlacement;

// Its controls.
constexpr int FILTM_LIST = 257;    // the names, in tree order, item data the node
constexpr int FILTM_NAME = 258;    // the filter's name
constexpr int FILTM_TEXT = 259;    // the definition
constexpr int FILTM_MESSAGE = 103; // the message line
constexpr int FILTM_APPLY = 131;
constexpr int FILTM_DELETE = 260;
constexpr size_t FILTM_NAME_READ = 300; // characters of the name read (longer ones are refused)

// Opens the Filter Manager, or brings it to the front, and selects the named filter (a leading
// '$' is skipped); without a name, the one the dialog activated last shows in its filter
// field. 0 when the window cannot be created, else 1.
int FilterManager(const char* filterName);
// Opens the manager and selects characters start to end of the shown definition.
int FilterManagerSelect(size_t start, size_t end);
// Re-applies the windows font to the open manager and the data font to its definition.
void FilterManagerSetFont();
LRESULT CALLBACK FilterManagerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
