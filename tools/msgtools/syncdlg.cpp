// The synchronise window of a two-queue-manager comparison: the objects of the comparison that
// exist on one side only, or on both with other values, listed with what applying them does;
// the operator selects rows and OK or Apply defines the missing objects and alters the
// differing ones on the chosen side, each row showing its outcome. A row takes three commands,
// one after another: the inquiry of its source object's whole definition, the define or alter
// built from it through a hidden object dialog record, and the inquiry of the object it made,
// which must then match its source. The run itself (what is issued, the completions, the
// time-out) is synccore's; this file is its window. GUI thread, except SyncCommandDone.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "accesshooks.h"
#include "caption.h"
#include "colourtab.h"
#include "cs.h"
#include "csprofile.h"
#include "dlghooks.h"
#include "dlgwin.h"
#include "dyndlg.h"
#include "listarea.h"
#include "listctl.h"
#include "location.h"
#include "msgtools.h"
#include "msgwin.h"
#include "pcfcmd.h"
#include "pcftab.h"
#include "selcmd.h"
#include "export.h"
#include "pcfrec.h"
#include "synccore.h"
#include "syncdefs.h"
#include "winutil.h"

namespace {

enum : int {
    SYNC_LIST = 266,
    SYNC_ALL_DEFINE_A = 269,
    SYNC_ALL_DEFINE_B = 270,
    SYNC_ALL_ALTER = 271,
    SYNC_ALTER_SIDE = 272,
    SYNC_SHOW_SELECTED = 273,
    SYNC_COUNT_DEFINE_A = 274,
    SYNC_COUNT_DEFINE_B = 275,
    SYNC_ALTER_LABEL = 276,
    SYNC_COUNT_ALTER = 277,
    SYNC_NONE = 278,
    SYNC_ALL = 279,
    SYNC_DONE = 280,
    SYNC_FAILED = 281,
    SYNC_PROGRESS = 282,
    SYNC_CLEAR = 153,
    SYNC_APPLY = 131,
    SYNC_REFRESH = 267,
};
constexpr int SYNC_CREATE_ACTION = 552, SYNC_UPDATE_ACTION = 551;
// The completion of one command, posted by SyncCommandDone: lParam a SyncDonePost.
constexpr UINT UM_SYNC_DONE = 11380;
constexpr UINT_PTR SYNC_TIMER = 1;
// The colour table's list colours.
constexpr int LIST_BACKGROUND = 7, LIST_FOREGROUND = 8, SELECT_BACKGROUND = 31,
              SELECT_FOREGROUND = 32;
// The tick pictures of the program: ticked, empty, ticked in green.
constexpr int BITMAP_TICK = 501, BITMAP_BOX = 502, BITMAP_GREEN_TICK = 505;
constexpr int SYNC_MARK = 16; // the mark picture's size

#define ROW(type, id, text)                                                                        \
    { type, id, text, 0, nullptr, 0, 0, 0, 0, 0 }
#define COUNT(id)                                                                                  \
    { EDIT | DDF_NOGROW, id, "", 5, nullptr, ES_READONLY | ES_RIGHT, 0, 0, 0, 0 }
constexpr uint32_t Choice = BUTTON | DDF_NOGROW;
constexpr uint32_t Label = STATIC | DDF_NOGROW;
constexpr uint32_t Button = BUTTON | DDF_NOGROW | DDF_SIZEGROUP2 | DDF_SIZEGROUP_DIALOG;
#define Gap                                                                                        \
    { SPACER | DDF_NOGROW, 0, nullptr, 0, nullptr, 0, -6, 0, -6, -1 }

DDFieldDef SyncTable[] = {
    {ULISTBOXT | DDF_NEWLINE | DDF_FILL, SYNC_LIST, "", 0, nullptr,
     WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_OWNERDRAWFIXED, 70, 10, 0, 0},
    {EDIT | DDF_NEWLINE | DDF_FILL, MSGW_STATUS, "", 40, nullptr, ES_READONLY | ES_AUTOHSCROLL, 0,
     0, 0, 0},
    ROW(GROUPBOX | DDF_NEWLINE | DDF_FILL, 0, "Select"),
    ROW(Choice, SYNC_ALL_DEFINE_A, "All define A"),
    ROW(Choice, SYNC_ALL_DEFINE_B, "All define B"),
    ROW(Choice, SYNC_ALL_ALTER, "All alter"),
    ROW(Choice, SYNC_ALTER_SIDE, "Alter on B "),
    {Choice, SYNC_ALL, "All", 0, nullptr, 0, 6, 0, 0, 0},
    {Choice | DDF_ENDGROUP, SYNC_NONE, "None", 0, nullptr, 0, 6, 0, 0, 0},
    ROW(GROUPBOX | DDF_NEWLINE | DDF_FILL, 0, "Options"),
    ROW(CHECKBOX | DDF_NOGROW, SYNC_SHOW_SELECTED, "Show Selected"),
    ROW(Choice, SYNC_CLEAR, "Clear Status"),
    ROW(Label | DDF_NEWLINE, 0, "To define on A"),
    COUNT(SYNC_COUNT_DEFINE_A),
    Gap,
    ROW(Label, 0, "To define on B"),
    COUNT(SYNC_COUNT_DEFINE_B),
    Gap,
    ROW(Label, SYNC_ALTER_LABEL, "To alter on A"),
    {EDIT | DDF_NOGROW | DDF_ENDGROUP, SYNC_COUNT_ALTER, "", 5, nullptr, ES_READONLY | ES_RIGHT, 0,
     0, 0, 0},
    ROW(GROUPBOX | DDF_NEWLINE | DDF_FILL, 0, "Progress"),
    ROW(Label, 0, "Done"),
    COUNT(SYNC_DONE),
    Gap,
    ROW(Label, 0, "Failed"),
    COUNT(SYNC_FAILED),
    Gap,
    {PROGRESS | DDF_FILL | DDF_ENDGROUP, SYNC_PROGRESS, "", 30, nullptr, 0, 0, 0, 0, 0},
    {SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1},
    {Button, IDOK, "OK", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    Gap,
    {Button, SYNC_APPLY, "Apply", 0, nullptr, 0, 10, 0, 0, 0},
    Gap,
    {Button, SYNC_REFRESH, "Refresh list", 0, nullptr, 0, 10, 0, 0, 0},
    Gap,
    {Button, IDCANCEL, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    {0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
};
#undef ROW
#undef COUNT
#undef Gap

WindowBox SyncPlacement = {0, 0, 0, 0}; // of the last synchronise window, for the next; GUI thread

struct SyncWindow {
    DialogWords* compare; // the comparison dialog: used only while PCFDialogIsOpen says so
    HWND window;
    HWND list;
    DDInstance* instance;
    ListArea* area; // the window's own copy of the comparison list (CSGetMem), or null
    SyncRun run;
    int alterSide; // 0 alter on A, 1 alter on B
    bool showSelectedOnly;
    int nameWidth, aWidth, bWidth, statusEnd;
    Location* a;
    Location* b;
    DialogWords* hidden; // the record the commands are built from and issued through
    DialogWords* probe;  // the record a row's inquiries are issued through: the name alone
    ObjectRecord* made;  // the definition the target holds after the row's command
    DialogTemplate* detail;
    // The row whose commands are out: its run, the command it is at, whether an answer failed
    // and with what text, whether its object came, the command's own text, its two sides.
    int stepRow;
    uint32_t stepRun;
    int stage;
    bool stageFailed, stageGot;
    std::string stageText, commandText;
    Location* source;
    Location* target;
    char qmA[LOC_NAME], qmB[LOC_NAME];
    COLORREF progressRest;
    HBRUSH progressDone;
};

// The commands of a row, in order.
enum SyncxStage : int {
    SYNC_INQUIRE_SOURCE, // the source object's whole definition, into the hidden record
    SYNC_DEFINE_OR_ALTER, // the define or alter built from it
    SYNC_INQUIRE_MADE,   // the target's object afterwards
};

// An answer carried from the reply thread to the window: of the request's last reply (done),
// or of one before it that failed or holds an object (its bytes follow the block).
struct SyncDonePost {
    uint32_t context;
    int failed;
    int done;
    char text[PENDING_TEXT];
    int32_t length;
};

SyncWindow* SyncxOf(HWND window) {
    return reinterpret_cast<SyncWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

int64_t SyncxNow() {
    return static_cast<int64_t>(GetTickCount64() / 1000);
}

ListEntry* SyncxEntry(const SyncWindow* w, const SyncRow& row) {
    return reinterpret_cast<ListEntry*>(PCFAreaBase(w->area) + row.entryOffset);
}

// The entry's object name (its name field's text), or "".
void SyncxEntryName(ListEntry* entry, char* name, size_t size) {
    name[0] = '\0';
    if (!entry->namePosition || entry->namePosition + 12u > entry->length) return;
    const uint8_t* field = reinterpret_cast<const uint8_t*>(entry) + entry->namePosition;
    uint16_t length;
    memcpy(&length, field + 2, sizeof(length));
    if (entry->namePosition + 12u + length > entry->length) return;
    snprintf(name, size, "%.*s", static_cast<int>(length), reinterpret_cast<const char*>(field + 12));
}

int SyncxTextWidth(HWND window, const char* text) {
    HDC dc = GetDC(window);
    HGDIOBJ old = DialogFont ? SelectObject(dc, DialogFont) : nullptr;
    int width = GetTextWidth(-1, text, dc);
    if (old) SelectObject(dc, old);
    ReleaseDC(window, dc);
    return width;
}

int SyncxWidest(HWND window, std::initializer_list<const char*> texts) {
    int widest = 0;
    for (const char* t : texts) {
        int width = SyncxTextWidth(window, t);
        if (width > widest) widest = width;
    }
    return widest + 8;
}

void SyncxSetNumber(SyncWindow* w, int id, int value) {
    char text[20];
    snprintf(text, sizeof(text), "%d", value);
    DDSetText(w->instance, id, text);
}

void SyncxRepaint(SyncWindow* w) {
    if (w->list) InvalidateRect(w->list, nullptr, TRUE);
    if (HWND inner = reinterpret_cast<HWND>(SendMessageA(w->list, UM_LB_GETLIST, 0, 0)))
        InvalidateRect(inner, nullptr, FALSE);
    if (HWND title = reinterpret_cast<HWND>(SendMessageA(w->list, UM_LB_GETTITLE, 0, 0)))
        InvalidateRect(title, nullptr, FALSE);
}

void SyncShowProgress(SyncWindow* w) {
    SyncxSetNumber(w, SYNC_DONE, w->run.doneCount);
    SyncxSetNumber(w, SYNC_FAILED, w->run.failedCount);
    DDSendMessage(w->instance, SYNC_PROGRESS, UM_PROGRESS_SET,
                  static_cast<WPARAM>(w->run.doneCount + w->run.failedCount),
                  static_cast<LPARAM>(w->run.toApply));
}

void SyncClearStatus(SyncWindow* w, bool repaint) {
    SyncClearOutcomes(w->run);
    if (!repaint) return;
    SyncShowProgress(w);
    SyncxRepaint(w);
}

// The buttons that act on the rows wait while a run is busy: a reload or a clear in mid-run
// would change the rows its completions name.
void SyncxEnableButtons(SyncWindow* w) {
    bool apply = SyncCanApply(w->run), idle = !w->run.busy;
    for (int id : {static_cast<int>(IDOK), static_cast<int>(SYNC_APPLY)})
        EnableWindow(DDGetFieldWindow(w->instance, id), apply);
    for (int id : {static_cast<int>(SYNC_REFRESH), static_cast<int>(SYNC_CLEAR)})
        EnableWindow(DDGetFieldWindow(w->instance, id), idle);
}

// The rows' selected marks from the list's selected items, and the counts shown.
void SyncCountSelected(SyncWindow* w) {
    if (w->showSelectedOnly) SendMessageA(w->list, UM_LB_DELUNMARKED, 0, 0);
    for (SyncRow& r : w->run.rows)
        r.selected = false;
    LRESULT n = SendMessageA(w->list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        if (SendMessageA(w->list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
        LRESULT row = SendMessageA(w->list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (row >= 0 && static_cast<size_t>(row) < w->run.rows.size())
            w->run.rows[static_cast<size_t>(row)].selected = true;
    }
    SyncCounts c = SyncCountRows(w->run);
    SyncxSetNumber(w, SYNC_COUNT_DEFINE_A, c.defineA);
    SyncxSetNumber(w, SYNC_COUNT_DEFINE_B, c.defineB);
    SyncxSetNumber(w, SYNC_COUNT_ALTER, c.alter);
    SyncxEnableButtons(w);
}

// The list holds the rows (only the selected ones with "Show Selected"), each item's data its
// row's index.
void SyncFillList(SyncWindow* w) {
    SendMessageA(w->list, UM_LB_SELNOTIFY, 0, 0);
    SendMessageA(w->list, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < w->run.rows.size(); ++i) {
        const SyncRow& r = w->run.rows[i];
        if (w->showSelectedOnly && !r.selected) continue;
        char name[PCF_FIELD_TEXT_ROOM];
        SyncxEntryName(SyncxEntry(w, r), name, sizeof(name));
        LRESULT at = SendMessageA(w->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (at < 0) continue;
        SendMessageA(w->list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
        if (r.selected)
            SendMessageA(w->list, LB_SELITEMRANGE, TRUE, MAKELPARAM(at, at));
    }
    SendMessageA(w->list, UM_LB_SELNOTIFY, 1, 0);
}

// The rows anew from the comparison dialog's list: every item on one side only or differing,
// in list order, selected as it is there.
void SyncLoadRows(SyncWindow* w) {
    if (w->run.busy) return;
    w->run.rows.clear();
    if (w->area) CSFreeMem(w->area);
    w->area = nullptr;
    DialogWords* compare = PCFDialogIsOpen(w->compare) ? w->compare : nullptr;
    ListArea* source = compare ? compare->sideA.currentArea : nullptr;
    HWND from = compare ? compare->listWindow : nullptr;
    if (source && from && source->used > PCFAreaHeadSize(source->columns))
        w->area = static_cast<ListArea*>(CSGetMem(source->used));
    if (w->area) {
        memcpy(w->area, source, source->used);
        const uint8_t* base = PCFAreaBase(source);
        const uint8_t* first = base + PCFAreaHeadSize(source->columns);
        bool queues = ExportIsQueueKind(w->detail);
        LRESULT n = SendMessageA(from, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            auto* entry = reinterpret_cast<const uint8_t*>(
                SendMessageA(from, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            if (entry < first || entry + sizeof(ListEntry) > base + source->used) continue;
            uint16_t flags = reinterpret_cast<const ListEntry*>(entry)->flags;
            if (!(flags & SYNC_ITEM_FLAGS)) continue;
            // The program's own reply queues come and go with its connections: offered, they
            // would be defined as permanent queues.
            char name[PCF_FIELD_TEXT_ROOM];
            SyncxEntryName(reinterpret_cast<ListEntry*>(const_cast<uint8_t*>(entry)), name,
                           sizeof(name));
            if (queues && (ExportIsOwnReplyQueue(w->a, name) || ExportIsOwnReplyQueue(w->b, name)))
                continue;
            SyncRow r;
            r.flags = flags & SYNC_ITEM_FLAGS;
            r.entryOffset = static_cast<uint32_t>(entry - base);
            r.selected = SendMessageA(from, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
            r.toApply = r.done = r.hasStatus = false;
            w->run.rows.push_back(r);
        }
    }
    int widest = SyncxTextWidth(w->window, "Object ");
    for (const SyncRow& r : w->run.rows) {
        char name[PCF_FIELD_TEXT_ROOM];
        SyncxEntryName(SyncxEntry(w, r), name, sizeof(name));
        int width = SyncxTextWidth(w->window, name);
        if (width > widest) widest = width;
    }
    w->nameWidth = widest + 8;
    SyncFillList(w);
    SyncCountSelected(w);
    SyncClearStatus(w, true);
}

// The selection buttons and the alter side.
void SyncCommand(SyncWindow* w, int id) {
    SendMessageA(w->list, UM_LB_SELNOTIFY, 0, 0);
    if (id == SYNC_ALTER_SIDE) {
        w->alterSide ^= 1;
        char text[40];
        snprintf(text, sizeof(text), "Alter on %c ", w->alterSide ? 'A' : 'B');
        DDSetText(w->instance, SYNC_ALTER_SIDE, text);
        snprintf(text, sizeof(text), "To alter on %c", w->alterSide ? 'B' : 'A');
        DDSetText(w->instance, SYNC_ALTER_LABEL, text);
    } else {
        auto wanted = [id](uint16_t flags) {
            switch (id) {
            case SYNC_ALL_DEFINE_A:
                return (flags & SYNC_ONLY_B) != 0;
            case SYNC_ALL_DEFINE_B:
                return (flags & SYNC_ONLY_A) != 0;
            case SYNC_ALL_ALTER:
                return (flags & SYNC_DIFFERS) != 0;
            default:
                return id == SYNC_ALL;
            }
        };
        if (w->showSelectedOnly) {
            // The list shows the selected rows alone: the marks are set on the rows.
            for (SyncRow& r : w->run.rows)
                r.selected = id == SYNC_NONE ? false : r.selected || wanted(r.flags);
        } else {
            LRESULT n = SendMessageA(w->list, LB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < n; ++i) {
                LRESULT row = SendMessageA(w->list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
                if (row < 0 || static_cast<size_t>(row) >= w->run.rows.size()) continue;
                if (id == SYNC_NONE || wanted(w->run.rows[static_cast<size_t>(row)].flags))
                    SendMessageA(w->list, LB_SELITEMRANGE, id != SYNC_NONE,
                                 MAKELPARAM(i, i));
            }
        }
    }
    if (w->showSelectedOnly) SyncFillList(w);
    SendMessageA(w->list, UM_LB_SELNOTIFY, 1, 0);
    SyncCountSelected(w);
    SyncxRepaint(w);
}

// An answer to a synchronise command (the location's reply thread, lock 5 held): handed to
// the window by a posted message, or freed when the window has gone.
void SyncCommandDone(PendingRequest* request, int32_t, const void* reply, int32_t length,
                     int error, const char* text) {
    if (!request) return;
    int32_t carried = reply && length > 0 && !error ? length : 0;
    if (!request->done && !error && !carried) return;
    HWND window = request->dialog ? request->dialog->window : nullptr;
    auto* post = static_cast<SyncDonePost*>(CSGetMem(sizeof(SyncDonePost) + size_t(carried)));
    if (!post) return;
    post->context = request->context;
    post->failed = error != 0;
    post->done = request->done != 0;
    post->length = carried;
    if (carried) memcpy(post + 1, reply, static_cast<size_t>(carried));
    snprintf(post->text, sizeof(post->text), "%s", text ? text : "");
    if (!window || !PostMessageA(window, UM_SYNC_DONE, 0, reinterpret_cast<LPARAM>(post)))
        CSFreeMem(post);
}

// The detail template's field that names the object: its first key name, else its first name.
FieldEntry* SyncxNameField(DialogTemplate* detail) {
    FieldEntry* first = nullptr;
    for (FieldEntry* f = detail->fields; f && f->attribute; ++f) {
        if (f->attribute->fieldType != PCF_FT_NAME) continue;
        if (f->flags & PCF_FE_KEY) return f;
        if (!first) first = f;
    }
    return first;
}

// The inquiry of the row's object on a side, through the probe record holding its name.
int SyncxInquire(SyncWindow* w, ListEntry* entry, Location* on, uint32_t context) {
    DialogWords* p = w->probe;
    FieldEntry* name = SyncxNameField(p->templ);
    if (!name || !p->templ->actions) return 1;
    char text[PCF_FIELD_TEXT_ROOM], error[256];
    SyncxEntryName(entry, text, sizeof(text));
    PCFFreeData(p->templ, p->record, 0);
    PCFInitData(p->templ, p->record, nullptr, 0, 0, 0);
    PCFStoreFieldText(name, p->record, text, 0, 0, error);
    return PCFDoCommand(p, 1, p->templ->actions[0].actionId, nullptr, nullptr, nullptr, on, 1,
                        context, SyncCommandDone);
}

// Whether another field of the parameter (one attribute can have several, for one kind of
// object or another) holds a value of the record: a blank of its own would undo it.
bool SyncxParameterHeld(DialogTemplate* templ, ObjectRecord* record, int32_t parameterId) {
    for (FieldEntry* f = templ->fields; f && f->attribute; ++f)
        if (f->attribute->parameterId == parameterId && PCFFieldIsSet(record, f)) return true;
    return false;
}

// Issues a row's next command: first the inquiry of its source object, then the define or
// alter built from the definition that came, then the inquiry of what it made.
int SyncApplyRow(void* context, int row, uint32_t number) {
    auto* w = static_cast<SyncWindow*>(context);
    if (!w->hidden || !w->hidden->record || !w->probe || !w->made || !w->area) return 1;
    const SyncRow& r = w->run.rows[static_cast<size_t>(row)];
    ListEntry* entry = SyncxEntry(w, r);
    if (row != w->stepRow || number != w->stepRun) {
        // A row of its own: the one on A only is defined on B, the one on B only on A, and
        // one that differs is altered on the chosen side from the other.
        w->stepRow = row;
        w->stepRun = number;
        w->stage = SYNC_INQUIRE_SOURCE;
        w->commandText.clear();
        bool toB = (r.flags & SYNC_ONLY_A) || (!(r.flags & SYNC_ONLY_B) && w->alterSide == 1);
        w->source = toB ? w->a : w->b;
        w->target = toB ? w->b : w->a;
    }
    w->stageFailed = w->stageGot = false;
    w->stageText.clear();
    if (!MsgwListedLocation(w->source) || !MsgwListedLocation(w->target)) return 1;
    uint32_t ctx = SyncPackContext(row, number);
    switch (w->stage) {
    case SYNC_INQUIRE_SOURCE: {
        DialogWords* h = w->hidden;
        PCFFreeData(h->templ, h->record, 0);
        PCFInitData(h->templ, h->record, nullptr, 0, 0, 0);
        return SyncxInquire(w, entry, w->source, ctx);
    }
    case SYNC_DEFINE_OR_ALTER: {
        DialogWords* h = w->hidden;
        bool alter = (r.flags & SYNC_DIFFERS) != 0;
        // A define sends every attribute that holds a value, an alter every one the source
        // holds as a change; both send the texts the source holds blank (which its reply
        // leaves unset) as blanks, so that the target's defaults or old values do not stay. A
        // password, which an inquiry never gives, is left alone.
        for (FieldEntry* f = h->templ->fields; f && f->attribute; ++f) {
            if (!PCFFieldHasStorage(f) || PCFFieldIsSecret(f)) continue;
            uint16_t state = PCFFieldState(h->record, f);
            int type = f->attribute->fieldType;
            bool blank = !(state & PCF_ST_SET) &&
                         (type == PCF_FT_STRING ||
                          (alter && (type == PCF_FT_NAME || type == PCF_FT_STRING_LIST))) &&
                         !SyncxParameterHeld(h->templ, h->record, f->attribute->parameterId) &&
                         PCFFieldApplies(0, w->source->levelMask[0], w->source->levelMask[1],
                                         h->templ, nullptr, nullptr, h->record, f, nullptr,
                                         nullptr);
            if (blank)
                PCFSetFieldState(h->record, f,
                                 static_cast<uint16_t>(state | PCF_ST_CHANGED | PCF_ST_VALUE));
            else if (alter && (state & PCF_ST_RECEIVED))
                PCFSetFieldState(h->record, f, static_cast<uint16_t>(state | PCF_ST_CHANGED));
        }
        return PCFDoCommand(h, 1, alter ? SYNC_UPDATE_ACTION : SYNC_CREATE_ACTION, nullptr,
                            nullptr, nullptr, w->target, 0, ctx, SyncCommandDone);
    }
    default:
        PCFFreeData(w->detail, w->made, 0);
        PCFInitData(w->detail, w->made, nullptr, 0, 0, 0);
        return SyncxInquire(w, entry, w->target, ctx);
    }
}

// What a step of the run leaves to the window.
void SyncxAfterStep(SyncWindow* w, SyncStep step) {
    if (step == SYNC_STEP_IGNORED) return;
    SyncxRepaint(w);
    if (step != SYNC_STEP_WAIT) SyncCountSelected(w);
    SyncShowProgress(w);
    if (step == SYNC_STEP_CLOSE) PostMessageA(w->window, WM_CLOSE, 0, 0);
}

void SyncApply(SyncWindow* w, bool closeWhenDone) {
    MsgwSetStatus(w->instance, "");
    if (w->run.busy) return;
    if ((AppOptions.settings & SET_CONFIRMS) &&
        !ConfirmAction(nullptr, false, "!Are you sure you want to apply selected changes ?"))
        return;
    SyncCountSelected(w);
    if (!SyncCanApply(w->run)) return;
    SyncStep step = SyncStart(w->run, closeWhenDone, SyncxNow());
    SyncxEnableButtons(w);
    SyncxAfterStep(w, step);
}

// A row's command has had its last answer: the row goes on to its next command, or ends.
SyncStep SyncxStageEnded(SyncWindow* w, int row, uint32_t number) {
    int64_t now = SyncxNow();
    if (w->stageFailed)
        return SyncComplete(w->run, row, number, true,
                            w->stageText.empty() ? "Failed" : w->stageText.c_str(), now);
    switch (w->stage) {
    case SYNC_INQUIRE_SOURCE:
        if (!w->stageGot)
            return SyncComplete(w->run, row, number, true, "The object's definition did not come",
                                now);
        // It lasts as long as the connection that made it: defined elsewhere it would stay.
        if (SyncIsTemporaryQueue(w->detail, w->hidden->record))
            return SyncComplete(w->run, row, number, true,
                                "Not synchronised: a temporary dynamic queue", now);
        w->stage = SYNC_DEFINE_OR_ALTER;
        return SyncProceed(w->run, row, number, "The command could not be sent", now);
    case SYNC_DEFINE_OR_ALTER:
        w->commandText = w->stageText;
        w->stage = SYNC_INQUIRE_MADE;
        return SyncProceed(w->run, row, number, "The inquiry could not be sent", now);
    default: {
        if (!w->stageGot)
            return SyncComplete(w->run, row, number, true,
                                "The object's definition did not come afterwards", now);
        DialogAction* create = PCFFindAction(w->detail, SYNC_CREATE_ACTION);
        std::string differ =
            create ? SyncDefinitionDifferences(w->detail, create->command, w->target->levelMask,
                                               w->hidden->record, w->made, w->source->qmName,
                                               w->target->qmName)
                   : std::string();
        if (!differ.empty())
            return SyncComplete(w->run, row, number, true,
                                ("Does not match afterwards: " + differ).c_str(), now);
        return SyncComplete(w->run, row, number, false, w->commandText.c_str(), now);
    }
    }
}

// An answer of the outstanding row's command: a failure and its text are kept, the object an
// inquiry gives is stored, and with the last answer the row goes on.
void SyncxDone(SyncWindow* w, SyncDonePost* post) {
    int row = 0;
    uint32_t number = 0;
    SyncUnpackContext(post->context, &row, &number);
    if (!w->run.busy || row != w->run.outstanding || number != w->run.number ||
        row != w->stepRow || number != w->stepRun)
        return; // of a command that timed out, or of a run before
    if (post->failed) {
        w->stageFailed = true;
        if (post->text[0]) w->stageText = post->text;
    } else if (post->done && post->text[0] && w->stageText.empty()) {
        w->stageText = post->text;
    }
    if (post->length > 0 && !post->failed && w->stage != SYNC_DEFINE_OR_ALTER && !w->stageGot) {
        bool source = w->stage == SYNC_INQUIRE_SOURCE;
        ObjectRecord* into = source ? w->hidden->record : w->made;
        w->stageGot = PCFDialogReply(nullptr, into, source ? w->source : w->target, w->detail,
                                     post + 1, post->length) == 0;
    }
    if (!post->done) return;
    SyncxAfterStep(w, SyncxStageEnded(w, row, number));
}

// ---------------------------------------------------------------------------------------------
// Painting

void SyncxCell(HDC dc, RECT cell, const char* text, UINT edge) {
    RECT inner = cell;
    inner.left += 3;
    DrawTextA(dc, text, -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    DrawEdge(dc, &cell, edge, BF_RECT);
}

// The column edges of a row starting at x: mark, name, A, B, status.
void SyncxColumns(const SyncWindow* w, int x, int right, int edges[5]) {
    edges[0] = x + SYNC_MARK + 4;
    edges[1] = edges[0] + w->nameWidth;
    edges[2] = edges[1] + w->aWidth;
    edges[3] = edges[2] + w->bWidth;
    edges[4] = right > edges[3] ? right : edges[3] + 40;
}

void SyncxDrawMark(HDC dc, int x, int top, int bottom, bool ticked) {
    int id = !ticked ? BITMAP_BOX : (AppOptions.po & PO_GREEN_TICKS) ? BITMAP_GREEN_TICK : BITMAP_TICK;
    HBITMAP picture = DialogShell.resourceBitmap(id);
    int y = top + (bottom - top - SYNC_MARK) / 2;
    HDC source = picture ? CreateCompatibleDC(dc) : nullptr;
    bool drawn = false;
    if (source) {
        HGDIOBJ old = SelectObject(source, picture);
        drawn = DrawTransparentBitmap(dc, x, y, SYNC_MARK, SYNC_MARK, source, SYNC_MARK,
                                      SYNC_MARK, GetPixel(source, 0, 0));
        SelectObject(source, old);
        DeleteDC(source);
    }
    if (drawn) return;
    RECT box = {x, y, x + SYNC_MARK, y + SYNC_MARK};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (ticked ? DFCS_CHECKED : 0));
}

// What a row's cells show: its name, what happens on A and on B, and its outcome.
void SyncxRowCells(const SyncWindow* w, const SyncRow& r, char* name, size_t size,
                   const char* texts[4]) {
    SyncxEntryName(SyncxEntry(w, r), name, size);
    bool alter = (r.flags & SYNC_DIFFERS) != 0;
    texts[0] = name;
    texts[1] = (r.flags & SYNC_ONLY_B) ? "Define" : alter && w->alterSide == 0 ? "Alter" : "";
    texts[2] = (r.flags & SYNC_ONLY_A) ? "Define" : alter && w->alterSide == 1 ? "Alter" : "";
    texts[3] = SyncRowStatus(r);
}

// UM_PCF_GET_LINE: the cells of list line wParam (-1: the titles), tab-separated, as they are
// painted; the length, or -1 when there is no such line.
LRESULT SyncxLineText(const SyncWindow* w, WPARAM line, char* buffer) {
    if (!buffer) return -1;
    char name[PCF_FIELD_TEXT_ROOM];
    const char* texts[4] = {"Object ", w->qmA, w->qmB, "Status"};
    if (static_cast<int>(line) != -1) {
        LRESULT row = SendMessageA(w->list, LB_GETITEMDATA, line, 0);
        if (row < 0 || static_cast<size_t>(row) >= w->run.rows.size()) return -1;
        SyncxRowCells(w, w->run.rows[static_cast<size_t>(row)], name, sizeof(name), texts);
    }
    int n = snprintf(buffer, PCF_LINE_ROOM, "%s\t%s\t%s\t%s", texts[0], texts[1], texts[2],
                     texts[3]);
    return n < 0 ? -1 : n;
}

void SyncxDrawRow(SyncWindow* w, const DRAWITEMSTRUCT* item) {
    if (item->itemID == static_cast<UINT>(-1)) return;
    size_t index = static_cast<size_t>(item->itemData);
    if (index >= w->run.rows.size()) return;
    const SyncRow& r = w->run.rows[index];
    HDC dc = item->hDC;
    bool selected = (item->itemState & LIST_ITEM_SELECTED) != 0;
    COLORREF back = ColourTable[selected ? SELECT_BACKGROUND : LIST_BACKGROUND].colour;
    COLORREF fore = ColourTable[selected ? SELECT_FOREGROUND : LIST_FOREGROUND].colour;
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &item->rcItem, brush);
    DeleteObject(brush);
    SetTextColor(dc, fore);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    int x = item->rcItem.left + 2;
    SyncxDrawMark(dc, x, item->rcItem.top, item->rcItem.bottom, selected);
    int edges[5];
    SyncxColumns(w, x, w->statusEnd, edges);
    char name[PCF_FIELD_TEXT_ROOM];
    const char* texts[4];
    SyncxRowCells(w, r, name, sizeof(name), texts);
    for (int i = 0; i < 4; ++i) {
        RECT cell = {edges[i], item->rcItem.top, edges[i + 1], item->rcItem.bottom};
        SyncxCell(dc, cell, texts[i], BDR_SUNKENOUTER);
    }
    SetBkMode(dc, oldMode);
    if (item->itemState & LIST_ITEM_FOCUSED) {
        RECT focus = item->rcItem;
        DrawFocusRect(dc, &focus);
    }
}

void SyncxDrawTitle(SyncWindow* w, const DRAWITEMSTRUCT* item) {
    HDC dc = item->hDC;
    RECT all = item->rcItem;
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    int edges[5];
    SyncxColumns(w, all.left + 2, w->statusEnd, edges);
    const char* texts[4] = {"Object ", w->qmA, w->qmB, "Status"};
    RECT mark = {all.left, all.top, edges[0], all.bottom};
    DrawEdge(dc, &mark, EDGE_RAISED, BF_RECT);
    for (int i = 0; i < 4; ++i) {
        RECT cell = {edges[i], all.top, edges[i + 1], all.bottom};
        SyncxCell(dc, cell, texts[i], EDGE_RAISED);
    }
    SetBkMode(dc, oldMode);
}

// ---------------------------------------------------------------------------------------------
// The window

struct SyncCreation {
    DialogWords* compare;
};

void SyncxInit(HWND window, DDInstance* instance, const SyncCreation* creation) {
    auto* w = new (std::nothrow) SyncWindow();
    if (!w) return;
    w->compare = creation->compare;
    w->window = window;
    w->instance = instance;
    w->list = DDGetFieldWindow(instance, SYNC_LIST);
    w->a = creation->compare->sideA.location;
    w->b = creation->compare->sideB.location;
    snprintf(w->qmA, sizeof(w->qmA), "%s", w->a ? w->a->qmName : "");
    snprintf(w->qmB, sizeof(w->qmB), "%s", w->b ? w->b->qmName : "");
    w->run.issue = SyncApplyRow;
    w->run.context = w;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    if (DialogFont) DDSetFont(instance, DialogFont);
    w->aWidth = SyncxWidest(window, {"Define ", "Alter ", w->qmA});
    w->bWidth = SyncxWidest(window, {"Define ", "Alter ", w->qmB});
    int cw = 0, ch = 0;
    GetWindowCharSize(window, &cw, &ch);
    TEXTMETRICA tm = {};
    HDC dc = GetDC(window);
    HGDIOBJ old = DialogFont ? SelectObject(dc, DialogFont) : nullptr;
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(window, dc);
    int rowHeight = tm.tmHeight + tm.tmExternalLeading;
    if (rowHeight < SYNC_MARK + 2) rowHeight = SYNC_MARK + 2;
    SendMessageA(w->list, LB_SETITEMHEIGHT, 0, rowHeight);
    w->progressRest = GetSysColor(COLOR_WINDOW);
    w->progressDone = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    DDSetFieldsData(instance, 0, SYNC_PROGRESS, 0, 0, &w->progressRest, nullptr, &w->progressDone);
    RECT r;
    GetClientRect(w->list, &r);
    w->statusEnd = r.right;
    SyncShowProgress(w);
    SetFocus(w->list);
    SetTimer(window, SYNC_TIMER, 1000, nullptr);
    PostMessageA(window, UM_REPAINT, 0, 0);
}

void SyncxRememberPlacement(HWND window) {
    if (IsIconic(window) || IsZoomed(window) || !IsWindowVisible(window)) return;
    GetWindowBox(window, &SyncPlacement);
}

void SyncxDestroyed(HWND window, SyncWindow* w) {
    KillTimer(window, SYNC_TIMER);
    if (w) {
        if (PCFDialogIsOpen(w->compare)) SendMessageA(w->compare->window, UM_PCF_SYNC_CLOSED, 0, 0);
        // Its requests go with the records: no completion is posted after this.
        for (DialogWords** d : {&w->hidden, &w->probe}) {
            if (*d && PCFDialogIsOpen(*d)) FreeDialogWords(*d);
            *d = nullptr;
        }
    }
    // The record's status texts come as UM_STATUS_TEXT (MsgwToolMessage frees them); its other
    // messages carry no blocks.
    MSG m;
    while (PeekMessageA(&m, window, UM_SYNC_DONE, UM_SYNC_DONE, PM_REMOVE))
        if (m.lParam) CSFreeMem(reinterpret_cast<void*>(m.lParam));
    MsgwToolMessage(window, nullptr, WM_DESTROY, 0, 0, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    if (!w) return;
    if (w->area) CSFreeMem(w->area);
    if (w->made) {
        PCFFreeData(w->detail, w->made, 0);
        CSFreeMem(w->made);
    }
    if (w->progressDone) DeleteObject(w->progressDone);
    delete w;
}

void SyncxCommand(HWND window, SyncWindow* w, int id) {
    switch (id) {
    case IDOK:
        SyncApply(w, true);
        break;
    case SYNC_APPLY:
        SyncApply(w, false);
        break;
    case IDCANCEL:
        PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case SYNC_CLEAR:
        if (!w->run.busy) SyncClearStatus(w, true);
        break;
    case SYNC_REFRESH:
        if (!w->run.busy) PostMessageA(window, UM_REPAINT, 0, 0);
        break;
    case SYNC_ALL_DEFINE_A:
    case SYNC_ALL_DEFINE_B:
    case SYNC_ALL_ALTER:
    case SYNC_ALTER_SIDE:
    case SYNC_ALL:
    case SYNC_NONE:
        SyncCommand(w, id);
        break;
    case SYNC_SHOW_SELECTED:
        SyncCountSelected(w);
        w->showSelectedOnly = DDGetCheck(w->instance, SYNC_SHOW_SELECTED) != 0;
        SyncFillList(w);
        SyncCountSelected(w);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK SyncDlgProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        SyncxInit(window, reinterpret_cast<DDInstance*>(wp),
                  reinterpret_cast<const SyncCreation*>(lp));
        return 0;
    }
    SyncWindow* w = SyncxOf(window);
    switch (message) {
    case UM_REPAINT:
        if (w) SyncLoadRows(w);
        return 0;
    case WM_COMMAND:
        if (w && LOWORD(wp) != LIST_CHILD_ID && HIWORD(wp) == BN_CLICKED)
            SyncxCommand(window, w, LOWORD(wp));
        return 0;
    case UM_LB_SELCHANGE:
        if (w) SyncCountSelected(w);
        return 0;
    case WM_DRAWITEM:
        if (w) SyncxDrawRow(w, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    case UM_LB_DRAWTITLE:
        if (w) SyncxDrawTitle(w, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    case UM_PCF_GET_LINE:
        return w ? SyncxLineText(w, wp, reinterpret_cast<char*>(lp)) : -1;
    case UM_SYNC_DONE:
        if (w) SyncxDone(w, reinterpret_cast<SyncDonePost*>(lp));
        if (lp) CSFreeMem(reinterpret_cast<void*>(lp));
        return 0;
    case WM_TIMER:
        if (w && wp == SYNC_TIMER && w->run.busy) {
            int failed = w->run.failedCount;
            SyncStep step = SyncTick(w->run, SyncxNow());
            // Only a command that timed out changes what the window shows.
            if (step != SYNC_STEP_WAIT || w->run.failedCount != failed) SyncxAfterStep(w, step);
        }
        return 0;
    case WM_MOVE:
        SyncxRememberPlacement(window);
        break;
    case WM_SIZE:
        SyncxRememberPlacement(window);
        if (w && w->list) {
            RECT r;
            GetClientRect(w->list, &r);
            w->statusEnd = r.right;
            SyncxRepaint(w);
        }
        break;
    case WM_DESTROY:
        SyncxDestroyed(window, w);
        return 0;
    default:
        break;
    }
    if (MsgwToolMessage(window, w ? w->instance : nullptr, message, wp, lp, nullptr)) return 0;
    return DefWindowProcA(window, message, wp, lp);
}

} // namespace

HWND ShowSyncDialog(DialogWords* compare) {
    if (!compare) return nullptr;
    if (compare->syncDialog && IsWindow(compare->syncDialog)) {
        ShowWindow(compare->syncDialog, SW_RESTORE);
        SetForegroundWindow(compare->syncDialog);
        return compare->syncDialog;
    }
    Location* a = compare->sideA.location;
    Location* b = compare->sideB.location;
    DialogAction* main = compare->templ ? PCFFindAction(compare->templ, 1) : nullptr;
    DialogTemplate* detail = main ? PCFFindDefByCommand(main->command, 0) : nullptr;
    if (!a || !b || !detail) {
        PCFSetStatus(compare, "Both queue managers must be compared before synchronising", a,
                     0x4);
        return nullptr;
    }
    SyncCreation creation = {compare};
    char title[160];
    snprintf(title, sizeof(title), "Synchronise - %s (A) - %s (B)", a->qmName, b->qmName);
    HWND window = DDCreateDialog(SyncDlgProc, reinterpret_cast<LPARAM>(&creation), title, SyncTable,
                                 "DLG_SYNC");
    SyncWindow* w = window ? SyncxOf(window) : nullptr;
    if (w) {
        DialogWords image;
        memset(&image, 0, sizeof(image));
        image.templ = detail;
        image.sideA.location = a;
        w->detail = detail;
        w->hidden = PCFCommandDialog(window, nullptr, &image, nullptr);
        if (w->hidden == &image) w->hidden = nullptr;
        memset(&image, 0, sizeof(image));
        image.templ = detail;
        image.sideA.location = a;
        w->probe = PCFCommandDialog(window, nullptr, &image, nullptr);
        if (w->probe == &image) w->probe = nullptr;
        w->made = PCFNewRecord(detail, nullptr, 0);
    }
    if (!w || !w->hidden || !w->probe || !w->made) {
        if (window) DestroyWindow(window);
        ShowLastError("WinLoadDlg failed");
        return nullptr;
    }
    DialogShell.modelessAdd(window, 0, a, b);
    if (SyncPlacement.cx > 0) {
        WindowBox box = SyncPlacement;
        PositionWindow(&box, window);
    } else {
        PositionAtCursor(0, 0, window);
    }
    ShowWindow(window, SW_SHOW);
    compare->syncDialog = window;
    return window;
}
