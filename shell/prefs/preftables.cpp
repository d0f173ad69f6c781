// The check lists of the preferences window: every option bit it shows, with its label, in
// list order. A heading row edits nothing; indented labels begin with their blanks.
#include "prefs.h"
#include "prf.h"

// Ties every check-list row to one bit of an option word in AppOptions. Each PrefWordRef pairs the
// live word with a tracking copy, and rows point at the PrefWordRef, so lists that edit the same
// word share both. The window code walks PrefOptionLists, fills a list box from each table and, on
// OK or Apply, stores the selections back through the same rows. No bit appears in two rows, and a
// new row must keep to that, or the list read last would overwrite the other's answer.
PrefWordRef PrefSettingsWord = {&AppOptions.settings, 0};
PrefWordRef PrefPoWord = {&AppOptions.po, 0};
PrefWordRef PrefPo2Word = {&AppOptions.po2, 0};
PrefWordRef PrefPo3Word = {&AppOptions.po3, 0};
PrefWordRef PrefToolbarWord = {&AppOptions.toolbar, 0};

namespace {

// Short names for the word column, which keep each row on one line. They are addresses, so a row
// reaches both the live word and its tracking copy.
#define S  &PrefSettingsWord
#define P  &PrefPoWord
#define P2 &PrefPo2Word
#define P3 &PrefPo3Word
#define TB &PrefToolbarWord
// The empty text marks a row that never becomes a list item, so item 0 of a list box is the row
// after it.
#define OPEN                                                                                       \
    { nullptr, 0, 0, 0, "" }
// A heading has no word, so it is drawn differently and skipped when the selection is stored, but
// it still takes up an item index.
#define HEAD(text)                                                                                 \
    { nullptr, 0, 0, 0, text }
// The null text is what stops the loop over a table; a table without it would be read past its
// end.
#define END                                                                                        \
    { nullptr, 0, 0, 0, nullptr }
// For bits that switch something off. "Autostart predefined dialogs" is checked while 0x2000000 is
// clear in po, so a zero word shows it on, and unchecking the box sets the bit.
constexpr uint32_t INV = 1;

// The three menu rows share the mask 0x8600, which is 0x200 | 0x400 | 0x8000, so at most one of
// them stays checked. Object names in menus, 0x4000, lies outside the mask and is independent.
const PrefOptionRow GeneralRows[] = {
    OPEN,
    {S, 0x8, 0, 0, "Show confirmation dialogs"},
    {P, 0x20000000, 0, 0, "Confirm message operations"},
    {P3, 0x4, 0, 0, "Confirm on object change"},
    {P3, 0x10, 0, 0, "Auto update lists"},
    {P3, 0x20, 0, 0, "Auto update browse lists"},
    {S, 0x40, 0, 0, "Show objects in main window"},
    {S, 0x80, 0, 0, "Predict Hexadecimal characters"},
    {S, 0x100, 0, 0, "Save object definitions"},
    {S, 0x10000, 0, 0, "Refresh objects definitions when first displayed"},
    {P2, 0x200, 0x8600, 0, "Show frequent menus"},
    {P2, 0x400, 0x8600, 0, "Show recent menus"},
    {P2, 0x8000, 0x8600, 0, "Show list menus"},
    {P2, 0x4000, 0, 0, "Show object names in menus"},
    END,
};

// The longest table, with 23 items; the window code handles at most 64 items a list.
const PrefOptionRow DialogsRows[] = {
    OPEN,
    {S, 0x10, 0, 0, "Save Dialog Positions"},
    {S, 0x20, 0, 0, "Save Dialog Sizes"},
    {P2, 0x20000000, 0, 0, "Show object name field as a dropdown list"},
    {P2, 0x80000, 0, INV, "Integral monitor positioning"},
    {P2, 0x100000, 0, INV, "Adjust dialog positions for dual monitors"},
    {P, 0x800000, 0, INV, "Reflect dialog changes to predefined dialog definition"},
    {P, 0x1000000, 0, 0, "Double click should switch on predefined dialogs"},
    {P, 0x2000000, 0, INV, "Autostart predefined dialogs"},
    {P, 0x4000000, 0, INV, "Restore running dialogs across restarts"},
    {S, 0x20000, 0, 0, "Display dialogs on taskbar"},
    {S, 0x40000, 0, 0, "Show existing dialog by default"},
    {P, 0x10000, 0, 0, "Double click should browse on queue lists"},
    {P, 0x20000, 0, 0, "Up/Down keys should tab between fields"},
    {P, 0x200, 0, 0, "<esc> should end dialog"},
    {P, 0x800, 0, 0, "Ticks should be green"},
    {P2, 0x40000000, 0, 0, "Don't show red crosses"},
    {P, 0x8000000, 0, INV, "Subkey dialog check"},
    {P, 0x80000000, 0, INV, "Show refresh time display"},
    {P2, 0x10000, 0, 0, "Show tooltips as balloons"},
    {P2, 0x20000, 0, 0, "Allow selection of read only fields"},
    {P2, 0x1000000, 0, 0, "Use global JXSC command history"},
    {P2, 0x4000000, 0, 0, "Check for printable characters on input"},
    {P3, 0x40, 0, 0, "Disable read ahead"},
    END,
};

// The red-cross row has the same label as one on the Dialogs list but its own bit: 0x80000000
// here, 0x40000000 there.
const PrefOptionRow NetworkRows[] = {
    OPEN,
    {S, 0x200, 0, 0, "Resolve Queue Paths"},
    {S, 0x400, 0, 0, "Resolve SYSTEM Objects"},
    {S, 0x800, 0, 0, "Check for Problems"},
    {P, 0x100000, 0, 0, "Auto-Analyse Network"},
    {P2, 0x40000, 0, INV, "Display problem priority icon"},
    {P2, 0x8000000, 0, INV, "Wildcard search"},
    {P2, 0x10000000, 0, 0, "Case Sensitive Search"},
    {P2, 0x80000000, 0, 0, "Don't show red crosses"},
    END,
};

// Two separate groups use the toolbar word: 0xF8 covers the five edges below and 0x1F00 the five
// above, so one of each can be on together. A mask must be the sum of its rows' bits.
const PrefOptionRow DisplayRows[] = {
    OPEN,
    {P, 0x8, 0, 0, "Display menu icons"},
    {P, 0x10, 0, 0, "Alter main icon when QM failure"},
    {P, 0x10000000, 0, INV, "Track selection in container view"},
    {P, 0x20, 0, 0, "Use DOS font"},
    {P2, 0x800, 0, 0, "Flash main window on alarm"},
    HEAD("Toolbar"),
    {TB, 0x1, 0, INV, "    Raised"},
    {TB, 0x2, 0, INV, "    Highlight"},
    {TB, 0x4, 0, 0, "    Highlight Border"},
    HEAD("    Below Edge"),
    {TB, 0x8, 0xF8, 0, "       Border"},
    {TB, 0x10, 0xF8, 0, "       Etched"},
    {TB, 0x20, 0xF8, 0, "       Raised"},
    {TB, 0x40, 0xF8, 0, "       Bump"},
    {TB, 0x80, 0xF8, 0, "       Sunken"},
    HEAD("    Above Edge"),
    {TB, 0x100, 0x1F00, 0, "       Border"},
    {TB, 0x200, 0x1F00, 0, "       Etched"},
    {TB, 0x400, 0x1F00, 0, "       Raised"},
    {TB, 0x800, 0x1F00, 0, "       Bump"},
    {TB, 0x1000, 0x1F00, 0, "       Sunken"},
    END,
};

// The six line styles form the group 0x3F. Half and Softer have group 0, so they combine with
// whichever style is chosen.
const PrefOptionRow ListsRows[] = {
    OPEN,
    {P3, 0x1, 0, 0, "Show QM list initially"},
    {P, 0x200000, 0, 0, "Lists should be striped"},
    {P, 0x80, 0, 0, "Show rule lines on lists"},
    {P, 0x1, 0, 0, "3D List Titles"},
    {P, 0x2, 0, 0, "3D List Sort Arrow"},
    {P3, 0x2, 0, 0, "Reposition list on sort"},
    {P3, 0x8, 0, 0, "Select first entry on refresh"},
    {P, 0x4, 0, 0, "Filled List Sort Arrow"},
    {P, 0x8000, 0, 0, "Size columns by data portion only"},
    HEAD("List lines"),
    {P2, 0x1, 0x3F, 0, "    Raised"},
    {P2, 0x2, 0x3F, 0, "    Bump"},
    {P2, 0x4, 0x3F, 0, "    Sunken"},
    {P2, 0x8, 0x3F, 0, "    Etched"},
    {P2, 0x10, 0x3F, 0, "    Flat"},
    {P2, 0x20, 0x3F, 0, "    One dimensional"},
    {P2, 0x80, 0, 0, "    Half"},
    {P2, 0x40, 0, 0, "    Softer"},
    {P2, 0x100, 0, 0, "3D Selection"},
    {S, 0x8000, 0, 0, "Show multi-fields in list dialogs"},
    END,
};

const PrefOptionRow ConnectionRows[] = {
    OPEN,
    {S, 0x4000, 0, 0, "Auto start Command Server"},
    {P, 0x40, 0, 0, "Uppercase MODEL Queue userid"},
    {P, 0x400000, 0, INV, "Use JXSET to free reply queue"},
    END,
};

const PrefOptionRow EventsRows[] = {
    OPEN,
    {P, 0x80000, 0, 0, "Events can update queue lists"},
    {P, 0x40000, 0, 0, "Events can update channel status lists"},
    END,
};

const PrefOptionRow HttpRows[] = {
    OPEN,
    {P2, 0x200000, 0, 0, "Auto start HTTP Server"},
    {P2, 0x400000, 0, 0, "Below root only"},
    {P2, 0x2000000, 0, 0, "Send XML by default"},
    {P2, 0x800000, 0, 0, "Show HTTP Dialogs (Debug)"},
    END,
};

} // namespace

// Each id must equal that of the CHECKLIST field on the matching page, since the list box is found
// by it.
const PrefOptionList PrefOptionLists[PREF_OPTION_LISTS] = {
    {343, "General", GeneralRows}, {344, "Dialogs", DialogsRows},
    {345, "Network", NetworkRows}, {346, "Display", DisplayRows},
    {347, "Lists", ListsRows},     {348, "Connection", ConnectionRows},
    {349, "Events", EventsRows},   {350, "HTTP", HttpRows},
};
