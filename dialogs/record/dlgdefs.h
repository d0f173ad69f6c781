// The records of the saved dialog definitions: a named object list dialog of one kind for one
// queue manager with its filter, object name, placement, refresh and export settings, and the
// rows of the dialog type table. The shell keeps the definitions (savedefs.h); a dialog opened
// from one reads it and keeps its state there.
#pragma once

#include <cstdint>

#include "cstree.h"

struct DialogWords;

constexpr int32_t DLGDEF_NOT_SET = -999999999;
constexpr int DLGDEF_NAME = 50;
constexpr int DLGDEF_FILTER = 100;
constexpr int DLGDEF_FILE = 100;
// The name of the automatic definitions recorded for the dialogs open at shutdown.
constexpr const char* DLGDEF_AUTOMATIC = "#";
// Dialog types that need no location.
constexpr int32_t DLGDEF_TYPE_LIST = 8;
constexpr int32_t DLGDEF_TYPE_EVENTS = 10;
constexpr int32_t DLGDEF_TYPE_CONSOLE = 11;
constexpr int32_t DLGDEF_TYPES = 22;

// Bits of DialogState::exportWord ("ds2").
enum DlgDefExportBits : int32_t {
    DLGDEF_EXPORT_AUTO = 0x4,
    DLGDEF_EXPORT_APPEND = 0x8,
    DLGDEF_EXPORT_DIFFERENCES = 0x10,
};

// The state of one dialog.
struct DialogState {
    char filter[DLGDEF_FILTER];
    char objectName[DLGDEF_NAME];
    int32_t objectType; // DLGDEF_NOT_SET when not set
    int32_t restore;    // 0 normal, 1 minimised, 2 maximised
    int32_t place[8];   // {x, y, cx, cy} for one monitor, then for several
    int32_t initialRefresh;
    int32_t refreshInterval; // seconds; 0 none
    int32_t exportType;
    char exportFile[DLGDEF_FILE];
    int32_t exportWord; // DlgDefExportBits
    int32_t buttons, fields, filterLine, titleLine;
};

// One node of the definitions tree. The key is the number in big-endian order, so that the
// tree's order is the numbers' order.
struct DialogDefinition {
    CSTreeNode header;
    uint8_t key[4];
    int32_t number;
    char name[DLGDEF_NAME]; // DLGDEF_AUTOMATIC marks an automatic definition
    char qmName[DLGDEF_NAME];
    int32_t type; // 1 to 22
    int32_t autoStart;
    int32_t saved; // running holds the state of a window that was open
    DialogState state;
    DialogState running;
    DialogWords* open; // the open dialog made from it, or null
};

// One row of the dialog type table.
struct DlgTypeRow {
    int32_t type;
    const char* templateTitle;
    int32_t nameAttribute; // 0 when none
    int32_t typeAttribute; // 0 when none
};
