// Dynamic dialog layout: natural sizes from the definition rows and the dialog font, size
// groups, line forming, sharing of spare width and height, and placement of the windows.
#include "ddpriv.h"
#include "cs.h"
#include "winutil.h"

#include <algorithm>
#include <commctrl.h>

namespace {

constexpr uint32_t DDxXAlign = DDF_XLEFT | DDF_XRIGHT | DDF_XCENTRE;
constexpr uint32_t DDxYAlign = DDF_YTOP | DDF_YBOTTOM | DDF_YCENTRE;

int DDxPixels(int value, int unit) {
    return value > 0 ? value * unit : -value;
}
int DDxGroupOf(const DDField* r) {
    return static_cast<int>((r->type & DDF_SIZEGROUP_MASK) >> 12);
}
int DDxCeilDiv(int a, int b) {
    return (a + b - 1) / b;
}

DDField* DDxNextShown(DDField* r) {
    while (r && !DDFieldShown(r))
        r = r->next;
    return r;
}

void DDxHide(DDField* r) {
    if (r->hwnd) ShowWindow(r->hwnd, SW_HIDE);
}

SIZE DDxTextExtent(HDC dc, const DDField* r) {
    SIZE size = {0, 0};
    const char* text = r->def ? r->def->text : nullptr;
    if (!dc || !text || !*text) return size;
    RECT rc = {0, 0, 0, 0};
    DrawTextA(dc, text, -1, &rc, DT_CALCRECT);
    size.cx = rc.right - rc.left;
    size.cy = rc.bottom - rc.top;
    return size;
}

void DDxDefaultAlignment(DDField* r, uint32_t horizontal) {
    if (!(r->type & DDxXAlign)) r->type |= horizontal;
    if (!(r->type & DDxYAlign) && DDTypeOf(r) != SEPARATOR) r->type |= DDF_YCENTRE;
}

// The fields of a tab page keep this much room from the tab control's frame (a real tab
// control only: records without a window have no frame).
int DDxPageMargin(const DDInstance* inst, const DDField* tabctl) {
    return tabctl->hwnd ? DDLabelGap(inst) : 0;
}

// The sizes of a tab control from its pages and the display area the control needs.
void DDxSizeTabCtl(const DDInstance* inst, DDField* r) {
    int minCx = 0, maxCx = 0, minCy = 0, maxCy = 0;
    bool maxCxOpen = false, maxCyOpen = false;
    for (DDField* page = r->child; page; page = page->next) {
        if (page->state & DDS_PAGE_OUT) continue;
        minCx = std::max(minCx, page->minCx);
        minCy = std::max(minCy, page->minCy);
        maxCx = std::max(maxCx, page->maxCx);
        maxCy = std::max(maxCy, page->maxCy);
        maxCxOpen |= page->maxCx == 0;
        maxCyOpen |= page->maxCy == 0;
    }
    RECT rc = {0, 0, minCx, minCy};
    if (r->hwnd) {
        ShowWindow(r->hwnd, SW_HIDE);
        SetWindowPos(r->hwnd, nullptr, 0, 0, minCx, minCy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageA(r->hwnd, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&rc));
    }
    int m = DDxPageMargin(inst, r);
    // The strip of tabs shows every tab without its scroll arrows: each page's name is one of
    // the dialog's choices, and one hidden behind the arrows reads as missing.
    int strip = 0;
    if (r->hwnd) {
        // (The control fills in the rectangle of a tab beyond its width too, though it
        // answers that such a tab does not show.)
        int tabs = static_cast<int>(SendMessageA(r->hwnd, TCM_GETITEMCOUNT, 0, 0));
        RECT last = {};
        if (tabs > 0)
            SendMessageA(r->hwnd, TCM_GETITEMRECT, tabs - 1, reinterpret_cast<LPARAM>(&last));
        if (last.right > 0) strip = last.right + DDSystem.vScrollWidth;
    }
    if (rc.right - rc.left + 2 * m < strip) {
        int wider = strip - (rc.right - rc.left + 2 * m);
        rc.right += wider;
        minCx += wider;
        maxCx = std::max(maxCx, minCx);
    }
    r->insetLeft = -rc.left + m;
    r->insetTop = -rc.top + m;
    r->insetRight = rc.right - minCx + m;
    r->insetBottom = rc.bottom - minCy + m;
    int across = r->insetLeft + r->insetRight, down = r->insetTop + r->insetBottom;
    r->minCx = rc.right - rc.left + 2 * m;
    r->maxCx = maxCxOpen ? 0 : maxCx + across;
    r->minCy = down + minCy;
    r->maxCy = maxCyOpen ? 0 : down + maxCy;
}

bool DDxIsCheck(const DDField* r) {
    return DDTypeOf(r) == CHECKBOX || DDTypeOf(r) == RADIO;
}

// Whether the record stands in its line right after a field that leaves no gap after itself:
// one other than a check box or radio button (those keep theirs). A row group's first field
// stands after what comes before the group. Before the lines are formed (laidOut false) only
// a new line's flag tells that a field starts one.
bool DDxFollowsAField(const DDField* r, bool laidOut) {
    for (const DDField* f = r; f->parent; f = f->parent) {
        if (!laidOut && (f->type & DDF_NEWLINE)) return false;
        const DDField* before = nullptr;
        for (const DDField* s = f->parent->child; s && s != f; s = s->next)
            if (DDFieldShown(s)) before = s;
        if (before) return !(laidOut && (before->state & DDS_LINE_END)) && !DDxIsCheck(before);
        if (DDTypeOf(f->parent) != DUMMYGRP) return false; // the first field of its container
    }
    return false;
}

// A record's own natural sizes, by its type, once its children have theirs.
void DDxOwnSizes(DDInstance* inst, HDC dc, DDField* r) {
    int cw = inst->cw, ch = inst->ch;
    DDFieldDef* row = r->def;
    uint32_t type = DDTypeOf(r);
    uint32_t align = DDF_XLEFT;
    int cx = 0, cy = 0;
    switch (type) {
    case STATIC:
    case USER: {
        SIZE t = DDxTextExtent(dc, r);
        cx = t.cx, cy = t.cy;
        // A label keeps a gap before the field beside it, so its colon never touches it.
        if (type == STATIC && t.cx > 0) cx += DDLabelGap(inst);
        break;
    }
    case EDIT:
    case PROGRESS:
        cx = r->width * cw, cy = ch + ch / 4;
        break;
    case MULTIEDIT:
        cx = r->width * cw, cy = 0;
        break;
    case COMBOBOX:
        cx = r->width * cw, cy = ch + ch / 2;
        break;
    case SPIN:
        // Arrows at least as wide as a scroll bar's, which the platform's own spin controls are.
        cx = std::max(2 * cw, DDSystem.vScrollWidth), cy = ch + ch / 4;
        break;
    case SCROLL:
        inst->options |= DDO_HAS_SCROLL;
        if (r->state & DDS_VSCROLL)
            cx = DDSystem.vScrollWidth, cy = r->width * ch;
        else
            cx = r->width * cw, cy = DDSystem.hScrollHeight;
        break;
    case BUTTON: {
        SIZE t = DDxTextExtent(dc, r);
        cx = t.cx * 3 / 2, cy = t.cy * 3 / 2, align = DDF_XCENTRE;
        break;
    }
    case CHECKBOX:
    case RADIO:
        // The box starts the field and its text ends it: a gap after the text keeps the next
        // field's box from reading as this text's, and one before the box keeps it from
        // touching a field before it that keeps none (the window leaves the gaps free).
        cx = 3 * cw + DDxTextExtent(dc, r).cx + DDLabelGap(inst), cy = ch, align = DDF_XCENTRE;
        if (DDxFollowsAField(r, false)) cx += DDLabelGap(inst);
        break;
    case TWISTY: {
        SIZE t = DDxTextExtent(dc, r);
        cx = t.cx + 24, cy = ch / 2 + t.cy;
        break;
    }
    case SEPARATOR:
        if (row && row->minWidth == 0) row->minWidth = -1;
        cx = 99999, cy = row && row->text && *row->text ? ch + ch / 4 : 3, align = 0;
        break;
    case LISTBOX:
    case ULISTBOX:
    case ULISTBOXT:
    case ULISTBOXS:
    case SPACER:
        align = DDF_XCENTRE;
        break;
    case TABCTL:
        DDxDefaultAlignment(r, DDF_XCENTRE);
        DDxSizeTabCtl(inst, r);
        return;
    case GROUP:
    case DUMMYGRP:
    case TAB:
    case TGROUPBOX:
    case GROUPBOX:
    case SPANE:
        DDxDefaultAlignment(r, type == SPANE ? DDF_XLEFT : DDF_XCENTRE);
        DDSizeContainer(inst, r);
        return;
    default:
        CSTRAP(static_cast<int>(type));
        return;
    }
    DDxDefaultAlignment(r, align);
    DDSizeFromDef(inst, r, row, cx, cy);
}

void DDxRaise(DDSizeGroup& g, const DDField* r) {
    g.minCx = std::max(g.minCx, r->minCx);
    g.maxCx = std::max(g.maxCx, r->maxCx);
}

void DDxRaise(DDGroupSet* set, int g, const DDField* r) {
    set->used[g - 1] = true;
    DDxRaise(set->group[g - 1], r);
}

void DDxTake(const DDGroupSet* set, int g, DDField* r) {
    if (!set->used[g - 1]) return;
    const DDSizeGroup& group = set->group[g - 1];
    if (group.minCx) r->minCx = group.minCx;
    if (group.maxCx) r->maxCx = group.maxCx;
}

bool DDxAnyUsed(const DDGroupSet* set) {
    return set->used[0] || set->used[1] || set->used[2];
}

// The groups a chain's records join: the level above's (for DDF_SIZEGROUP_OUTER), the chain's
// own, and the ones the chain's containers' children share with each other.
struct DDxGroupScope {
    DDGroupSet* parent;
    DDGroupSet* own;
    DDGroupSet* outer;
    bool collecting;
};

void DDxNaturalChain(DDInstance* inst, HDC dc, DDField* first, const DDxGroupScope& scope);

// A container whose members took group widths after it was measured is measured again, so
// that its sizes and those of the levels above it stay in step with its content.
void DDxRemeasure(DDInstance* inst, DDField* r) {
    if (DDIsContainer(DDTypeOf(r))) DDxOwnSizes(inst, nullptr, r);
}

// Imposes the groups on the DDF_SIZEGROUP_OUTER members of a chain, looking into row groups.
void DDxImposeOuterIn(DDInstance* inst, const DDGroupSet* set, DDField* chain) {
    for (DDField* r = chain; r; r = r->next) {
        int g = DDxGroupOf(r);
        if (g && (r->type & DDF_SIZEGROUP_OUTER) && !(r->type & DDF_SIZEGROUP_DIALOG))
            DDxTake(set, g, r);
        if (DDTypeOf(r) == DUMMYGRP) {
            DDxImposeOuterIn(inst, set, r->child);
            DDxRemeasure(inst, r);
        }
    }
}

// Imposes a chain's outer groups on the children chains of its containers.
void DDxImposeOuterBelow(DDInstance* inst, const DDGroupSet* set, DDField* chain) {
    for (DDField* r = chain; r; r = r->next) {
        uint32_t type = DDTypeOf(r);
        if (type == DUMMYGRP) {
            DDxImposeOuterBelow(inst, set, r->child);
            DDxRemeasure(inst, r);
        } else if (type != TWISTY && r->child && DDIsContainer(type)) {
            DDxImposeOuterIn(inst, set, r->child); // a group box's inner node is a row group
            DDxRemeasure(inst, r);
        }
    }
}

// Imposes a chain's own groups on its members without a scope flag, inside row groups too.
void DDxImposeOwn(DDInstance* inst, const DDGroupSet* set, DDField* chain) {
    for (DDField* r = chain; r; r = r->next) {
        int g = DDxGroupOf(r);
        if (g && !(r->type & (DDF_SIZEGROUP_OUTER | DDF_SIZEGROUP_DIALOG))) DDxTake(set, g, r);
        if (DDTypeOf(r) == DUMMYGRP) {
            DDxImposeOwn(inst, set, r->child);
            DDxRemeasure(inst, r);
        }
    }
}

void DDxNaturalChain(DDInstance* inst, HDC dc, DDField* first, const DDxGroupScope& scope) {
    for (DDField* r = first; r; r = r->next) {
        uint32_t type = DDTypeOf(r);
        if (type == TAB) {
            DDGroupSet fresh = {};
            DDNaturalSizes(inst, dc, r->child, &fresh, scope.collecting);
            DDxImposeOuterIn(inst, &fresh, r->child);
        } else if (type == DUMMYGRP) {
            DDxNaturalChain(inst, dc, r->child, scope); // row groups are transparent
        } else if (type != TWISTY && r->child && DDIsContainer(type)) {
            DDNaturalSizes(inst, dc, r->child, scope.outer, scope.collecting);
        }
        DDxOwnSizes(inst, dc, r);
        int g = DDxGroupOf(r);
        if (!g) continue;
        if (r->type & DDF_SIZEGROUP_DIALOG) {
            DDSizeGroup& group = inst->dialogGroups[g - 1];
            if (scope.collecting) {
                DDxRaise(group, r);
            } else {
                r->minCx = group.minCx;
                r->maxCx = group.maxCx;
            }
        } else if (r->type & DDF_SIZEGROUP_OUTER) {
            DDxRaise(scope.parent, g, r);
        } else {
            DDxRaise(scope.own, g, r);
        }
    }
}

void DDxGiveDialogGroups(DDInstance* inst) {
    for (int i = 1; i <= inst->fieldCount; i++) {
        DDField* r = DDRecord(inst, i);
        int g = DDxGroupOf(r);
        if (!g || !(r->type & DDF_SIZEGROUP_DIALOG)) continue;
        r->minCx = inst->dialogGroups[g - 1].minCx;
        r->maxCx = inst->dialogGroups[g - 1].maxCx;
    }
}

// Natural sizes are measured once per font, twisty or show/hide change.
void DDxMeasure(DDInstance* inst) {
    HWND host = DDHost(inst);
    HDC dc = host ? GetDC(host) : nullptr;
    HGDIOBJ old = nullptr;
    if (dc) {
        old = SelectObject(dc, inst->font ? static_cast<HGDIOBJ>(inst->font)
                                          : GetStockObject(SYSTEM_FONT));
        TEXTMETRICA tm;
        if (GetTextMetricsA(dc, &tm)) {
            inst->cw = tm.tmAveCharWidth;
            inst->ch = tm.tmAscent + tm.tmDescent;
        }
    }
    DDGroupSet top = {};
    if (!inst->dialogGroupsDone) {
        for (DDSizeGroup& g : inst->dialogGroups)
            g = {0, 0};
        DDNaturalSizes(inst, dc, inst->record0.child, &top, true);
        DDxGiveDialogGroups(inst);
        inst->dialogGroupsDone = 1;
    }
    top = {};
    DDNaturalSizes(inst, dc, inst->record0.child, &top, false);
    if (dc) {
        SelectObject(dc, old);
        ReleaseDC(host, dc);
    }
    inst->sizesValid = 1;
}

// The window that owns the scroll state of a laid-out container, or null.
DDField* DDxScrollOwner(DDInstance* inst, DDField* c) {
    if (c == &inst->record0) return c;
    if (DDTypeOf(c) == SPANE) return c;
    if (c->parent && DDTypeOf(c->parent) == SPANE && c->parent->child == c) return c->parent;
    return nullptr;
}

void DDxSetScroll(DDField* owner, DDField* c) {
    if (!owner || !owner->hwnd) return;
    ScrollState& h = owner->scroll[0];
    ScrollState& v = owner->scroll[1];
    h.extent = c->contentCx;
    h.page = static_cast<int16_t>(std::clamp(c->cx, 0, 32767));
    h.unit = 1;
    v.extent = c->contentCy;
    v.page = static_cast<int16_t>(std::clamp(c->cy, 0, 32767));
    v.unit = 1;
    UpdateScrollBars(owner->hwnd, &h, &v);
}

// Scrolling offsets that apply to a record's window.
POINT DDxScrollOffset(DDInstance* inst, const DDField* r) {
    const DDField* owner = r->pane;
    if (!owner && r->hwnd && GetParent(r->hwnd) == DDHost(inst)) owner = &inst->record0;
    if (!owner) return {0, 0};
    return {owner->scroll[0].position, owner->scroll[1].position};
}

} // namespace

