// The queue manager list of a dialog that lists one object kind from several queue managers:
// one side per queue manager in the dialog's chain of sides (side A first among equals, the
// chain in name order), a container at the left of the list with a tick and a status picture
// per queue manager. A tick adds or takes away that queue manager's entries; a click on the
// status picture refreshes it alone.
#include "qmlist.h"

#include <cstring>
#include <vector>

#include "bagsplit.h"
#include "caption.h"
#include "cnt.h"
#include "colourtab.h"
#include "cs.h"
#include "csprofile.h"
#include "cstrace.h"
#include "dlgcore.h"
#include "dlghooks.h"
#include "dlgwin.h"
#include "listarea.h"
#include "location.h"
#include "pcfcmd.h"
#include "pcftab.h"
#include "winutil.h"

int32_t QmListPaneWidth = 0; // GUI thread

namespace {

constexpr uint32_t QMLx_MARKED = 0x2; // side flag while the chain is rebuilt
constexpr int QMLx_ID = 33;

// Sides taken out of a dialog's chain. A reply posted before a side went may still name it, so
// the block lives until its dialog closes (GUI thread).
struct QMLxRetired {
    DialogWords* dialog;
    DialogSide* side;
};
std::vector<QMLxRetired> QMLxRetiredSides;

bool QMLxSeveral(const DialogWords* d) {
    return d->templ && (d->templ->flags & PCF_TF_SEVERAL_QMGRS);
}

bool QMLxMaskKnown(const Location* l) {
    bool unknown =
        l->levelMask[0] == PCF_MASK_UNKNOWN_LOW && l->levelMask[1] == PCF_MASK_UNKNOWN_HIGH;
    bool zero = l->levelMask[0] == 0 && l->levelMask[1] == 0;
    return !unknown && !zero;
}

DialogSide* QMLxFindSide(DialogWords* d, Location* l) {
    for (DialogSide* s = d->sides; s; s = s->next)
        if (s->location == l) return s;
    return nullptr;
}

void QMLxInsertSorted(DialogWords* d, DialogSide* side) {
    const char* name = side->location ? side->location->qmName : "";
    DialogSide** at = &d->sides;
    while (*at && (*at)->location && lstrcmpiA((*at)->location->qmName, name) < 0)
        at = &(*at)->next;
    side->next = *at;
    *at = side;
}

// A side taken out of the chain: nothing more is asked or shown for it.
void QMLxRetire(DialogWords* d, DialogSide* side) {
    PCFPurgeRequests(d, side);
    side->sideFlags &= ~(SIDE_TICKED | SIDE_LIST_REQUEST);
    if (side == &d->sideA) return; // side A stays with the record
    QMLxRetiredSides.push_back({d, side});
}

// Frees a side's areas once no list shows them.
void QMLxFreeAreas(DialogSide* side) {
    PCFFreeSideAreas(side);
}

// The program's pictures of the marks 1 to 6: the tick, the green tick, the red cross, and the
// status of a side's list: requested, received, idle.
constexpr int QMLxPictures[] = {501, 505, 515, 524, 526, 514};

// Draws the mark's picture stretched into the cell, its top-left colour letting the cell show
// through; false when the program has no such picture.
bool QMLxDrawPicture(HDC dc, const RECT& r, int kind) {
    HBITMAP picture = DialogShell.resourceBitmap(QMLxPictures[kind - 1]);
    HDC source = picture ? CreateCompatibleDC(dc) : nullptr;
    if (!source) return false;
    HGDIOBJ old = SelectObject(source, picture);
    BITMAP info = {};
    GetObjectA(picture, sizeof(info), &info);
    bool drawn = DrawTransparentBitmap(dc, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                       source, info.bmWidth, info.bmHeight, GetPixel(source, 0, 0));
    SelectObject(source, old);
    DeleteDC(source);
    return drawn;
}

// Draws a tick, a cross or a status lamp into the cell: the program's picture, or without one
// a drawn mark.
void QMLxDrawMark(HDC dc, const RECT& r, int kind) {
    int w = r.right - r.left, h = r.bottom - r.top;
    if (kind == 0 || QMLxDrawPicture(dc, r, kind)) return;
    COLORREF colour = kind == 1   ? RGB(0, 0, 0)
                      : kind == 2 ? RGB(0, 160, 0)
                      : kind == 3 ? RGB(200, 0, 0)
                      : kind == 4 ? RGB(230, 170, 0)
                      : kind == 5 ? RGB(0, 170, 0)
                                  : RGB(150, 150, 150);
    HPEN pen = CreatePen(PS_SOLID, 2, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    if (kind <= 2) { // a tick
        MoveToEx(dc, r.left + w / 5, r.top + h / 2, nullptr);
        LineTo(dc, r.left + w * 2 / 5, r.top + h * 3 / 4);
        LineTo(dc, r.left + w * 4 / 5, r.top + h / 4);
    } else if (kind == 3) { // a cross
        MoveToEx(dc, r.left + w / 4, r.top + h / 4, nullptr);
        LineTo(dc, r.left + w * 3 / 4, r.top + h * 3 / 4);
        MoveToEx(dc, r.left + w * 3 / 4, r.top + h / 4, nullptr);
        LineTo(dc, r.left + w / 4, r.top + h * 3 / 4);
    } else { // a lamp
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Ellipse(dc, r.left + w / 5, r.top + h / 5, r.right - w / 5, r.bottom - h / 5);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Asks for the side's list alone.
void QMLxRefreshSide(DialogWords* d, DialogSide* side) {
    if (!side->columns) side->columns = d->sideA.columns;
    UserActionCount++;
    PCFDoCommand(d, 0, 1, nullptr, nullptr, side, side->location, 0, 0, nullptr);
    PCFQmListRepaint(d);
}

// Whether some location of the location's queue manager is its primary one.
bool QMLxHasPrimary(Location* l) {
    if (l->status & LS_PRIMARY) return true;
    for (Location* m = l->sameQmNext; m && m != l; m = m->sameQmNext)
        if (m->status & LS_PRIMARY) return true;
    return false;
}

} // namespace

void PCFFillQmSides(DialogWords* d) {
    if (!d) return;
    d->sideA.sideFlags |= SIDE_TICKED;
    if (!QMLxSeveral(d)) return;
    for (DialogSide* s = d->sides; s; s = s->next)
        s->sideFlags |= QMLx_MARKED;
    bool changed = false;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        if (QMLxMaskKnown(l) && !PCFRowApplies(d->templ->validMask, d->templ->excludedMask,
                                               l->levelMask[0], l->levelMask[1]))
            continue;
        DialogSide* side = QMLxFindSide(d, l);
        if (!side) {
            if (l == d->sideA.location) {
                side = &d->sideA;
            } else {
                side = static_cast<DialogSide*>(CSGetMem(sizeof(DialogSide)));
                if (!side) continue;
                std::memset(side, 0, sizeof(DialogSide));
                side->location = l;
                side->mask[0] = l->levelMask[0];
                side->mask[1] = l->levelMask[1];
            }
            // Side A may already stand in the chain alone: it is placed again in order.
            for (DialogSide** p = &d->sides; *p; p = &(*p)->next)
                if (*p == side) {
                    *p = side->next;
                    break;
                }
            QMLxInsertSorted(d, side);
            changed = true;
        }
        side->sideFlags &= ~QMLx_MARKED;
    }
    // Sides whose location went (or no longer fits) leave the chain.
    std::vector<DialogSide*> gone;
    for (DialogSide** p = &d->sides; *p;) {
        if ((*p)->sideFlags & QMLx_MARKED) {
            DialogSide* side = *p;
            *p = side->next;
            side->next = nullptr;
            side->sideFlags &= ~QMLx_MARKED;
            gone.push_back(side);
            changed = true;
        } else {
            p = &(*p)->next;
        }
    }
    if (!d->sides) {
        // Side A's location is gone from the tree: it stays the dialog's only side.
        d->sides = &d->sideA;
        d->sideA.next = nullptr;
        for (size_t i = 0; i < gone.size(); ++i)
            if (gone[i] == &d->sideA) gone.erase(gone.begin() + long(i));
    }
    bool shown = false;
    for (DialogSide* side : gone) {
        shown = shown || side->currentArea;
        QMLxRetire(d, side);
    }
    // The list no longer shows what the sides that went held; then their areas go.
    if (shown && d->window) PCFUpdateList(nullptr, nullptr, d, 0, 1, &d->sideA);
    for (DialogSide* side : gone)
        if (side != &d->sideA) QMLxFreeAreas(side);
    PCFQmSelectionChanged(d);
    if (changed) PCFFillQmList(d);
}

void PCFQmSelectionChanged(DialogWords* d) {
    if (!d) return;
    int ticked = 0;
    bool other = false;
    for (DialogSide* s = d->sides ? d->sides : &d->sideA; s; s = s->next) {
        if (!(s->sideFlags & SIDE_TICKED)) continue;
        ++ticked;
        if (s != &d->sideA) other = true;
        if (!s->columns) s->columns = d->sideA.columns;
    }
    bool several = other || !(d->sideA.sideFlags & SIDE_TICKED);
    if (several != ((d->flags & DF_SEVERAL_QMGRS) != 0)) {
        d->flags ^= DF_SEVERAL_QMGRS;
        PCFSetDialogTitle(d, "");
    }
    bool all = ticked >= 2;
    if (all != ((d->options & DO_SEVERAL_QMGRS) != 0)) {
        d->options ^= DO_SEVERAL_QMGRS;
        if (d->window) PCFPositionButtons(d, 1);
    }
}

void PCFFillQmList(DialogWords* d) {
    if (!d || !d->qmListWindow) return;
    auto* header = static_cast<CntHeader*>(CSGetMem(sizeof(CntHeader)));
    if (!header) {
        ShowLastError("CSGetMem(cntHEADER)");
        return;
    }
    std::memset(header, 0, sizeof(CntHeader));
    auto* line = static_cast<CntLine*>(CSGetMem(CNT_TEMPLATE_SIZE));
    if (!line) {
        CSFreeMem(header);
        ShowLastError("CSGetMem(cntLINE)");
        return;
    }
    for (DialogSide* s = d->sides; s; s = s->next) {
        if (!s->location) continue;
        // Chosen once per queue manager: choosing again for each of its locations could leave
        // the office with a location met earlier, and the queue manager without a line.
        if (!QMLxHasPrimary(s->location)) PickPrimaryLocation(s->location);
        if (!(s->location->status & LS_PRIMARY)) continue;
        CntInitRecord(line, 0, 0);
        CntLine* t = line;
        CntAddButtonField(t, &t, CNT_FIELD_FOCUSABLE | CNT_FIELD_PRESSABLE | CNT_FIELD_FLAT,
                          reinterpret_cast<uint32_t>(s), reinterpret_cast<uint32_t>(d),
                          PCFQmCheckCell);
        if (t)
            CntAddButtonField(t, &t, CNT_FIELD_FOCUSABLE | CNT_FIELD_PRESSABLE | CNT_FIELD_FLAT,
                              reinterpret_cast<uint32_t>(s), reinterpret_cast<uint32_t>(d),
                              PCFQmStatusCell);
        if (t)
            CntAddKeyFieldNoCase(t, &t, CNT_FIELD_FOCUSABLE, 0, nullptr, s->location->qmName, -2,
                                 nullptr);
        if (t) CntAddDataField(t, &t, reinterpret_cast<uint32_t>(s));
        if (!t) {
            line = nullptr;
            ShowLastError("CSGetMem(cntLINE)");
            break;
        }
        line = t;
        CntInsertRecord(line, nullptr, header, nullptr);
    }
    if (line) CSFreeMem(line);
    CntHeader* old = nullptr;
    CntSetRecords(d->qmListWindow, &old, header);
    if (old) CntFreeRecordList(old);
}

int PCFQmCheckCell(HWND, UINT code, CntField* field, CntControl* control) {
    auto* side = reinterpret_cast<DialogSide*>(field->value);
    auto* d = reinterpret_cast<DialogWords*>(field->value2);
    if (!side || !d) return 0;
    if (code == UM_CNT_DRAW) {
        int kind = (side->sideFlags & SIDE_TICKED)
                       ? ((AppOptions.po & PO_GREEN_TICKS) ? 2 : 1)
                       : ((AppOptions.po2 & PO2_NO_RED_CROSSES) ? 0 : 3);
        QMLxDrawMark(control->dc, control->cellRect, kind);
        return 0;
    }
    if (code != UM_CNT_CLICK) return 0;
    if (side->location) PickPrimaryLocation(side->location);
    side->sideFlags ^= SIDE_TICKED;
    PCFQmSelectionChanged(d);
    if (side->currentArea)
        PCFUpdateList(nullptr, nullptr, d, 0, 1, side);
    else if (side->sideFlags & SIDE_TICKED)
        QMLxRefreshSide(d, side);
    PCFQmListRepaint(d);
    return 0;
}

int PCFQmStatusCell(HWND, UINT code, CntField* field, CntControl* control) {
    auto* side = reinterpret_cast<DialogSide*>(field->value);
    auto* d = reinterpret_cast<DialogWords*>(field->value2);
    if (!side || !d) return 0;
    if (code == UM_CNT_DRAW) {
        int kind = (side->sideFlags & SIDE_LIST_REQUEST) ? 4 : side->currentArea ? 5 : 6;
        QMLxDrawMark(control->dc, control->cellRect, kind);
        return 0;
    }
    if (code == UM_CNT_CLICK) QMLxRefreshSide(d, side);
    return 0;
}

bool PCFCreateQmList(DialogWords* d) {
    if (!d || !QMLxSeveral(d) || !d->window || d->qmListWindow) return true;
    // A pane of the dialog's splitter layout, left of the fields and the list; shown or
    // collapsed when the dialog is first laid out, by the preference.
    d->qmListWindow = CntCreate(d->window, nullptr, nullptr, nullptr);
    if (!d->qmListWindow) {
        ShowLastError("cntCreateWindow(hQmList)");
        return false;
    }
    SetWindowLongPtrA(d->qmListWindow, GWLP_ID, QMLx_ID);
    DialogShell.colourContainerPane(d->qmListWindow);
    CntSetFont(d->qmListWindow);
    PCFFillQmSides(d);
    PCFFillQmList(d);
    return true;
}

int PCFQmListPreferredWidth(const DialogWords* d) {
    return d ? d->columnUnit * 20 : 0;
}

void PCFQmListInitial(DialogWords* d) {
    if (!d || !d->qmListWindow || !d->splitLayout) return;
    if (AppOptions.po3 & PO3_QM_LIST_FIRST) {
        d->flags |= DF_QM_LIST_SHOWN;
    } else {
        d->flags &= ~DF_QM_LIST_SHOWN;
        if (BagHide(d->splitLayout, d->qmListWindow)) ShowLastError("BagHide");
    }
    PCFSetMenuTexts(d);
}

void PCFQmListMinimumWidth(DialogWords* d, int width) {
    BagPaneLimits limits = {};
    if (BagSetPaneLimits(d->qmListWindow, d->splitLayout, nullptr, &limits)) return;
    limits.minWidth = width;
    BagSetPaneLimits(d->qmListWindow, d->splitLayout, &limits, nullptr);
}

void PCFQmListCommand(DialogWords* d, int id) {
    if (!d || !d->qmListWindow) return;
    if (id == 780) {
        if (d->flags & DF_QM_LIST_SHOWN) {
            d->flags &= ~DF_QM_LIST_SHOWN;
            if (d->splitLayout) BagHide(d->splitLayout, d->qmListWindow);
        } else if (d->splitLayout) {
            // The width the operator last gave the pane, once.
            bool once = QmListPaneWidth && !(d->flags & DF_QM_LIST_WIDTH_APPLIED);
            if (once) PCFQmListMinimumWidth(d, QmListPaneWidth);
            BagShow(d->splitLayout, d->qmListWindow);
            if (once) {
                PCFQmListMinimumWidth(d, 0);
                d->flags |= DF_QM_LIST_WIDTH_APPLIED;
            }
            d->flags |= DF_QM_LIST_SHOWN;
        }
        PCFSetMenuTexts(d);
        RedrawWindow(d->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        return;
    }
    if (id == 789) { // side A alone again
        for (DialogSide* s = d->sides; s; s = s->next)
            if (s == &d->sideA)
                s->sideFlags |= SIDE_TICKED;
            else
                s->sideFlags &= ~SIDE_TICKED;
        PCFQmSelectionChanged(d);
        PCFUpdateList(nullptr, nullptr, d, 0, 1, &d->sideA);
        PCFQmListRepaint(d);
    }
}

void PCFQmListResized(DialogWords* d, HWND pane, int width) {
    if (d && pane && pane == d->qmListWindow && (d->flags & DF_QM_LIST_SHOWN))
        QmListPaneWidth = width;
}

void PCFQmListRepaint(DialogWords* d) {
    // The lines are drawn by the container's own child window.
    if (d && d->qmListWindow)
        RedrawWindow(d->qmListWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

bool PCFQmSideListed(const DialogWords* d, const DialogSide* side) {
    if (!side || side == &d->sideA || side == &d->sideB) return true;
    for (DialogSide* s = d->sides; s; s = s->next)
        if (s == side) return true;
    return false;
}

void PCFFreeQmSides(DialogWords* d) {
    if (!d) return;
    for (DialogSide* s = d->sides; s;) {
        DialogSide* next = s->next;
        if (s != &d->sideA && s != &d->sideB) {
            PCFFreeSideAreas(s);
            CSFreeMem(s);
        }
        s = next;
    }
    d->sides = &d->sideA;
    d->sideA.next = nullptr;
    for (size_t i = 0; i < QMLxRetiredSides.size();) {
        if (QMLxRetiredSides[i].dialog == d) {
            PCFFreeSideAreas(QMLxRetiredSides[i].side);
            CSFreeMem(QMLxRetiredSides[i].side);
            QMLxRetiredSides.erase(QMLxRetiredSides.begin() + long(i));
        } else {
            ++i;
        }
    }
    if (d->qmListWindow) {
        CntHeader* old = nullptr;
        CntSetRecords(d->qmListWindow, &old, nullptr);
        if (old) CntFreeRecordList(old);
    }
}
