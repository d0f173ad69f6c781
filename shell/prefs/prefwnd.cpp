// The preferences window: one modeless dynamic dialog of twelve pages. "OK" and "Apply" take
// every field back into the profile (which reaches TARVO.CFG at its next write) and then carry
// out what acts at once; "Cancel" and closing keep the profile as it was.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "accesshooks.h"
#include "caption.h"
#include "colours.h"
#include "cstrace.h"
#include "csunits.h"
#include "dyndlg.h"
#include "event.h"
#include "httpserve.h"
#include "pcfdlg.h"
#include "prefs.h"
#include "prf.h"
#include "qaccess.h"
#include "shell.h"
#include "winutil.h"

// Builds the preferences dialog from static field tables, copies Profile and AppOptions into its
// fields and copies them back on OK or Apply. ShowPreferences creates the window; OnInitDialog
// fills the lists and sends UM_INITIALISE for the other fields, and a posted UM_INITDLG then
// places and shows it. Dispatch hands commands to OnCommand. Apply reads the locale first, then
// the other fields, and ends with ApplySideEffects, which compares the option words with those
// FillFields noted. The handlers share the one static Prefx, which allows for a single window at a
// time.
HWND PreferencesWindow = nullptr;

namespace {

// A tab's row names the field table of its page, so a new page needs both a table and a ROWT entry
// in PreferenceDialog.
#define ROWT(text, sub)                                                                            \
    { TAB, 0, text, 0, sub, 0, 0, 0, 0, 0 }
constexpr uint32_t Label =
    STATIC | DDF_ROWGROUP | DDF_NEWLINE | DDF_SIZEGROUP1 | DDF_SIZEGROUP_OUTER | DDF_NOGROW;
constexpr uint32_t Button = BUTTON | DDF_NOGROW | DDF_SIZEGROUP2 | DDF_SIZEGROUP_DIALOG;
// LBS_MULTIPLESEL lets a click toggle one row without touching the others, so exclusive groups
// have to be kept in code. LBS_NOTIFY is what brings the LBN_SELCHANGE that does this. There is no
// LBS_SORT: the item order must stay the table order, because items are matched to rows by index.
constexpr DWORD CheckListStyle = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY |
                                 LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_MULTIPLESEL |
                                 LBS_NOINTEGRALHEIGHT;
constexpr DWORD ChoiceStyle = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
#define CHECKLIST(id)                                                                              \
    { LISTBOX | DDF_NEWLINE, id, "", 0, nullptr, CheckListStyle, 45, 12, 0, 0 }
// Expands to two rows, the label and its edit field. Only the edit carries the id that the fill
// and apply code uses.
#define FIELD(id, label, width) DD_ROW(Label, 0, label), DD_ROWW(EDIT | DDF_ENDGROUP, id, "", width)
// The style is a parameter because Locale takes a typed name (CBS_DROPDOWN) while the other
// choices accept list items only.
#define CHOICE(id, label, style)                                                                   \
    DD_ROW(Label, 0, label), {                                                                     \
        COMBOBOX | DDF_ENDGROUP, id, "", 25, nullptr, style, 0, 0, 0, 0                            \
    }

DDFieldDef GeneralPage[] = {CHECKLIST(343), DD_END};
DDFieldDef DialogsPage[] = {
    CHECKLIST(344),
    FIELD(374, "Default Msg Display Range", 20),
    FIELD(230, "Default Max Browse Message Size", 12),
    FIELD(334, "History of Filter Expressions", 6),
    FIELD(335, "History of Object Names", 6),
    DD_END,
};
DDFieldDef ListsPage[] = {CHECKLIST(347), DD_END};
DDFieldDef ConnectionPage[] = {
    CHECKLIST(348),
    FIELD(264, "Auto Connect Delay", 25),
    FIELD(342, "Command Expire Interval", 25),
    DD_END,
};
// FillFields shows these fields and ApplyNetworkFields reads them back; a field added here needs a
// line in both.
DDFieldDef NetworkPage[] = {
    CHECKLIST(345),
    CHOICE(180, "Network Snap", ChoiceStyle),
    FIELD(179, "Network Snap Size", 6),
    CHOICE(176, "Auto Channel Status Update", ChoiceStyle),
    FIELD(177, "Auto Channel Status Update Rate", 25),
    FIELD(364, "Object Refresh Rate", 25),
    FIELD(363, "Object overdue interval", 25),
    FIELD(369, "Object retry rate", 25),
    FIELD(368, "Search update delay", 25),
    DD_END,
};
// The buttons cross over by number: 234 plays the warning sound in 211 and 235 the alarm sound in
// 210.
DDFieldDef SoundsPage[] = {
    DD_ROW(Label, 0, "Warning Sound"),
    DD_ROWW(EDIT, 211, "", 30),
    DD_ROW(BUTTON | DDF_NOGROW | DDF_ENDGROUP, 234, "Play"),
    DD_ROW(Label, 0, "Alarm Sound"),
    DD_ROWW(EDIT, 210, "", 30),
    DD_ROW(BUTTON | DDF_NOGROW | DDF_ENDGROUP, 235, "Play"),
    FIELD(268, "Sound Times", 20),
    DD_END,
};
DDFieldDef DisplayPage[] = {
    CHECKLIST(346),
    CHOICE(226, "Locale", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL),
    FIELD(227, "Browse CCSID", 10),
    FIELD(366, "Menu Items", 6),
    FIELD(337, "CSV Separator", 3),
    DD_END,
};
DDFieldDef EventsPage[] = {
    CHECKLIST(349),
    FIELD(231, "Reconnect Interval", 25),
    FIELD(232, "Event Averaging Interval", 25),
    DD_END,
};
DDFieldDef ConsolePage[] = {FIELD(233, "Maximum Items", 10), DD_END};
DDFieldDef TimePage[] = {
    FIELD(304, "Large Format", 40),
    FIELD(305, "Medium Format", 40),
    FIELD(306, "Small Format", 40),
    FIELD(307, "Time Zone", 20),
    DD_ROW(CHECKBOX | DDF_NEWLINE | DDF_NOGROW, 308, "Show local times"),
    DD_ROW(CHECKBOX | DDF_NEWLINE | DDF_NOGROW, 309, "Use System settings"),
    DD_END,
};
// Filled by ShowHttpFields and read by ReadHttpFields, except for the read-only fields 355, 358
// and 359, which PrefShowHttpStatus keeps up to date.
DDFieldDef HttpPage[] = {
    CHECKLIST(350),
    FIELD(351, "Root Path", 64), // a path under the user's profile, read whole
    FIELD(354, "TCP/IP Port", 6),
    FIELD(352, "Incl. Filetype", 40),
    FIELD(353, "Excl. Filetype", 40),
    FIELD(361, "Listen Address", 20),
    FIELD(362, "User", 20),
    DD_ROW(Label, 0, "Password"),
    {EDIT | DDF_ENDGROUP, 367, "", 20, nullptr, ES_PASSWORD | ES_AUTOHSCROLL, 0, 0, 0, 0},
    DD_ROW(Label, 0, "Clients"),
    {EDIT | DDF_ENDGROUP, 358, "", 6, nullptr, ES_READONLY | ES_AUTOHSCROLL, 0, 0, 0, 0},
    DD_ROW(Label, 0, "Peak Clients"),
    {EDIT | DDF_ENDGROUP, 359, "", 6, nullptr, ES_READONLY | ES_AUTOHSCROLL, 0, 0, 0, 0},
    // The status holds the listener's longest reasons ("TCP/IP function '...' failed RC(...)").
    {EDIT | DDF_NEWLINE, 355, "", 64, nullptr, ES_READONLY | ES_AUTOHSCROLL, 0, 0, 0, 0},
    DD_ROW(BUTTON | DDF_NEWLINE | DDF_NOGROW, 356, "Start"),
    DD_ROW(BUTTON | DDF_NOGROW, 357, "Stop"),
    DD_ROW(BUTTON | DDF_NOGROW, 360, "Close"),
    DD_END,
};
DDFieldDef HelpPage[] = {FIELD(365, "Help File Location", 40), DD_END};

// Ids 1 and 2 are the standard IDOK and IDCANCEL. Apply, 131, runs the same code as OK but leaves
// the window open.
DDFieldDef PreferenceDialog[] = {
    DD_ROW(TABCTL | DDF_NEWLINE, 100, ""),
    ROWT("General", GeneralPage),
    ROWT("Dialogs", DialogsPage),
    ROWT("Lists", ListsPage),
    ROWT("Connection", ConnectionPage),
    ROWT("Network", NetworkPage),
    ROWT("Sounds", SoundsPage),
    ROWT("Display", DisplayPage),
    ROWT("Events", EventsPage),
    ROWT("Console", ConsolePage),
    ROWT("Time", TimePage),
    ROWT("HTTP", HttpPage),
    ROWT("Help", HelpPage),
    {SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1},
    {Button, 1, "OK", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    {Button, 131, "Apply", 0, nullptr, 0, 10, 0, 0, 0},
    {Button, 2, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    DD_END,
};

// The position of a text is the value stored in Profile.chstype, so "None." is 4. Reordering the
// texts would change the meaning of profiles already saved.
const char* const ChannelStatusChoices[] = {"Network (only connected).", "Network.",
                                            "All connected.", "All.", "None."};
// FillFields and ApplyNetworkFields compare with these exact texts, so a change here has to be
// made there too.
const char* const SnapChoices[] = {"None", "Grid", "Qmgr"};
// "Default" stands for the "C" locale; the other names go to setlocale as they are. The list only
// offers suggestions, as the field also takes a typed name.
const char* const LocaleChoices[] = {
    "Default",
    "chinese",
    "czech",
    "danish",
    "dutch",
    "belgian",
    "australian",
    "canadian",
    "english-uk",
    "english",
    "american",
    "usa",
    "finnish",
    "french",
    "french-belgian",
    "french-canadian",
    "french-swiss",
    "german-austrian",
    "german",
    "german-swiss",
    "greek",
    "hebrew",
    "hungarian",
    "icelandic",
    "italian",
    "italian-swiss",
    "japanese",
    "korean",
    "norwegian",
    "polish",
    "portuguese-brazilian",
    "portuguese",
    "russian",
    "slovak",
    "spanish",
    "spanish-mexican",
    "spanish-modern",
    "swedish",
    "turkish",
};
constexpr int CHANNEL_STATUS_CHOICES = 5;
static_assert(sizeof(ChannelStatusChoices) / sizeof(ChannelStatusChoices[0]) ==
                  CHANNEL_STATUS_CHOICES,
              "one text per channel status update type");

// The pictures of the exclusive groups of the check lists.
constexpr int BITMAP_RADIO_ON = 503, BITMAP_RADIO_OFF = 504;

// The window's state while it is open. GUI thread.
struct PrefxState {
    // Null until WM_INITDIALOG arrives; the functions that can be called without a window test it
    // first.
    DDInstance* inst;
    // FillFields notes these and ApplySideEffects compares against them, so they must not be
    // renewed between storing the fields and that comparison.
    uint32_t lastSettings, lastPo, lastPo2, lastToolbar; // the words at the last fill
    // Set once UM_INITDLG has placed the window. Until then OnSize ignores size changes, so sizing
    // during creation does not replace the kept size.
    bool placed;
    WNDPROC soundEditProc[2]; // the edits' own procedures (210, 211)
};
PrefxState Prefx;

// ---------------------------------------------------------------------------------------------
// Field helpers

void SetNumber(int id, int32_t value) {
    char text[24];
    snprintf(text, sizeof(text), "%ld", static_cast<long>(value));
    DDSetText(Prefx.inst, id, text);
}

// Text that does not start with a number gives 0, as atoi does; callers that need a least value
// pass the result through PrefClamp.
int32_t GetNumber(int id) {
    char text[64] = "";
    DDGetText(Prefx.inst, id, text, sizeof(text));
    return atoi(text);
}

// Shows a value as text with units; GetUnits must be given the same table for the field to read
// back as the same quantity.
void SetUnits(int id, const CSUnitRow* table, int32_t value) {
    char text[80] = "";
    CSFormatUnits(table, text, sizeof(text), value);
    DDSetText(Prefx.inst, id, text);
}

int32_t GetUnits(int id, const CSUnitRow* table) {
    char text[200] = "";
    DDGetText(Prefx.inst, id, text, sizeof(text));
    return CSParseUnits(text, table);
}

// A text field read into a profile value of size bytes, at most limit characters.
void GetTextField(int id, char* value, size_t size, int limit) {
    // The buffer is larger than the longest limit used, 259, so the cut is made by limit and then
    // by the size of the target. A limit of 119 keeps characters 0 to 118 and a negative one cuts
    // nothing here.
    char text[300] = "";
    DDGetText(Prefx.inst, id, text, sizeof(text));
    if (limit >= 0 && static_cast<size_t>(limit) < sizeof(text)) text[limit] = 0;
    snprintf(value, size, "%s", text);
}

void FillChoices(int id, const char* const* texts, int count) {
    HWND combo = DDGetFieldWindow(Prefx.inst, id);
    if (!combo) return;
    // Emptied first so that filling a second time does not double the entries.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; i++)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
}

// Shows a choice: selects the item with that text (a drop-down list), or sets the text.
void SetChoice(int id, const char* text) {
    HWND combo = DDGetFieldWindow(Prefx.inst, id);
    if (!combo) return;
    // Starting at -1 searches the whole list. The match is for the full text but ignores case.
    LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(text));
    SendMessageA(combo, CB_SETCURSEL, at == CB_ERR ? static_cast<WPARAM>(-1) : at, 0);
    // Reached when the text is not in the list, as with a locale stored under the platform's
    // longer name; the edit part of the Locale box then shows it.
    if (at == CB_ERR) SetWindowTextA(combo, text);
}

// A combo box's text: the selected item of a drop-down list, else what its field holds (an
// item chosen, or a name typed).
void GetChoice(int id, char* text, int size) {
    text[0] = 0;
    HWND combo = DDGetFieldWindow(Prefx.inst, id);
    if (!combo) return;
    // CBS_DROPDOWNLIST is 3 and shares a bit with CBS_DROPDOWN, which is 2, so testing for
    // non-zero would take the Locale box for a list-only one.
    bool listOnly = (GetWindowLongA(combo, GWL_STYLE) & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST;
    LRESULT at = listOnly ? SendMessageA(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    // The length leaves out the terminating null, so it must be less than size, not equal. A
    // longer item, or no selection, falls to GetWindowTextA, which cuts to size.
    if (at != CB_ERR && SendMessageA(combo, CB_GETLBTEXTLEN, at, 0) < size)
        SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    else
        GetWindowTextA(combo, text, size);
}

// ---------------------------------------------------------------------------------------------
// Check lists

constexpr int MAX_ITEMS = 64; // more than any list holds

// Null for an id that is not a check list; Dispatch and OnCommand also use this to tell list boxes
// from other controls.
const PrefOptionRow* ListTable(int id) {
    for (const PrefOptionList& l : PrefOptionLists)
        if (l.id == id) return l.rows;
    return nullptr;
}

void FillOptionList(const PrefOptionList& list) {
    HWND box = DDGetFieldWindow(Prefx.inst, list.id);
    DDSetFieldsData(Prefx.inst, 0, list.id, 0, 0, nullptr, nullptr, &ColourTable[7].brush);
    if (!box) return;
    // The box is emptied and refilled in table order, skipping the opening row, so that item i is
    // the row PrefItemRow returns for i.
    SendMessageA(box, LB_RESETCONTENT, 0, 0);
    for (const PrefOptionRow* r = list.rows; r->text; r++) {
        if (!r->text[0]) continue;
        LRESULT at = SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r->text));
        if (at < 0) continue;
        // The item keeps a pointer to its row, which DrawOptionItem reads back, so the tables must
        // outlive the window.
        SendMessageA(box, LB_SETITEMDATA, at, reinterpret_cast<LPARAM>(r));
        // A heading has no word and stays unselected; the test also keeps the null pointer from
        // being followed.
        bool checked = r->word && PrefRowChecked(r, *r->word->live);
        SendMessageA(box, LB_SETSEL, checked, at);
        // The selection the exclusive groups are kept from.
        if (r->word) PrefRowStore(r, checked, &r->word->tracking);
    }
    SetFocus(box);
}

// The tracking words hold, per row, whether its item was selected at the last change.
void TrackSelection(const PrefOptionRow* row, bool selected) {
    if (!row->word) return;
    if (selected)
        row->word->tracking |= row->bit;
    else
        row->word->tracking &= ~row->bit;
}

// A change of selection: a box checked in an exclusive group unchecks the others of its
// group, whichever item is drawn and however the selection was changed.
void OptionListChanged(int id) {
    const PrefOptionRow* table = ListTable(id);
    HWND box = DDGetFieldWindow(Prefx.inst, id);
    if (!table || !box) return;
    int count = PrefItemCount(table);
    // The arrays below have fixed sizes. A table with more than MAX_ITEMS items would be left
    // without group handling here and unread in ReadOptionList.
    if (count > MAX_ITEMS) return;
    // now is what the box shows, before is what was selected at the last change, and kept starts
    // as now and has the losers of each group removed. With "Show frequent menus" on and "Show
    // recent menus" just clicked, now has both, before only the first, and kept ends with only the
    // second.
    bool now[MAX_ITEMS], before[MAX_ITEMS], kept[MAX_ITEMS];
    for (int i = 0; i < count; i++) {
        const PrefOptionRow* row = PrefItemRow(table, i);
        now[i] = kept[i] = SendMessageA(box, LB_GETSEL, i, 0) > 0;
        before[i] = row->word && (row->word->tracking & row->bit);
    }
    PrefKeepGroups(table, kept, before);
    for (int i = 0; i < count; i++) {
        // Only differing items are touched. LB_SETSEL sent by the program raises no LBN_SELCHANGE,
        // so this does not call the function again.
        if (kept[i] != now[i]) SendMessageA(box, LB_SETSEL, FALSE, i);
        // Stored after the groups are settled, so the next change is compared with what the box
        // really shows.
        TrackSelection(PrefItemRow(table, i), kept[i]);
    }
}

void ReadOptionList(const PrefOptionList& list) {
    HWND box = DDGetFieldWindow(Prefx.inst, list.id);
    if (!box) return;
    int count = PrefItemCount(list.rows);
    if (count > MAX_ITEMS) return;
    bool selected[MAX_ITEMS], previous[MAX_ITEMS];
    for (int i = 0; i < count; i++)
        selected[i] = previous[i] = SendMessageA(box, LB_GETSEL, i, 0) > 0;
    // Read back with the groups kept, however the selection came to be.
    PrefKeepGroups(list.rows, selected, previous);
    for (int i = 0; i < count; i++) {
        const PrefOptionRow* row = PrefItemRow(list.rows, i);
        // Writes the live word one bit at a time, so bits that no row shows, and those of other
        // lists, stay as they are. Inverted rows are turned round in PrefRowStore.
        if (row->word) PrefRowStore(row, selected[i], row->word->live);
    }
}

void DrawOptionItem(const DRAWITEMSTRUCT* item) {
    // Windows sends item -1 when an empty list box has the focus; there is no row to draw then.
    if (item->itemID == static_cast<UINT>(-1)) return;
    const auto* row = reinterpret_cast<const PrefOptionRow*>(item->itemData);
    if (!row || reinterpret_cast<LRESULT>(row) == LB_ERR) return;
    HDC dc = item->hDC;
    RECT box = item->rcItem;
    // The selection already means "checked", inverted rows included, so the option word is not
    // consulted while drawing.
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    RECT text = box;
    if (row->word) {
        // A system brush stands in while the colour table has none. Neither brush is created here,
        // so neither is deleted.
        FillRect(dc, &box,
                 ColourTable[7].brush ? ColourTable[7].brush : GetSysColorBrush(COLOR_WINDOW));
        SetTextColor(dc, ColourTable[8].colour);
        SetBkColor(dc, ColourTable[7].colour);
        // Centres a picture 16 pixels high: in a row of 20 pixels it starts 2 below the top.
        // OnInitDialog makes rows at least 16 high, so the offset is not negative.
        int y = box.top + (box.bottom - box.top - 16) / 2;
        // Rows of an exclusive group get a radio button, which tells the user that only one of
        // them can be on.
        if (row->group)
            DrawResourcePicture(dc, box.left + 16, y,
                                selected ? BITMAP_RADIO_ON : BITMAP_RADIO_OFF);
        else
            DrawTickBox(dc, box.left + 16, y, selected);
        // The picture starts 16 pixels in and the text at 32, which leaves it 16 pixels of width.
        text.left += 32;
    } else {
        // This brush is made for each draw and must be deleted after the fill, or every repaint of
        // a heading would leak a GDI object.
        HBRUSH back = CreateSolidBrush(ColourTable[31].colour);
        FillRect(dc, &box, back);
        DeleteObject(back);
        SetTextColor(dc, ColourTable[32].colour);
        SetBkColor(dc, ColourTable[31].colour);
    }
    // DT_NOPREFIX draws an ampersand in a label as it is instead of underlining the next
    // character.
    DrawTextA(dc, row->text, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &box);
}

// ---------------------------------------------------------------------------------------------
// Filling and reading the fields

// The HTTP page's values: the listener's own settings, kept in the profile.
void ShowHttpFields() {
    char root[280];
    // With no root stored, the field shows "html" appended directly to CSConfigDir. ReadHttpFields
    // takes whatever the field holds, so the default shown becomes a stored value at the next
    // Apply or Start.
    if (Profile.httproot[0])
        snprintf(root, sizeof(root), "%s", Profile.httproot);
    else
        snprintf(root, sizeof(root), "%shtml", CSConfigDir);
    DDSetText(Prefx.inst, 351, root);
    DDSetText(Prefx.inst, 352, Profile.httpincl);
    DDSetText(Prefx.inst, 353, Profile.httpexcl);
    // A stored port of 0 means not set and is shown as 80.
    SetNumber(354, Profile.httpport ? Profile.httpport : 80);
    DDSetText(Prefx.inst, 361, Profile.httphost[0] ? Profile.httphost : "127.0.0.1");
    DDSetText(Prefx.inst, 362, Profile.httpuser);
    // The field starts empty because the profile holds only a hash, from which no password could
    // be shown.
    DDSetText(Prefx.inst, 367, "");
}

// Called by Apply and also by the Start button, so pressing Start stores this page's values
// without OK or Apply.
void ReadHttpFields() {
    GetTextField(351, Profile.httproot, sizeof(Profile.httproot), 259);
    GetTextField(352, Profile.httpincl, sizeof(Profile.httpincl), 259);
    GetTextField(353, Profile.httpexcl, sizeof(Profile.httpexcl), 259);
    Profile.httpport = GetNumber(354);
    GetTextField(361, Profile.httphost, sizeof(Profile.httphost), 63);
    GetTextField(362, Profile.httpuser, sizeof(Profile.httpuser), 63);
    // A typed password is kept only as its salted hash; the field is emptied again.
    char password[128] = "";
    DDGetText(Prefx.inst, 367, password, sizeof(password));
    // An empty field leaves the stored hash alone, so applying other settings does not remove the
    // password. It also means that clearing the field cannot remove it.
    if (password[0]) {
        HttpHashPassword(password, Profile.httppwh, sizeof(Profile.httppwh));
        // SecureZeroMemory is used since a plain memset on a buffer that is not read again may be
        // optimised away.
        SecureZeroMemory(password, sizeof(password));
        DDSetText(Prefx.inst, 367, "");
    }
}

// The listener's state in the page's status, clients and peak clients fields.
void PrefShowHttpStatus() {
    if (!Prefx.inst) return;
    char status[200] = "", clients[16] = "", peak[16] = "";
    // clients and peak are passed without a size, so the function must keep each text within 16
    // bytes, null included.
    HttpListenerStatusTexts(status, sizeof(status), clients, peak);
    DDSetText(Prefx.inst, 355, status);
    DDSetText(Prefx.inst, 358, clients);
    DDSetText(Prefx.inst, 359, peak);
}

// Runs at opening and again after each Apply, so the fields then show the values as stored, clamps
// included. The check lists are not refilled here; OnInitDialog does that once.
void FillFields(HWND window) {
    DDInstance* inst = Prefx.inst;
    ProfileValues& p = Profile;
    // The starting point for the next ApplySideEffects. Refilling after an Apply moves it on, so
    // the same change is not acted on twice.
    Prefx.lastSettings = AppOptions.settings;
    Prefx.lastPo = AppOptions.po;
    Prefx.lastPo2 = AppOptions.po2;
    Prefx.lastToolbar = AppOptions.toolbar;
    DDSetTextLimit(inst, 374, 19, p.disr);
    SetNumber(230, p.maxm);
    SetNumber(334, p.hsf);
    SetNumber(335, p.hso);
    SetUnits(264, CSUnitsSeconds, p.autod);
    // Corrects the profile itself, not just the text shown; the least number of menu items is
    // enforced the same way below.
    if (p.cmdexp < 0) p.cmdexp = 0;
    SetUnits(342, CSUnitsSeconds, p.cmdexp);
    uint32_t snap = AppOptions.settings;
    // The grid bit is tested first, so it wins if both bits are set.
    SetChoice(180, (snap & SET_SNAP_GRID) ? "Grid" : (snap & SET_SNAP_QM) ? "Qmgr" : "None");
    SetNumber(179, p.snapsz);
    // The stored value is used as an index into the texts, so anything outside 0 to 4 shows the
    // first one.
    int type = p.chstype >= 0 && p.chstype < CHANNEL_STATUS_CHOICES ? p.chstype : 0;
    SetChoice(176, ChannelStatusChoices[type]);
    SetUnits(177, CSUnitsSeconds, p.chsrate);
    SetUnits(364, CSUnitsSeconds, p.objr);
    SetUnits(363, CSUnitsSeconds, p.objo);
    SetUnits(369, CSUnitsSeconds, p.objrty);
    SetUnits(368, CSUnitsMilliseconds, p.sdelay);
    DDSetTextLimit(inst, 211, 119, p.wsnd);
    DDSetTextLimit(inst, 210, 119, p.asnd);
    DDSetTextLimit(inst, 268, 29, p.st);
    SetChoice(226, strcmp(p.loc, "C") == 0 ? "Default" : p.loc);
    // CCSID 0 is shown as the word "Default", which ApplyNumbers turns back into 0.
    if (p.ccsid)
        SetNumber(227, p.ccsid);
    else
        DDSetText(inst, 227, "Default");
    if (p.mitems < 5) p.mitems = 5;
    SetNumber(366, p.mitems);
    // DDSetTextLimit is given a string, so the single character gets its own terminating null.
    char separator[2] = {p.csvsep, 0};
    DDSetTextLimit(inst, 337, 1, separator);
    SetUnits(231, CSUnitsSeconds, p.eventRetryInterval);
    SetUnits(232, CSUnitsSeconds, p.eventSlotLength);
    SetNumber(233, p.maxcsl);
    DDSetTextLimit(inst, 304, 50, p.tf1);
    DDSetTextLimit(inst, 305, 50, p.tf2);
    DDSetTextLimit(inst, 306, 50, p.tf3);
    DDSetTextLimit(inst, 365, 259, p.hlp);
    PrefShowTimeZone();
    ShowHttpFields();
    DDRepaintAll();
    InvalidateRect(window, nullptr, TRUE);
}

// The locale goes first: a name the platform refuses stops the whole Apply.
bool ApplyLocale(HWND window) {
    char name[250] = "";
    GetChoice(226, name, sizeof(name));
    const char* wanted = strcmp(name, "Default") == 0 || !name[0] ? "C" : name;
    // On refusal setlocale returns null and leaves the current locale in force, so returning false
    // here has changed nothing.
    const char* set = setlocale(LC_CTYPE, wanted);
    if (!set) {
        MessageBoxA(window, "Invalid locale", "Operation Error", MB_OK | MB_ICONWARNING);
        return false;
    }
    // Kept as the platform names it; "C" is shown as "Default" and read back as it.
    snprintf(Profile.loc, sizeof(Profile.loc), "%s", set);
    return true;
}

void ApplyNumbers() {
    ProfileValues& p = Profile;
    char text[64] = "";
    DDGetText(Prefx.inst, 227, text, sizeof(text));
    p.ccsid = strcmp(text, "Default") == 0 ? 0 : atoi(text);
    // Fewer than 5 items becomes 5: an entry of 3, or text without a number, which reads as 0,
    // both give 5.
    p.mitems = PrefClamp(GetNumber(366), 5, 5);
    p.cmdexp = PrefClamp(GetUnits(342, CSUnitsSeconds), 0, 0);
    DDGetText(Prefx.inst, 337, text, sizeof(text));
    // Only the first character counts, and an empty field gives a comma, so the separator is never
    // the null character.
    p.csvsep = text[0] ? text[0] : ',';
}

void ApplyNetworkFields() {
    ProfileValues& p = Profile;
    // A rate below 10 seconds becomes 10.
    p.chsrate = static_cast<int16_t>(PrefClamp(GetUnits(177, CSUnitsSeconds), 10, 10));
    char text[64];
    GetChoice(176, text, sizeof(text));
    // Falls back to the first choice when no text matches, for example when nothing is selected.
    p.chstype = 0;
    for (int i = 0; i < CHANNEL_STATUS_CHOICES; i++)
        if (strcmp(text, ChannelStatusChoices[i]) == 0) p.chstype = static_cast<int16_t>(i);
    p.sdelay = GetUnits(368, CSUnitsMilliseconds);
    p.objo = GetUnits(363, CSUnitsSeconds);
    p.objr = GetUnits(364, CSUnitsSeconds);
    p.objrty = GetUnits(369, CSUnitsSeconds);
    p.snapsz = static_cast<int16_t>(PrefClamp(GetNumber(179), 1, 1));
    GetChoice(180, text, sizeof(text));
    // Both bits are cleared first, so at most one is set afterwards and "None" needs no branch of
    // its own.
    AppOptions.settings &= ~(SET_SNAP_GRID | SET_SNAP_QM);
    if (strcmp(text, "Grid") == 0) AppOptions.settings |= SET_SNAP_GRID;
    if (strcmp(text, "Qmgr") == 0) AppOptions.settings |= SET_SNAP_QM;
}

void ApplyTextFields() {
    ProfileValues& p = Profile;
    GetTextField(210, p.asnd, sizeof(p.asnd), 119);
    // An emptied sound field falls back to "beep", so neither sound name is stored empty.
    if (!p.asnd[0]) snprintf(p.asnd, sizeof(p.asnd), "beep");
    GetTextField(211, p.wsnd, sizeof(p.wsnd), 119);
    if (!p.wsnd[0]) snprintf(p.wsnd, sizeof(p.wsnd), "beep");
    GetTextField(268, p.st, sizeof(p.st), 29);
    // Must follow the line above it, because it works on Profile.st: it sets the limits and
    // rewrites the text in its shortest form.
    PrefParseSoundTimes();
    GetTextField(374, p.disr, sizeof(p.disr), 19);
    p.maxm = GetNumber(230);
    // The replacement differs from the least value: 0 becomes 60 seconds, not 1, while an entry of
    // 1 is kept.
    p.autod = PrefClamp(GetUnits(264, CSUnitsSeconds), 1, 60);
    p.hsf = PrefClamp(GetNumber(334), 0, 0);
    p.hso = PrefClamp(GetNumber(335), 0, 0);
    p.eventRetryInterval = GetUnits(231, CSUnitsSeconds);
    p.eventSlotLength = GetUnits(232, CSUnitsSeconds);
    // Hands the new interval to the event code at once, not only storing it in the profile.
    EventSetRateInterval(p.eventSlotLength);
    p.maxcsl = GetNumber(233);
    GetTextField(304, p.tf1, sizeof(p.tf1), 49);
    GetTextField(305, p.tf2, sizeof(p.tf2), 49);
    GetTextField(306, p.tf3, sizeof(p.tf3), 49);
}

void SetPo2Bit(uint32_t bit, bool on) {
    if (on)
        AppOptions.po2 |= bit;
    else
        AppOptions.po2 &= ~bit;
}

// What changed since the last fill that must act now: the open dialogs, the view, the main
// icon, the user name.
void ApplySideEffects(HWND window) {
    uint32_t po = AppOptions.po, po2 = AppOptions.po2, settings = AppOptions.settings;
    // Acts only when the option goes from on to off; switching it on shows no dialog here.
    if ((Prefx.lastPo2 & PO2_HTTP_DIALOGS) && !(po2 & PO2_HTTP_DIALOGS))
        for (DialogWords* d = OpenDialogList; d; d = d->next)
            if (d->flags & 0x80) ShowWindow(d->window, SW_HIDE);
    constexpr uint32_t ListLineBits = 0x13F;
    // XOR leaves the bits that differ. Going from Raised (0x1) to Bump (0x2) gives 0x3, which
    // meets the mask 0x13F: the six line styles and 3D Selection. Sizing columns by data is the
    // other reason to recompute sizes.
    bool sizes = ((Prefx.lastPo2 ^ po2) & ListLineBits) || ((Prefx.lastPo ^ po) & PO_SIZE_BY_DATA);
    bool frame = ((Prefx.lastPo ^ po) & PO_NO_REFRESH_TIME) != 0;
    bool toolbar = Prefx.lastToolbar != AppOptions.toolbar;
    PCFRefreshAllDialogs(false, false, sizes, frame, toolbar);
    InvalidateRect(window, nullptr, TRUE);
    // These two options concern the main view, so it is switched again only when one of them
    // changed.
    if (((Prefx.lastSettings ^ settings) & SET_MAIN_OBJECTS) ||
        ((Prefx.lastPo ^ po) & PO_NO_TRACK_SELECTION))
        ViewSwitch(0);
    // Only switching the option off needs work here: the main window may still show the altered
    // icon, so the normal one is put back.
    if ((Prefx.lastPo & PO_ALTER_MAIN_ICON) && !(po & PO_ALTER_MAIN_ICON)) {
        HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAIN));
        if (icon && MainWindow)
            SendMessageA(MainWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        CheckCounts.iconNoErrors = 1;
    }
    if ((Prefx.lastPo ^ po) & PO_UPPER_MODEL_USERID) ResetUserIdName();
}

void Apply(HWND window, int id) {
    // Nothing has been stored yet, so a refused locale leaves the profile and option words alone
    // and the window open, even for OK.
    if (!ApplyLocale(window)) return;
    ApplyNumbers();
    for (const PrefOptionList& list : PrefOptionLists)
        ReadOptionList(list);
    ApplyNetworkFields();
    ApplyTextFields();
    SetPo2Bit(PO2_LOCAL_TIMES, DDGetCheck(Prefx.inst, 308) != 0);
    SetPo2Bit(PO2_SYSTEM_TIME_ZONE, DDGetCheck(Prefx.inst, 309) != 0);
    char text[64] = "";
    DDGetText(Prefx.inst, 307, text, sizeof(text));
    // A text that is not a number keeps the configured offset.
    PrefTimeZoneMinutes(text, &Profile.tz);
    GetTimeZoneOffset();
    GetTextField(365, Profile.hlp, sizeof(Profile.hlp), 259);
    ReadHttpFields();
    // Must come after every option word is stored and before UM_INITIALISE, whose FillFields
    // overwrites the words it compares with.
    ApplySideEffects(window);
    if (id == 1)
        PostMessageA(window, WM_CLOSE, 0, 0);
    else
        SendMessageA(window, UM_INITIALISE, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Messages

void OnInitDialog(HWND window, DDInstance* inst) {
    // Clears what an earlier window left behind, including the placed flag and the saved edit
    // procedures.
    Prefx = {};
    Prefx.inst = inst;
    if (DialogFont) DDSetFont(inst, DialogFont);
    // The choices must be in the boxes before UM_INITIALISE, since SetChoice looks its text up
    // among them.
    FillChoices(176, ChannelStatusChoices, CHANNEL_STATUS_CHOICES);
    FillChoices(226, LocaleChoices, sizeof(LocaleChoices) / sizeof(LocaleChoices[0]));
    FillChoices(180, SnapChoices, 3);
    // The smallest row height, that of the tick and radio pictures; a taller dialog font raises
    // it.
    int height = 16;
    HDC dc = GetDC(window);
    if (dc) {
        HGDIOBJ old = SelectObject(dc, DialogFont ? DialogFont : GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA tm;
        if (GetTextMetricsA(dc, &tm) && tm.tmHeight > height) height = tm.tmHeight;
        // The old font goes back before the DC is released, so the dialog font does not stay
        // selected in it.
        SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    for (const PrefOptionList& list : PrefOptionLists) {
        HWND box = DDGetFieldWindow(inst, list.id);
        if (box) SendMessageA(box, LB_SETITEMHEIGHT, 0, height);
        FillOptionList(list);
    }
    // The order fixes the index: 0 is 210 and 1 is 211, which SoundEditProc relies on to find each
    // edit's own procedure.
    const int sounds[] = {210, 211};
    for (int i = 0; i < 2; i++) {
        HWND edit = DDGetFieldWindow(inst, sounds[i]);
        if (edit)
            Prefx.soundEditProc[i] = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SoundEditProc)));
    }
    // Normalises Profile.st before UM_INITIALISE puts it into field 268.
    PrefParseSoundTimes();
    SendMessageA(window, UM_INITIALISE, 0, 0);
}

void OnCommand(HWND window, int id, int code) {
    char sound[200] = "";
    switch (id) {
    case 1:
    case 131:
        Apply(window, id);
        break;
    case 2:
        PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case 234:
    case 235:
        // Plays the text now in the field, so a sound can be tried before it is applied.
        DDGetText(Prefx.inst, id == 234 ? 211 : 210, sound, sizeof(sound));
        PlayAlertSound(sound, id == 235, true);
        break;
    case 308:
    case 309:
        SetPo2Bit(id == 308 ? PO2_LOCAL_TIMES : PO2_SYSTEM_TIME_ZONE,
                  DDGetCheck(Prefx.inst, id) != 0);
        PrefShowTimeZone();
        break;
    case 356:
        // Reads the page first, so the listener starts with the values on screen and not those of
        // the last Apply.
        ReadHttpFields();
        HttpListenerStart(window);
        break;
    case 357:
        HttpListenerStop();
        break;
    case 360:
        HttpListenerClose();
        break;
    default:
        // LBN_SELCHANGE and CBN_SELCHANGE are both 1, so the id has to be checked as well, or a
        // change in a combo box would be taken for a check list's.
        if (code == LBN_SELCHANGE && ListTable(id)) OptionListChanged(id);
        break;
    }
}

void OnSize(HWND window, WPARAM how) {
    // A minimised or maximised size is not one to reopen with, so only ordinary sizes are kept.
    if (!Prefx.placed || how == SIZE_MINIMIZED || how == SIZE_MAXIMIZED) return;
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    ProfileRect& size = Profile.placements[PRF_DLGPRF];
    // The outer size of the window, frame included, which is what ShowPreferences passes back to
    // SetWindowPos.
    size.cx = r.right - r.left;
    size.cy = r.bottom - r.top;
}

LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // The dialog library passes its instance in wParam, where an ordinary dialog would receive
        // the control that gets the focus.
        OnInitDialog(window, reinterpret_cast<DDInstance*>(wParam));
        return 0;
    case UM_INITIALISE:
        FillFields(window);
        // Makes this window the receiver of the listener's status; WM_DESTROY takes it back.
        HttpSetStatusWindow(window);
        PrefShowHttpStatus();
        return 0;
    case UM_HTTP_STATUS:
        PrefShowHttpStatus();
        return 0;
    case UM_INITDLG: {
        RECT r;
        GetWindowRect(window, &r);
        // Note the argument order, height before width. With no size kept, the window is placed by
        // DDPlaceNatural instead.
        if (Profile.placements[PRF_DLGPRF].cx > 0 || Profile.placements[PRF_DLGPRF].cy > 0)
            PositionAtCursor(r.bottom - r.top, r.right - r.left, window);
        else
            DDPlaceNatural(window, OpenerWindow());
        ShowWindow(window, SW_SHOW);
        Prefx.placed = true;
        return 0;
    }
    case WM_DRAWITEM:
        // wParam is the control id; owner-drawn controls other than the check lists go to the
        // default procedure.
        if (!ListTable(static_cast<int>(wParam))) break;
        DrawOptionItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        // Controls can send notifications while they are being created, before there is an
        // instance to read fields from.
        if (Prefx.inst) OnCommand(window, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_SIZE:
        OnSize(window, wParam);
        break;
    case WM_CLOSE:
        // Cleared before the window goes, so ShowPreferences cannot hand out a window that is
        // being destroyed.
        PreferencesWindow = nullptr;
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // Covers destruction without WM_CLOSE. The comparison keeps the handle of another window
        // from being cleared.
        if (PreferencesWindow == window) PreferencesWindow = nullptr;
        HttpSetStatusWindow(nullptr);
        // Undoes the ModelessAdd of ShowPreferences.
        ModelessRemove(window);
        DDDestroy(&Prefx.inst);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK PrefDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = Dispatch(window, message, wParam, lParam);
    if (CSTraceOn) CSTraceMsgOut("PrefDlgProc", window, message, result);
    return result;
}

LRESULT CALLBACK SoundEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    int which = GetDlgCtrlID(window) == 211 ? 1 : 0;
    // Null when the edit was never subclassed; the default procedure then handles the message.
    WNDPROC own = Prefx.soundEditProc[which];
    // Double-clicking the field plays its sound like the Play button does, and the message still
    // goes on to the edit, which selects the word.
    if (message == WM_LBUTTONDBLCLK) {
        char sound[200] = "";
        GetWindowTextA(window, sound, sizeof(sound));
        PlayAlertSound(sound, which == 0, true);
    }
    return own ? CallWindowProcA(own, window, message, wParam, lParam)
               : DefWindowProcA(window, message, wParam, lParam);
}

void PrefShowTimeZone() {
    // The function is public and may be called with no preferences window open.
    if (!Prefx.inst) return;
    GetTimeZoneOffset();
    bool local = (AppOptions.po2 & PO2_LOCAL_TIMES) != 0;
    bool system = (AppOptions.po2 & PO2_SYSTEM_TIME_ZONE) != 0;
    DDSetCheck(Prefx.inst, 308, local);
    DDSetCheck(Prefx.inst, 309, system);
    // An offset can be typed only when local times are shown and the system settings are not used;
    // without local times the system box is disabled as well.
    EnableWindow(DDGetFieldWindow(Prefx.inst, 307), local && !system);
    EnableWindow(DDGetFieldWindow(Prefx.inst, 309), local);
    char text[48];
    // Offsets are held in minutes: 330 shows as "5.50 hours". If the offset in force differs from
    // the configured one, say 120 against 60, the text is "2.00 hours (DST)".
    snprintf(text, sizeof(text),
             Profile.currentTz != Profile.tz ? "%.2f hours (DST)" : "%.2f hours",
             Profile.currentTz / 60.0);
    DDSetText(Prefx.inst, 307, text);
}

HWND ShowPreferences() {
    // One window only: a second call just moves the focus to it, which protects the single Prefx.
    if (PreferencesWindow) {
        SetFocus(PreferencesWindow);
        return PreferencesWindow;
    }
    HWND window = DDCreateDialog(PrefDlgProc, 0, "Brevane JX Administrator Preferences",
                                 PreferenceDialog, "DLG_PREFERENCE");
    if (!window) {
        ShowLastError("WinLoadDlg failed");
        return nullptr;
    }
    PreferencesWindow = window;
    ModelessAdd(window, 0, nullptr, nullptr);
    // The size kept for it, but never smaller than its fields need: a placement fitted to the
    // screen before the window was ever opened would hide its buttons.
    const ProfileRect& size = Profile.placements[PRF_DLGPRF];
    RECT natural = {0, 0, 0, 0};
    // Without an instance the minimum stays at zero plus the frame, and the kept size decides.
    if (DDInstance* inst = DDFindDialog(window)) {
        natural.right = DDRecord(inst, 0)->minCx;
        natural.bottom = DDRecord(inst, 0)->minCy;
    }
    // The minimum is a client size while the kept size is an outer one, so the frame and caption
    // are added before the two are compared.
    AdjustWindowRectEx(&natural, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    // Width and height are decided separately: a kept size of 0 by 900 gives the natural width and
    // a height of 900, if that is enough for the fields.
    int cx = size.cx > natural.right - natural.left ? size.cx : natural.right - natural.left;
    int cy = size.cy > natural.bottom - natural.top ? size.cy : natural.bottom - natural.top;
    SetWindowPos(window, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Posted, so placing and showing wait until the size is set and the caller is back in its
    // message loop.
    PostMessageA(window, UM_INITDLG, 0, 0);
    return window;
}
