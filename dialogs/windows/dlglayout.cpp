// Dialog settings, placement and pane layout: the kind's saved settings found or made and loaded
// into a new dialog, the natural size of a dialog, where a new window goes, and the panes laid
// out whenever the window's size or its shown parts change. GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bagsplit.h"
#include "cssettings.h"
#include "colourtab.h"
#include "dlghooks.h"
#include "dlgsettings.h"
#include "cs.h"
#include "cstrace.h"
#include "cstree.h"
#include "dlgwin.h"
#include "qmlist.h"
#include "pcfdefn.h"
#include "pcfdlg.h"
#include "location.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "csprofile.h"
#include "tbctl.h"
#include "winutil.h"

namespace {

// Marks a coordinate that was never set. Neither 0 nor a small negative number could serve, since
// a monitor left of or above the primary one gives windows negative positions.
constexpr int32_t DLGL_NO_VALUE = -999999999;

// Start words of a kind's settings.
constexpr uint32_t DLGL_START_DETAIL = DS_SHOW_FIELDS | DS_SHOW_BUTTONS;
constexpr uint32_t DLGL_START_LIST = DLGL_START_DETAIL | DS_SHOW_FILTER;
// Kept in the exportFlags word of the settings, from where PCFGetDialogProfile copies the bit into
// the dialog's flags.
constexpr uint32_t DLGL_START_SECOND = DF_SHOW_TOOLBAR;

// The preference bit is a negative one: the monitor rule is in force unless the bit is set.
bool DlglChecking() {
    return !(AppOptions.po2 & PO2_NO_DUAL_MONITOR_ADJUST);
}

// Never less than 1, even when the system reports no count.
int DlglMonitorsNow() {
    int n = GetSystemMetrics(SM_CMONITORS);
    return n > 0 ? n : 1;
}

// Fixes the monitor count to compare with, once: zero means not yet set, and later calls change
// nothing. The functions that pick a rectangle or decide on storing call it first.
void DlglStartCount() {
    if (PCFMonitors.startCount == 0)
        PCFMonitors.startCount =
            ScreenMetrics.monitorCount > 0 ? ScreenMetrics.monitorCount : DlglMonitorsNow();
}

// Measures without drawing: DT_CALCRECT only fills in the rectangle, whose large size keeps it
// from limiting the text. Mnemonic marks are not counted, so the width is that of the label as
// seen. A failure is reported and counts as 0.
int DlglTextWidth(HDC dc, const char* text) {
    RECT r = {0, 0, 50000, 50000};
    if (!DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE)) {
        MessageBoxA(nullptr, "WinDrawText failed", "TARVO", MB_OK | MB_ICONWARNING);
        return 0;
    }
    return r.right - r.left;
}

// Creates the shared font on first use. If that fails, the stock font is returned but not stored,
// so the next call tries again.
HFONT DlglFont() {
    if (!DialogFont) CreateFontFromSpec(&DialogFont, &Profile.font);
    return DialogFont ? DialogFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Whether a field is shown in the fields pane and measured.
bool DlglFieldMeasured(DialogWords* dialog, FieldEntry* field) {
    // The cheap tests on flags and type come before the conditions, which need the record. A field
    // refused here adds neither a row nor any width to the natural size.
    if (field->flags & (PCF_FE_HIDDEN | PCF_FE_NO_STORAGE_HIDDEN | PCF_FE_QMGR_COLUMN))
        return false;
    AttributeDef* a = field->attribute;
    if (a->fieldType == PCF_FT_CONSTANT || a->fieldType == PCF_FT_CONSTANT_LIST) return false;
    return PCFFieldApplies(dialog->state, dialog->sideA.mask[0], dialog->sideA.mask[1],
                           dialog->templ, nullptr, nullptr, dialog->record, field, nullptr,
                           nullptr) != 0;
}

// The room a useful list takes below the fields pane: the splitter's bar, the titles and 15
// lines, and a horizontal scroll bar.
int DlglListRoom(DialogWords* dialog) {
    // With a line height of 16 this is 256 for the titles and lines, plus the bar and the scroll
    // bar. GetDialogSize and PCFPositionDialogFields both use it, so a dialog opened at its
    // natural size has the room that its layout then asks for.
    return BAG_BAR_UNITS / 10 + 16 * PCFListItemHeight(dialog) + dialog->hScrollHeight;
}

} // namespace