bool DDFieldShown(const DDField* r) {
    return !(r->type & (DDF_HIDDEN | DDF_COLLAPSED)) && !(r->state & DDS_ALL_OUT);
}

bool DDIsContainer(uint32_t type) {
    switch (type) {
    case WINDOW:
    case GROUP:
    case DUMMYGRP:
    case TAB:
    case TGROUPBOX:
    case GROUPBOX:
    case SPANE:
    case TABCTL:
        return true;
    default:
        return false;
    }
}

void DDSizeFromDef(DDInstance* inst, DDField* r, const DDFieldDef* row, int naturalCx,
                   int naturalCy) {
    int minCx = 0, minCy = 0, maxCx = 0, maxCy = 0;
    if (row) {
        minCx = DDxPixels(row->minWidth, inst->cw);
        minCy = DDxPixels(row->minHeight, inst->ch);
        maxCx = DDxPixels(row->maxWidth, inst->cw);
        maxCy = DDxPixels(row->maxHeight, inst->ch);
    }
    bool pane = DDTypeOf(r) == SPANE;
    r->state &= ~(DDS_ROW_MAXCX | DDS_ROW_MAXCY);
    if (maxCx) r->state |= DDS_ROW_MAXCX;
    if (maxCy) r->state |= DDS_ROW_MAXCY;
    r->minCx = minCx ? minCx : naturalCx;
    if (r->minCx == 0) r->minCx = 1;
    r->minCy = minCy ? minCy : naturalCy;
    r->maxCx = maxCx ? maxCx : (pane ? 0 : naturalCx);
    r->maxCy = maxCy ? maxCy : (pane ? 0 : naturalCy);
    if (r->maxCx && r->maxCx < r->minCx) r->maxCx = r->minCx;
    if (r->maxCy && r->maxCy < r->minCy) r->maxCy = r->minCy;
}

