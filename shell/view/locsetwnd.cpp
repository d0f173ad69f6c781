// The "Location Settings" and "Add Location" windows: one dynamic dialog procedure that fills
// the fields from a location, checks every field before it changes anything, then applies
// them all, restarting the connection when a queue name, "Client" or "Single Thread" changed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "authority.h"
#include "cfgfile.h"
#include "autoexport.h"
#include "caption.h"
#include "cmdline.h"
#include "cstrace.h"
#include "dyndlg.h"
#include "pcfdlg.h"
#include "jxthread.h"
#include "accesshooks.h"
#include "locexport.h"
#include "location.h"
#include "locsettings.h"
#include "netanal.h"
#include "pcfreply.h"
#include "prf.h"
#include "shell.h"
#include "winutil.h"

namespace {

// In the tables below a Label opens a row with DDF_ROWGROUP, and the last field of that row
// carries DDF_ENDGROUP to close it. A field added at the end of a row has to take that flag over.
constexpr uint32_t Label =
    STATIC | DDF_ROWGROUP | DDF_NEWLINE | DDF_SIZEGROUP1 | DDF_SIZEGROUP_OUTER | DDF_NOGROW;
constexpr uint32_t Check = CHECKBOX | DDF_NEWLINE | DDF_NOGROW;
constexpr uint32_t Button = BUTTON | DDF_NOGROW | DDF_SIZEGROUP2 | DDF_SIZEGROUP_DIALOG;

// The control ids tie these tables to the code: NameFields, SettingsOptionBoxes, FillFields,
// ReadSettings and OnCommand use the same numbers, so an id changed here must change there as
// well. Labels that the code never addresses have id 0.
DDFieldDef ConnectionPage[] = {
    DD_ROW(Label, 0, "QM Group"),
    DD_ROWW(COMBOBOX | DDF_ENDGROUP, 166, "", 30),
    DD_ROW(Label, 0, "Network Names"),
    DD_ROWW(COMBOBOX | DDF_ENDGROUP, 228, "", 30),
    DD_ROW(Label, 0, "Via QM"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 147, "", 30),
    DD_ROW(Label, 0, "Reply Queue"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 150, "", 30),
    DD_ROW(Label, 0, "Reply Prefix"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 265, "", 30),
    DD_ROW(Label, 0, "Command Queue"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 104, "", 30),
    DD_ROW(Label, 0, "Server Queue"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 160, "", 30),
    DD_ROW(Check, 148, "Client"),
    DD_ROW(BUTTON | DDF_NOGROW, 149, " Configure "),
    DD_ROW(Check, 324, "Userid"),
    DD_ROW(CHECKBOX | DDF_NOGROW, 120, "XRS"),
    DD_ROW(CHECKBOX | DDF_NOGROW, 151, "Auto Connect"),
    DD_ROW(Label, 0, "Retry Interval"),
    DD_ROWW(EDIT | DDF_ENDGROUP | DDF_NOGROW, 145, "", 6),
    DD_ROW(Label, 0, "Disconnect Interval"),
    DD_ROWW(EDIT | DDF_ENDGROUP | DDF_NOGROW, 146, "", 6),
    DD_END,
};
// Box 321 is worded the opposite way to its option: it is ticked while LO_NO_DEFAULTS is clear.
// The command level row, 326 and 325, is hidden by OnInitDialog unless the debug switch is on.
DDFieldDef OptionsPage[] = {
    DD_ROW(GROUPBOX | DDF_NEWLINE, 0, "Commands"),
    DD_ROW(Check, 136, "Disable Commands"),
    DD_ROW(Check, 375, "Disable Auto Updates"),
    DD_ROW(Check | DDF_ENDGROUP, 161, "Single Thread"),
    DD_ROW(GROUPBOX | DDF_NEWLINE, 0, "Operation"),
    DD_ROW(Check, 370, "Download Objects"),
    DD_ROW(Check, 321, "Download Default Objects"),
    DD_ROW(Check | DDF_ENDGROUP, 376, "Disable Read Ahead"),
    DD_ROW(GROUPBOX | DDF_NEWLINE, 0, "HTTP"),
    DD_ROW(Check, 229, "HTTP Allowed"),
    DD_ROW(Check | DDF_ENDGROUP, 367, "HTTP Default"),
    DD_ROW(GROUPBOX | DDF_NEWLINE, 0, "Upper Case"),
    DD_ROW(Check, 283, "Object Names"),
    DD_ROW(Check, 284, "Exit Names"),
    DD_ROW(Check | DDF_ENDGROUP, 285, "Namelist Names"),
    DD_ROW(Label, 326, "Command Level"),
    DD_ROWW(EDIT | DDF_ENDGROUP | DDF_NOGROW, 325, "", 10),
    DD_END,
};
// The monitoring rows both windows have; the settings window adds its live values.
#define MONITOR_HEAD                                                                               \
    DD_ROW(Label, 0, "Monitor Queue"), DD_ROWW(EDIT | DDF_ENDGROUP, 107, "", 30),                  \
        DD_ROW(Check, 116, "Disable Monitoring"), DD_ROW(Check, 119, "Enable Alarm"),              \
        DD_ROW(Check, 109, "Loop Monitoring")
// Each Test button belongs to the field before it: OnCommand runs field 141 for button 143 and
// field 142 for button 144.
#define MONITOR_TEMPLATES                                                                          \
    DD_ROW(Label, 0, "Command OK"), DD_ROWW(EDIT, 141, "", 30),                                    \
        DD_ROW(BUTTON | DDF_NOGROW | DDF_ENDGROUP, 143, "Test"), DD_ROW(Label, 0, "Command Fail"), \
        DD_ROWW(EDIT, 142, "", 30), DD_ROW(BUTTON | DDF_NOGROW | DDF_ENDGROUP, 144, "Test")
#define MONITOR_INTERVAL                                                                           \
    DD_ROW(Label, 0, "Monitor Interval"), DD_ROWW(EDIT | DDF_ENDGROUP, 110, "", 25)

// Fields 106, 108, 112 and 121 are live values written by Repaint and are not read back by
// ReadSettings.
DDFieldDef MonitoringPage[] = {
    MONITOR_HEAD,
    DD_ROW(Check, 263, "Log Console"),
    MONITOR_INTERVAL,
    DD_ROW(Label, 0, "Last Send"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 106, "", 25),
    DD_ROW(Label, 0, "Last Receive"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 108, "", 25),
    DD_ROW(Label, 0, "Avg Response"),
    DD_ROWW(EDIT, 112, "", 10),
    DD_ROW(BUTTON | DDF_NOGROW | DDF_ENDGROUP, 118, "Reset Average"),
    DD_ROW(Label, 0, "Last Response"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 121, "", 10),
    MONITOR_TEMPLATES,
    DD_END,
};
// Has no live values, as a location that is still being added has not sent or received anything.
// Repaint returns early in add mode for that reason.
DDFieldDef AddMonitoringPage[] = {
    MONITOR_HEAD,
    MONITOR_INTERVAL,
    MONITOR_TEMPLATES,
    DD_END,
};
// Except for the "Export Now" button, these fields are filled and read through locexport.cpp,
// which has its own constants for the ids. The list 314 is owner-drawn, so its items appear
// through WM_DRAWITEM and DrawExportKind.
DDFieldDef ExportPage[] = {
    DD_ROW(Check, 310, "Auto Export"),
    DD_ROW(Label, 0, "Export File"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 262, "", 40),
    DD_ROW(Label, 0, "Export Type"),
    DD_ROWW(COMBOBOX | DDF_ENDGROUP, 185, "", 12),
    DD_ROW(Label, 0, "Frequency"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 311, "", 25),
    DD_ROW(Check, 318, "Default Objects"),
    DD_ROW(Check, 319, "System Objects"),
    DD_ROW(Check, 320, "Default Differences"),
    DD_ROW(Label, 0, "Next Export"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 341, "", 25),
    DD_ROW(Label, 0, "Last Attempt"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 316, "", 25),
    DD_ROW(Label, 0, "Last Export"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 312, "", 25),
    DD_ROW(BUTTON | DDF_NEWLINE | DDF_NOGROW, 315, "Export Now"),
    DD_ROW(Label, 0, "Status"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 313, "", 25),
    DD_ROW(Label, 0, "Objects"),
    {LISTBOX | DDF_ENDGROUP, 314, "", 0, nullptr,
     LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL | LBS_MULTIPLESEL, 20, 6, 0, 0},
    DD_END,
};
// The two boxes are not in SettingsOptionBoxes; FillFields and ReadSettings handle them by id. The
// broker queue is an ordinary entry of NameFields.
DDFieldDef PubSubPage[] = {
    DD_ROW(Check, 327, "Manage Publish/Subscribe"),
    DD_ROW(Check, 329, "All Identities"),
    DD_ROW(Label, 0, "Broker Queue"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 328, "", 30),
    DD_END,
};

// Shared by both dialogs, which differ here only in the monitoring page passed in. Field 115 at
// the end is the message line: ReadRequired names it for refused fields and Repaint shows the
// location's last error there.
#define SETTINGS_HEAD(monitoring)                                                                  \
    DD_ROW(Label, 0, "Location"), DD_ROWW(EDIT | DDF_SAMELINE, 101, "", 25),                       \
        DD_ROW(STATIC | DDF_NOGROW, 0, "Queue Manager"),                                           \
        DD_ROWW(EDIT | DDF_ENDGROUP | DDF_SAMELINE, 105, "", 25),                                  \
        DD_ROW(CHECKBOX | DDF_NEWLINE | DDF_XRIGHT | DDF_NOGROW, 373, "Logical Name"),             \
        DD_ROW(TABCTL | DDF_NEWLINE, 100, ""), DD_ROWT(TAB, 0, "Connection", ConnectionPage),      \
        DD_ROWT(TAB, 0, "Options", OptionsPage), DD_ROWT(TAB, 0, "Monitoring", monitoring),        \
        DD_ROWT(TAB, 0, "Export", ExportPage), DD_ROWT(TAB, 0, "Pub/Sub", PubSubPage),             \
        DD_ROWW(EDIT | DDF_NEWLINE, 115, "", 50)

// Field 103 shows the connection state. OK, Apply and Monitor all lead to ApplySettings, which
// tells them apart by their ids 1, 131 and 114.
DDFieldDef RemoteDialog[] = {
    DD_ROWW(EDIT | DDF_NEWLINE, 103, "", 50),
    SETTINGS_HEAD(MonitoringPage),
    {SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1},
    {Button, 1, "OK", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    {Button, 131, "Apply", 0, nullptr, 0, 10, 0, 0, 0},
    {Button, 114, "Monitor", 0, nullptr, 0, 10, 0, 0, 0},
    {Button, 2, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    DD_END,
};
DDFieldDef AddDialog[] = {
    SETTINGS_HEAD(AddMonitoringPage),
    {SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1},
    {Button, 1, "Add", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    {Button, 2, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    DD_END,
};

// The window's record, in its user data. GUI thread.
struct RtabData {
    int addMode; // 1 while location is the window's own working copy
    // Handed over in the wParam of WM_INITDIALOG; CloseSettings destroys it before the window.
    DDInstance* inst;
    Location* location; // the location shown, or the working copy
    bool placed;        // shown at its place: from now on its size is the operator's
};

// Null until OnInitDialog has stored the record and again once ForgetData has cleared it. Dispatch
// and OpenLocationSettings both depend on that to recognise a window without a record.
RtabData* DataOf(HWND window) {
    return reinterpret_cast<RtabData*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// The queue name fields: control id, label when required, location field.
struct NameField {
    int id;
    const char* required;
    size_t offset;
    int limit;
};
// ReadSettings and ApplySettings pick names by position, such as 3 for the reply queue and 5 for
// the via name, so a new row belongs at the end. The limit serves as the buffer size when a field
// is read and when it is stored, so it must not exceed the Location member.
const NameField NameFields[] = {
    {101, "Location", offsetof(Location, locationName), 50},
    {105, "Queue Manager", offsetof(Location, qmName), LOC_NAME},
    {107, "Monitor Queue", offsetof(Location, monitorQueue), LOC_NAME},
    {150, nullptr, offsetof(Location, replyQueue), LOC_NAME},
    {265, nullptr, offsetof(Location, replyPrefix), LOC_NAME},
    {147, nullptr, offsetof(Location, viaName), LOC_NAME},
    {104, "Command Queue", offsetof(Location, commandQueue), LOC_NAME},
    {160, nullptr, offsetof(Location, serverQueue), LOC_NAME},
    {328, nullptr, offsetof(Location, brokerQueue), LOC_NAME},
};
constexpr size_t NAME_FIELDS = sizeof(NameFields) / sizeof(NameFields[0]);

// Works only for members that are character arrays inside Location itself; for a pointer member it
// would give the address of the pointer, not of the text.
char* FieldOf(Location* location, const NameField& field) {
    return reinterpret_cast<char*>(location) + field.offset;
}

// Turns the keyword into the authority bits it stands for and tests those against the location's
// own authority, so the answer can differ from one location to another.
bool Allowed(const Location* location, const char* keyword) {
    AuthorityMask need = {0, 0};
    ApplyAuthorityKeyword(keyword, &need);
    return AuthorityAllows(&need, &location->authority);
}

// The export object kinds the location's level offers, selected as its mask says. Each item's
// data points at its row, whose first word is the kind's bit.
void FillExportKinds(RtabData* data) {
    HWND list = DDGetFieldWindow(data->inst, 314);
    if (!list) return;
    Location* l = data->location;
    // The list is filled more than once, by FillFields and again when the level changes. Each time
    // the selection is rebuilt from exportKinds, so a choice not yet applied is lost.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    char letter[2] = "a";
    for (size_t i = 0; i < EXPORT_KIND_COUNT; i++) {
        const ExportKindRow& row = ExportKindRows[i];
        if (!ExportKindApplies(row, l->levelMask[0], l->levelMask[1])) continue;
        // The letter is only something to add the item with; DrawExportKind draws the name from
        // the row.
        LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(letter));
        if (at < 0) continue;
        letter[0]++;
        // The list's own position is used and not i, because kinds that do not apply are skipped
        // and the two numbers drift apart.
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at),
                     reinterpret_cast<LPARAM>(&row.bit));
        SendMessageA(list, LB_SETSEL, (l->exportKinds & row.bit) != 0, at);
    }
}

// Handles UM_PCF_LEVEL_CHANGED. The kinds depend on the level masks and are filled again in any
// case; the level number has a visible field only with the debug switch.
void LevelChanged(RtabData* data) {
    FillExportKinds(data);
    if (!SwitchDebug) return;
    char text[16];
    snprintf(text, sizeof(text), "%d", data->location->cmdLevel);
    DDSetTextLimit(data->inst, 325, 10, text);
}

// The remembered size of the window kind.
ProfileRect& Placement(const RtabData* data) {
    return Profile.placements[data->addMode ? PRF_DLGADD : PRF_DLGLOC];
}

} // namespace

// The program's pictures of a tick and an empty box (the tick green when the operator
// prefers).
constexpr int BITMAP_TICK = 501, BITMAP_BOX = 502, BITMAP_GREEN_TICK = 505;

// Returns false when the picture or its device context cannot be had, or the drawing fails, so
// that DrawTickBox can fall back on the system's check box. The top left pixel of the picture
// gives the colour treated as transparent.
bool DrawResourcePicture(HDC dc, int x, int y, int id) {
    HBITMAP picture = ResourceBitmap(id);
    HDC source = picture ? CreateCompatibleDC(dc) : nullptr;
    if (!source) return false;
    HGDIOBJ old = SelectObject(source, picture);
    bool drawn = DrawTransparentBitmap(dc, x, y, 16, 16, source, 16, 16, GetPixel(source, 0, 0));
    // The picture has to leave the device context before that is deleted, as a bitmap can be
    // selected into only one memory context at a time and is drawn again later.
    SelectObject(source, old);
    DeleteDC(source);
    return drawn;
}

void DrawTickBox(HDC dc, int x, int y, bool ticked) {
    // Ticked or not, the same box: a list of options drawn as boxes beside bare ticks reads as
    // two kinds of item.
    if (DrawResourcePicture(dc, x, y, BITMAP_BOX) &&
        (!ticked ||
         DrawResourcePicture(dc, x, y,
                             (AppOptions.po & PO_GREEN_TICKS) ? BITMAP_GREEN_TICK : BITMAP_TICK)))
        return;
    // Reached also when the box was drawn but the tick was not; the system's box then covers the
    // same 16 by 16 pixels, so a ticked item never stays looking empty.
    RECT box = {x, y, x + 16, y + 16};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (ticked ? DFCS_CHECKED : 0));
}

namespace {

// An item of the export kinds list: a tick box and the kind's name.
void DrawExportKind(const DRAWITEMSTRUCT* item) {
    // Windows sends -1 for a list without items, and then there is no row to draw.
    if (item->itemID == static_cast<UINT>(-1)) return;
    const auto* row = reinterpret_cast<const ExportKindRow*>(item->itemData);
    RECT box = item->rcItem;
    // The background stays the same for selected items, since the tick alone shows the selection.
    FillRect(item->hDC, &box, GetSysColorBrush(COLOR_BTNFACE));
    // Centres the 16 pixel box in the item: in a row 20 pixels high it starts 2 pixels down.
    DrawTickBox(item->hDC, box.left, box.top + (box.bottom - box.top - 16) / 2,
                (item->itemState & ODS_SELECTED) != 0);
    RECT text = box;
    text.left += 16;
    SetBkColor(item->hDC, GetSysColor(COLOR_BTNFACE));
    SetTextColor(item->hDC, GetSysColor(COLOR_BTNTEXT));
    // Item data may be null or LB_ERR when no row was stored for the item; it is then drawn
    // without a name.
    if (row && reinterpret_cast<LRESULT>(row) != LB_ERR)
        DrawTextA(item->hDC, row->name, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &box);
}

// Runs on UM_INITDLG, after any copy from a source location has been made, because it shows
// whatever the location holds at that moment. Besides the values it sets which fields are enabled
// and finally places the window.
void FillFields(HWND window, RtabData* data) {
    DDInstance* inst = data->inst;
    Location* l = data->location;
    for (const NameField& f : NameFields)
        DDSetTextLimit(inst, f.id, f.limit, FieldOf(l, f));
    DDSetTextLimit(inst, 166, LOC_NAME, l->groupName);
    if (l->networkNames) DDSetText(inst, 228, l->networkNames);
    char text[64];
    FormatMonitorText({l->monitorInterval, l->monitorInterval2, l->failInterval, l->failInterval2},
                      text, sizeof(text));
    DDSetTextLimit(inst, 110, 25, text);
    snprintf(text, sizeof(text), "%d", l->retryInterval);
    DDSetTextLimit(inst, 145, 5, text);
    snprintf(text, sizeof(text), "%d", l->discInterval);
    DDSetTextLimit(inst, 146, 5, text);
    DDSetTextLimit(inst, 141, 128, l->cmdOkTemplate);
    DDSetTextLimit(inst, 142, 128, l->cmdFailTemplate);
    for (size_t i = 0; i < SettingsOptionBoxCount; i++) {
        const SettingsCheckBox& box = SettingsOptionBoxes[i];
        bool set = (l->options & box.bit) != 0;
        // For an inverted box the comparison turns the bit round: LO_NO_DEFAULTS clear gives false
        // != true, so box 321 is ticked. ReadSettings uses the same comparison in the other
        // direction.
        DDSetCheck(inst, box.id, set != box.inverted);
    }
    DDSetCheck(inst, 327, (l->options & LO_PUBSUB) != 0);
    DDSetCheck(inst, 329, (l->options & LO_ALL_IDENTITIES) != 0);
    DDSetCheck(inst, 116, (l->status & LS_DISABLED) != 0);
    DDSetCheck(inst, 310, (l->options & LO_AUTO_EXPORT) != 0);
    DDSetCheck(inst, 318, (l->options & LO_EXPORT_DEFAULTS) != 0);
    DDSetCheck(inst, 319, (l->options & LO_EXPORT_SYSTEM) != 0);
    DDSetCheck(inst, 320, (l->options & LO_EXPORT_DIFFERENCES) != 0);
    DDSetTextLimit(inst, 262, 260, l->exportFile);
    // This and the two lines for 104 and 146 below set the starting state of fields that OnCommand
    // later switches as their boxes are clicked, so the conditions must agree with the
    // EnableFromCheck calls there.
    EnableWindow(DDGetFieldWindow(inst, 149), (l->options & LO_CLIENT) != 0);
    // An add window is governed by the right to create locations, a settings window by the
    // right to change them.
    bool may = Allowed(l, data->addMode ? "location_create" : "location_change");
    EnableWindow(DDGetFieldWindow(inst, 1), may);
    EnableWindow(DDGetFieldWindow(inst, 131), may);
    EnableWindow(DDGetFieldWindow(inst, 104), !(l->options & LO_NO_COMMANDS));
    EnableWindow(DDGetFieldWindow(inst, 146), !(l->options & LO_AUTO_CONNECT));
    FillExportKinds(data);
    // Has to come before ShowExportProgress, which prints the next export time from the location.
    AutoExportSetNextTime(l);
    FormatExportTime(l->exportLastTime, text, sizeof(text));
    DDSetText(inst, 312, text);
    ShowExportSchedule(window, l);
    ShowExportProgress(window, l);
    // The live values, the error line and the state text are left to Repaint.
    PostMessageA(window, UM_REPAINT, 0, 0);
    // Centred on the pointer, at the size the operator last gave this kind of window; the
    // first one at the size its fields need, beside the window it was opened from.
    const ProfileRect& size = Placement(data);
    if (size.cx > 0 || size.cy > 0)
        PositionAtCursor(size.cy, size.cx, window);
    else
        DDPlaceNatural(window, OpenerWindow());
    // Set only now, so that the WM_SIZE messages caused by the placement above are not stored by
    // OnSize as the operator's choice.
    data->placed = true;
}

// Brings over what changes while the window is open. Apart from the monitoring box it leaves the
// editable settings alone, so typing in progress in the name and interval fields survives a
// repaint.
void Repaint(HWND window, RtabData* data) {
    Location* l = data->location;
    DDInstance* inst = data->inst;
    if (l->networkNames) DDSetText(inst, 228, l->networkNames);
    if (data->addMode) return;
    DDSetTextLimit(inst, 115, 256, l->lastError ? l->lastError : "");
    char text[256];
    const struct {
        int id;
        int32_t time;
    } times[] = {{106, l->lastSend}, {108, l->lastReceive}};
    for (const auto& t : times) {
        if (!t.time) continue; // left as it was
        FormatExportTime(t.time, text, sizeof(text));
        DDSetText(inst, t.id, text);
    }
    DDSetCheck(inst, 116, (l->status & LS_DISABLED) != 0);
    // The count is 0 before the first response and after "Reset Average"; the field is then empty,
    // and no division by zero takes place.
    if (l->responseCount)
        snprintf(text, sizeof(text), "%ld", static_cast<long>(l->responseTotal / l->responseCount));
    else
        text[0] = 0;
    DDSetText(inst, 112, text);
    snprintf(text, sizeof(text), "%d", l->lastResponse);
    DDSetText(inst, 121, text);
    LocationStateText(l->putState, l->getState, static_cast<uint32_t>(l->status), text,
                      sizeof(text));
    if (SwitchDebug) {
        // The state text is at most 93 characters, so the debug values have ample room behind it
        // in the 256.
        size_t used = strlen(text);
        snprintf(text + used, sizeof(text) - used, " GET(%d,%d) STATE(%8.8X)", l->pollRounds,
                 l->pollCounter, static_cast<unsigned>(l->infoState));
    }
    DDSetText(inst, 103, text);
    DDSetText(inst, 149, l->clientChannel ? "Configured" : "Configure");
    if (SwitchDebug) {
        snprintf(text, sizeof(text), "Status(%lX)", static_cast<unsigned long>(l->status));
        SetWindowTextA(window, text);
    }
}

// "Disable Monitoring" through the one atomic status update.
void SetDisabled(Location* location, bool on) {
    uint32_t bit = LS_DISABLED;
    // The second argument names the bits to set and the third those to clear, so the bit goes into
    // exactly one of them.
    SetLocationStatus(location, on ? bit : 0, on ? 0 : bit, 0);
}

// Everything Apply takes from the window, read and checked before anything changes.
struct SettingsInput {
    // A row must be at least as long as the largest limit in NameFields, where the limits are 50
    // and LOC_NAME, because ReadSettings passes the limit as the buffer size.
    char names[NAME_FIELDS][LOC_NAME + 2];
    char group[LOC_NAME];
    char network[101];
    char okTemplate[128], failTemplate[128];
    MonitorValues monitor;
    int32_t retry, disc;
    int32_t cmdLevel; // read with the debug switch only, else 0
    uint32_t options;
    bool disabled;
};

// An empty required field counts as refused. 115 is the field for the message, and label names the
// refused field in it.
bool ReadRequired(DDInstance* inst, int id, char* buffer, int size, const char* label) {
    return DDGetRequiredText(inst, id, buffer, size, 115, label) > 0;
}

// Reads and checks every field; false (with the field's message shown) when one is refused.
bool ReadSettings(RtabData* data, SettingsInput* in) {
    DDInstance* inst = data->inst;
    Location* l = data->location;
    DDGetText(inst, 141, in->okTemplate, sizeof(in->okTemplate));
    DDGetText(inst, 142, in->failTemplate, sizeof(in->failTemplate));
    char text[64];
    // 26 is the field's limit of 25 characters plus the terminator, as 6 is for the two intervals
    // of 5 digits below.
    if (!ReadRequired(inst, 110, text, 26, "Monitor Interval")) return false;
    in->monitor = ParseMonitorText(text);
    if (!ReadRequired(inst, 145, text, 6, "Retry Interval")) return false;
    in->retry = atoi(text);
    if (!ReadRequired(inst, 146, text, 6, "Disconnect Interval")) return false;
    in->disc = atoi(text);
    // Starts from the current options, so bits that have no box on these pages, the export bits
    // among them, pass through unchanged.
    in->options = l->options;
    for (size_t i = 0; i < SettingsOptionBoxCount; i++) {
        const SettingsCheckBox& box = SettingsOptionBoxes[i];
        bool checked = DDGetCheck(inst, box.id) != 0;
        // Box 321 ticked gives true != true, so LO_NO_DEFAULTS is cleared; unticked, the bit is
        // set.
        if (checked != box.inverted)
            in->options |= box.bit;
        else
            in->options &= ~box.bit;
    }
    in->disabled = DDGetCheck(inst, 116) != 0;
    for (size_t i = 0; i < NAME_FIELDS; i++) {
        const NameField& f = NameFields[i];
        if (f.required) {
            if (!ReadRequired(inst, f.id, in->names[i], f.limit, f.required)) return false;
        } else {
            DDGetText(inst, f.id, in->names[i], f.limit);
        }
    }
    // Positions 5 and 3 of NameFields are the via name and the reply queue. The rule needs both,
    // so it is tested once the loop has read them.
    const char* problem = ReplyQueueProblem(in->names[5], in->names[3]);
    if (problem) {
        FieldError(problem, DDGetFieldWindow(inst, 150));
        return false;
    }
    DDGetText(inst, 228, in->network, sizeof(in->network));
    DDGetText(inst, 166, in->group, sizeof(in->group));
    // Without the debug switch the level stays 0 from the memset in ApplySettings, which takes 0
    // as "not given" and leaves the location's level alone.
    if (SwitchDebug) {
        if (!ReadRequired(inst, 325, text, 11, "Command Level")) return false;
        in->cmdLevel = atoi(text);
    }
    auto bit = [&](int id, uint32_t b) {
        if (DDGetCheck(inst, id))
            in->options |= b;
        else
            in->options &= ~b;
    };
    bit(327, LO_PUBSUB);
    bit(329, LO_ALL_IDENTITIES);
    return true;
}

// Nothing in the location changes until ReadSettings has accepted all fields, so a refused one
// leaves it as it was. Button 1 also closes the window, 114 also asks for a check at once, and 131
// only applies. In add mode the values go into the working copy, which is then added as a
// location.
void ApplySettings(HWND window, RtabData* data, int id) {
    Location* l = data->location;
    SettingsInput in;
    memset(&in, 0, sizeof(in));
    if (!ReadSettings(data, &in)) return;
    // Kept because l->options is overwritten below, while the restart decision and the
    // publish/subscribe test both need the old bits.
    uint32_t before = l->options;
    // These pointers lead into the location itself, so the comparison has to be made before the
    // new names are copied over them.
    LocationQueueNames oldNames = {l->qmName,  l->monitorQueue, l->replyQueue, l->replyPrefix,
                                   l->viaName, l->commandQueue, l->serverQueue};
    // The positions follow NameFields. The location's name, position 0, and the broker queue,
    // position 8, are left out, as changing them needs no restart.
    LocationQueueNames newNames = {in.names[1], in.names[2], in.names[3], in.names[4],
                                   in.names[5], in.names[6], in.names[7]};
    bool restart = SettingsNeedRestart(oldNames, before, newNames, in.options);

    snprintf(l->cmdOkTemplate, sizeof(l->cmdOkTemplate), "%s", in.okTemplate);
    snprintf(l->cmdFailTemplate, sizeof(l->cmdFailTemplate), "%s", in.failTemplate);
    l->monitorInterval = in.monitor.interval;
    l->monitorInterval2 = in.monitor.interval2;
    l->failInterval = in.monitor.fail;
    l->failInterval2 = in.monitor.fail2;
    char text[64];
    FormatMonitorText(in.monitor, text, sizeof(text));
    // Shows the values really taken, which may differ from those typed: "10" is shown as
    // "15,1800".
    DDSetText(data->inst, 110, text);
    l->retryInterval = in.retry;
    l->discInterval = in.disc;
    l->options = in.options;
    // The working copy is not one of the locations yet, so its bit is simply changed in its own
    // block; an existing location goes through SetDisabled.
    if (data->addMode) {
        if (in.disabled)
            InterlockedOr(&l->status, LS_DISABLED);
        else
            InterlockedAnd(&l->status, ~static_cast<LONG>(LS_DISABLED));
    } else {
        SetDisabled(l, in.disabled);
    }
    for (size_t i = 0; i < NAME_FIELDS; i++)
        snprintf(FieldOf(l, NameFields[i]), static_cast<size_t>(NameFields[i].limit), "%s",
                 in.names[i]);
    // Must follow the assignment to l->options: in.options still carries the old export bits, and
    // this call replaces them with the state of the export boxes.
    ReadExportSettings(window, l);
    if (restart) {
        // Done for a working copy too, while ending the put thread below concerns only an existing
        // location that is connected.
        SetLocationStatus(l, 0, LS_INFO_ASKED, 0);
        if (!data->addMode && (l->putState & LT_CONNECTED)) {
            // Set before the thread is ended, so the bit is already there when EndPutThread runs.
            // LocationStateText shows it as "Restarting".
            SetLocationStatus(l, LS_RESTART, 0, 0);
            EndPutThread(l);
        }
    }
    // SetNetworkNames stands first in the condition so that it runs in either mode; the tests
    // after it only decide whether another window has to hear of the change.
    if (SetNetworkNames(in.network, l) && !data->addMode && CurrentVerifyWindow &&
        CurrentVerifyWindow->mainWindow)
        PostMessageA(CurrentVerifyWindow->mainWindow, UM_NETNAMES_CHANGED, 0, 0);
    snprintf(l->groupName, sizeof(l->groupName), "%s", in.group);
    if (in.cmdLevel && in.cmdLevel != l->cmdLevel)
        SetLocationLevel(in.cmdLevel, l, l->platform, (l->options & LO_QSG) != 0);
    // Switching publish/subscribe sets the same level once more, since the options are an input to
    // that call through the location.
    if ((before ^ l->options) & LO_PUBSUB)
        SetLocationLevel(l->cmdLevel, l, l->platform, (l->options & LO_QSG) != 0);

    if (data->addMode) {
        Location* added = AddLocation(l);
        if (!added) {
            MessageBoxA(window,
                        "Can not add new location - the combination of Queue Manager name and "
                        "monitor queue name must be unique",
                        "Operation Error", MB_OK | MB_ICONEXCLAMATION);
            // addMode is still 1 and the window still owns its working copy, so the operator can
            // correct the names and press Add again.
            return;
        }
        // The new location took over what the working copy held (its names, its client
        // channel record and the dialog open on it); only the copy's own block goes.
        MoveClientChannelDialog(l, added);
        free(l);
        data->location = added;
        // From here the window shows a real location, and ForgetData must no longer free it as a
        // working copy.
        data->addMode = 0;
        // Lets ForgetData find and clear this window in the new location when it closes.
        added->settingsWindow = window;
        // Posted and not sent, because handling WM_CLOSE frees the record while this function is
        // still using the location.
        PostMessageA(window, WM_CLOSE, 0, 0);
        SetHttpDefaultLocation(added);
        return;
    }
    // An error from before the change no longer applies; with the pointer null, Repaint empties
    // the message line.
    if (l->lastError) {
        CSFreeMem(l->lastError);
        l->lastError = nullptr;
    }
    ResetLocation(restart ? 1 : 0, l);
    if (id == 114) SetLocationStatus(l, LS_CHECK_NOW, 0, 0);
    // Posted for the same reason as in add mode: the record has to outlive this call.
    if (id == 1) PostMessageA(window, WM_CLOSE, 0, 0);
    SetHttpDefaultLocation(l);
}

// The block starts as zeros, so what is not set here is empty, off or null. Returns null when
// memory is short. The window owns the result until AddLocation succeeds; if it closes before
// that, FreeWorkingLocation releases it.
Location* NewWorkingLocation(HWND window) {
    Location* l = static_cast<Location*>(calloc(1, sizeof(Location)));
    if (!l) return nullptr;
    l->monitorInterval = 60;
    l->failInterval = 1800;
    snprintf(l->monitorQueue, sizeof(l->monitorQueue), "TARVO");
    snprintf(l->replyQueue, sizeof(l->replyQueue), "SYSTEM.DEFAULT.MODEL.QUEUE");
    snprintf(l->commandQueue, sizeof(l->commandQueue), "SYSTEM.ADMIN.COMMAND.QUEUE");
    snprintf(l->brokerQueue, sizeof(l->brokerQueue), "SYSTEM.BROKER.CONTROL.QUEUE");
    l->authority = Profile.defaultAuthority;
    l->options = LO_DOWNLOAD_OBJECTS;
    l->exportType = 1;
    l->settingsWindow = window;
    return l;
}

// Expects a fresh working copy. The queue manager name is deliberately not carried over and stays
// empty, and as a required field it must be typed before the copy can be added. The export file,
// type, schedule and kinds keep the copy's own values too.
void CopyFrom(Location* to, const Location* from) {
    memcpy(to->monitorQueue, from->monitorQueue, LOC_NAME);
    memcpy(to->viaName, from->viaName, LOC_NAME);
    memcpy(to->commandQueue, from->commandQueue, LOC_NAME);
    memcpy(to->replyQueue, from->replyQueue, LOC_NAME);
    memcpy(to->replyPrefix, from->replyPrefix, LOC_NAME);
    memcpy(to->serverQueue, from->serverQueue, LOC_NAME);
    memcpy(to->brokerQueue, from->brokerQueue, LOC_NAME);
    memcpy(to->groupName, from->groupName, LOC_NAME);
    memcpy(to->cmdOkTemplate, from->cmdOkTemplate, sizeof(to->cmdOkTemplate));
    memcpy(to->cmdFailTemplate, from->cmdFailTemplate, sizeof(to->cmdFailTemplate));
    memcpy(to->locationName, from->locationName, sizeof(to->locationName));
    to->retryInterval = from->retryInterval;
    to->discInterval = from->discInterval;
    to->monitorInterval = from->monitorInterval;
    to->monitorInterval2 = from->monitorInterval2;
    to->failInterval = from->failInterval;
    to->failInterval2 = from->failInterval2;
    // The copy must not claim to be the HTTP default just because its source is.
    to->options = from->options & ~LO_HTTP_DEFAULT;
    if (from->networkNames) SetNetworkNames(from->networkNames, to);
    // The copy edits and frees a record of its own, never the source's.
    if (from->clientChannel) to->clientChannel = CopyClientChannel(from->clientChannel);
}

// A working location that never became a location: what it holds goes with it.
void FreeWorkingLocation(Location* l) {
    // The parts are released through the location, so its own block has to go last.
    FreeClientChannel(&l->clientChannel);
    SetNetworkNames(nullptr, l);
    ForgetLocationPassword(l);
    if (l->userId) CSFreeMem(l->userId);
    if (l->lastError) CSFreeMem(l->lastError);
    free(l);
}

// The window lets go of its location and its record; the dynamic dialog goes with the window.
void ForgetData(HWND window, RtabData* data) {
    // Cleared only if it names this window, so that OpenLocationSettings will not try to focus a
    // window that is gone.
    if (data->location && data->location->settingsWindow == window)
        data->location->settingsWindow = nullptr;
    // Comes before the location may be freed below, as that dialog is open on the location's
    // channel record.
    if (data->location) CloseClientChannelDialog(data->location);
    if (data->addMode) FreeWorkingLocation(data->location);
    free(data);
    // The WM_DESTROY that follows CloseSettings then finds no record, and nothing is freed twice.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
}

void CloseSettings(HWND window) {
    RtabData* data = DataOf(window);
    if (data) {
        // The dialog instance is reached through the record, so it goes first. DestroyWindow comes
        // last and sends WM_DESTROY, by which time ForgetData has cleared the user data.
        DDDestroy(&data->inst);
        ForgetData(window, data);
    }
    DestroyWindow(window);
}

// The names a combo box offers as it drops down: the location's own as its text, then the
// names of every location, each once (exact comparison).
void OfferNames(HWND combo, const char* current, const char* (*nameOf)(const Location*)) {
    if (!combo) return;
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // Has to follow the reset, which also clears the text of the combo box.
    SetWindowTextA(combo, current ? current : "");
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        // The cast holds only while the tree node is the first thing in a Location.
        const char* name = nameOf(reinterpret_cast<const Location*>(n));
        if (!name || !name[0]) continue;
        bool held = false;
        // Counted afresh for each location, because the list grows as names are added and the new
        // ones must be compared too.
        int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count && !held; ++i) {
            char item[LOC_NAME + 101] = "";
            // The length excludes the terminator, so it must be strictly less than the buffer. A
            // longer item is not fetched, and item stays empty and matches no name.
            if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof(item)))
                SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
            held = strcmp(item, name) == 0;
        }
        if (!held) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
}
const char* GroupOf(const Location* l) {
    return l->groupName;
}
// May return null for a location without network names; OfferNames passes over such a location.
const char* NetworkNamesOf(const Location* l) {
    return l->networkNames;
}