namespace {
// Stores two words of the rectangle in use (at offset 0 the position, at 2 the size), unless the
// monitor rule forbids it.
void DlglStorePair(int32_t* placements, int offset, int32_t a, int32_t b) {
    // The start count has to be fixed before the rule and the index are evaluated. When the rule
    // forbids storing, the values are dropped without a message, so a caller cannot assume that
    // they were taken.
    DlglStartCount();
    if (!PCFPlacementStoreAllowed(&PCFMonitors, DlglMonitorsNow(), DlglChecking())) return;
    int32_t* r = placements + PCFPlacementIndex(PCFMonitors) + offset;
    r[0] = a;
    r[1] = b;
}
} // namespace

// The placements hold two rectangles of four words each: x, y, width, height. Pass the start of
// the whole array, as the rectangle in use is chosen inside.
void StoreWindowPos(int32_t* placements, int32_t x, int32_t y) {
    DlglStorePair(placements, 0, x, y);
}

void StoreWindowSize(int32_t* placements, int32_t cx, int32_t cy) {
    DlglStorePair(placements, 2, cx, cy);
}

// Points into the dialog's own placement array, so writing through it changes the stored rectangle
// directly, without the monitor rule that the two Store functions apply.
int32_t* PCFPlacementInUse(DialogWords* dialog) {
    DlglStartCount();
    return dialog->placement + PCFPlacementIndex(PCFMonitors);
}

// Finds the settings for a title, or inserts start values when there are none. Without a location
// the global tree is used. Dialogs of one title at one location share the returned record, and
// PCFGetDialogProfile relies on that by comparing pointers. Null comes back for a missing title,
// one that is too long, or a failed insert.
DialogSettings* PCFGetDlgInfo(DialogTemplate* templ, Location* location) {
    if (!templ || !templ->title) return nullptr;
    CSTreeNode** tree = location ? &location->dialogSettings : &GlobalDialogSettings;
    char key[DLG_TITLE_SIZE] = {};
    size_t n = strlen(templ->title);
    // The terminator has to fit as well: a title exactly DLG_TITLE_SIZE long is refused.
    if (n + 1 > DLG_TITLE_SIZE) {
        ShowLastError("PCFGetDialogProfile: Name too large");
        return nullptr;
    }
    // The key is compared over its full fixed size, so the bytes after the title must be zero. The
    // initialiser above sees to that; leftover bytes would make the same title look like another
    // one.
    memcpy(key, templ->title, n);
    auto* s = reinterpret_cast<DialogSettings*>(CSTreeFind(*tree, key, DLG_TITLE_SIZE));
    if (!s) {
        DialogSettings fresh;
        memset(&fresh, 0, sizeof(fresh));
        memcpy(fresh.title, key, sizeof(key));
        fresh.displayFlags = templ->listLayout ? DLGL_START_LIST : DLGL_START_DETAIL;
        fresh.exportFlags = DLGL_START_SECOND;
        s = reinterpret_cast<DialogSettings*>(
            CSTreeInsert(tree, DLG_TITLE_SIZE, 0, &fresh, sizeof(fresh)));
        if (!s) return nullptr;
    }
    // Done on each call and not just for a new record, so a list's older settings without any
    // title style also get one.
    if (templ->listLayout && !(s->displayFlags & DS_TITLE_STYLES)) s->displayFlags |= DS_TITLE_AUTO;
    return s;
}

void PCFSettingsChanged() {
    // An atomic OR sets this one bit and cannot lose other bits of the word that are changed at
    // the same moment.
    __atomic_fetch_or(&ProgramState, PROGRAM_CONFIG_CHANGED, __ATOMIC_SEQ_CST);
}