void DDSizeContainer(DDInstance* inst, DDField* r) {
    // Narrow: a line per child not flagged DDF_SAMELINE. Wide: a line per DDF_NEWLINE child.
    int narrowMinCx = 0, narrowSum = 0, narrowLineMaxCy = 0, maxCySum = 0;
    int wideMaxCx = 0, wideSum = 0, wideLineMinCy = 0, minCySum = 0;
    bool maxCxOpen = false, maxCyOpen = false, first = true;
    for (DDField* c = r->child; c; c = c->next) {
        if (!DDFieldShown(c)) continue;
        if (first || !(c->type & DDF_SAMELINE)) {
            narrowMinCx = std::max(narrowMinCx, narrowSum);
            maxCySum += narrowLineMaxCy;
            narrowSum = narrowLineMaxCy = 0;
        }
        if (first || (c->type & DDF_NEWLINE)) {
            wideMaxCx = std::max(wideMaxCx, wideSum);
            minCySum += wideLineMinCy;
            wideSum = wideLineMinCy = 0;
        }
        first = false;
        narrowSum += c->minCx;
        narrowLineMaxCy = std::max(narrowLineMaxCy, c->maxCy);
        maxCyOpen |= c->maxCy == 0;
        wideSum += c->maxCx;
        wideLineMinCy = std::max(wideLineMinCy, c->minCy);
        maxCxOpen |= c->maxCx == 0;
    }
    narrowMinCx = std::max(narrowMinCx, narrowSum);
    maxCySum += narrowLineMaxCy;
    wideMaxCx = std::max(wideMaxCx, wideSum);
    minCySum += wideLineMinCy;

    int minCx = narrowMinCx, maxCx = maxCxOpen ? 0 : wideMaxCx;
    int minCy = minCySum, maxCy = maxCyOpen ? 0 : maxCySum;
    uint32_t type = DDTypeOf(r);
    if (type == TGROUPBOX || type == GROUPBOX) {
        bool titled = r->def && r->def->text && *r->def->text;
        r->insetLeft = r->insetRight = inst->cw;
        r->insetTop = (titled ? 3 * inst->ch : inst->ch) / 2;
        r->insetBottom = inst->ch / 2;
        int across = r->insetLeft + r->insetRight, down = r->insetTop + r->insetBottom;
        minCx += across;
        if (maxCx) maxCx += across;
        minCy += down;
        if (maxCy) maxCy += down;
    }
    if (type == SPANE) {
        const DDFieldDef* row = r->def;
        DDSizeFromDef(inst, r, row, minCx, 0);
        int vbar = DDSystem.vScrollWidth, hbar = DDSystem.hScrollHeight;
        if ((!row || !row->minWidth) && minCx) r->minCx = minCx + vbar;
        if ((!row || !row->maxWidth) && maxCx) r->maxCx = maxCx + vbar;
        if ((!row || !row->minHeight) && minCy) r->minCy = minCy + hbar;
        if ((!row || !row->maxHeight) && maxCy) r->maxCy = maxCy + hbar;
        return;
    }
    r->minCx = minCx;
    r->maxCx = maxCx;
    r->minCy = minCy;
    r->maxCy = maxCy;
}