// "Test": the command template in the field run for the location, and what came of it.
void TestTemplate(HWND window, RtabData* data, int field) {
    char commandTemplate[129] = "";
    // Takes the text from the field and not from the location, so a template can be tried before
    // it is applied.
    DDGetText(data->inst, field, commandTemplate, 129);
    char* error = nullptr;
    if (FormatObjectTemplate(&error, nullptr, data->location, 0, commandTemplate))
        MessageBoxA(window, "Command submitted.", "Information", MB_OK | MB_ICONEXCLAMATION);
    else if (error)
        MessageBoxA(window, error, "Operation Error", MB_OK | MB_ICONEXCLAMATION);
    // A message may come with either result, so it is freed here and not in the branch that shows
    // it.
    if (error) CSFreeMem(error);
}

// A new export type gives the export file that type's extension. The combo box's own text
// follows its selection only after this notification, so the selected item is read.
void ExportTypeChosen(RtabData* data) {
    HWND combo = DDGetFieldWindow(data->inst, 185);
    if (!combo) return;
    LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    char name[16] = "";
    // at is negative when nothing is selected, and name then stays empty, as it does for an item
    // too long for the buffer.
    if (at >= 0 && SendMessageA(combo, CB_GETLBTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof(name)))
        SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(name));
    // ExportGetType below is given the combo box itself, so the new name must be its text by then.
    if (name[0]) SetWindowTextA(combo, name);
    int32_t type = 0;
    if (ExportGetType(&type, combo)) ExportSetExtension(DDGetFieldWindow(data->inst, 262), type);
}

