// The window procedure of every object dialog ("TARVO_COMMAND") and of its two panes: a table
// from message to handler, and from command id to handler; what other threads post to a dialog
// is taken here, on the GUI thread. The close sequence removes the dialog's outstanding requests
// before its window goes, so that nothing more is posted to it.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "caption.h"
#include "csmessages.h"
#include "dlghooks.h"
#include "dlgsettings.h"
#include "cnt.h"
#include "colourtab.h"
#include "compare.h"
#include "cs.h"
#include "cstrace.h"
#include "datapane.h"
#include "dlgtitle.h"
#include "dlgwin.h"
#include "fields.h"
#include "listarea.h"
#include "listcont.h"
#include "listctl.h"
#include "listcols.h"
#include "listfilt.h"
#include "listupd.h"
#include "location.h"
#include "accesshooks.h"
#include "pcfcmd.h"
#include "pcfreply.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "csprofile.h"
#include "qmlist.h"
#include "listpaint.h"
#include "printjob.h"
#include "pcfdefn.h"
#include "winutil.h"

// UserActionCount is cssettings.h's.

namespace {

using Handler = bool (*)(DialogWords* d, HWND w, WPARAM wp, LPARAM lp, LRESULT* result);

// While a popup of a dialog is tracked: the menu (read back by UM_PCF_GET_MENU_LINE), and the
// location its commands work on when it is the location popup of the queue manager list, as
// they come back to the dialog (GUI thread; a tracked popup is modal, so there is one at most).
HMENU DlgpTrackedMenu = nullptr;
HWND DlgpPopupWindow = nullptr;
Location* DlgpPopupLocation = nullptr;

// ---------------------------------------------------------------------------------------------
// Commands

// Copies a changed display bit into the dialog's saved definition (unless reflecting changes
// there is off), or without one into the kind's settings (the first instance's choice is the
// kind's).
void DlgpReflect(DialogWords* d, uint32_t stateBit, uint32_t flagsBit, uint32_t secondBit = 0) {
    if (d->definition) {
        if (!(AppOptions.po & PO_NO_REFLECT_DEFINITION)) DialogShell.defSaveWindow("", d, 1);
        return;
    }
    DialogSettings* s = d->settings;
    if (!s) return;
    if (stateBit) s->displayFlags = (s->displayFlags & ~stateBit) | (d->state & stateBit);
    if (flagsBit) s->exportFlags = (s->exportFlags & ~flagsBit) | (d->flags & flagsBit);
    if (secondBit) s->exportFlags = (s->exportFlags & ~secondBit) | (d->exportFlags & secondBit);
    PCFSettingsChanged();
}

// "Hide System Objects": the list shows again what the option now lets through.
void DlgpHideSystem(DialogWords* d) {
    if (!PCFIsListDialog(d)) return;
    d->exportFlags ^= DX_HIDE_SYSTEM;
    DlgpReflect(d, 0, 0, DX_HIDE_SYSTEM);
    PCFSetMenuTexts(d);
    PCFUpdateList(nullptr, nullptr, d, 0, 1, nullptr);
    PCFRefreshListView(d);
}

void DlgpRelayout(DialogWords* d) {
    PCFSetMenuTexts(d);
    if (PCFIsListDialog(d)) PCFLayoutFieldsPane(d);
    PCFPositionDialogFields(d);
    RedrawWindow(d->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

bool DlgpToggleShown(DialogWords* d, int id) {
    switch (id) {
    case 501:
        d->state ^= DS_SHOW_BUTTONS;
        DlgpReflect(d, DS_SHOW_BUTTONS, 0);
        break;
    case 502:
        d->state ^= DS_SHOW_FIELDS;
        DlgpReflect(d, DS_SHOW_FIELDS, 0);
        break;
    case 503:
        d->state ^= DS_SHOW_FILTER;
        DlgpReflect(d, DS_SHOW_FILTER, 0);
        break;
    case 754:
        d->flags ^= DF_SHOW_TOOLBAR;
        DlgpReflect(d, 0, DF_SHOW_TOOLBAR);
        break;
    default:
        return false;
    }
    DlgpRelayout(d);
    return true;
}

void DlgpTitleStyle(DialogWords* d, int id) {
    uint32_t style = 0x1000000u << (id - 610);
    d->state = (d->state & ~DS_TITLE_STYLES) | style;
    if (d->settings)
        d->settings->displayFlags = (d->settings->displayFlags & ~DS_TITLE_STYLES) | style;
    PCFSetMenuTexts(d);
    PCFCalculateMaxSizes(d);
    PCFPositionDialogFields(d);
    PCFRefreshListView(d);
}

// The commands that open another dialog go to the shell's actions with the location of the
// first selected entry's side, or side A's.
constexpr int DlgpOpenIds[] = {533, 534, 536, 537, 538, 539, 540, 541, 542, 559, 565, 567,
                               574, 575, 576, 577, 580, 581, 582, 583, 618, 619, 624, 625,
                               626, 671, 672, 693, 694, 715, 717, 718, 720, 721, 725, 726,
                               728, 729, 733, 740, 741, 743, 744, 749, 759, 760, 763, 764,
                               766, 767, 769, 770, 772, 773, 783, 784, 786, 787};

bool DlgpIsOpenId(int id) {
    for (int o : DlgpOpenIds)
        if (o == id) return true;
    return false;
}

// The location a command that opens another dialog works on: that of the first selected
// entry's side (a list over several queue managers shows entries of each), else side A's.
Location* DlgpActionLocation(DialogWords* d) {
    ListEntry* first = PCFIsListDialog(d) ? PCFFirstSelectedEntry(d) : nullptr;
    if (first && first->side && first->side->location) return first->side->location;
    return d->sideA.location;
}

void DlgpListNotify(DialogWords* d, int code) {
    if (code == LBN_SELCHANGE)
        PCFSetMenu(d);
    else if (code == LBN_DBLCLK)
        PCFListDoubleClick(d);
}

// The message and compare options of the options word.
bool DlgpIsOptionId(int id) {
    for (int i = 0; i < PCFOptionMenuIdCount; ++i)
        if (PCFOptionMenuIds[i] == id) return true;
    return id == 711;
}

// "Alter List...": the list contents window for side A's columns.
void DlgpAlterList(DialogWords* d) {
    if (!d->templ->listLayout) return;
    ListDialogBlock block = ListDlgBlockOf(d, LISTDLG_APPLY);
    ShowListDialog(&block);
}

// "&Ok": the dialog that was waiting for this one opens in its place, for the same location,
// with the values gathered for it; then this one closes.
void DlgpExecute(DialogWords* d, HWND w) {
    if (d->nextTemplate) {
        if (CSTraceOn) CSTrace(0, "IDM_EXECUTE\n");
        auto* image = static_cast<DialogWords*>(CSGetMem(sizeof(DialogWords)));
        if (image) {
            memset(image, 0, sizeof(DialogWords));
            image->templ = d->nextTemplate;
            image->record = d->nextRecord;
            image->state = d->nextState;
            image->sideA.location = d->sideA.location;
            PCFCommandDialog(nullptr, w, image, nullptr);
            CSFreeMem(image);
        }
    }
    PostMessageA(w, WM_CLOSE, 0, 0);
}

void DlgpCommand(DialogWords* d, HWND w, WPARAM wp, LPARAM lp) {
    int id = LOWORD(wp);
    if (CSTraceOn)
        CSTrace(0, "PCFFP WM_COMMAND(%X,%X)\n", static_cast<unsigned>(wp),
                static_cast<unsigned>(lp));
    if (DlgpPopupLocation && w == DlgpPopupWindow) {
        // A command of the queue manager list's location popup: for that location.
        Location* location = DlgpPopupLocation;
        DlgpPopupLocation = nullptr;
        DlgpPopupWindow = nullptr;
        DialogShell.doAction(nullptr, location, id);
        return;
    }
    if (DlgpToggleShown(d, id)) return;
    if (DlgpIsOptionId(id)) {
        PCFSetOption(d, id);
        return;
    }
    if (PCFDataCommand(d, id)) return;
    switch (id) {
    case 2:
        d->state |= DS_CANCELLED;
        if (CSTraceOn) CSTrace(0, "DID_CANCEL\n");
        PostMessageA(w, WM_CLOSE, 0, 0);
        return;
    case PCF_ID_FILTER_BUTTON:
        PCFSetStatus(d, "", nullptr, 0);
        PCFNewFilter(d, 1);
        return;
    case 655:
        DialogShell.showPrintDialog(w, d->sideA.location);
        return;
    case 504:
        ShowAutoRefreshDialog(d);
        return;
    case 748:
        DlgpHideSystem(d);
        return;
    case 505:
        DlgpAlterList(d);
        return;
    case 657:
        DialogTools.exportDialog(d);
        return;
    case 562:
    case 563:
        PCFStepMessage(d, id == 562);
        return;
    case 564:
        DlgpExecute(d, w);
        return;
    case 616:
        PCFMakeFilterDefault(d);
        return;
    case 762:
        PCFCalculateListSizes(d, 1, 0, 0, 1);
        return;
    case 696:
        // The dialog's state becomes its saved definition's, one made when it has none.
        d->definition = DialogShell.defSaveWindow("", d, 1);
        return;
    case 515:
        d->state ^= DS_INITIAL_REFRESH;
        DlgpReflect(d, DS_INITIAL_REFRESH, 0);
        PCFSetMenuTexts(d);
        return;
    case 610:
    case 611:
    case 612:
    case 613:
        DlgpTitleStyle(d, id);
        return;
    case 780:
    case 789:
        PCFQmListCommand(d, id);
        return;
    case 684:
        d->state ^= DS_SPLIT_LIST;
        PCFSetMenuTexts(d);
        if (d->listWindow)
            SendMessageA(d->listWindow, UM_LB_SPLITMODE, (d->state & DS_SPLIT_LIST) ? 1 : 0, 0);
        return;
    case LIST_CHILD_ID:
        DlgpListNotify(d, HIWORD(wp));
        return;
    case PCF_ID_COMMAND:
        if (HIWORD(wp) == CBN_DROPDOWN && d->commandWindow)
            FillCommandHistory(d->commandWindow, d->sideA.location);
        return;
    case PCF_ID_STATUS:
    case PCF_ID_FILTER:
        return; // notifications of the combo boxes
    default:
        break;
    }
    if (DlgpIsOpenId(id)) {
        DialogShell.doAction(nullptr, DlgpActionLocation(d), id);
        return;
    }
    if (lp) UserActionCount++;
    if (id == 1 && d->qmListWindow) {
        PCFDoCommandAll(d, id);
        PCFQmListRepaint(d);
    } else {
        PCFDoCommand(d, 0, id, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Close

// Takes what is still queued for the window before it goes: the texts posted to it would
// otherwise be lost with their blocks.
void DlgpDrainPosted(HWND w) {
    MSG m;
    while (PeekMessageA(&m, w, UM_PCF_REPLY, UM_PCF_STORE_REPLY, PM_REMOVE)) {
        if ((m.message == UM_PCF_SET_TITLE || m.message == UM_PCF_SET_STATUS ||
             m.message == UM_PCF_SET_TIMES || m.message == UM_PCF_UPDATE_LIST ||
             m.message == UM_PCF_STORE_REPLY) &&
            m.lParam)
            CSFreeMem(reinterpret_cast<void*>(m.lParam));
    }
}

void DlgpClose(DialogWords* d, HWND w) {
    if (CSTraceOn) CSTrace(0, "WM_CLOSE\n");
    d->state |= DS_CLOSING;
    // A template that holds something on the queue manager while open (a browse cursor) lets
    // it go.
    if (d->templ && d->templ->releaseCommand)
        for (DialogAction* a = d->templ->actions; a && (a->command || a->actionId); ++a)
            if (a->command == d->templ->releaseCommand) {
                PCFDoCommand(d, 1, a->actionId, nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr);
                break;
            }
    // No reply may reach the record once its window is going.
    PCFPurgeRequests(d, nullptr);
    DlgpDrainPosted(w);
    for (HWND tool : {d->listDialog, d->refreshDialog, d->exportDialog})
        if (tool && IsWindow(tool)) DestroyWindow(tool);
    PCFDestroyDialogFields(d);
    PCFFreeListAreas(d);
    PCFFreeQmSides(d);
    SetWindowLongPtrA(w, GWLP_USERDATA, 0);
    DestroyWindow(w);
    for (DialogWords* o = OpenDialogList; o; o = o->next) {
        if (o == d || !d->settings || o->settings != d->settings || o->instance <= d->instance)
            continue;
        o->instance--;
        PCFSetDialogTitle(o, "");
    }
    if (d->ownerWindow && !(d->flags & DF_NO_WINDOW)) DestroyWindow(d->ownerWindow);
    FreeDialogWords(d);
}

// ---------------------------------------------------------------------------------------------
// Messages

bool OnCreate(DialogWords*, HWND w, WPARAM, LPARAM lp, LRESULT* r) {
    auto* d = static_cast<DialogWords*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(d));
    if (d) {
        d->window = w;
        PCFSetFontMetrics(d);
    }
    *r = 0;
    return true;
}

bool DlgpStoresIntoSettings(DialogWords* d, HWND w) {
    return !d->definition && d->instance == 1 && d->settings && IsWindowVisible(w) &&
           !IsIconic(w) && !IsZoomed(w);
}

bool OnMove(DialogWords* d, HWND w, WPARAM, LPARAM, LRESULT* r) {
    RECT wr;
    GetWindowRect(w, &wr);
    if (!IsIconic(w)) {
        StoreWindowPos(d->placement, wr.left, wr.top);
        if (d->definition) PCFStorePlacement(d);
        if (DlgpStoresIntoSettings(d, w)) {
            d->settings->displayFlags |= DLGS_POSITION_SAVED;
            StoreWindowPos(&d->settings->x, wr.left, wr.top);
        }
    }
    *r = 1;
    return true;
}

bool OnSize(DialogWords* d, HWND w, WPARAM wp, LPARAM, LRESULT* r) {
    RECT wr;
    GetWindowRect(w, &wr);
    if (wp != SIZE_MINIMIZED) {
        StoreWindowSize(d->placement, wr.right - wr.left, wr.bottom - wr.top);
        if (d->definition) PCFStorePlacement(d);
        if (DlgpStoresIntoSettings(d, w)) {
            d->settings->displayFlags |= DLGS_SIZE_SAVED;
            StoreWindowSize(&d->settings->x, wr.right - wr.left, wr.bottom - wr.top);
        }
    }
    if (wp == SIZE_MINIMIZED && !(d->state & DS_NO_HIDDEN_OWNER)) ShowWindow(w, SW_HIDE);
    PCFPositionDialogFields(d);
    *r = 0;
    return true;
}

// A child that can take the keyboard now.
bool DlgpCanFocus(HWND w, HWND child) {
    return child && IsWindow(child) && IsChild(w, child) && IsWindowVisible(child) &&
           IsWindowEnabled(child);
}

bool OnActivate(DialogWords* d, HWND w, WPARAM wp, LPARAM, LRESULT*) {
    ActiveWindow = LOWORD(wp) ? w : nullptr;
    // The window takes the keyboard back where it was left.
    if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(w, focus)) d->focusChild = focus;
    }
    return false;
}

bool OnSetFocus(DialogWords* d, HWND w, WPARAM, LPARAM, LRESULT* r) {
    HWND target = DlgpCanFocus(w, d->focusChild) ? d->focusChild
                  : d->listWindow                ? d->listWindow
                  : d->commandWindow             ? d->commandWindow
                                                 : d->dataWindow;
    if (!target && d->activeField && IsWindowVisible(d->activeField)) target = d->activeField;
    if (!target) return false;
    SetFocus(target);
    *r = 0;
    return true;
}

void DlgpPaintCountBox(DialogWords* d, HDC dc) {
    if (!PCFIsListDialog(d) || d->countBoxWidth <= 0) return;
    RECT client;
    GetClientRect(d->window, &client);
    RECT box = {d->countBoxLeft, d->countBoxTop, client.right, d->statusBottom - d->borderHeight};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    char text[64];
    snprintf(text, sizeof(text), "%ld / %ld", static_cast<long>(d->shownCount),
             static_cast<long>(d->entryCount));
    HGDIOBJ old = SelectObject(dc, DialogFont ? DialogFont : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
}

bool OnPaint(DialogWords* d, HWND w, WPARAM, LPARAM, LRESULT* r) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    DlgpPaintCountBox(d, dc);
    EndPaint(w, &ps);
    *r = 0;
    return true;
}

bool OnClose(DialogWords* d, HWND w, WPARAM, LPARAM, LRESULT* r) {
    DlgpClose(d, w);
    *r = 0;
    return true;
}

bool OnDrawItem(DialogWords* d, HWND, WPARAM, LPARAM lp, LRESULT* r) {
    PCFDrawListItem(d, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
    *r = 1;
    return true;
}

bool OnContextMenu(DialogWords*, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    DialogShell.showPopupMenu(p, reinterpret_cast<HWND>(wp));
    *r = 0;
    return true;
}

bool OnCommand(DialogWords* d, HWND w, WPARAM wp, LPARAM lp, LRESULT* r) {
    DlgpCommand(d, w, wp, lp);
    *r = 0;
    return true;
}

bool OnInitMenuPopup(DialogWords* d, HWND, WPARAM, LPARAM, LRESULT*) {
    PCFSetMenu(d);
    return false;
}

bool OnDrawTitle(DialogWords* d, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    if (wp == TITLE_CHILD_ID) PCFPaintTitle(d, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
    *r = 1;
    return true;
}

bool OnPrint(DialogWords* d, HWND, WPARAM, LPARAM lp, LRESULT* r) {
    auto* job = reinterpret_cast<PrintJob*>(lp);
    if (job && job->dc) PCFPaintList(job, d, 0);
    *r = 0;
    return true;
}
bool OnPrintMeasure(DialogWords* d, HWND, WPARAM, LPARAM lp, LRESULT* r) {
    auto* job = reinterpret_cast<PrintJob*>(lp);
    if (job && job->dc) PCFPaintList(job, d, 1);
    *r = 0;
    return true;
}

bool OnScrollNeed(DialogWords* d, HWND, WPARAM wp, LPARAM, LRESULT* r) {
    d->scrollNeeded = static_cast<int32_t>(wp);
    PCFCalculateListSizes(d, 0, 0, 0, 0);
    *r = 0;
    return true;
}

bool OnRecalcSizes(DialogWords* d, HWND, WPARAM, LPARAM, LRESULT* r) {
    PCFCalculateListSizes(d, 0, 0, 0, 0);
    *r = 0;
    return true;
}

// The keys that step between the list and the fields.
bool OnStep(DialogWords* d, HWND, WPARAM, LPARAM lp, LRESULT* r) {
    auto from = reinterpret_cast<HWND>(lp);
    if (from && from == d->listWindow && (d->state & DS_SHOW_FIELDS) && d->activeField)
        SetFocus(d->activeField);
    else if (from && from == d->fieldsWindow && d->listWindow)
        SetFocus(d->listWindow);
    *r = 0;
    return true;
}

bool OnReply(DialogWords* d, HWND, WPARAM, LPARAM, LRESULT* r) {
    PCFRefreshListView(d);
    *r = 0;
    return true;
}

// The refresh times in the title bar beside the title: the longest of the three texts that
// fits, unless the preferences turn the display off.
bool OnCaption(DialogWords* d, HWND w, WPARAM wp, LPARAM lp, LRESULT* r, UINT m) {
    if (AppOptions.po & PO_NO_REFRESH_TIME) return false;
    if (!d->captionTexts) {
        d->captionTexts = static_cast<CaptionTexts*>(CSGetMem(sizeof(CaptionTexts)));
        if (!d->captionTexts) return false;
        memset(d->captionTexts, 0, sizeof(CaptionTexts));
    }
    CaptionTexts* c = d->captionTexts;
    for (int i = 0; i < CAPTION_SLOTS && i < 3; ++i) {
        char text[CAPTION_TEXT_SIZE];
        snprintf(text, sizeof(text), "%s", d->refreshTimes[i]);
        if (strcmp(text, c->slots[i].text) == 0) continue;
        memcpy(c->slots[i].text, text, sizeof(text));
        c->slots[i].width = 0;
        c->titleWidth = 0;
    }
    return CaptionTextHook(w, c, m, wp, lp, r) != 0;
}
bool OnSetText(DialogWords* d, HWND w, WPARAM wp, LPARAM lp, LRESULT* r) {
    return OnCaption(d, w, wp, lp, r, WM_SETTEXT);
}
bool OnSettingChange(DialogWords* d, HWND w, WPARAM wp, LPARAM lp, LRESULT* r) {
    return OnCaption(d, w, wp, lp, r, WM_SETTINGCHANGE);
}
bool OnNcPaint(DialogWords* d, HWND w, WPARAM wp, LPARAM lp, LRESULT* r) {
    return OnCaption(d, w, wp, lp, r, WM_NCPAINT);
}
bool OnNcActivate(DialogWords* d, HWND w, WPARAM wp, LPARAM lp, LRESULT* r) {
    return OnCaption(d, w, wp, lp, r, WM_NCACTIVATE);
}
// New refresh times come with new replies: the title bar shows them.
void DlgpCaptionChanged(DialogWords* d) {
    if (d->captionTexts && !(AppOptions.po & PO_NO_REFRESH_TIME))
        RedrawWindow(d->window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

bool OnSetTimes(DialogWords* d, HWND, WPARAM, LPARAM lp, LRESULT* r) {
    PCFPostedRefreshTimes(d, lp);
    DlgpCaptionChanged(d);
    *r = 0;
    return true;
}

bool OnUpdateList(DialogWords* d, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    if (CSTraceOn)
        CSTrace(0, "UM_PCF_UPDATE_LIST(%8X,%8X)\n", static_cast<unsigned>(wp),
                static_cast<unsigned>(lp));
    auto* side = reinterpret_cast<DialogSide*>(wp);
    // A side that has left the queue manager list shows nothing more.
    if (side && !PCFQmSideListed(d, side)) {
        if (lp) CSFreeMem(reinterpret_cast<void*>(lp));
        *r = 0;
        return true;
    }
    // The side's list request has ended (the area is null when nothing is shown from it).
    if (side) side->sideFlags &= ~SIDE_LIST_REQUEST;
    if (lp && side && d->templ && (d->templ->flags & PCF_TF_COMPARE))
        PCFCompareSideComplete(d, side, reinterpret_cast<ListArea*>(lp));
    else if (lp)
        PCFUpdateList(nullptr, reinterpret_cast<ListArea*>(lp), d, 0, 1, side);
    PCFRefreshListView(d);
    PCFQmListRepaint(d);
    if ((d->flags & DF_WEB) && PCFWebRefreshedHandler) PCFWebRefreshedHandler(d);
    DlgpCaptionChanged(d);
    *r = 0;
    return true;
}

bool OnLocationsChanged(DialogWords* d, HWND, WPARAM, LPARAM, LRESULT* r) {
    PCFFillQmSides(d);
    *r = 0;
    return true;
}

bool OnUpdateDialog(DialogWords* d, HWND, WPARAM wp, LPARAM, LRESULT* r) {
    if (CSTraceOn) CSTrace(0, "UM_PCF_UPDATE_DIALOG\n");
    if (wp) PCFSetMenu(d);
    // A side whose request has been answered whole is no longer waiting.
    bool answered = false;
    for (DialogSide* side = d->sides ? d->sides : &d->sideA; side; side = side->next) {
        if ((side->sideFlags & SIDE_LIST_REQUEST) && !PCFSideAwaitsRefresh(side) &&
            !PCFIsListDialog(d)) {
            side->sideFlags &= ~SIDE_LIST_REQUEST;
            answered = true;
        }
    }
    if (answered) PCFSetDialogTitle(d, "");
    if (d->dataWindow) SendMessageA(d->dataWindow, UM_PCF_UPDATE_DIALOG, 0, 0);
    PCFRefreshFieldsView(d);
    if (answered && (d->flags & DF_WEB) && PCFWebRefreshedHandler) PCFWebRefreshedHandler(d);
    DlgpCaptionChanged(d);
    *r = 0;
    return true;
}

bool OnSetTitle(DialogWords* d, HWND, WPARAM, LPARAM lp, LRESULT* r) {
    auto* text = reinterpret_cast<char*>(lp);
    PCFSetDialogTitle(d, text ? text : "");
    if (text) CSFreeMem(text);
    *r = 0;
    return true;
}

bool OnSetStatus(DialogWords* d, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    auto* text = reinterpret_cast<char*>(lp);
    PCFSetStatus(d, text ? text : "", nullptr, static_cast<uint32_t>(wp));
    if (text) CSFreeMem(text);
    *r = 0;
    return true;
}

bool OnStoreReply(DialogWords* d, HWND, WPARAM, LPARAM lp, LRESULT* r) {
    PCFStorePostedReply(d, lp);
    *r = 0;
    return true;
}

bool OnLevelChanged(DialogWords* d, HWND w, WPARAM, LPARAM, LRESULT* r) {
    PCFLocationMask(d->sideA.location, d->sideA.mask);
    PCFSetDialogTitle(d, "");
    SendMessageA(w, UM_PCF_UPDATE_DIALOG, 1, 0);
    *r = 0;
    return true;
}

// A named filter was changed in the Filter Manager: a filter that includes it is applied again.
// The column list changed (the list contents window, or a moved column): the lists are
// rebuilt for it, and a refresh fetches the columns that have no values yet.
bool OnNewList(DialogWords* d, HWND, WPARAM wp, LPARAM, LRESULT* r) {
    if (CSTraceOn) CSTrace(0, "UM_NEW_LIST\n");
    PCFSetDialogTitle(d, "");
    CheckValidLists(d);
    PCFCheckVars(d, 1);
    PCFRebuildSideAreas(d, static_cast<int>(wp));
    PCFRefreshListView(d);
    *r = 0;
    return true;
}

bool OnFilterChanged(DialogWords* d, HWND, WPARAM, LPARAM lp, LRESULT* r) {
    PCFFilterChanged(d, reinterpret_cast<const char*>(lp));
    *r = 0;
    return true;
}

bool OnNewFont(DialogWords* d, HWND w, WPARAM wp, LPARAM, LRESULT* r) {
    if (CSTraceOn) CSTrace(0, "UM_NEWFONT\n");
    PCFSetFontMetrics(d);
    SetWindowFontAll(&Profile.font, w);
    PCFCalculateMaxSizes(d);
    if (wp) DlgpRelayout(d);
    *r = 0;
    return true;
}

constexpr int32_t DLGP_COMPARE_QM_A = 10119; // "Queue Manager Name A"

// A compare dialog starts with its own queue manager as queue manager A.
void DlgpFillCompareSideA(DialogWords* d) {
    Location* l = d->sideA.location;
    if (!(d->templ->flags & PCF_TF_COMPARE) || !l || !d->record) return;
    FieldEntry* f = PCFFindFieldDef(d->sideA.mask[0], d->sideA.mask[1], d->templ->fields,
                                    DLGP_COMPARE_QM_A);
    if (f)
        FieldHWNDData(f, static_cast<int>(strlen(l->qmName)), d, 0, d->record, 0, l->qmName, 0);
}

bool OnInitDlg(DialogWords* d, HWND w, WPARAM, LPARAM, LRESULT* r) {
    if (CSTraceOn) CSTrace(0, "UM_INITDLG\n");
    SendMessageA(w, UM_NEWFONT, 0, 0);
    PCFPositionDialog(d);
    PCFSetMenu(d);
    PCFSetOption(d, 0);
    if (PCFIsListDialog(d)) {
        if (!d->definition && d->settings && d->settings->defaultFilter && d->filterWindow)
            SetWindowTextA(d->filterWindow, d->settings->defaultFilter);
        PCFSetFilterValues(d);
        PCFDefinitionFields(d);
        DlgpFillCompareSideA(d);
        PCFLayoutFieldsPane(d);
    }
    PCFRefreshFieldsView(d);
    PCFPositionDialogFields(d);
    PCFQmListInitial(d);
    PCFDefinitionShowState(d);
    // A web dialog works unseen for its browsers: it takes no focus, which would activate its
    // window and take the keyboard from the operator's.
    if (d->flags & DF_WEB) {
        *r = 0;
        return true;
    }
    // The keyboard is where the operator looks first: the first field (kept for the window's
    // activation when it is not shown yet).
    PCFFocusFirstField(w);
    *r = 0;
    return true;
}

bool OnScheduleDefault(DialogWords* d, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    PCFScheduleDefaultAction(d, static_cast<int>(wp), static_cast<int>(lp));
    *r = 0;
    return true;
}

bool OnSyncClosed(DialogWords* d, HWND, WPARAM, LPARAM, LRESULT* r) {
    d->syncDialog = nullptr;
    *r = 0;
    return true;
}

bool OnGetLine(DialogWords* d, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    *r = PCFListLineText(d, static_cast<int>(wp), reinterpret_cast<char*>(lp), PCF_LINE_ROOM);
    return true;
}

bool OnGetCellWidths(DialogWords* d, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    *r = PCFListCellWidths(d, static_cast<int>(wp), reinterpret_cast<char*>(lp), PCF_LINE_ROOM);
    return true;
}

bool OnGetDataLine(DialogWords* d, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    *r = PCFDataLineText(d, static_cast<int>(wp), reinterpret_cast<char*>(lp), PCF_LINE_ROOM);
    return true;
}

// The colours of the dialog's controls, from the colour table: the status line, the filter
// field and the list by whom they are (or whose child they are); any other control the status
// colours while the status line's drop-down list is open, else the filter's.
enum : int {
    DLGP_DIALOG_BG = 4,
    DLGP_LIST_BG = 7,
    DLGP_LIST_FG = 8,
    DLGP_STATUS_BG = 9,
    DLGP_STATUS_FG = 10,
    DLGP_FILTER_BG = 11,
    DLGP_FILTER_FG = 12,
    DLGP_BUTTONS_BG = 15,
    DLGP_BUTTONS_FG = 16,
};

bool DlgpAnswerColours(HDC dc, COLORREF text, int background, LRESULT* r) {
    HBRUSH brush = ColourTable[background].brush;
    if (!brush) return false; // the brushes are not made yet: the system's colours
    SetTextColor(dc, text);
    SetBkColor(dc, ColourTable[background].colour);
    *r = reinterpret_cast<LRESULT>(brush);
    return true;
}

bool DlgpIsOrOwns(HWND owner, HWND control) {
    return owner && control && (control == owner || GetParent(control) == owner);
}

bool DlgpIsList(DialogWords* d, HWND control) {
    if (DlgpIsOrOwns(d->listWindow, control)) return true;
    for (int i = 0; i < 2; ++i)
        if (DlgpIsOrOwns(d->listChildren[i], control) || DlgpIsOrOwns(d->titleChildren[i], control))
            return true;
    return false;
}

bool OnControlColour(DialogWords* d, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    auto control = reinterpret_cast<HWND>(lp);
    int bg = DLGP_FILTER_BG, fg = DLGP_FILTER_FG;
    if (DlgpIsOrOwns(d->statusWindow, control) ||
        (!DlgpIsOrOwns(d->filterWindow, control) && !DlgpIsList(d, control) && d->statusWindow &&
         SendMessageA(d->statusWindow, CB_GETDROPPEDSTATE, 0, 0))) {
        bg = DLGP_STATUS_BG;
        fg = DLGP_STATUS_FG;
    } else if (DlgpIsList(d, control)) {
        bg = DLGP_LIST_BG;
        fg = DLGP_LIST_FG;
    }
    return DlgpAnswerColours(reinterpret_cast<HDC>(wp), ColourTable[fg].colour, bg, r);
}

bool OnButtonColour(DialogWords* d, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    bool filter = reinterpret_cast<HWND>(lp) == d->filterButton;
    return DlgpAnswerColours(reinterpret_cast<HDC>(wp),
                             ColourTable[filter ? DLGP_FILTER_FG : DLGP_BUTTONS_FG].colour,
                             filter ? DLGP_FILTER_BG : DLGP_BUTTONS_BG, r);
}

bool OnDialogColour(DialogWords*, HWND, WPARAM wp, LPARAM, LRESULT* r) {
    return DlgpAnswerColours(reinterpret_cast<HDC>(wp), RGB(0, 0, 0), DLGP_DIALOG_BG, r);
}

// The splitter tells the width it gave a pane: the queue manager list's, while it shows, is
// the one its next showing takes.
bool OnSplitNotify(DialogWords* d, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    PCFQmListResized(d, reinterpret_cast<HWND>(wp), LOWORD(lp));
    *r = 0;
    return true;
}

// The print dialog is done with the dialog: the state block the job carries goes.
bool OnPrintEnd(DialogWords*, HWND, WPARAM, LPARAM lp, LRESULT* r) {
    auto* job = reinterpret_cast<PrintJob*>(lp);
    if (job && job->ownerState) {
        CSFreeMem(job->ownerState);
        job->ownerState = nullptr;
    }
    *r = 0;
    return true;
}

// Item index of the menu, depth first, into the buffer as its line (MenuItemLine); the
// line's length or -1.
int DlgpMenuLine(HMENU menu, int depth, int* index, char* buffer, int size) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        if ((*index)-- == 0)
            return DialogShell.menuItemLine(menu, i, depth, buffer, static_cast<size_t>(size));
        if (HMENU sub = GetSubMenu(menu, i)) {
            int found = DlgpMenuLine(sub, depth + 1, index, buffer, size);
            if (found >= 0) return found;
        }
    }
    return -1;
}

bool OnGetMenuLine(DialogWords* d, HWND, WPARAM wp, LPARAM lp, LRESULT* r) {
    HMENU menu = DlgpTrackedMenu ? DlgpTrackedMenu : d->menu;
    int index = static_cast<int>(wp);
    // The dialog's own menu as it would open now.
    if (index == 0 && !DlgpTrackedMenu) PCFSetMenu(d);
    *r =
        menu && lp ? DlgpMenuLine(menu, 0, &index, reinterpret_cast<char*>(lp), PCF_LINE_ROOM) : -1;
    return true;
}

struct DlgpRow {
    UINT message;
    Handler handler;
};
const DlgpRow DlgpTable[] = {
    {WM_SETTEXT, OnSetText},
    {WM_SETTINGCHANGE, OnSettingChange},
    {WM_NCPAINT, OnNcPaint},
    {WM_NCACTIVATE, OnNcActivate},
    {WM_MOVE, OnMove},
    {WM_SIZE, OnSize},
    {WM_ACTIVATE, OnActivate},
    {WM_SETFOCUS, OnSetFocus},
    {WM_PAINT, OnPaint},
    {WM_CLOSE, OnClose},
    {WM_DRAWITEM, OnDrawItem},
    {WM_CONTEXTMENU, OnContextMenu},
    {WM_COMMAND, OnCommand},
    {WM_INITMENUPOPUP, OnInitMenuPopup},
    {UM_LB_DRAWTITLE, OnDrawTitle},
    {UM_LB_SCROLLNEED, OnScrollNeed},
    {UM_PCF_RECALC_SIZES, OnRecalcSizes},
    {UM_NEW_LIST, OnNewList},
    {UM_STEP_NEXT, OnStep},
    {UM_STEP_PREV, OnStep},
    {UM_PCF_REPLY, OnReply},
    {UM_PCF_UPDATE_LIST, OnUpdateList},
    {UM_LOCATIONS_CHANGED, OnLocationsChanged},
    {UM_PCF_UPDATE_DIALOG, OnUpdateDialog},
    {UM_PCF_SET_TITLE, OnSetTitle},
    {UM_PCF_SET_TIMES, OnSetTimes},
    {UM_PCF_SET_STATUS, OnSetStatus},
    {UM_PCF_LEVEL_CHANGED, OnLevelChanged},
    {UM_FILTER_CHANGED, OnFilterChanged},
    {UM_PCF_STORE_REPLY, OnStoreReply},
    {UM_INITDLG, OnInitDlg},
    {UM_NEWFONT, OnNewFont},
    {UM_PCF_GET_LINE, OnGetLine},
    {UM_PCF_GET_CELL_WIDTHS, OnGetCellWidths},
    {UM_PCF_SCHEDULE_DEFAULT, OnScheduleDefault},
    {UM_PCF_SYNC_CLOSED, OnSyncClosed},
    {UM_PCF_GET_DATA_LINE, OnGetDataLine},
    {UM_PRINT_MEASURE, OnPrintMeasure},
    {UM_PRINT_PAGE, OnPrint},
    {UM_PRINT_END, OnPrintEnd},
    {UM_SPLIT_NOTIFY, OnSplitNotify},
    {WM_CTLCOLORMSGBOX, OnControlColour},
    {WM_CTLCOLOREDIT, OnControlColour},
    {WM_CTLCOLORLISTBOX, OnControlColour},
    {WM_CTLCOLORSTATIC, OnControlColour},
    {WM_CTLCOLORBTN, OnButtonColour},
    {WM_CTLCOLORDLG, OnDialogColour},
    {WM_CTLCOLORSCROLLBAR, OnDialogColour},
    {UM_PCF_GET_MENU_LINE, OnGetMenuLine},
    {0, nullptr},
};

// The pane windows hand their children's messages to the dialog.
LRESULT DlgpPaneForward(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return SendMessageA(GetParent(w), m, wp, lp);
}

} // namespace

DialogWords* PCFDialogOf(HWND window) {
    return reinterpret_cast<DialogWords*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

namespace {

// Tracks the popup over the dialog; its command comes back to the dialog as WM_COMMAND, for
// the location given when it is the location popup.
void DlgpTrack(HWND window, HMENU menu, POINT p, Location* location) {
    DlgpTrackedMenu = menu;
    UINT id = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, 0, window, nullptr));
    DlgpTrackedMenu = nullptr;
    // While the popup was open the location may have gone.
    if (!id || !IsWindow(window) || (location && !LocationInTree(location))) return;
    DlgpPopupWindow = window;
    DlgpPopupLocation = location;
    SendMessageA(window, WM_COMMAND, id, 0);
    DlgpPopupLocation = nullptr;
    DlgpPopupWindow = nullptr;
}

// The location of the queue manager list's selected line, when the point lies on the list.
bool DlgpOnQmList(DialogWords* d, POINT p, Location** location) {
    *location = nullptr;
    if (!d->qmListWindow || !IsWindowVisible(d->qmListWindow)) return false;
    HWND hit = WindowFromPoint(p);
    if (hit != d->qmListWindow && !IsChild(d->qmListWindow, hit)) return false;
    CntControl* c = CntControlOf(d->qmListWindow);
    auto* side = c && c->selectedLine
                     ? reinterpret_cast<DialogSide*>(CntGetRecordData(c, c->selectedLine))
                     : nullptr;
    if (side && PCFQmSideListed(d, side)) *location = side->location;
    return true;
}

} // namespace

int PCFShowDialogPopup(HWND window, POINT p, HWND) {
    char cls[32] = "";
    if (!window || !GetClassNameA(window, cls, sizeof(cls)) || strcmp(cls, PCF_DIALOG_CLASS) != 0)
        return 0;
    DialogWords* d = PCFDialogOf(window);
    if (!d) return 0;
    if (p.x == -1 && p.y == -1) GetCursorPos(&p); // from the keyboard
    Location* location = nullptr;
    if (DlgpOnQmList(d, p, &location)) {
        if (!location) return 1; // no line selected: nothing opens
        if (!LocationPopup) {
            ShowLastError("Main Popup menu is NULL");
            return 1;
        }
        if (DialogShell.locationMenu(location, window, 2, LocationPopup, 1))
            DlgpTrack(window, LocationPopup, p, location);
        return 1;
    }
    if (!d->menu) {
        ShowLastError("Dialog Popup menu is NULL");
        return 1;
    }
    PCFSetMenu(d);
    DlgpTrack(window, d->menu, p, nullptr);
    return 1;
}

LRESULT CALLBACK PCFDialogWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    if (m == WM_CREATE) {
        OnCreate(nullptr, w, wp, lp, &result);
        return result;
    }
    DialogWords* d = PCFDialogOf(w);
    if (d) {
        for (const DlgpRow* row = DlgpTable; row->handler; ++row)
            if (row->message == m) {
                if (row->handler(d, w, wp, lp, &result)) return result;
                break;
            }
    } else if (m == UM_PCF_SET_TITLE || m == UM_PCF_SET_STATUS || m == UM_PCF_SET_TIMES ||
               m == UM_PCF_UPDATE_LIST || m == UM_PCF_STORE_REPLY) {
        if (lp) CSFreeMem(reinterpret_cast<void*>(lp)); // the block is the receiver's
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

namespace {

// The two panes: the record is their creation parameter; a resize lays out their contents;
// their children's notifications and colour questions go to the dialog. The list pane paints
// nothing (its list covers it), the fields pane its background.
LRESULT DlgpPaneProc(HWND w, UINT m, WPARAM wp, LPARAM lp, void (*layout)(DialogWords*),
                     bool list) {
    switch (m) {
    case WM_CREATE:
        SetWindowLongPtrA(
            w, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
        return 0;
    case WM_SIZE: {
        auto* d = reinterpret_cast<DialogWords*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (d) layout(d);
        return 0;
    }
    case WM_ERASEBKGND:
        if (!list) {
            RECT r;
            GetClientRect(w, &r);
            FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
        }
        return 1;
    case WM_DRAWITEM:
    case WM_COMMAND:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        return DlgpPaneForward(w, m, wp, lp);
    case UM_LB_DRAWTITLE:
    case UM_LB_SCROLLNEED:
    case UM_STEP_NEXT:
    case UM_STEP_PREV:
    case UM_LB_SELCHANGE:
        if (list) return DlgpPaneForward(w, m, wp, lp);
        break;
    default:
        break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

} // namespace

LRESULT CALLBACK PCFListPaneProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DlgpPaneProc(w, m, wp, lp, PCFLayoutListPane, true);
}

LRESULT CALLBACK PCFFieldsPaneProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DlgpPaneProc(w, m, wp, lp, PCFLayoutFieldsPane, false);
}