void DDNaturalSizes(DDInstance* inst, HDC dc, DDField* first, DDGroupSet* parentGroups,
                    bool collecting) {
    DDGroupSet own = {}, outer = {};
    DDxGroupScope scope = {parentGroups, &own, &outer, collecting};
    DDxNaturalChain(inst, dc, first, scope);
    if (DDxAnyUsed(&own)) DDxImposeOwn(inst, &own, first);
    if (DDxAnyUsed(&outer)) DDxImposeOuterBelow(inst, &outer, first);
}

void DDPlaceInCell(const DDField* r, bool placing, RECT* box) {
    int x = r->x, y = r->y, cx = r->cx, cy = r->cy;
    bool fixed = (r->type & DDF_FILL) || (placing && DDTypeOf(r) == TGROUPBOX);
    if (!fixed && r->maxCx && cx > r->maxCx) {
        int e = cx - r->maxCx;
        cx = r->maxCx;
        if (r->type & DDF_XCENTRE) x += e / 2;
        if (r->type & DDF_XRIGHT) x += e;
        if ((r->type & DDF_XRIGHT_INNER) && !(r->state & DDS_LINE_END)) x += e;
    }
    if (!fixed && r->maxCy && cy > r->maxCy) {
        int e = cy - r->maxCy;
        cy = r->maxCy;
        if (r->type & DDF_YCENTRE) y += e / 2;
        if (r->type & DDF_YBOTTOM) y += e;
    }
    *box = {x, y, x + cx, y + cy};
}