// whenChecked says which state of the box enables the field: "Client" ticked enables the Configure
// button 149, while "Auto Connect" ticked disables the disconnect interval 146.
void EnableFromCheck(RtabData* data, int field, int box, bool whenChecked) {
    bool checked = DDGetCheck(data->inst, box) != 0;
    EnableWindow(DDGetFieldWindow(data->inst, field), checked == whenChecked);
}

// Handles the clicks and notifications of both windows. Most edits wait in their fields for
// ApplySettings, but the monitoring box of an existing location, "Reset Average", the export
// page's box and button, and "Userid" act on the location at once.
void OnCommand(HWND window, RtabData* data, int id, int code) {
    DDInstance* inst = data->inst;
    Location* l = data->location;
    switch (id) {
    case 1:
    case 131:
    case 114:
        ApplySettings(window, data, id);
        break;
    case 2:
        PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case 166:
        if (code == CBN_DROPDOWN) OfferNames(DDGetFieldWindow(inst, 166), l->groupName, GroupOf);
        break;
    case 228:
        if (code == CBN_DROPDOWN)
            OfferNames(DDGetFieldWindow(inst, 228), l->networkNames, NetworkNamesOf);
        break;
    case 185:
        if (code == CBN_SELCHANGE) ExportTypeChosen(data);
        break;
    case 148:
        EnableFromCheck(data, 149, 148, true);
        break;
    case 151:
        EnableFromCheck(data, 146, 151, false);
        break;
    case 136:
        EnableFromCheck(data, 104, 136, false);
        break;
    // Changes only the text in the command queue field; the location gets the name when the
    // settings are applied.
    case 120:
        DDSetText(inst, 104,
                  DDGetCheck(inst, 120) ? "SYSTEM.COMMAND.INPUT" : "SYSTEM.ADMIN.COMMAND.QUEUE");
        break;
    case 116:
        // On an existing location the box takes effect immediately, followed by a check of the
        // locations. In an add window it is merely read by ApplySettings.
        if (!data->addMode) {
            SetDisabled(l, DDGetCheck(inst, 116) != 0);
            CheckTime = LocationClock();
            CheckLocations(0);
        }
        break;
    case 118:
        // Total and count must be cleared together, or the next average would mix old and new
        // responses. Repaint then shows an empty average.
        l->responseTotal = 0;
        l->responseCount = 0;
        ViewUpdateLocation(l); // the view's entry, and this window through its repaint
        Repaint(window, data);
        break;
    case 149:
        OpenClientChannelDialog(l);
        break;
    case 143:
    case 144:
        TestTemplate(window, data, id == 143 ? 141 : 142);
        break;
    case 310:
        ReadExportSettings(window, l);
        break;
    case 315:
        // AutoExportStart is given nothing but the location, so what the page shows has to be
        // stored there first.
        ReadExportSettings(window, l);
        AutoExportStart(l);
        break;
    case 324:
        if (code == BN_CLICKED) ForgetLocationPassword(l);
        break;
    }
}

