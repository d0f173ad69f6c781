// The queue load/unload dialog of a location: the front end of the TRUNO engine. The operator
// chooses a source (a queue of the location or a file), a sink (a queue or a file), the file
// format, the context, a range, searches, ages and the transaction size; OK and Apply check
// every field and queue the run to the location's put thread, whose result text comes back
// into the status line. GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "accesshooks.h"
#include "cs.h"
#include "cscodepage.h"
#include "dyndlg.h"
#include "location.h"
#include "lookup.h"
#include "msgcore.h"
#include "msgtools.h"
#include "msgwin.h"
#include "pcfdlg.h"
#include "putreq.h"
#include "truno.h"
#include "winutil.h"

namespace {

// Field ids, shared by the page tables that create the fields and the functions that read them.
// Fields on nested pages are reached by id through the one dialog instance, so an id must be
// unique across all the pages, not just its own. Rows that are never read back carry 0.
enum : int {
    TLD_INPUT_KIND = 301,
    TLD_INPUT_QUEUE = 171,
    TLD_CCSID = 227,
    TLD_ENCODING = 303,
    TLD_MOVE = 339,
    TLD_PURGE = 338,
    TLD_INPUT_FILE = 286,
    TLD_CHOOSE_INPUT = 288,
    TLD_OUTPUT_KIND = 302,
    TLD_OUTPUT_QUEUE = 290,
    TLD_OUTPUT_FILE = 287,
    TLD_CHOOSE_OUTPUT = 289,
    TLD_FORMAT = 292,
    TLD_INDEX = 300,
    TLD_OVERWRITE = 187,
    TLD_RANGE = 291,
    TLD_CONTEXT = 293,
    TLD_STRIP = 371,
    TLD_COMMIT = 336,
    TLD_OLDER = 361,
    TLD_YOUNGER = 362,
    TLD_SEARCH = 294,
    TLD_NOT_SEARCH = 295,
    TLD_EBCDIC = 296,
    TLD_NOT_EBCDIC = 297,
    TLD_HEX = 298,
    TLD_NOT_HEX = 299,
    TLD_APPLY = 131,
};
// The number of the recent-values list behind both queue fields. As they share it, a queue last
// used as a sink is also offered as a source.
constexpr int RECENT_QUEUES = 1;
// Indexes of the tabs below each kind row. They must follow the order of the TAB rows in
// SourcesPage: queue first, then file.
constexpr int TLD_KIND_QUEUE = 0, TLD_KIND_FILE = 1;

// A choice of a drop-down field: its name and value; an empty row ends a table.
struct TrunoChoice {
    const char* name;
    JXLONG value;
};
// The values are option bits that TldxSink ORs into the block, so "Default" is 0 and adds none.
const TrunoChoice FormatChoices[] = {
    {"Default", 0}, {"Ascii", TRUNO_ASCII}, {"Ascii Column", TRUNO_ASCII_COLUMN}, {nullptr, 0}};
// The first row is the one TldxInit selects, and it matches the context TrunoInitParms sets; keep
// the two in step when reordering.
const TrunoChoice ContextChoices[] = {
    {"Set all context", TRUNO_CONTEXT_SET_ALL},
    {"Set identity context", TRUNO_CONTEXT_SET_IDENTITY},
    {"Pass all context", TRUNO_CONTEXT_PASS_ALL},
    {"Pass identity context", TRUNO_CONTEXT_PASS_IDENTITY},
    {"Default context", TRUNO_CONTEXT_DEFAULT},
    {"No context", TRUNO_CONTEXT_NONE},
    {nullptr, 0}};
// The values go into the message descriptor of a converting get, by way of convertEncoding.
const TrunoChoice EncodingChoices[] = {{"Reversed", 546}, {"Normal", 273}, {nullptr, 0}};

// The value of the choice the text names exactly; 0 for an empty text or one no row names.
JXLONG LookupChoice(const TrunoChoice* table, const char* text) {
    if (!text || !text[0]) return 0;
    for (const TrunoChoice* c = table; c->name; ++c)
        if (strcmp(c->name, text) == 0) return c->value;
    // Callers can't tell an unknown text from a row worth 0. Both leave the options as they were,
    // which is what each caller wants.
    return 0;
}

// Short names that keep the tables readable; they are undefined again after the last table.
#define ROW MSGW_ROW
#define ROWW MSGW_ROWW
#define END MSGW_END
// A row that points to another table, the page nested below it.
#define ROWT(type, id, text, sub)                                                                  \
    { type, id, text, 0, sub, 0, 0, 0, 0, 0 }
// A list that takes no typed text, so what LookupChoice later gets is either empty or one of the
// names filled in from the choice table.
#define CHOICE(id, width)                                                                          \
    { COMBOBOX | DDF_ENDGROUP, id, "", width, nullptr, WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 0, 0 }
// The labels of a page line up with those of the dialog's other pages.
constexpr uint32_t Label = MsgwLabel | DDF_SIZEGROUP_OUTER;
constexpr uint32_t Check = MsgwCheck;
// The row labels of the search grid have a size group of their own, apart from the one the labels
// of the other fields share.
constexpr uint32_t SearchLabel = STATIC | DDF_NEWLINE | DDF_NOGROW | DDF_SIZEGROUP3;

// Filling in either CCSID or Encoding turns conversion on; with both blank the messages are taken
// as they are.
DDFieldDef InputQueuePage[] = {
    ROW(Label, 0, "Queue"),
    ROWW(COMBOBOX | DDF_ENDGROUP, TLD_INPUT_QUEUE, "", 30),
    ROW(Label, 0, "CCSID"),
    ROWW(EDIT | DDF_ENDGROUP | DDF_NOGROW, TLD_CCSID, "", 15),
    ROW(Label, 0, "Encoding"),
    ROWW(COMBOBOX | DDF_ENDGROUP | DDF_NOGROW, TLD_ENCODING, "", 25),
    ROW(Check | DDF_NEWLINE, TLD_MOVE, "Move"),
    ROW(Check, TLD_PURGE, "Purge"),
    END,
};
DDFieldDef InputFilePage[] = {
    ROW(Label, 0, "File"),
    ROWW(EDIT, TLD_INPUT_FILE, "", 30),
    MSGW_FILE_BUTTON(TLD_CHOOSE_INPUT),
    END,
};
DDFieldDef OutputQueuePage[] = {
    ROW(Label, 0, "Queue"),
    ROWW(COMBOBOX | DDF_ENDGROUP, TLD_OUTPUT_QUEUE, "", 30),
    END,
};
// Format and index sit on this page because the engine refuses display options without an output
// file. TldxSink reads them only while the File tab is chosen, so a tick left behind here does no
// harm to a run into a queue.
DDFieldDef OutputFilePage[] = {
    ROW(Label, 0, "File"),
    ROWW(EDIT, TLD_OUTPUT_FILE, "", 30),
    MSGW_FILE_BUTTON(TLD_CHOOSE_OUTPUT),
    ROW(Label, 0, "File Format"),
    CHOICE(TLD_FORMAT, 25),
    ROW(Check | DDF_NEWLINE, TLD_INDEX, "Index Output"),
    ROW(Check, TLD_OVERWRITE, "Overwrite"),
    END,
};
// The choice of a queue or a file is a row of buttons, the chosen one pressed: plainly told
// from the other, unlike a tab inside a tab page.
#define KIND_TABS(id)                                                                              \
    { TABCTL | DDF_NEWLINE | DDF_FILL, id, "", 0, nullptr, TCS_BUTTONS, 0, 0, 0, 0 }
// The TAB rows after a kind row are its pages, and their order gives the index that TldxSource and
// TldxSink switch on.
DDFieldDef SourcesPage[] = {
    ROW(SEPARATOR | DDF_NEWLINE, 0, "Input"),
    KIND_TABS(TLD_INPUT_KIND),
    ROWT(TAB, 0, "Queue", InputQueuePage),
    ROWT(TAB, 0, "File", InputFilePage),
    ROW(SEPARATOR | DDF_NEWLINE, 0, "Output"),
    KIND_TABS(TLD_OUTPUT_KIND),
    ROWT(TAB, 0, "Queue", OutputQueuePage),
    ROWT(TAB, 0, "File", OutputFilePage),
    {SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0}, // takes the spare height
    END,
};
// The search grid has one field for each of the six search groups; TldxSearches holds the pairing
// of field and group.
DDFieldDef OptionsPage[] = {
    ROW(SEPARATOR | DDF_NEWLINE, 0, "Options"),
    ROW(Label, 0, "Message Range"),
    ROWW(EDIT | DDF_NOGROW, TLD_RANGE, "", 20),
    ROW(STATIC | DDF_NOGROW | DDF_ENDGROUP, 0, "  eg. n, n..m, n#m"),
    ROW(Label, 0, "Context"),
    CHOICE(TLD_CONTEXT, 25),
    ROW(Check | DDF_NEWLINE, TLD_STRIP, "Strip Headers"),
    ROW(Label, 0, "Txn Message Limit"),
    ROWW(EDIT | DDF_ENDGROUP | DDF_NOGROW, TLD_COMMIT, "", 15),
    ROW(Label, 0, "Older Than"),
    ROWW(EDIT | DDF_ENDGROUP, TLD_OLDER, "", 25),
    ROW(Label, 0, "Younger Than"),
    ROWW(EDIT | DDF_ENDGROUP, TLD_YOUNGER, "", 25),
    ROW(SEPARATOR | DDF_NEWLINE, 0, "Search"),
    // One text line high, as the labels beside the fields are.
    {SearchLabel, 0, "", 0, nullptr, 0, 0, 0, 0, 1},
    {STATIC, 0, "Search", 20, nullptr, 0, 0, 0, 0, 1},
    {STATIC, 0, "Not Search", 20, nullptr, 0, 0, 0, 0, 1},
    ROW(SearchLabel, 0, "ASCII"),
    ROWW(EDIT, TLD_SEARCH, "", 20),
    ROWW(EDIT, TLD_NOT_SEARCH, "", 20),
    ROW(SearchLabel, 0, "Ebcdic"),
    ROWW(EDIT, TLD_EBCDIC, "", 20),
    ROWW(EDIT, TLD_NOT_EBCDIC, "", 20),
    ROW(SearchLabel, 0, "Hex"),
    ROWW(EDIT, TLD_HEX, "", 20),
    ROWW(EDIT, TLD_NOT_HEX, "", 20),
    {SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0}, // takes the spare height
    END,
};
DDFieldDef TrunoTable[] = {
    ROW(TABCTL | DDF_NEWLINE | DDF_FILL, 100, ""),
    ROWT(TAB, 0, "Sources", SourcesPage),
    ROWT(TAB, 0, "Options", OptionsPage),
    MSGW_STATUS_ROW,
    MSGW_BOTTOM_ROW,
    {MsgwButton, IDOK, "OK", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    MSGW_GAP,
    {MsgwButton, TLD_APPLY, "Apply", 0, nullptr, 0, 10, 0, 0, 0},
    MSGW_GAP,
    {MsgwButton, IDCANCEL, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    END,
};
#undef ROW
#undef ROWW
#undef ROWT
#undef CHOICE
#undef KIND_TABS
#undef END

SIZE TrunoWindowSize = {0, 0}; // of the last load/unload window, for the next; GUI thread

// What ShowQueueLoadDialog hands to TldxInit through the LPARAM. It lives on the opener's stack,
// so TldxInit copies the queue name instead of keeping the pointer.
struct TrunoCreation {
    Location* location;
    const char* queue;
};

// The state of one window, made by TldxInit and handed back to TldxCommand with each command.
struct TrunoDialogState {
    DDInstance* instance;
    HWND window;
    Location* location;
    char queue[LOC_NAME];
};

// Adds the names in table order, so that the index in selected is that of the row. With -1 nothing
// is selected and the field starts blank.
void TldxFillChoices(HWND combo, const TrunoChoice* table, int selected) {
    if (!combo) return;
    for (const TrunoChoice* c = table; c->name; ++c)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c->name));
    if (selected >= 0) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Builds the window's state and fills its fields; null when there is no storage for the state.
void* TldxInit(HWND window, DDInstance* instance, LPARAM lp) {
    const auto* creation = reinterpret_cast<const TrunoCreation*>(lp);
    auto* s = static_cast<TrunoDialogState*>(CSGetMem(sizeof(TrunoDialogState)));
    if (!s) return nullptr;
    memset(s, 0, sizeof(*s));
    s->instance = instance;
    s->window = window;
    s->location = creation->location;
    if (creation->queue) snprintf(s->queue, sizeof(s->queue), "%s", creation->queue);
    // A default block is made only to show the engine's own commit interval, so the field follows
    // if TrunoInitParms changes.
    TrunoParms defaults;
    TrunoInitParms(&defaults);
    char number[20];
    snprintf(number, sizeof(number), "%ld", static_cast<long>(defaults.commitInterval));
    DDSetText(instance, TLD_COMMIT, number);
    if (DialogFont) DDSetFont(instance, DialogFont);
    SetFocus(DDGetFieldWindow(instance, TLD_INPUT_QUEUE));
    MsgwFillRecent(DDGetFieldWindow(instance, TLD_INPUT_QUEUE), RECENT_QUEUES);
    MsgwFillRecent(DDGetFieldWindow(instance, TLD_OUTPUT_QUEUE), RECENT_QUEUES);
    TldxFillChoices(DDGetFieldWindow(instance, TLD_FORMAT), FormatChoices, 0);
    TldxFillChoices(DDGetFieldWindow(instance, TLD_CONTEXT), ContextChoices, 0);
    // Starts with no selection, since any encoding chosen here would switch conversion on.
    TldxFillChoices(DDGetFieldWindow(instance, TLD_ENCODING), EncodingChoices, -1);
    // Without a queue from the opener, both queue fields start with the last one loaded from at
    // this location, which QueueLoadBuildOptions remembers.
    const char* queue = s->queue[0] ? s->queue : s->location->lastQueueName;
    DDSetTextLimit(instance, TLD_INPUT_QUEUE, LOC_NAME - 1, queue);
    DDSetTextLimit(instance, TLD_OUTPUT_QUEUE, LOC_NAME - 1, queue);
    // The size of the input file name serves for both fields, less one for the terminator.
    for (int id : {TLD_INPUT_FILE, TLD_OUTPUT_FILE})
        DDSetTextLimit(instance, id, sizeof(TrunoParms::inputFile) - 1, "");
    for (int id : {TLD_CHOOSE_INPUT, TLD_CHOOSE_OUTPUT})
        MsgwGiveFilePicture(window, instance, id);
    return s;
}

// Reads a field's text as is (at most size - 1 characters).
void TldxText(TrunoDialogState* s, int id, char* text, size_t size) {
    // Emptied first, so that callers find a valid empty string even if nothing is stored.
    text[0] = '\0';
    DDGetText(s->instance, id, text, static_cast<int>(size));
}

// Returns false so that a check can show its reason and fail in one statement.
bool TldxFail(TrunoDialogState* s, const char* text) {
    MsgwSetStatus(s->instance, text);
    return false;
}

// The source of the run; false with the reason shown.
bool TldxSource(TrunoDialogState* s, TrunoParms* p, bool* purge) {
    DDInstance* in = s->instance;
    // Only the chosen tab is read. The name of the other kind stays empty from TrunoInitParms,
    // which is how the later steps tell a queue from a file.
    switch (DDGetTabIndex(in, TLD_INPUT_KIND)) {
    case TLD_KIND_QUEUE: {
        if (!RequireField(in, p->inputQueue, "Input Queue", 1, 1, TLD_INPUT_QUEUE,
                          sizeof(p->inputQueue)))
            return false;
        *purge = DDGetCheck(in, TLD_PURGE) != 0;
        if (DDGetCheck(in, TLD_MOVE)) p->options |= TRUNO_MOVE;
        char text[40];
        TldxText(s, TLD_CCSID, text, sizeof(text));
        // Skips leading blanks, so a field of blanks alone counts as not filled in: for two blanks
        // strspn gives 2 and text[2] is the terminator.
        if (text[strspn(text, " ")]) {
            int32_t ccsid = 0;
            if (!TrunoParseCcsid(text, &ccsid)) {
                SetFocus(DDGetFieldWindow(in, TLD_CCSID));
                return TldxFail(s, "Invalid value for field 'CCSID'.");
            }
            // Conversion needs just one of the two fields; the one not given stays 0 in the block.
            p->options |= TRUNO_CONVERT;
            p->convertCcsid = ccsid;
        }
        TldxText(s, TLD_ENCODING, text, sizeof(text));
        if (JXLONG encoding = LookupChoice(EncodingChoices, text)) {
            p->options |= TRUNO_CONVERT;
            p->convertEncoding = encoding;
        }
        return true;
    }
    case TLD_KIND_FILE:
        // Move, Purge and conversion are not read for a file, as they apply to a get from a queue.
        return RequireField(in, p->inputFile, "Input File", 1, 1, TLD_INPUT_FILE,
                            sizeof(p->inputFile)) != 0;
    default:
        return false;
    }
}

// The sink of the run; false with the reason shown.
bool TldxSink(TrunoDialogState* s, TrunoParms* p) {
    DDInstance* in = s->instance;
    switch (DDGetTabIndex(in, TLD_OUTPUT_KIND)) {
    case TLD_KIND_FILE: {
        if (!RequireField(in, p->outputFile, "Output File", 1, 1, TLD_OUTPUT_FILE,
                          sizeof(p->outputFile)))
            return false;
        if (DDGetCheck(in, TLD_INDEX)) p->options |= TRUNO_INDEX_OUTPUT;
        if (DDGetCheck(in, TLD_OVERWRITE)) p->options |= TRUNO_OVERWRITE;
        char text[40];
        TldxText(s, TLD_FORMAT, text, sizeof(text));
        // No format bit is set before this, so the OR is enough; "Default" adds 0.
        p->options |= LookupChoice(FormatChoices, text);
        return true;
    }
    case TLD_KIND_QUEUE:
        return RequireField(in, p->outputQueue, "Output Queue", 1, 1, TLD_OUTPUT_QUEUE,
                            sizeof(p->outputQueue)) != 0;
    default:
        return false;
    }
}

// The six search strings; false when a hex one is not hex. *any tells whether one is set.
bool TldxSearches(TrunoDialogState* s, TrunoParms* p, bool* any) {
    // One row for each search field. A notHex text also marks the row as hex; it is null for the
    // others.
    struct SearchField {
        int id;
        int group;
        const char* notHex;
    } fields[] = {
        {TLD_SEARCH, TRUNO_SEARCH_TEXT, nullptr},
        {TLD_NOT_SEARCH, TRUNO_NOT_SEARCH_TEXT, nullptr},
        {TLD_EBCDIC, TRUNO_SEARCH_EBCDIC, nullptr},
        {TLD_NOT_EBCDIC, TRUNO_NOT_SEARCH_EBCDIC, nullptr},
        {TLD_HEX, TRUNO_SEARCH_HEX, "Sorry the hex search string does not appear to be hex"},
        {TLD_NOT_HEX, TRUNO_NOT_SEARCH_HEX,
         "Sorry the hex not search string does not appear to be hex"},
    };
    *any = false;
    for (const SearchField& f : fields) {
        // Only the first entry of a group is filled. The others keep length 0, which ends the
        // group when the engine searches.
        TrunoSearch& entry = p->search[f.group][0];
        // One longer than the entry for the terminator, so that a text that fills the buffer still
        // fits the entry's bytes.
        char text[sizeof(entry.bytes) + 1];
        TldxText(s, f.id, text, sizeof(text));
        if (!text[0]) continue;
        int32_t length = static_cast<int32_t>(strlen(text));
        // Translated here, so that the engine can compare plain bytes whatever kind of search they
        // came from.
        if (f.group == TRUNO_SEARCH_EBCDIC || f.group == TRUNO_NOT_SEARCH_EBCDIC) {
            CSAsciiToEbcdic(entry.bytes, length, text);
        } else if (f.notHex) {
            // A nonzero result means the text is not hex. The length goes by address because hex
            // digits make fewer bytes than characters.
            if (TrunoHexSearch(text, entry.bytes, sizeof(entry.bytes), &length)) {
                SetFocus(DDGetFieldWindow(s->instance, f.id));
                return TldxFail(s, f.notHex);
            }
        } else {
            // Copied without the terminator; the length alone tells where the bytes end.
            memcpy(entry.bytes, text, static_cast<size_t>(length));
        }
        entry.length = length;
        if (length) *any = true;
    }
    return true;
}

// The two ages, each field rewritten in the normalised form; false when one is not an age.
bool TldxAges(TrunoDialogState* s, TrunoParms* p) {
    // The engine applies both limits, so together they choose a band: older than 60 and younger
    // than 3600 seconds keeps messages aged 60 to 3600 seconds, both ends included.
    struct AgeField {
        int id;
        JXLONG* seconds;
        const char* refused;
    } fields[] = {
        {TLD_OLDER, &p->olderThan, "Sorry the format of the older than age is not recognised"},
        {TLD_YOUNGER, &p->youngerThan,
         "Sorry the format of the younger than age is not recognised"},
    };
    for (const AgeField& f : fields) {
        char text[100], normalised[100];
        TldxText(s, f.id, text, sizeof(text));
        int32_t seconds = TrunoAgeField(text, normalised, sizeof(normalised));
        if (seconds < 0) {
            SetFocus(DDGetFieldWindow(s->instance, f.id));
            return TldxFail(s, f.refused);
        }
        // Zero means no limit, to the engine as well, so the block and the field stay as they are.
        if (seconds == 0) continue;
        *f.seconds = seconds;
        // Shows the operator how the age was understood. The fields are done in turn, so the first
        // may already be rewritten when the second is refused.
        DDSetText(s->instance, f.id, normalised);
    }
    return true;
}

// Checks every field and queues the run: 1 when it was queued, else 0 (the reason shown).
int QueueLoadBuildOptions(TrunoDialogState* s) {
    // Asked again for every run; without a location nothing is queued.
    Location* l = MsgwWindowLocation(s->instance, s->location);
    if (!l) return 0;
    TrunoParms p;
    TrunoInitParms(&p);
    // Ages count from the moment the operator queues the run, however long it waits for the put
    // thread: TrunoRun takes the time itself only when this is 0.
    p.now = static_cast<int64_t>(time(nullptr));
    // Purge is kept apart from the option bits, since TRUNO_PURGE may be set only after the
    // operator has confirmed what it removes.
    bool purge = false, search = false;
    if (!TldxSource(s, &p, &purge) || !TldxSink(s, &p)) return 0;
    char text[200];
    TldxText(s, TLD_CONTEXT, text, sizeof(text));
    // The old context bits must be cleared first, or the choice would be mixed with the default
    // from TrunoInitParms.
    if (JXLONG context = LookupChoice(ContextChoices, text))
        p.options = (p.options & ~TRUNO_CONTEXT_MASK) | context;
    if (DDGetCheck(s->instance, TLD_STRIP)) p.options |= TRUNO_STRIP_HEADERS;
    if (!TldxSearches(s, &p, &search)) return 0;
    TldxText(s, TLD_COMMIT, text, sizeof(text));
    int64_t commit = MsgFieldNumber(text);
    // Brought into the engine's range: -5 becomes -1 (commit only at the end) and 5000000000
    // becomes 2147483647. A 0 means no syncpoint, except for a move, where TrunoRun raises it to
    // 1.
    p.commitInterval = commit < -1 ? -1 : commit > INT32_MAX ? INT32_MAX : static_cast<JXLONG>(commit);
    if (!TldxAges(s, &p)) return 0;
    TldxText(s, TLD_RANGE, text, sizeof(text));
    int32_t first = 0, last = 0;
    if (!TrunoParseRange(text, &first, &last)) {
        char refused[260];
        snprintf(refused, sizeof(refused), "Invalid message range parameter '%s'", text);
        SetFocus(DDGetFieldWindow(s->instance, TLD_RANGE));
        return TldxFail(s, refused);
    }
    // Must run before first is stored in the block, as it takes first by address and may change
    // it. The text replaces what was typed and shows the range as understood.
    TrunoRangeText(&first, last, text, sizeof(text));
    MsgwSetStatus(s->instance, text);
    // To the engine a first of 0 means no range, and a last of 0 means up to the end of the
    // source. With 3 and 5 it passes over messages 1 and 2 and stops after the fifth.
    p.rangeFirst = first;
    p.rangeLast = last;
    bool move = (p.options & TRUNO_MOVE) != 0, age = p.olderThan || p.youngerThan;
    // Without browsing first, a move takes each message it reads, wanted or not, and
    // TrunoCheckParms refuses that with a filter. The end of the range is not passed on because
    // the messages after it are never read and stay on the queue.
    if (TrunoBrowseFirst(move, purge, search, first, age)) p.options |= TRUNO_BROWSE_FIRST;
    // Asked only after every field has passed, so the operator never confirms a job that is then
    // refused for a bad value. TRUNO_PURGE is what makes TrunoCheckParms accept a filtered move
    // that does not browse first.
    if (TrunoPurgeDropsFiltered(move, purge, search, first, age)) {
        if (!ConfirmAction(nullptr, false,
                           "!Purge removes every message read, also those left out. Continue ?"))
            return 0;
        p.options |= TRUNO_PURGE;
    }
    // Only names from the chosen tabs are set here, so a queue left on a tab not in use is not
    // remembered.
    if (p.inputQueue[0]) AddRecentValue(p.inputQueue, RECENT_QUEUES);
    if (p.outputQueue[0]) AddRecentValue(p.outputQueue, RECENT_QUEUES);
    if (p.inputQueue[0]) snprintf(l->lastQueueName, sizeof(l->lastQueueName), "%s", p.inputQueue);
    // The put thread runs the job after this function has returned, so it needs a block that does
    // not live on this stack.
    auto* copy = static_cast<TrunoParms*>(CSGetMem(sizeof(TrunoParms)));
    if (!copy) return TldxFail(s, "Can not allocate TRUNO storage");
    *copy = p;
    PutRequestParms parms;
    memset(&parms, 0, sizeof(parms));
    parms.type = LRQ_LOAD;
    parms.replyWindow = s->window;
    int rc = QueuePutRequest(nullptr, &parms, l, PRQ_USER_MESSAGES | PRQ_TYPE_FROM_PARMS, nullptr,
                             copy, static_cast<int32_t>(sizeof(TrunoParms)));
    // The copy is freed here only when the request was refused. Once queued it belongs to the
    // request and must not be touched.
    if (rc) {
        snprintf(text, sizeof(text), "Error processing Truno command RC(%ld) %s",
                 static_cast<long>(rc), GetReasonText(rc));
        CSFreeMem(copy);
        return TldxFail(s, text);
    }
    return 1;
}

void TldxCommand(HWND window, void* state, int id, int code) {
    auto* s = static_cast<TrunoDialogState*>(state);
    if (code != BN_CLICKED) return;
    switch (id) {
    case IDOK:
        // Closes only when the run was queued, so a refused field stays on view with its reason.
        // The close is posted, not sent, so the window and its state outlast this handler.
        if (QueueLoadBuildOptions(s)) PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case TLD_APPLY:
        // The window stays open for another run; the result can be ignored because a refusal has
        // already been shown.
        QueueLoadBuildOptions(s);
        break;
    case IDCANCEL:
        PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case TLD_CHOOSE_INPUT:
        ChooseMessageFile(window, DDGetFieldWindow(s->instance, TLD_INPUT_FILE), true);
        break;
    case TLD_CHOOSE_OUTPUT:
        ChooseMessageFile(window, DDGetFieldWindow(s->instance, TLD_OUTPUT_FILE), false);
        break;
    default:
        break;
    }
}

// Ties this dialog to the shared tool window code: the state TldxInit returns, the command
// handler, two hooks left unset and the place of the remembered size.
const MsgwToolKind TrunoKind = {TldxInit, TldxCommand, nullptr, nullptr, &TrunoWindowSize};

// A window procedure has no parameter for the kind of tool, so this one supplies TrunoKind.
LRESULT CALLBACK QueueLoadDlgProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    return MsgwToolProc(TrunoKind, window, message, wp, lp);
}

} // namespace