void DDSizecxFields(DDInstance* inst, DDField* container, int x) {
    if (CSTraceOn) {
        CSTraceEntry("DDSizecxFields");
        TraceDynField(container, "Parent");
    }
    int W = container->cx;
    int content = 0, sumMinCy = 0, sumMaxCy = 0;
    bool open = false;
    DDField* c = container->child;
    while (c) {
        while (c && !DDFieldShown(c)) {
            DDxHide(c);
            c = c->next;
        }
        if (!c) break;
        // Form one line: the sum passes W, or a child starts a new line.
        DDField* first = c;
        DDField* fitEnd = nullptr;
        DDField* examined = nullptr;
        int sum = 0, fitSum = 0, examinedSum = 0;
        for (DDField* g = c; g; g = g->next) {
            if (!DDFieldShown(g)) {
                DDxHide(g);
                continue;
            }
            if (g != first && (g->type & DDF_NEWLINE)) break;
            sum += g->minCx;
            g->state &= ~DDS_LINE_END;
            examined = g;
            examinedSum = sum;
            DDField* n = DDxNextShown(g->next);
            bool breakPoint = !n || !(n->type & DDF_SAMELINE);
            if (breakPoint && sum <= W) {
                fitEnd = g;
                fitSum = sum;
            }
            if (!n) break;
            if (sum > W && (breakPoint || fitEnd)) break;
        }
        DDField* last = fitEnd ? fitEnd : examined;
        int lineSum = fitEnd ? fitSum : examinedSum;
        last->state |= DDS_LINE_END;
        DDSetcxRowFields(inst, first, last, W, x);
        first->lineLast = last;
        first->nextLine = DDxNextShown(last->next);
        content = std::max(content, lineSum);
        sumMinCy += first->lineMinCy;
        sumMaxCy += first->lineMaxCy;
        open |= first->lineMaxCy == 0;
        c = last->next;
    }
    container->contentCx = content;
    uint32_t type = DDTypeOf(container);
    if (type == SPANE) {
        // A height the row gives stays; otherwise the pane grows no taller than its content.
        if (container->state & DDS_ROW_MAXCY) {
        } else if (!open) {
            container->maxCy = sumMaxCy;
            if (content >= container->cx) container->maxCy += DDSystem.hScrollHeight;
            if (container->def && (container->def->style & WS_BORDER)) container->maxCy += 2;
        } else {
            container->maxCy = container->def ? DDxPixels(container->def->maxHeight, inst->ch) : 0;
        }
    } else if (type != SPACER) {
        container->minCx = content;
        container->minCy = sumMinCy;
        container->maxCy = open ? 0 : sumMaxCy;
    }
    if (CSTraceOn) {
        TraceDynField(container, "Parent");
        CSTrace(1, "Fullcx = %d x=%d\n", content, x);
        CSTraceExit("DDSizecxFields", 0);
    }
}