// wParam carries the dialog instance and lParam the location, where null asks for an add window.
// When memory is short it returns without storing a record, which OpenLocationSettings notices and
// answers by destroying the window.
void OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    auto* data = static_cast<RtabData*>(calloc(1, sizeof(RtabData)));
    if (!data) return;
    data->inst = reinterpret_cast<DDInstance*>(wParam);
    data->location = reinterpret_cast<Location*>(lParam);
    if (!data->location) {
        data->location = NewWorkingLocation(window);
        if (!data->location) {
            free(data);
            return;
        }
        data->addMode = 1;
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    // In the dialog font, as every other window (without one it would be the system font).
    if (DialogFont) DDSetFont(data->inst, DialogFont);
    // The kinds list is drawn on the dialog's face, as its items are. GUI thread.
    static COLORREF face;
    // Static like the colour, because their addresses are passed on and must remain valid after
    // this function returns.
    static HBRUSH faceBrush;
    face = GetSysColor(COLOR_BTNFACE);
    faceBrush = GetSysColorBrush(COLOR_BTNFACE);
    DDSetFieldsData(data->inst, 0, 314, 0, 0, nullptr, &face, &faceBrush);
    ExportFillTypes(DDGetFieldWindow(data->inst, 185), true, data->location->exportType);
    if (!SwitchDebug) {
        const int commandLevel[] = {326, 325};
        DDShowFields(data->inst, 2, commandLevel, false, false);
    }
    SetFocus(DDGetFieldWindow(data->inst, 101));
    // Posted, so it is handled from the message loop, after OpenLocationSettings has sent
    // UM_INITDLG and the fields are filled.
    PostMessageA(window, UM_PCF_LEVEL_CHANGED, 0, 0);
}