// Opens the dialog and returns its window, or null when the location is not listed or the window
// can't be opened. A null or empty queue name leaves the choice to TldxInit.
HWND ShowQueueLoadDialog(Location* location, const char* queueName) {
    // Must come first, as the title below already reads from the location.
    if (!MsgwListedLocation(location)) return nullptr;
    TrunoCreation creation = {location, queueName && queueName[0] ? queueName : nullptr};
    char title[100];
    // The name is cut at 48 characters, which makes a title of at most 73 and so fits the buffer.
    snprintf(title, sizeof(title), "Queue Load/Unload from '%.48s'", location->qmName);
    // Noted before the window is opened, since MsgwOpen is given the address of the size and may
    // change it.
    bool remembered = TrunoWindowSize.cx > 0 && TrunoWindowSize.cy > 0;
    HWND window = MsgwOpen(QueueLoadDlgProc, reinterpret_cast<LPARAM>(&creation), title,
                           TrunoTable, "TRUNODLG", location, &TrunoWindowSize);
    DDInstance* instance = window ? DDFindDialog(window) : nullptr;
    if (instance && !remembered) {
        // The first window is as high as its tallest page needs, at the width it opened with.
        RECT client;
        GetClientRect(window, &client);
        SIZE natural = DDNaturalClientSize(instance, client.right);
        RECT frame = {0, 0, natural.cx, natural.cy};
        // Turns the client size into a window size by adding the frame and caption. The rectangle
        // grows to negative left and top values, so the size is the difference of the edges: a
        // frame of 8 turns a client width of 600 into -8 to 608, or 616.
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
        // Takes the height before the width.
        PositionAtCursor(frame.bottom - frame.top, frame.right - frame.left, window);
    }
    return window;
}