namespace {

// One cycle of one pixel each, from the least-grown field that can still grow.
bool DDxGrowOneCycle(DDField* first, DDField* last, int* spare) {
    DDField* start = nullptr;
    int least = 0;
    for (DDField* f = first;; f = f->next) {
        if (DDFieldShown(f) && f->maxCx && f->cx < f->maxCx) {
            int growth = f->cx - f->minCx;
            if (!start || growth < least) {
                start = f;
                least = growth;
            }
        }
        if (f == last) break;
    }
    if (!start) return false;
    DDField* f = start;
    do {
        if (DDFieldShown(f) && f->maxCx && f->cx < f->maxCx) {
            f->cx++;
            if (--*spare == 0) break;
        }
        f = f == last ? first : f->next;
    } while (f != start);
    return true;
}

// Shares the spare width among the fields the test accepts, in line order.
template <typename Accept>
void DDxShareWidth(DDField* first, DDField* last, int* spare, Accept accept) {
    int n = 0;
    for (DDField* f = first;; f = f->next) {
        if (DDFieldShown(f) && accept(f)) n++;
        if (f == last) break;
    }
    if (n == 0) return;
    int share = DDxCeilDiv(*spare, n);
    while (*spare > 0) {
        for (DDField* f = first; *spare > 0; f = f->next) {
            if (DDFieldShown(f) && accept(f)) {
                int give = std::min(share, *spare);
                f->cx += give;
                *spare -= give;
            }
            if (f == last) break;
        }
    }
}

void DDxPlaceTabPages(DDInstance* inst, DDField* f) {
    if (f->hwnd) {
        SetWindowPos(f->hwnd, nullptr, 0, 0, f->cx, f->cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (f->def && (f->def->style & TCS_VERTICAL)) {
            int rows = static_cast<int>(SendMessageA(f->hwnd, TCM_GETROWCOUNT, 0, 0));
            f->insetLeft = rows * inst->cw * 4;
            f->insetRight = f->insetTop = f->insetBottom = 4;
        } else {
            RECT rc = {0, 0, f->cx, f->cy};
            SendMessageA(f->hwnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
            f->insetLeft = rc.left;
            f->insetTop = rc.top;
            f->insetRight = f->cx - rc.right;
            f->insetBottom = f->cy - rc.bottom;
        }
        int m = DDxPageMargin(inst, f);
        f->insetLeft += m;
        f->insetTop += m;
        f->insetRight += m;
        f->insetBottom += m;
    }
    int across = f->insetLeft + f->insetRight, down = f->insetTop + f->insetBottom;
    int width = (f->maxCx && f->maxCx < f->cx ? f->maxCx : f->cx) - across;
    int minCy = 0, maxCy = 0;
    bool open = false;
    for (DDField* page = f->child; page; page = page->next) {
        page->cx = width;
        page->x = f->insetLeft;
        DDSizecxFields(inst, page, f->insetLeft);
        if (page->state & DDS_PAGE_OUT) continue;
        minCy = std::max(minCy, page->minCy);
        maxCy = std::max(maxCy, page->maxCy);
        open |= page->maxCy == 0;
    }
    f->minCy = down + minCy;
    f->maxCy = open ? 0 : down + maxCy;
}

// Group boxes: the content's cell inside the frame, fitted to the content's maximum width.
void DDxPlaceGroupContent(DDInstance* inst, DDField* f) {
    DDField* inner = DDInner(f);
    if (!inner) return;
    int across = f->insetLeft + f->insetRight, down = f->insetTop + f->insetBottom;
    inner->cx = f->cx - across;
    RECT fit;
    if (DDTypeOf(f) == TGROUPBOX) {
        inner->x = f->x;
        if (!(f->type & DDF_FILL)) {
            DDPlaceInCell(inner, false, &fit);
            inner->cx = fit.right - fit.left;
            f->x = fit.left;
            f->cx = inner->cx + across;
        }
        DDSizecxFields(inst, inner, f->insetLeft);
    } else {
        inner->x = 0;
        DDPlaceInCell(inner, false, &fit);
        inner->cx = fit.right - fit.left;
        inner->x = f->x + f->insetLeft + fit.left;
        DDSizecxFields(inst, inner, inner->x);
    }
    f->minCy = down + inner->minCy;
    f->maxCy = inner->maxCy ? down + inner->maxCy : 0;
}

} // namespace

void DDSetcxRowFields(DDInstance* inst, DDField* first, DDField* last, int width, int x) {
    if (CSTraceOn) {
        CSTraceEntry("DDSetcxRowFields");
        TraceDynField(first, "Start");
        TraceDynField(last, "End  ");
    }
    int sum = 0;
    for (DDField* f = first;; f = f->next) {
        if (DDFieldShown(f)) {
            f->cx = f->minCx;
            sum += f->cx;
        }
        if (f == last) break;
    }
    if (CSTraceOn) CSTrace(1, "Fullcx = %d x=%d\n", sum, x);
    int spare = width - sum;
    while (spare > 0 && DDxGrowOneCycle(first, last, &spare)) {
    }
    if (spare > 0) {
        bool unbounded = false;
        for (DDField* f = first;; f = f->next) {
            if (DDFieldShown(f) && f->maxCx == 0) unbounded = true;
            if (f == last) break;
        }
        if (unbounded)
            DDxShareWidth(first, last, &spare, [](const DDField* f) { return f->maxCx == 0; });
        else
            DDxShareWidth(first, last, &spare,
                          [](const DDField* f) { return !(f->type & DDF_NOGROW); });
    }
    if (CSTraceOn) CSTrace(1, "Row expanded in X direction: Fullcx=%d cxLeft=%d\n", sum, spare);

    int running = x, lineMinCy = 0, lineMaxCy = 0;
    bool open = false;
    for (DDField* f = first;; f = f->next) {
        if (DDFieldShown(f)) {
            if (CSTraceOn) CSTrace(1, "Field ActSize.cx = %d\n", f->cx);
            f->x = running;
            int cell = f->cx; // a group box may shrink inside its cell; the next cell follows it
            uint32_t type = DDTypeOf(f);
            if (type == TGROUPBOX || type == GROUPBOX)
                DDxPlaceGroupContent(inst, f);
            else if (type == TABCTL)
                DDxPlaceTabPages(inst, f);
            else if (type == SPANE)
                DDSizecxFields(inst, f, 0);
            else if (type != TWISTY && f->child && DDIsContainer(type))
                DDSizecxFields(inst, f, running);
            lineMinCy = std::max(lineMinCy, f->minCy);
            lineMaxCy = std::max(lineMaxCy, f->maxCy);
            open |= f->maxCy == 0;
            running += cell;
            if (CSTraceOn) {
                CSTrace(1, "Current Row:cyMinRow=%d cyMaxRow=%d\n", lineMinCy, lineMaxCy);
                TraceDynField(f, "Current Field");
            }
        }
        if (f == last) break;
    }
    first->lineMinCy = lineMinCy;
    first->lineMaxCy = open ? 0 : lineMaxCy;
    if (CSTraceOn) {
        CSTrace(1, "Final Row:cyMinRow=%d cyMaxRow=%d\n", first->lineMinCy, first->lineMaxCy);
        CSTraceExit("DDSetcxRowFields", 0);
    }
}

void DDSizecyFields(DDInstance* inst, DDField* container, int y) {
    if (CSTraceOn) {
        CSTraceEntry("DDSizecyFields");
        TraceDynField(container, "Start");
    }
    DDField* firstLine = DDxNextShown(container->child);
    int sum = 0;
    for (DDField* line = firstLine; line; line = line->nextLine) {
        line->lineCy = line->lineMinCy;
        sum += line->lineCy;
    }
    int spare = container->cy - sum;
    while (spare > 0) {
        int step = 0;
        for (DDField* line = firstLine; line; line = line->nextLine)
            if (line->lineMaxCy && line->lineMaxCy > line->lineCy) {
                int room = line->lineMaxCy - line->lineCy;
                if (!step || room < step) step = room;
            }
        if (!step) break;
        for (DDField* line = firstLine; line && spare > 0; line = line->nextLine)
            if (line->lineMaxCy && line->lineMaxCy > line->lineCy) {
                int give = std::min(step, spare);
                line->lineCy += give;
                spare -= give;
            }
    }
    if (spare > 0) {
        int n = 0;
        for (DDField* line = firstLine; line; line = line->nextLine)
            if (!line->lineMaxCy) n++;
        if (n) {
            int share = DDxCeilDiv(spare, n);
            for (DDField* line = firstLine; line && spare > 0; line = line->nextLine)
                if (!line->lineMaxCy) {
                    int give = std::min(share, spare);
                    line->lineCy += give;
                    spare -= give;
                }
        }
    }
    int running = y;
    for (DDField* line = firstLine; line; line = line->nextLine) {
        DDSizecyRowFields(inst, line, line->lineLast ? line->lineLast : line, line->lineCy,
                          running);
        running += line->lineCy;
    }
    container->contentCy = running - y;
    if (CSTraceOn) {
        CSTrace(1, "y = %d\n", y);
        CSTraceExit("DDSizecyFields", 0);
    }
}

void DDSizecyRowFields(DDInstance* inst, DDField* first, DDField* last, int height, int y) {
    if (CSTraceOn) {
        CSTraceEntry("DDSizecyRowFields");
        TraceDynField(first, "Start");
        TraceDynField(last, "End  ");
        CSTrace(1, "Fullcy = %d y = %d\n", height, y);
    }
    for (DDField* f = first;; f = f->next) {
        if (DDFieldShown(f)) {
            f->cy = height;
            f->y = y;
            uint32_t type = DDTypeOf(f);
            int down = f->insetTop + f->insetBottom;
            DDField* inner = DDInner(f);
            if (type == TABCTL) {
                for (DDField* page = f->child; page; page = page->next) {
                    page->cy = height - down;
                    page->y = f->insetTop;
                    DDSizecyFields(inst, page, f->insetTop);
                }
            } else if (type == SPANE && inner) {
                inner->cy = height;
                DDSizecyFields(inst, inner, 0);
            } else if ((type == GROUPBOX || type == TGROUPBOX) && inner) {
                inner->cy = height - down;
                inner->y = type == GROUPBOX ? y + f->insetTop : f->insetTop;
                DDSizecyFields(inst, inner, inner->y);
            } else if (type != TWISTY && f->child && DDIsContainer(type)) {
                DDSizecyFields(inst, f, y);
            }
        }
        if (f == last) break;
    }
    if (CSTraceOn) CSTraceExit("DDSizecyRowFields", 0);
}

void DDSizePane(DDInstance* inst, DDField* container, int x, int y, int width, int height) {
    // Scroll bars that come and go resize the container's window and bring its layout back
    // here; two nested rounds of one container settle it. Panes inside it are other
    // containers and lay themselves out however deep they are nested.
    DDField* c = container ? container : &inst->record0;
    if (c->layoutRounds > 2) return;
    c->layoutRounds++;
    if (CSTraceOn) CSTraceEntry("DDSizePane");
    if (!inst->sizesValid) DDxMeasure(inst);
    // A dialog of its own keeps its fields a margin from the window's edges: the content is
    // laid out inside it, and the margin counts in the content's size for scrolling.
    int margin = c == &inst->record0 && (inst->createFlags & DD_CREATE_MARGIN) ? inst->cw : 0;
    c->x = x;
    c->y = y;
    c->cx = std::max(width - 2 * margin, 0);
    c->cy = std::max(height - 2 * margin, 0);
    DDSizecxFields(inst, c, margin);
    DDSizecyFields(inst, c, margin);
    c->cx = width;
    c->cy = height;
    if (margin) {
        c->contentCx += 2 * margin;
        c->contentCy += 2 * margin;
    }
    // The scroll state comes first so that the windows are placed at their scrolled positions.
    DDxSetScroll(DDxScrollOwner(inst, c), c);
    DDMoveFields(inst, c->child);
    if (CSTraceOn) CSTraceExit("DDSizePane", 0);
    c->layoutRounds--;
}

void DDLayoutPaneContent(DDInstance* inst, DDField* pane) {
    DDField* inner = DDInner(pane);
    if (!inner || !pane->hwnd) return;
    RECT rc;
    GetClientRect(pane->hwnd, &rc);
    bool placed = inner->layoutRounds <= 2;
    DDSizePane(inst, inner, inner->x, inner->y, rc.right, rc.bottom);
    if (placed) pane->state &= ~DDS_PLACE;
}

SIZE DDNaturalClientSize(DDInstance* inst, int width) {
    if (!inst->sizesValid) DDxMeasure(inst);
    DDField* c = &inst->record0;
    int margin = (inst->createFlags & DD_CREATE_MARGIN) ? inst->cw : 0;
    int keepCx = c->cx;
    int inner = std::max(width - 2 * margin, 0);
    c->cx = inner;
    DDSizecxFields(inst, c, margin);
    if (c->contentCx > inner) {
        inner = c->contentCx;
        c->cx = inner;
        DDSizecxFields(inst, c, margin);
    }
    int height = 0;
    for (DDField* line = DDxNextShown(c->child); line; line = line->nextLine)
        height += line->lineMinCy;
    c->cx = keepCx;
    return {inner + 2 * margin, height + 2 * margin};
}

void DDPlaceNatural(HWND window, HWND owner) {
    DDInstance* inst = DDFindDialog(window);
    if (!inst) return;
    // Sized for its content, the window needs neither scroll bar; shown now, they would take
    // their room from the client area the size is worked out for.
    ShowScrollBar(window, SB_BOTH, FALSE);
    SIZE client = DDNaturalClientSize(inst, 0);
    RECT frame = {0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)),
                       GetMenu(window) != nullptr,
                       static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    PositionCascaded(frame.bottom - frame.top, frame.right - frame.left, window, owner);
}

void DDRelayout(DDInstance* inst) {
    DDSizePane(inst, nullptr, 0, 0, inst->record0.cx, inst->record0.cy);
}

int DDLabelGap(const DDInstance* inst) {
    return std::max(inst->cw / 2, 2);
}

namespace {

// A spin control stands at the right of the edit it steps, as the platform attaches one: the
// edit takes the start of the two cells and the arrows follow it, as high as the edit.
bool DDxSpinAndBuddy(DDField* r, DDField** spin, DDField** edit) {
    if (DDTypeOf(r) == SPIN && r->next && DDTypeOf(r->next) == EDIT) {
        *spin = r, *edit = r->next;
    } else if (DDTypeOf(r) == EDIT && DDTypeOf(r - 1) == SPIN && (r - 1)->next == r) {
        *spin = r - 1, *edit = r;
    } else {
        return false;
    }
    return (*spin)->hwnd && (*edit)->hwnd && DDFieldShown(*spin) && DDFieldShown(*edit);
}

// Where a record's window goes: its place in its cell, the spin control and its edit side by
// side, and a check box or radio button without the gaps it keeps: after its text, and before
// its box when it follows a field that keeps none.
void DDxWindowBox(const DDInstance* inst, DDField* r, RECT* box) {
    DDPlaceInCell(r, true, box);
    DDField *spin, *edit;
    if (DDxSpinAndBuddy(r, &spin, &edit)) {
        RECT s, e;
        DDPlaceInCell(spin, true, &s);
        DDPlaceInCell(edit, true, &e);
        int left = s.left, editWidth = e.right - e.left, spinWidth = s.right - s.left;
        if (r == edit)
            *box = {left, e.top, left + editWidth, e.bottom};
        else
            *box = {left + editWidth, e.top, left + editWidth + spinWidth, e.bottom};
        return;
    }
    int gap = DDLabelGap(inst);
    if (!DDxIsCheck(r) || box->right - box->left <= 3 * gap) return;
    box->right -= gap;
    if (DDxFollowsAField(r, true)) box->left += gap;
}

} // namespace

void DDMoveFields(DDInstance* inst, DDField* first) {
    if (CSTraceOn) {
        CSTraceEntry("DDMoveFields");
        DDTraceFields(first);
    }
    for (DDField* r = first; r; r = r->next) {
        uint32_t type = DDTypeOf(r);
        if (DDFieldShown(r)) {
            if (r->hwnd) {
                RECT box;
                DDxWindowBox(inst, r, &box);
                int cy = box.bottom - box.top;
                if (type == COMBOBOX) cy += 10 * inst->ch;
                POINT offset = DDxScrollOffset(inst, r);
                if (type == SPANE) r->state |= DDS_PLACE;
                r->state |= DDS_MOVING;
                SetWindowPos(r->hwnd, nullptr, box.left - offset.x, box.top - offset.y,
                             box.right - box.left, cy,
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
                r->state &= ~DDS_MOVING;
                if (type == COMBOBOX) SendMessageA(r->hwnd, CB_SETEDITSEL, 0, MAKELPARAM(-1, 0));
            }
            if (type == SPANE) {
                // The pane's own resize placed its content already unless the size stayed.
                if (r->state & DDS_PLACE) DDLayoutPaneContent(inst, r);
            } else if (type == TABCTL) {
                if (r->tabCurrent) DDMoveFields(inst, r->tabCurrent);
            } else if (type != TWISTY && r->child && DDIsContainer(type)) {
                DDMoveFields(inst, r->child);
            }
        }
        if (type == TAB) break; // only the page asked for
    }
    if (CSTraceOn) {
        DDTraceFields(first);
        CSTraceExit("DDMoveFields", 0);
    }
}

void DDHideDescendants(DDField* r) {
    if (DDTypeOf(r) == TWISTY) return;
    for (DDField* c = r->child; c; c = c->next) {
        DDxHide(c);
        if (DDTypeOf(c) != SPANE) DDHideDescendants(c);
    }
}

void DDSelectTabPage(HWND tab, DDInstance* inst) {
    int selected = static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0));
    if (selected < 0) {
        SendMessageA(tab, TCM_SETCURSEL, 0, 0);
        selected = static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0));
        if (selected < 0) return;
    }
    TCITEMA item = {};
    item.mask = TCIF_PARAM;
    if (!SendMessageA(tab, TCM_GETITEMA, selected, reinterpret_cast<LPARAM>(&item))) return;
    auto* page = reinterpret_cast<DDField*>(item.lParam);
    if (!page || DDFindInstanceOf(page) != inst || !page->parent) return;
    DDField* tabctl = page->parent;
    if (tabctl->tabCurrent != page) {
        if (tabctl->tabCurrent) DDHideDescendants(tabctl->tabCurrent);
        tabctl->tabCurrent = page;
    }
    DDMoveFields(inst, page->child);
}