// Loads the saved settings into a new dialog. Values the dialog already has, such as columns, a
// position or a size, are kept, and the flag words are only added to, so a bit set earlier stays
// set even if the saved one is off.
void PCFGetDialogProfile(DialogWords* dialog) {
    DialogSettings* s = PCFGetDlgInfo(dialog->templ, dialog->sideA.location);
    dialog->settings = s;
    dialog->instance = 0;
    ListLayout* layout = dialog->templ->listLayout;
    // Columns come from the saved settings, else from the layout's defaults, else there are none.
    // They still belong to the settings or the template, hence columnsOwned is 0.
    if (!dialog->sideA.columns) {
        dialog->sideA.columns = s && s->columns ? s->columns
                                : layout        ? layout->defaultColumns
                                                : nullptr;
        dialog->sideA.columnsOwned = 0;
    }
    // Both sides then point at the same columns, so a change made through one is seen through the
    // other.
    if (!dialog->sideB.columns) dialog->sideB.columns = dialog->sideA.columns;
    if (dialog->sideA.columns) CheckValidLists(dialog);
    if (!s) {
        dialog->state |= DLGL_START_DETAIL | (layout ? DS_SHOW_FILTER : 0u);
        dialog->flags |= DF_SHOW_TOOLBAR;
        return;
    }
    // A web dialog takes just the three show bits. Its settings pointer is cleared, so it is not
    // counted among the instances below and gets no saved position, size or export file.
    if (dialog->flags & DF_WEB) {
        dialog->settings = nullptr;
        dialog->state |= s->displayFlags & (DS_SHOW_FIELDS | DS_SHOW_BUTTONS | DS_SHOW_FILTER);
        return;
    }
    int instance = 0;
    // Counts the open dialogs on the same settings, this one too if it is already linked into the
    // list. With one other open and this one linked the result is 2; a count of 0 is taken as 1.
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d->settings == s) instance++;
    dialog->instance = instance > 0 ? instance : 1;
    // Comes before the saved placement because a position or size already marked as set in the
    // dialog's state keeps the saved one out.
    PCFDefinitionPlacement(dialog);
    // Only the first instance takes the saved position, so a second does not open exactly on top
    // of it. Refresh interval and export target are likewise not repeated, which keeps two dialogs
    // from exporting to one file through this path.
    if (dialog->instance == 1) {
        if (!(dialog->state & DS_HAS_POSITION) && (AppOptions.settings & SET_SAVE_POSITIONS) &&
            (s->displayFlags & DLGS_POSITION_SAVED) && s->x != DLGL_NO_VALUE &&
            s->y != DLGL_NO_VALUE) {
            dialog->placement[0] = s->x;
            dialog->placement[1] = s->y;
            dialog->placement[4] = s->x2;
            dialog->placement[5] = s->y2;
            dialog->state |= DS_HAS_POSITION;
        }
        dialog->refreshInterval = s->refreshInterval;
        dialog->exportType = s->autoExportType;
        snprintf(dialog->exportFile, sizeof(dialog->exportFile), "%s", s->autoExportFile);
    }
    if (!(dialog->state & DS_HAS_SIZE) && (AppOptions.settings & SET_SAVE_SIZES) &&
        (s->displayFlags & DLGS_SIZE_SAVED) && s->cx > 0 && s->cy > 0) {
        dialog->placement[2] = s->cx;
        dialog->placement[3] = s->cy;
        // Words 6 and 7 are the second rectangle's size. If none was saved, it borrows the first:
        // cx 800 with cx2 0 gives 800 for both.
        dialog->placement[6] = s->cx2 > 0 ? s->cx2 : s->cx;
        dialog->placement[7] = s->cy2 > 0 ? s->cy2 : s->cy;
        dialog->state |= DS_HAS_SIZE;
    }
    dialog->state |= s->displayFlags & DS_TITLE_STYLES;
    dialog->state |=
        s->displayFlags & (DS_INITIAL_REFRESH | DS_SHOW_FILTER | DS_SHOW_BUTTONS | DS_SHOW_FIELDS);
    dialog->flags |= s->exportFlags & DF_SHOW_TOOLBAR;
    dialog->exportFlags |= s->exportFlags & DX_SETTINGS;
    PCFDefinitionSettings(dialog);
}

// Must run before PCFCalculateMaxSizes, which gives up while columnUnit is 0. With an average
// width of 8, ascent 13, descent 3 and a border height of 1, the column unit is 12, the character
// height 16 and the row height 24 + 1 = 25.
void PCFSetFontMetrics(DialogWords* dialog) {
    HWND window = dialog->window;
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, DlglFont());
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    // The old font goes back before the context is released, so the dialog font is not left
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    dialog->columnUnit = static_cast<int16_t>(tm.tmAveCharWidth * 3 / 2);
    dialog->charHeight = static_cast<int16_t>(tm.tmAscent + tm.tmDescent);
    dialog->rowHeight = static_cast<int16_t>(dialog->charHeight * 3 / 2 + dialog->borderHeight);
}

