// The program's own list, title and progress window classes: a sorted list box answering the
// platform's LB_ messages over a balanced tree ("MYLISTBOX"), a second view of its items
// ("MYBUDDYLIST"), a column title band ("MYTITLE"), a title over a list ("MYTITLELIST",
// "MYTITLEBUDDY"), two of those side by side in a splitter ("MYSPLITLIST"), and a progress bar
// ("MYPROGRESS"). They talk to their parents through the messages below.
#pragma once

#include <windows.h>

#define MYLISTBOX_CLASS    "MYLISTBOX"
#define MYBUDDYLIST_CLASS  "MYBUDDYLIST"
#define MYTITLE_CLASS      "MYTITLE"
#define MYTITLELIST_CLASS  "MYTITLELIST"
#define MYTITLEBUDDY_CLASS "MYTITLEBUDDY"
#define MYSPLITLIST_CLASS  "MYSPLITLIST"
#define MYPROGRESS_CLASS   "MYPROGRESS"

// Child ids inside the composite controls.
constexpr int LIST_CHILD_ID = 1000;  // the list (and the title list in a split list)
constexpr int TITLE_CHILD_ID = 1001; // the title (and the title buddy in a split list)

// The thread's last error when a "MYLISTBOX" refuses its style.
constexpr DWORD LIST_STYLE_REFUSED = 2002;

// Item state bits, as the parent sees them in WM_DRAWITEM.
constexpr UINT LIST_ITEM_SELECTED = 0x1;
constexpr UINT LIST_ITEM_FOCUSED = 0x10;
constexpr UINT LIST_ABOVE_SELECTED = 0x2000; // the previous item is selected
constexpr UINT LIST_BELOW_SELECTED = 0x4000; // the next item is selected

enum ListControlMessage : UINT {
    UM_LB_SETBUDDY = 1225,    // lParam the partner window
    UM_LB_SETBUDDY2 = 1226,   // lParam the title band kept in step horizontally
    UM_LB_DRAWTITLE = 1227,   // to the parent: wParam 1001, lParam a draw-item record
    UM_LB_SETTITLE = 1228,    // lParam an owner value passed back in UM_LB_DRAWTITLE
    UM_LB_SPLITMODE = 1229,   // wParam nonzero: both panes; zero: the title list alone
    UM_LB_GETLIST = 1230,     // the inner list (split list: wParam 1 the title list's)
    UM_LB_GETTITLE = 1231,    // the inner title (split list: wParam 1 the title list's)
    UM_LB_SETOPTION = 1232,   // wParam: keep the view at the end as the extent grows
    UM_LB_SETCOLOURS = 1233,  // lParam the address of the bar colour, or null
    UM_LB_SCROLLNEED = 1234,  // to the parent: wParam 1 when items exceed the rows
    UM_LB_SUSPEND = 1235,     // wParam 0 suspends drawing and scroll bars, nonzero resumes
    UM_STEP_NEXT = 1236,      // to the parent: Tab in the list, lParam the window
    UM_STEP_PREV = 1237,      // to the parent: Shift+Tab
    UM_LB_GETSEL = 1238,      // wParam position: its selected bit, -1 when there is none
    UM_LB_SELNOTIFY = 1239,   // wParam: UM_LB_SELCHANGE on or off
    UM_LB_SELCHANGE = 1240,   // to the parent: the selection changed, lParam the list
    UM_LB_DELUNMARKED = 1241, // deletes every item that is not selected
    UM_PROGRESS_SET = 1242,   // wParam value, lParam total
    UM_LB_SIZENOTIFY = 1243,  // lParam: send UM_LB_SCROLLNEED on every resize
    // Bulk forms for long lists (one message in place of one per item):
    UM_LB_ADDITEMS =
        1244, // wParam count, lParam ListBulkItem[]: added as LB_ADDSTRING; the count added
    UM_LB_SETDATAS =
        1245, // wParam count, lParam LPARAM[]: the data of the first count items in order
    UM_LB_GETDATAS = 1246, // wParam count, lParam LPARAM[]: filled likewise; the count filled
    // wParam count, lParam ListBulkItem[] in list order: the list holds exactly these items
    // afterwards, the ones it held with the same texts kept in place; selection from the
    // items' marks, anchor and caret none; positions and horizontal extent kept. The count, or
    // -1 (the list unchanged) when the items are out of order or cannot be stored.
    UM_LB_SETITEMS = 1247,
    // The horizontal scroll position of a list or its buddy: how many pixels left of the
    // window its rows start.
    UM_LB_GETHPOS = 1248,
};

// UM_LB_SUSPEND's wParam that resumes a list without repainting its rows: for a caller that
// knows which rows it changed and repaints them itself (the scroll bars are set and drawn).
constexpr WPARAM UM_LB_RESUME_KEEP_ROWS = 2;

// One item of UM_LB_ADDITEMS and UM_LB_SETITEMS.
struct ListBulkItem {
    const char* text;
    LPARAM data;
    BOOL selected;
};

// Registers the seven classes once; 1, or 0 when a registration fails.
int RegisterListControls(HINSTANCE instance);

LRESULT CALLBACK MYListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MYBuddyListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MYTitleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MYTitleListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MYTitleBuddyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MYSplitListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MYProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