void DDPlaceScrolled(DDInstance* inst, DDField* owner) {
    DDField* content = owner == &inst->record0 ? owner : DDInner(owner);
    if (content) DDMoveFields(inst, content->child);
    if (owner->hwnd) InvalidateRect(owner->hwnd, nullptr, TRUE);
}

WPARAM DDLineStep(const DDInstance* inst, const ScrollState& axis, UINT message, WPARAM wParam) {
    int code = LOWORD(wParam);
    if (code != SB_LINEUP && code != SB_LINEDOWN) return wParam;
    int line = message == WM_VSCROLL ? inst->ch + inst->ch / 4 : inst->cw;
    if (line <= 1) return wParam;
    int largest = std::max(axis.extent - axis.page, 0);
    int to = std::clamp(axis.position + (code == SB_LINEUP ? -line : line), 0, largest);
    return MAKEWPARAM(SCROLL_CODE_MOVE_TO, to);
}

bool DDHostMessage(DDInstance* inst, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                   LRESULT* result) {
    DDField* r0 = &inst->record0;
    switch (message) {
    case WM_SIZE:
        if (CSTraceOn) CSTraceEntry("Main Window Sized");
        DDSizePane(inst, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam));
        if (CSTraceOn) CSTraceExit("Main Window Sized", 0);
        return false;
    case WM_ERASEBKGND:
        return DDEraseWithBrush(hwnd, wParam, r0, result);
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->code == static_cast<UINT>(TCN_SELCHANGE))
            DDSelectTabPage(header->hwndFrom, inst);
        return false;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Scroll bars and spin controls of the dialog report here; their owner handles them.
        if (lParam) {
            if (inst->options & DDO_HAS_SCROLL)
                InvalidateRect(reinterpret_cast<HWND>(lParam), nullptr, TRUE);
            return false;
        }
        [[fallthrough]];
    case WM_MOUSEWHEEL:
        if (message != WM_MOUSEWHEEL)
            wParam = DDLineStep(inst, r0->scroll[message == WM_VSCROLL ? 1 : 0], message, wParam);
        ProcessScrollMsg(hwnd, nullptr, &r0->scroll[0], &r0->scroll[1], message, wParam, lParam);
        DDPlaceScrolled(inst, r0);
        *result = 0;
        return true;
    default:
        return DDIsColourMessage(message) && DDControlColours(inst, wParam, lParam, result);
    }
}