// Measures what the dialog would like to show: the row of buttons, and the fields with labels and
// values. GetDialogSize and the layout read the results. Masks, conditions and labels can change
// them, so run it again when those change.
void PCFCalculateMaxSizes(DialogWords* dialog) {
    if (!dialog->window || dialog->columnUnit <= 0) return;
    HDC dc = GetDC(dialog->window);
    HGDIOBJ old = SelectObject(dc, DlglFont());
    dialog->buttonRowWidth = dialog->buttonBandHeight = 0;
    dialog->fieldsWidth = dialog->fieldsHeight = dialog->labelWidth = dialog->labelChars = 0;
    int row = 0;
    char label[200];
    for (DialogAction* a = dialog->templ->actions; a && (a->command || a->actionId); ++a) {
        if (!(a->flags & PCF_AF_BUTTON) || a->actionId == PCF_ACTION_SEPARATOR_ID) continue;
        if (!PCFRowApplies(a->validMask, a->excludedMask, dialog->sideA.mask[0],
                           dialog->sideA.mask[1]))
            continue;
        // Set only once a button applies, so a dialog without buttons reserves no band for them.
        dialog->buttonBandHeight = static_cast<int16_t>(dialog->charHeight * 3 / 2);
        row += DlglTextWidth(dc, PCFActionLabel(a, dialog, label, sizeof(label))) +
               2 * dialog->columnUnit;
    }
    dialog->buttonRowWidth = static_cast<int16_t>(row + dialog->borderWidth);
    int labelWidth = 0, valueWidth = 0, height = 0, chars = 0;
    for (FieldEntry* f = dialog->templ->fields; f && f->attribute; ++f) {
        if (!DlglFieldMeasured(dialog, f)) continue;
        AttributeDef* a = f->attribute;
        const char* text = a->label ? a->label : "";
        int w = DlglTextWidth(dc, text) + 4 * dialog->borderWidth;
        if (w > labelWidth) labelWidth = w;
        int n = static_cast<int>(strlen(text));
        if (n > chars) chars = n;
        // The row is counted before the width is looked up, so a field type without a known width
        // still gets its line in the pane.
        height += dialog->rowHeight;
        int units = PCFNaturalWidthUnits(a->fieldType, a->maximum,
                                         (f->flags & PCF_FE_WIDE_ENUM) != 0, false);
        if (units < 0) {
            if (CSTraceOn) CSTrace(0, "cstrap: field type %d has no width\n", a->fieldType);
            continue;
        }
        // With a column unit of 12, a field of 200 units asks for 60 * 12 = 720 and not 2400.
        if (units > 60) units = 60; // long texts scroll in their editor
        if (units * dialog->columnUnit > valueWidth) valueWidth = units * dialog->columnUnit;
    }
    SelectObject(dc, old);
    ReleaseDC(dialog->window, dc);
    dialog->labelWidth = static_cast<int16_t>(labelWidth);
    dialog->labelChars = static_cast<int16_t>(chars);
    dialog->fieldsWidth = static_cast<int16_t>(labelWidth + valueWidth);
    dialog->fieldsHeight = static_cast<int16_t>(height + dialog->borderHeight);
}