// The operator's size of the window, kept for the next one of its kind.
void OnSize(HWND window, RtabData* data, WPARAM how) {
    // A minimized or maximized window does not have a size worth restoring, and before placed is
    // set the size is not the operator's.
    if (!data->placed || how == SIZE_MINIMIZED || how == SIZE_MAXIMIZED) return;
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    ProfileRect& size = Placement(data);
    // The outer size with frame and caption is kept, separately for add and settings windows, and
    // FillFields uses it for the next one.
    size.cx = r.right - r.left;
    size.cy = r.bottom - r.top;
}

// WM_INITDIALOG comes first because it creates the record that the messages further down need.
// Messages that arrive without a record, early ones or those after ForgetData, get the default
// handling.
LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    RtabData* data = DataOf(window);
    if (message == WM_INITDIALOG) {
        OnInitDialog(window, wParam, lParam);
        return 0;
    }
    if (message == WM_DESTROY) {
        ModelessRemove(window);
        // The local pointer is stale after this. WM_DESTROY has no case in the switch below, so it
        // is not used again, and a case added for it must not touch data.
        if (data) ForgetData(window, data); // destroyed from outside, as with its location
    }
    if (!data) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case UM_INITDLG:
        // The source is copied only into a working copy; an existing location is never overwritten
        // from here.
        if (lParam && data->addMode)
            CopyFrom(data->location, reinterpret_cast<const Location*>(lParam));
        FillFields(window, data);
        return 0;
    case UM_REPAINT:
        Repaint(window, data);
        return 0;
    case UM_PCF_LEVEL_CHANGED:
        LevelChanged(data);
        return 0;
    case UM_EXPORT_STATUS:
        ShowExportProgress(window, data->location);
        return 0;
    case WM_DRAWITEM:
        if (wParam != 314) break;
        DrawExportKind(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        OnCommand(window, data, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_SIZE:
        // Breaks out and does not return, so that the default procedure sees the message as well.
        OnSize(window, data, wParam);
        break;
    case WM_CLOSE:
        // The record and the window are gone when this returns, so nothing may use data
        // afterwards.
        CloseSettings(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK RtabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = Dispatch(window, message, wParam, lParam);
    // Traced after handling so that the result is known; messages sent while another is being
    // handled therefore appear before it.
    if (CSTraceOn) CSTraceMsgOut("RtabProc", window, message, result);
    return result;
}

// Opens the settings window of a location, or an add window (empty, or a copy of source).
HWND OpenLocationSettings(Location* location, Location* source) {
    // A location has at most one settings window; asking again brings the focus to the one that is
    // open.
    if (location && location->settingsWindow) {
        SetFocus(location->settingsWindow);
        return location->settingsWindow;
    }
    HWND window = DDCreateDialog(RtabProc, reinterpret_cast<LPARAM>(location),
                                 location ? "Location Settings" : "Add Location",
                                 location ? RemoteDialog : AddDialog,
                                 location ? "DLG_REMOTEDLG" : "DLG_ADDDLG");
    if (!window) return nullptr;
    // A window without a record could not handle any of its messages, so it is taken down and the
    // caller gets null.
    if (!DataOf(window)) {
        DestroyWindow(window);
        return nullptr;
    }
    // Only for an existing location; a working copy had the window stored by NewWorkingLocation.
    if (location) location->settingsWindow = window;
    ModelessAdd(window, 1, location, nullptr);
    // Sent and not posted, so the fields are filled and the window has its place and size before
    // it is shown.
    SendMessageA(window, UM_INITDLG, 0, reinterpret_cast<LPARAM>(source));
    ShowWindow(window, SW_SHOW);
    return window;
}
