// The program's own window messages that cross from one part to another, and the resource ids
// the parts below the shell draw with: one list, so that no two messages share a number.
// The resource script reads the ids too (through shellres.h), so they are plain macros and the
// rest is hidden from it.
#pragma once

// Resource ids of the program's module.
#define RES_ICON_FILE        5  /* the picture of the buttons that choose a file */
#define RES_VIEW_IMAGE_FIRST 10 /* the tree view's images 10 to 40 */

#ifndef RC_INVOKED

#include <windows.h>

constexpr int IDI_MAIN = 2;       // the program icon
constexpr int IDI_MAIN_ERROR = 4; // the main window's icon while locations fail

// To the main window.
constexpr UINT UM_INITIALISE = 11225;
constexpr UINT UM_CONFIG_LOADED = 11226;
constexpr UINT UM_OPERATIONAL_ERROR = 11227;
constexpr UINT UM_REPAINT = 11228;
constexpr UINT UM_VIEW_UPDATE_LOCATION = 11229;
constexpr UINT UM_SHOW_STATUS = 11230;
constexpr UINT UM_TALK_RECEIVED = 11233;
constexpr UINT UM_STATUS_TEXT = 11244; // lParam a CSGetMem text the receiver frees
constexpr UINT UM_LOCATIONS_CHANGED = 11245;
constexpr UINT UM_DEBUG_LINES = 11247; // lParam a CSGetMem block of lines the receiver frees
constexpr UINT UM_VIEW_ADD_LOCATION = 11324;
constexpr UINT UM_VIEW_BEGIN_UPDATE = 11334;
constexpr UINT UM_VIEW_END_UPDATE = 11335;
constexpr UINT UM_DIALOG_START = 11348;
constexpr UINT UM_DIALOG_SHOW = 11349;
constexpr UINT UM_HTTP_NEW_DIALOG = 11356;
constexpr UINT UM_HTTP_DIALOG_REFRESHED = 10009;
// From a reader outside the program: wParam one of the program's windows; answers the
// character height of the font it draws its text with (0: none of its own).
constexpr UINT UM_FONT_HEIGHT = 11378;
// One item of the menu bar as the program holds it, for a reader outside the program (no
// other process can read its menus): wParam the item's place, the number of positions (1 to
// 3) in the low byte and each position from the bar in a byte of its own above it; lParam a
// buffer of MENU_ITEM_ROOM bytes in the program's memory, which receives the item's line
// (MenuItemLine, its depth the number of positions less one). Answers the length, or -1
// without such an item.
constexpr UINT UM_GET_MENU_ITEM = 11390;

// To the program's other windows.
constexpr UINT UM_INITDLG = 11231; // a settings window: fill the fields; lParam a location to copy
constexpr UINT UM_TALK_TEXT = 11232;     // a talk window's line: wParam its length, lParam the text
constexpr UINT UM_NEWFONT = 11236;       // an object dialog or the network window: new window font
constexpr UINT UM_NEW_DATA_FONT = 11242; // an object dialog's data pane: new data font
constexpr UINT UM_ERROR_TEXT = 11243;
constexpr UINT UM_HTTP_STATUS = 11355; // to the preferences window: the listener changed

namespace csmessages_detail {
constexpr UINT ALL[] = {
    UM_INITIALISE,
    UM_CONFIG_LOADED,
    UM_OPERATIONAL_ERROR,
    UM_REPAINT,
    UM_VIEW_UPDATE_LOCATION,
    UM_SHOW_STATUS,
    UM_TALK_RECEIVED,
    UM_STATUS_TEXT,
    UM_LOCATIONS_CHANGED,
    UM_DEBUG_LINES,
    UM_VIEW_ADD_LOCATION,
    UM_VIEW_BEGIN_UPDATE,
    UM_VIEW_END_UPDATE,
    UM_DIALOG_START,
    UM_DIALOG_SHOW,
    UM_HTTP_NEW_DIALOG,
    UM_HTTP_DIALOG_REFRESHED,
    UM_FONT_HEIGHT,
    UM_GET_MENU_ITEM,
    UM_INITDLG,
    UM_TALK_TEXT,
    UM_NEWFONT,
    UM_NEW_DATA_FONT,
    UM_ERROR_TEXT,
    UM_HTTP_STATUS,
};
constexpr bool Distinct() {
    for (size_t i = 0; i < sizeof(ALL) / sizeof(ALL[0]); i++)
        for (size_t j = i + 1; j < sizeof(ALL) / sizeof(ALL[0]); j++)
            if (ALL[i] == ALL[j]) return false;
    return true;
}
} // namespace csmessages_detail
static_assert(csmessages_detail::Distinct(), "two of the program's messages share a number");

#endif // RC_INVOKED