// Works out the client size that suits the contents and stores it as the dialog's size.
// PCFCalculateMaxSizes has to run first. DS_HAS_SIZE is set at the end, so a caller that must know
// whether the size was natural has to look at that bit beforehand.
void GetDialogSize(DialogWords* dialog) {
    PCFNaturalSizeInput in = {};
    in.buttonRowWidth = dialog->buttonRowWidth;
    in.buttonBandHeight = dialog->buttonBandHeight;
    in.buttonsShown = (dialog->state & DS_SHOW_BUTTONS) != 0;
    in.fieldsWidth = dialog->fieldsWidth;
    in.fieldsHeight = dialog->fieldsHeight;
    in.vScrollWidth = dialog->vScrollWidth;
    in.borderHeight = dialog->borderHeight;
    in.charHeight = dialog->charHeight;
    in.list = PCFIsListDialog(dialog);
    in.dataPane = (dialog->templ->flags & PCF_TF_DATA_PANE) != 0;
    if (in.list && dialog->templ->listLayout->defaultColumns) {
        // The columns end at one without an attribute. With a unit of 12, columns of 10 and 20
        // units add up to 360; the vertical scroll bar comes on top.
        for (ListColumn* c = dialog->templ->listLayout->defaultColumns; c->attribute; ++c) {
            int units =
                PCFNaturalWidthUnits(c->attribute->fieldType, c->attribute->maximum, false, true);
            if (units > 0) in.columnsWidth += units * dialog->columnUnit;
        }
        in.columnsWidth += dialog->vScrollWidth;
    }
    if (dialog->toolbarWindow && (dialog->flags & DF_SHOW_TOOLBAR)) {
        RECT tb;
        GetWindowRect(dialog->toolbarWindow, &tb);
        in.toolbarHeight = tb.bottom - tb.top;
    }
    if (in.list) in.listRoom = DlglListRoom(dialog);
    RECT work = {};
    // This is the primary monitor's work area, without the taskbar, whichever monitor the dialog
    // will open on.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    in.workWidth = work.right - work.left;
    in.workHeight = work.bottom - work.top;
    int w = 0, h = 0;
    PCFNaturalSize(in, &w, &h);
    StoreWindowSize(dialog->placement, w, h);
    dialog->state |= DS_HAS_SIZE;
}

void PCFPositionDialog(DialogWords* dialog) {
    // Read before GetDialogSize sets the bit; both the frame correction and the choice of position
    // below depend on it.
    bool natural = !(dialog->state & DS_HAS_SIZE);
    if (natural) {
        GetDialogSize(dialog);
        int32_t* r = PCFPlacementInUse(dialog);
        // The frame: borders and caption round the client area the natural size measures.
        RECT frame = {0, 0, r[2], r[3]};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(dialog->window, GWL_STYLE)),
                           FALSE, 0);
        StoreWindowSize(dialog->placement, frame.right - frame.left, frame.bottom - frame.top);
    }
    // Fetched again for the path that did not compute a size. The trimming below writes into the
    // stored rectangle, so an oversized value does not return.
    int32_t* r = PCFPlacementInUse(dialog);
    int desktopW = GetSystemMetrics(SM_CXVIRTUALSCREEN),
        desktopH = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (desktopW > 0 && r[2] > desktopW) r[2] = desktopW;
    if (desktopH > 0 && r[3] > desktopH) r[3] = desktopH;
    if (dialog->state & DS_HAS_POSITION) {
        WindowBox box = {r[0], r[1], r[2], r[3]};
        ClampToMonitor(&box, true, true);
        SetWindowPos(dialog->window, nullptr, box.x, box.y, box.cx, box.cy,
                     SWP_NOACTIVATE | SWP_NOZORDER);
    } else if (natural) {
        // Nothing stored: beside the window it was opened from, where it hides no other.
        PositionCascaded(r[3], r[2], dialog->window, DialogShell.openerWindow());
    } else {
        // A size is known but no position. Note that this function and PositionCascaded take the
        // height before the width.
        PositionAtCursor(r[3], r[2], dialog->window);
    }
}

