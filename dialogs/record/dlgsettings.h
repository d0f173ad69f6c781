// The saved settings of the dialog kinds: the configuration reader fills them from TARVO.CFG
// and the profile and writes them back; the dialog windows place, lay out and fill a new
// dialog by them and store its settings there.
#pragma once

#include <cstdint>

#include "cslist.h"
#include "cstree.h"

struct ListColumn;

// The saved settings of one dialog kind, per location and application-wide; a tree node keyed
// by the kind's title.
constexpr int DLG_TITLE_SIZE = 30;
struct DialogSettings {
    CSTreeNode header;
    char title[DLG_TITLE_SIZE];
    int32_t x, y, cx, cy;     // with one monitor
    int32_t x2, y2, cx2, cy2; // with several
    uint32_t displayFlags;    // DLGS_ bits
    uint32_t exportFlags;
    char* defaultFilter; // own storage, or null
    CSList filters;      // remembered filter texts, in the order they were used
    ListColumn* columns; // own storage, ending with an empty entry; or null
    int32_t refreshInterval;
    int32_t autoExportType;
    char autoExportFile[100];
};

enum DialogSettingsFlags : uint32_t {
    DLGS_FIELDS = 0x8,
    DLGS_BUTTONS = 0x10,
    DLGS_FILTER = 0x20,
    DLGS_REFRESH_STYLE = 0x1000, // cleared with the initial refresh for kinds that never refresh
    DLGS_POSITION_SAVED = 0x2000,
    DLGS_SIZE_SAVED = 0x4000,
    DLGS_INITIAL_REFRESH = 0x8000,
};
constexpr uint32_t DLGS_TOOLBAR = 0x100; // of the second word: the toolbar shown

// The application-wide dialog settings (the profile's "DLG:" sections). Owner: the GUI thread
// (the profile reader at start, the dialog windows afterwards).
extern CSTreeNode* GlobalDialogSettings;