// Lays out the parts for the present client size, and on the first run also colours and shows the
// window. Call it after a resize or when a part is shown or hidden. The bands come first, then the
// parts common to all dialogs, then either the split panes of a list or the stacked parts of a
// detail dialog.
void PCFPositionDialogFields(DialogWords* dialog) {
    HWND window = dialog->window;
    if (!window) return;
    RECT client;
    GetClientRect(window, &client);
    PCFLayoutInput in = {};
    in.width = client.right;
    in.height = client.bottom;
    in.charHeight = dialog->charHeight;
    in.columnUnit = dialog->columnUnit;
    in.borderHeight = dialog->borderHeight;
    in.buttonBandHeight = dialog->buttonBandHeight;
    in.buttonsShown = (dialog->state & DS_SHOW_BUTTONS) != 0;
    bool toolbar = dialog->toolbarWindow && (dialog->flags & DF_SHOW_TOOLBAR);
    if (toolbar) {
        RECT tb;
        GetWindowRect(dialog->toolbarWindow, &tb);
        in.toolbarHeight = tb.bottom - tb.top;
    }
    bool list = PCFIsListDialog(dialog);
    in.list = list;
    in.compare = (dialog->templ->flags & PCF_TF_COMPARE) != 0;
    PCFLayoutBands b;
    // If no bands can be worked out, nothing is moved and a new window is not shown yet.
    if (!PCFComputeBands(in, &b)) return;
    // Has to be set before PCFPositionButtons runs, which uses it as the top of the buttons.
    dialog->statusBottom = static_cast<int16_t>(b.statusBottom);
    dialog->countBoxWidth = static_cast<int16_t>(b.countWidth);
    dialog->countBoxLeft = static_cast<int16_t>(in.width - b.countWidth);
    dialog->countBoxTop = static_cast<int16_t>(b.statusTop);
    PCFPositionButtons(dialog, 0);
    // The height given to a combo box includes its dropped list, hence the ten extra character
    // heights; the closed box is much lower. The width leaves the count box free at the right.
    if (dialog->statusWindow)
        SetWindowPos(dialog->statusWindow, nullptr, 0, b.statusTop, in.width - b.countWidth,
                     b.filterRow + 10 * dialog->charHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (dialog->toolbarWindow) {
        if (toolbar && !(dialog->templ->flags & PCF_TF_DATA_PANE)) {
            SetWindowPos(dialog->toolbarWindow, nullptr, dialog->borderWidth, 0, in.width,
                         b.toolbarBand, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        } else if (!toolbar) {
            ShowWindow(dialog->toolbarWindow, SW_HIDE);
        }
    }
    if (list) {
        if (dialog->splitLayout && dialog->fieldsPane) {
            // The fields pane is as high as what it shows, as far as room is left for a useful
            // list below it (a third of the panes at least); with neither fields nor filter it
            // all but goes.
            int filter = (dialog->state & DS_SHOW_FILTER) ? b.filterRow : 0;
            int fields = (dialog->state & DS_SHOW_FIELDS) ? dialog->fieldsHeight : 0;
            fields = PCFListFieldsHeight(b.rest, fields, filter, DlglListRoom(dialog),
                                         dialog->rowHeight, dialog->borderHeight);
            int h = fields + filter;
            // Keeps the pane at one pixel at least when neither fields nor filter are shown.
            if (h < 1) h = 1;
            BagPaneLimits limits = {0, h, 0, h, 0, 0, 0, 0, 0};
            BagSetPaneLimits(dialog->fieldsPane, dialog->splitLayout, &limits, nullptr);
        }
        // The queue manager list shown at once takes the width the operator last gave it,
        // for its first layout only.
        bool once = dialog->qmListWindow && dialog->splitLayout &&
                    !(dialog->flags & DF_QM_LIST_WIDTH_APPLIED) &&
                    (AppOptions.po3 & PO3_QM_LIST_FIRST) && QmListPaneWidth;
        // The remembered width is set as a minimum just for this one BagSize and taken off again
        // right after, so the operator can still make the list narrower later.
        if (once) PCFQmListMinimumWidth(dialog, QmListPaneWidth);
        if (dialog->splitLayout) BagSize(dialog->splitLayout, 0, b.toolbarBand, in.width, b.rest);
        if (once) {
            PCFQmListMinimumWidth(dialog, 0);
            dialog->flags |= DF_QM_LIST_WIDTH_APPLIED;
        }
        // After BagSize, because it reads the list pane's new client area.
        PCFLayoutListPane(dialog);
    } else {
        dialog->detailWidth = static_cast<int16_t>(in.width);
        PCFDetailSplit s = PCFSplitDetail(
            b.rest, dialog->fieldsHeight, (dialog->state & DS_SHOW_FIELDS) != 0,
            (dialog->templ->flags & PCF_TF_DATA_PANE) != 0, (dialog->state & DS_COMMAND_LINE) != 0,
            b.filterRow, dialog->borderHeight, dialog->rowHeight);
        dialog->detailFieldsHeight = static_cast<int16_t>(s.fieldsHeight);
        dialog->fieldsVisibleRows = static_cast<int16_t>(s.visibleRows);
        // With a data pane the toolbar stands below the fields, above the command line.
        bool dataPane = (dialog->templ->flags & PCF_TF_DATA_PANE) != 0;
        if (toolbar && dataPane)
            SetWindowPos(dialog->toolbarWindow, nullptr, dialog->borderWidth, s.fieldsHeight,
                         in.width, b.toolbarBand, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // Say fields 200 high and a toolbar of 26. Without a data pane the toolbar takes 0 to 26
        // and the fields 26 to 226. With one the fields take 0 to 200 and the toolbar 200 to 226.
        // The command line starts at 226 either way.
        if (dialog->fieldsWindow) {
            if (s.fieldsHeight > 0)
                SetWindowPos(dialog->fieldsWindow, nullptr, 0, dataPane ? 0 : b.toolbarBand,
                             in.width, s.fieldsHeight,
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            else
                ShowWindow(dialog->fieldsWindow, SW_HIDE);
        }
        if (dialog->commandWindow)
            SetWindowPos(dialog->commandWindow, nullptr, 0, b.toolbarBand + s.fieldsHeight,
                         in.width, s.commandLine + 11 * dialog->charHeight,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        if (dialog->dataWindow)
            SetWindowPos(dialog->dataWindow, nullptr, 0,
                         b.toolbarBand + s.fieldsHeight + s.commandLine, in.width, s.dataHeight,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(window, nullptr, TRUE);
    // Runs once per dialog. While DS_HIDDEN_UNTIL_STATUS is set it is put off, and the first
    // layout after that bit is cleared does it. Colours and menu texts are set before the window
    // appears, so it is not seen without them.
    if (!(dialog->state & DS_LAID_OUT) && !(dialog->state & DS_HIDDEN_UNTIL_STATUS)) {
        dialog->state |= DS_LAID_OUT;
        PCFSetWindowsColours(dialog);
        PCFSetMenuTexts(dialog);
        // A web dialog is shown only when the preferences ask for it, and then not activated.
        if (!(dialog->flags & DF_WEB))
            ShowOpeningWindow(window);
        else if (AppOptions.po2 & PO2_HTTP_DIALOGS)
            ShowWindow(window, SW_SHOWNOACTIVATE);
    }
}

// Divides the fields pane between the fields window and the filter row at its bottom. The row is
// 5/3 of the character height, so 26 for a height of 16, and 0 when the filter is off.
void PCFLayoutFieldsPane(DialogWords* dialog) {
    HWND pane = dialog->fieldsPane;
    if (!pane) return;
    RECT r;
    GetClientRect(pane, &r);
    int filterRow = (dialog->state & DS_SHOW_FILTER) ? dialog->charHeight * 5 / 3 : 0;
    bool fields = dialog->fieldsWindow && (dialog->state & DS_SHOW_FIELDS);
    if (dialog->fieldsWindow) {
        if (fields)
            SetWindowPos(dialog->fieldsWindow, nullptr, 0, 0, r.right, r.bottom - filterRow,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        else
            ShowWindow(dialog->fieldsWindow, SW_HIDE);
    }
    int buttonWidth = 4 * dialog->columnUnit;
    // Without the fields the filter row moves up to the top, as PCFPositionDialogFields then makes
    // the pane only as high as the filter.
    int top = fields ? r.bottom - filterRow : 0;
    if (dialog->filterButton) {
        if (filterRow) {
            SetWindowPos(dialog->filterButton, nullptr, 0, top, buttonWidth, filterRow,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            SetWindowPos(dialog->filterWindow, nullptr, buttonWidth, top, r.right - buttonWidth,
                         11 * dialog->charHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        } else {
            ShowWindow(dialog->filterButton, SW_HIDE);
            ShowWindow(dialog->filterWindow, SW_HIDE);
        }
    }
}

// Fits the list to its pane. The new width is stored before the view is refreshed, so that the
// refresh can work with it.
void PCFLayoutListPane(DialogWords* dialog) {
    HWND pane = dialog->listPane;
    if (!pane || !dialog->listWindow) return;
    RECT r;
    GetClientRect(pane, &r);
    dialog->listWidth = r.right;
    SetWindowPos(dialog->listWindow, nullptr, 0, 0, r.right, r.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    PCFRefreshListView(dialog);
}

void PCFSetWindowsColours(DialogWords* dialog) {
    if (!dialog->window) return;
    // "Dialog Background" of the colours in force (the system's face until the brushes exist).
    HBRUSH background =
        ColourTable[4].brush ? ColourTable[4].brush : GetSysColorBrush(COLOR_BTNFACE);
    // The brush belongs to the window class and not to this window, so other windows of the class
    // erase with it too. It takes effect at the next erase.
    SetClassLongPtrA(dialog->window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(background));
}
