// The application profile: defaults, the "AP:" keys, the order of the sections after them,
// and the finishing steps after reading.
#include "prf.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "authority.h"
#include "cssettings.h"
#include "savedefs.h"
#include "shell.h"
#include "colours.h"
#include "cfgfile.h"
#include "csmem.h"
#include "cstrace.h"

namespace {

// What one reading of the keys remembers beyond the profile itself.
struct PrfxReading {
    // The mask that a "pom" key gives to the "po" keys after it; "po2m" does the same for "po2".
    // Both start as all ones, so a file without them replaces the whole word.
    uint32_t poMask;
    uint32_t po2Mask;
    // The highest colour index the file set, or -1 when it set none. PrfxReadKeys hands it to
    // MergeColourDefaults after the last key.
    int highestColour;
    bool snapSeen;
};

// ---------------------------------------------------------------------------------------------
// Flag words, in the order they are written. A word either sets its bit or clears it; it is
// written when the bit is in the state the word gives.

enum PrfxWord { PRFX_VIEW, PRFX_SETTINGS };

// One row serves both reading and writing. With sets false the word stands for a cleared bit:
// "nauto" clears SET_AUTO_CMDSERVER when read, and is written while that bit is clear.
struct PrfxFlagWord {
    const char* word;
    PrfxWord target;
    uint32_t bit;
    bool sets;
};

// "nconfirms", "nsavpos" and "nsavsize" record the three preferences that are on by default
// as off; files written before them hold only the setting words, which still set the bits.
constexpr PrfxFlagWord PrfxFlagWords[] = {
    {"list", PRFX_VIEW, 0x1, false},
    {"qms", PRFX_VIEW, 0x10, true},
    {"name", PRFX_VIEW, 0x2, true},
    {"icon", PRFX_VIEW, 0x4, true},
    {"mini", PRFX_VIEW, 0x20, true},
    {"tree", PRFX_VIEW, 0x8, true},
    {"alarm", PRFX_SETTINGS, SET_ALARM, true},
    {"monitor", PRFX_SETTINGS, SET_MONITOR, true},
    {"dynamic", PRFX_SETTINGS, SET_DYNAMIC, true},
    {"confirms", PRFX_SETTINGS, SET_CONFIRMS, true},
    {"nconfirms", PRFX_SETTINGS, SET_CONFIRMS, false},
    {"savpos", PRFX_SETTINGS, SET_SAVE_POSITIONS, true},
    {"nsavpos", PRFX_SETTINGS, SET_SAVE_POSITIONS, false},
    {"savsize", PRFX_SETTINGS, SET_SAVE_SIZES, true},
    {"nsavsize", PRFX_SETTINGS, SET_SAVE_SIZES, false},
    {"mainobjs", PRFX_SETTINGS, SET_MAIN_OBJECTS, true},
    {"desc", PRFX_SETTINGS, SET_DESCRIPTIONS, true},
    {"search", PRFX_SETTINGS, SET_SEARCH, true},
    {"nphex", PRFX_SETTINGS, SET_PREDICT_HEX, false},
    {"nsavobj", PRFX_SETTINGS, SET_SAVE_OBJECTS, false},
    {"nauto", PRFX_SETTINGS, SET_AUTO_CMDSERVER, false},
    {"nmulti", PRFX_SETTINGS, SET_MULTI_FIELDS, false},
    {"nres", PRFX_SETTINGS, SET_RESOLVE_PATHS, false},
    {"nprob", PRFX_SETTINGS, SET_CHECK_PROBLEMS, false},
    {"naro", PRFX_SETTINGS, SET_REFRESH_FIRST, false},
    {"ntb", PRFX_SETTINGS, SET_TASKBAR, false},
    {"nexist", PRFX_SETTINGS, SET_SHOW_EXISTING, false},
    {"sys", PRFX_SETTINGS, SET_RESOLVE_SYSTEM, true},
    {"jxver", PRFX_SETTINGS, SET_JX_VERSION, true},
    {"netjxver", PRFX_SETTINGS, SET_NET_JX_VERSION, true},
    {"cntr", PRFX_VIEW, 0x1, true}, // the default; never written (see PrfxWriteFlagWords)
    {nullptr, PRFX_VIEW, 0, false},
};

// Tells whether the writer must put the word out. For "list" (bit 0x1, sets false) and ViewOptions
// 0x12 the bit is clear, false equals false, and the word is written; with 0x13 it is left out.
bool PrfxFlagState(const PrfxFlagWord& w) {
    uint32_t word = w.target == PRFX_VIEW ? ViewOptions : AppOptions.settings;
    return ((word & w.bit) != 0) == w.sets;
}

void PrfxApplyFlag(const PrfxFlagWord& w) {
    if (w.target == PRFX_VIEW) {
        // The arithmetic is done in 32 bits and narrowed to 16, so a view bit added to the table
        // must lie within 0xFFFF or it would be dropped here without notice.
        ViewOptions = static_cast<uint16_t>(w.sets ? ViewOptions | w.bit : ViewOptions & ~w.bit);
    } else {
        AppOptions.settings = w.sets ? AppOptions.settings | w.bit : AppOptions.settings & ~w.bit;
    }
}

// ---------------------------------------------------------------------------------------------
// Letter words ("msgformat", "msgformat2", "dq"): each letter sets a bit; listed in the
// order they are written.

struct PrfxLetter {
    // Letters are case-sensitive: in the message format 'd' is 0x400 and 'D' is 0x1000. A row with
    // letter 0 ends each table, and both the reader and the writer run until they meet it.
    char letter;
    uint32_t bit;
};
// Every bit here lies above the low byte, which holds the digit of the word. A letter placed in
// the low byte would be wiped by a digit that follows it.
constexpr PrfxLetter PrfxMsgFormatLetters[] = {
    {'a', 0x80000}, {'b', 0x4000}, {'c', 0x20000}, {'d', 0x400},   {'D', 0x1000},   {'f', 0x200},
    {'h', 0x100},   {'n', 0x800},  {'o', 0x8000},  {'s', 0x10000}, {'x', 0x100000}, {0, 0},
};
constexpr PrfxLetter PrfxMsgFormat2Letters[] = {{'c', 0x2}, {0, 0}};
constexpr PrfxLetter PrfxDqLetters[] = {
    {'A', 0x100},  {'D', 0x400},    {'P', 0x200},    {'S', 0x2000},   {'b', 0x1},      {'c', 0x40},
    {'n', 0x1000}, {'f', 0x200000}, {'h', 0x100000}, {'F', 0x800000}, {'H', 0x400000}, {'m', 0x4},
    {'p', 0x2},    {'s', 0x10},     {'t', 0x20},     {0, 0},
};

// Reads a letter word into *word (cleared first, keeping the bits of keep). With digits, a
// digit 1 to 3 becomes the low byte.
int PrfxReadLetters(ConfigToken* token, FILE* in, uint32_t* word, const PrfxLetter* letters,
                    bool digits, uint32_t start) {
    if (int pending = CfgReadValueToken(token, in)) return pending;
    // An empty value returns before anything is stored, so the word keeps its default instead of
    // being cleared.
    if (token->length == 0) {
        CfgProblem("the value is missing");
        return 0;
    }
    // The value is built apart from *word, beginning with start, and stored after the last letter.
    // With start 1, "2ah_" goes from 1 to 2, then 0x80002, then 0x80102. Bits that *word held
    // before are not carried over.
    uint32_t value = start;
    for (const char* p = token->text; *p; p++) {
        if (digits && *p >= '1' && *p <= '3') {
            // A digit replaces the low byte and leaves the letters read so far, so digit and
            // letters may stand in any order; of several digits the last one counts.
            value = (value & ~0xFFu) | static_cast<uint32_t>(*p - '0');
            continue;
        }
        const PrfxLetter* l = letters;
        while (l->letter && l->letter != *p)
            l++;
        if (l->letter)
            value |= l->bit;
        else if (*p != '_')
            CfgProblem("'%c' is not a known letter", *p);
    }
    *word = value;
    return 0;
}

// The closing '_' gives the value at least one character, so a word with no bits set is written as
// "_" and reads back as 0 instead of being refused as missing. Bits without a letter in the table
// are not written.
void PrfxWriteLetters(FILE* out, uint32_t word, const PrfxLetter* letters) {
    for (const PrfxLetter* l = letters; l->letter; l++)
        if (word & l->bit) putc(l->letter, out);
    putc('_', out);
}

// ---------------------------------------------------------------------------------------------
// Keys

enum PrfxKind { PRFX_INT, PRFX_SHORT, PRFX_STRING, PRFX_RECT, PRFX_FONT, PRFX_SPECIAL };

// A handler follows the contract of the typed readers: it returns 0 when its value is used up, or
// CFG_PENDING when the token already holds something that PrfxReadKeys must look at next.
typedef int (*PrfxHandler)(ConfigToken* token, FILE* in, PrfxReading* reading);

// The kind decides how PrfxReadKey casts target, and the void pointer hides a mismatch from the
// compiler: an int16_t field listed as PRFX_INT would be written four bytes wide, over its
// neighbour. PRFX_SPECIAL rows use the handler and leave target null.
struct PrfxKey {
    const char* key;
    PrfxKind kind;
    void* target;
    int size; // capacity of a string
    PrfxHandler handler;
};

// The mask is kept in the reading, not in AppOptions, and acts on a "po" read later; a "pom" that
// stands after its "po" has no effect on it.
int PrfxPom(ConfigToken* t, FILE* in, PrfxReading* r) {
    return ReadHexValue(t, in, &r->poMask);
}
int PrfxPo2m(ConfigToken* t, FILE* in, PrfxReading* r) {
    return ReadHexValue(t, in, &r->po2Mask);
}

int PrfxMaskedWord(ConfigToken* t, FILE* in, uint32_t* word, uint32_t mask) {
    if (int pending = CfgReadValueToken(t, in)) return pending;
    if (t->length == 0) return 0;
    // The bits under mask are cleared and the value is then ORed in: word 0x130 with mask 0xFF and
    // value 5 gives 0x105. Text with no hexadecimal digits, or with characters after them, is
    // refused and leaves the word as it was.
    char* end = nullptr;
    uint32_t value = static_cast<uint32_t>(strtoul(t->text, &end, 16));
    if (end == t->text || *end != '\0') {
        CfgProblem("'%.40s' is not a hexadecimal number", t->text);
        return 0;
    }
    *word = (*word & ~mask) | value;
    return 0;
}

int PrfxPo(ConfigToken* t, FILE* in, PrfxReading* r) {
    return PrfxMaskedWord(t, in, &AppOptions.po, r->poMask);
}
int PrfxPo2(ConfigToken* t, FILE* in, PrfxReading* r) {
    return PrfxMaskedWord(t, in, &AppOptions.po2, r->po2Mask);
}
// The mask is fixed at 0x7F. The key table has no "po3m", so the mask the writer puts before "po3"
// is passed over when the file is read.
int PrfxPo3(ConfigToken* t, FILE* in, PrfxReading*) {
    return PrfxMaskedWord(t, in, &AppOptions.po3, 0x7F);
}

// The typed reader wants a signed integer, so the word goes through a copy. When no value was
// read, the copy still holds the old setting and storing it changes nothing. The writer prints it
// signed as well, so a set top bit reads back.
int PrfxToolbar(ConfigToken* t, FILE* in, PrfxReading*) {
    int32_t value = static_cast<int32_t>(AppOptions.toolbar);
    int rc = ReadIntValue(t, in, &value);
    AppOptions.toolbar = static_cast<uint32_t>(value);
    return rc;
}

int PrfxSnap(ConfigToken* t, FILE* in, PrfxReading* r) {
    if (int pending = CfgReadValueToken(t, in)) return pending;
    // This test stands before the bits are cleared, so a "snap" without a value leaves the
    // defaults alone and does not count as the first one.
    if (t->length == 0) {
        CfgProblem("the value is missing");
        return 0;
    }
    // Only the first "snap" of a file clears both bits, so that a file holding both reads
    // back both.
    if (!r->snapSeen) AppOptions.settings &= ~(SET_SNAP_QM | SET_SNAP_GRID);
    r->snapSeen = true;
    // Each word adds its bit to those of earlier "snap" keys: "snap=qm snap=grid" ends with both
    // set. "none" adds nothing, and an unknown word is reported after the clearing, so as the
    // first "snap" it leaves both bits off.
    if (strcmp(t->text, "qm") == 0)
        AppOptions.settings |= SET_SNAP_QM;
    else if (strcmp(t->text, "grid") == 0)
        AppOptions.settings |= SET_SNAP_GRID;
    else if (strcmp(t->text, "none") != 0)
        CfgProblem("'%.40s' is not none, qm or grid", t->text);
    return 0;
}

int PrfxCsvSep(ConfigToken* t, FILE* in, PrfxReading*) {
    if (int pending = CfgReadValueToken(t, in)) return pending;
    // The quotes are required, so that a separator which is punctuation to the lexer is still read
    // as a plain character. An unquoted empty token is the end of input and is not reported; an
    // empty quoted string is.
    if ((t->quoted & CFG_QUOTED) && t->length == 1)
        Profile.csvsep = t->text[0];
    else if (t->length > 0 || (t->quoted & CFG_QUOTED))
        CfgProblem("the separator must be one character in quotes");
    return 0;
}

// The start value 1 gives the low byte when the text holds letters but no digit. The other two
// letter words start from 0 and take no digits.
int PrfxMsgFormat(ConfigToken* t, FILE* in, PrfxReading*) {
    return PrfxReadLetters(t, in, &Profile.msgformat, PrfxMsgFormatLetters, true, 1);
}
int PrfxMsgFormat2(ConfigToken* t, FILE* in, PrfxReading*) {
    return PrfxReadLetters(t, in, &Profile.msgformat2, PrfxMsgFormat2Letters, false, 0);
}
int PrfxDq(ConfigToken* t, FILE* in, PrfxReading*) {
    return PrfxReadLetters(t, in, &Profile.dq, PrfxDqLetters, false, 0);
}

// Reads a list such as "prb=3 7 -1", which sets bits 3 and 7 (0x88). The "=" may be absent, and a
// negative number ends the list. Bits are added to those already set, so a second list extends the
// first.
int PrfxProblems(ConfigToken* t, FILE* in, PrfxReading*) {
    ReadToken(t, in, 0);
    if (CfgIsPunct(t, '=')) ReadToken(t, in, 0);
    for (;; ReadToken(t, in, 0)) {
        // Length 0 without the quoted bit is the end of input, and the checks read so far stay. An
        // empty quoted string also has length 0 but goes on to the number test, where it is
        // refused.
        if (t->length == 0 && !(t->quoted & CFG_QUOTED)) return 0;
        long n = 0;
        if (!CfgTokenNumber(t, &n)) {
            CfgProblem("the list of problem checks does not end with -1");
            // The token that broke the list may be the next key or a section tag, so it is handed
            // back as pending and not lost.
            return CFG_PENDING;
        }
        if (n < 0) return 0;
        // A number out of range is reported and the list goes on. The shift below works on a
        // 32-bit one, so PROBLEM_CHECKS must not exceed 32.
        if (n >= PROBLEM_CHECKS)
            CfgProblem("there is no problem check %ld", n);
        else
            Profile.disabledProblems |= 1u << n;
    }
}

// This key has no value: the handler takes no token, so the word after it is read as a key of its
// own.
int PrfxTrap(ConfigToken*, FILE*, PrfxReading*) {
    cstrap(__FILE__, __TIMESTAMP__, 2006, 0);
    return 0;
}

// ReadFontValue changes the face, the style and two effects but not the height or character set,
// which is why those have keys of their own. They may stand before or after the font key.
int PrfxFontSize(ConfigToken* t, FILE* in, PrfxReading*) {
    return ReadIntValue(t, in, &Profile.font.height);
}
int PrfxCharset(ConfigToken* t, FILE* in, PrfxReading*) {
    return ReadShortValue(t, in, &Profile.font.charSet);
}
int PrfxNpFontSize(ConfigToken* t, FILE* in, PrfxReading*) {
    return ReadIntValue(t, in, &Profile.npfont.height);
}
int PrfxNpCharset(ConfigToken* t, FILE* in, PrfxReading*) {
    return ReadShortValue(t, in, &Profile.npfont.charSet);
}
int PrfxPFontSize(ConfigToken* t, FILE* in, PrfxReading*) {
    return ReadIntValue(t, in, &Profile.pfont.height);
}
int PrfxPFontPSize(ConfigToken* t, FILE* in, PrfxReading*) {
    return ReadIntValue(t, in, &Profile.pfont.pointSize);
}

#define PRFX_INT_KEY(name, member)                                                                 \
    { name, PRFX_INT, &Profile.member, 0, nullptr }
#define PRFX_SHORT_KEY(name, member)                                                               \
    { name, PRFX_SHORT, &Profile.member, 0, nullptr }
// The member must be a char array and not a pointer: sizeof gives the capacity at which
// ReadStringValue cuts the text.
#define PRFX_STRING_KEY(name, member)                                                              \
    { name, PRFX_STRING, Profile.member, sizeof(Profile.member), nullptr }
#define PRFX_RECT_KEY(name, index)                                                                 \
    { name, PRFX_RECT, &Profile.placements[index], 0, nullptr }
#define PRFX_SPECIAL_KEY(name, handler)                                                            \
    { name, PRFX_SPECIAL, nullptr, 0, handler }

// Names are compared whole and case-sensitively, and this table is searched before the flag words,
// so a name in both would hide the flag. The null row ends the search. A new key is saved only if
// PrfxWriteKeys writes it too.
const PrfxKey PrfxKeys[] = {
    PRFX_INT_KEY("ver", ver),
    PRFX_INT_KEY("x", mainWindow.x),
    PRFX_INT_KEY("y", mainWindow.y),
    PRFX_INT_KEY("cx", mainWindow.cx),
    PRFX_INT_KEY("cy", mainWindow.cy),
    PRFX_INT_KEY("vx", networkWindow.x),
    PRFX_INT_KEY("vy", networkWindow.y),
    PRFX_INT_KEY("vcx", networkWindow.cx),
    PRFX_INT_KEY("vcy", networkWindow.cy),
    PRFX_SHORT_KEY("chstype", chstype),
    PRFX_SHORT_KEY("chsrate", chsrate),
    PRFX_INT_KEY("maxcsl", maxcsl),
    PRFX_INT_KEY("mitems", mitems),
    PRFX_INT_KEY("layout", layout),
    PRFX_INT_KEY("dsplev", dsplev),
    PRFX_INT_KEY("maxm", maxm),
    PRFX_STRING_KEY("disr", disr),
    PRFX_SPECIAL_KEY("tb", PrfxToolbar),
    PRFX_INT_KEY("autod", autod),
    PRFX_INT_KEY("hsf", hsf),
    PRFX_INT_KEY("hso", hso),
    PRFX_INT_KEY("cmdexp", cmdexp),
    PRFX_INT_KEY("sdelay", sdelay),
    PRFX_INT_KEY("objo", objo),
    PRFX_INT_KEY("objr", objr),
    PRFX_INT_KEY("objrty", objrty),
    PRFX_STRING_KEY("dspwnd", dspwnd),
    PRFX_INT_KEY("qmlistwid", qmlistwid),
    PRFX_SPECIAL_KEY("csvsep", PrfxCsvSep),
    PRFX_RECT_KEY("dlgadd", PRF_DLGADD),
    PRFX_RECT_KEY("dlgloc", PRF_DLGLOC),
    PRFX_RECT_KEY("dlgprf", PRF_DLGPRF),
    PRFX_RECT_KEY("dlgapiex", PRF_DLGAPIEX),
    PRFX_RECT_KEY("dlgprnt", PRF_DLGPRNT),
    PRFX_RECT_KEY("dlgfilters", PRF_DLGFILTERS),
    PRFX_RECT_KEY("dlgsyncs", PRF_DLGSYNCS),
    PRFX_RECT_KEY("dlgput", PRF_DLGPUT),
    PRFX_RECT_KEY("dlgpub", PRF_DLGPUB),
    PRFX_RECT_KEY("dlgtruno", PRF_DLGTRUNO),
    PRFX_RECT_KEY("dlgar", PRF_DLGAR),
    PRFX_SPECIAL_KEY("pom", PrfxPom),
    PRFX_SPECIAL_KEY("po", PrfxPo),
    PRFX_SPECIAL_KEY("po2m", PrfxPo2m),
    PRFX_SPECIAL_KEY("po2", PrfxPo2),
    PRFX_SPECIAL_KEY("po3", PrfxPo3),
    PRFX_SPECIAL_KEY("snap", PrfxSnap),
    PRFX_SHORT_KEY("snapsz", snapsz),
    PRFX_STRING_KEY("loc", loc),
    PRFX_STRING_KEY("st", st),
    PRFX_STRING_KEY("wsnd", wsnd),
    PRFX_STRING_KEY("asnd", asnd),
    PRFX_STRING_KEY("tf1", tf1),
    PRFX_STRING_KEY("tf2", tf2),
    PRFX_STRING_KEY("tf3", tf3),
    PRFX_INT_KEY("httpport", httpport),
    PRFX_STRING_KEY("httproot", httproot),
    PRFX_STRING_KEY("httpincl", httpincl),
    PRFX_STRING_KEY("httpexcl", httpexcl),
    PRFX_STRING_KEY("httphost", httphost),
    PRFX_STRING_KEY("httpuser", httpuser),
    PRFX_STRING_KEY("httppwh", httppwh),
    PRFX_STRING_KEY("expfile", expfile),
    PRFX_STRING_KEY("hlp", hlp),
    PRFX_STRING_KEY("filtdir", filtdir),
    PRFX_STRING_KEY("trust", trust),
    {"font", PRFX_FONT, &Profile.font, 0, nullptr},
    PRFX_SPECIAL_KEY("fontsize", PrfxFontSize),
    PRFX_SPECIAL_KEY("charset", PrfxCharset),
    {"npfont", PRFX_FONT, &Profile.npfont, 0, nullptr},
    PRFX_SPECIAL_KEY("npfontsize", PrfxNpFontSize),
    PRFX_SPECIAL_KEY("npcharset", PrfxNpCharset),
    PRFX_SHORT_KEY("prnsp", prnsp),
    PRFX_SHORT_KEY("prnvm", prnvm),
    PRFX_SHORT_KEY("prnhm", prnhm),
    PRFX_SHORT_KEY("prnvo", prnvo),
    PRFX_SHORT_KEY("prnho", prnho),
    {"pfont", PRFX_FONT, &Profile.pfont, 0, nullptr},
    PRFX_SPECIAL_KEY("pfontsize", PrfxPFontSize),
    PRFX_SPECIAL_KEY("pfontpsize", PrfxPFontPSize),
    PRFX_SPECIAL_KEY("msgformat", PrfxMsgFormat),
    PRFX_SPECIAL_KEY("msgformat2", PrfxMsgFormat2),
    PRFX_SPECIAL_KEY("dq", PrfxDq),
    PRFX_INT_KEY("ccsid", ccsid),
    PRFX_INT_KEY("tz", tz),
    PRFX_SPECIAL_KEY("prb", PrfxProblems),
    PRFX_SPECIAL_KEY("trap", PrfxTrap),
    {nullptr, PRFX_INT, nullptr, 0, nullptr},
};

// The placement keys by window, for the writer; tied to ProfilePlacement.
constexpr const char* PrfxPlacementKeys[] = {
    "dlgadd",   "dlgloc", "dlgprf", "dlgapiex", "dlgprnt", "dlgfilters",
    "dlgsyncs", "dlgput", "dlgpub", "dlgtruno", "dlgar",   nullptr,
};
// This checks the number of keys but not their order. The strings must follow the placement
// indexes, because the writer pairs them by position; two swapped names would save one window's
// rectangle under the other's key.
static_assert(sizeof(PrfxPlacementKeys) / sizeof(PrfxPlacementKeys[0]) == PRF_PLACEMENT_COUNT + 1,
              "one key per placement");

int PrfxColourKey(ConfigToken* t, FILE* in, PrfxReading* r) {
    char* end = nullptr;
    // The index must be taken before the value is read, because the value goes into the same token
    // and overwrites the key: "clr12" gives 12 here, and afterwards the text is the colour.
    long index = strtol(t->text + 3, &end, 10);
    if (int pending = CfgReadValueToken(t, in)) return pending;
    // The value has been read by now in each of these cases, so a colour with a bad index is
    // dropped together with its value and reading goes on at the next key.
    if (t->length == 0) {
        CfgProblem("the colour is missing");
    } else if (index < 0 || index >= COLOUR_COUNT) {
        CfgProblem("there is no colour %ld", index);
    } else {
        int32_t value = static_cast<int32_t>(strtol(t->text, nullptr, 10));
        ColourTable[index].colour = static_cast<COLORREF>(value);
        if (index > r->highestColour) r->highestColour = static_cast<int>(index);
    }
    return 0;
}

// Demands at least one digit and nothing but digits after "clr", so that PrfxColourKey can convert
// the rest without checking it. Other words that begin with "clr" go on to the tables.
bool PrfxIsColourKey(const ConfigToken* t) {
    if (t->quoted || strncmp(t->text, "clr", 3) != 0 || !t->text[3]) return false;
    for (const char* p = t->text + 3; *p; p++)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Reads one key's value; CFG_PENDING when the token holds the next token already.
int PrfxReadKey(const PrfxKey& k, ConfigToken* t, FILE* in, PrfxReading* r) {
    switch (k.kind) {
    case PRFX_INT:
        return ReadIntValue(t, in, static_cast<int32_t*>(k.target));
    case PRFX_SHORT:
        return ReadShortValue(t, in, static_cast<int16_t*>(k.target));
    case PRFX_STRING:
        return ReadStringValue(static_cast<char*>(k.target), k.size, in, t);
    case PRFX_RECT: {
        ProfileRect* rect = static_cast<ProfileRect*>(k.target);
        return ReadRectValue(t, in, &rect->x, &rect->y, &rect->cx, &rect->cy);
    }
    case PRFX_FONT:
        return ReadFontValue(t, in, static_cast<FontSpec*>(k.target));
    case PRFX_SPECIAL:
        // Only the special handlers need the state of the reading; the other kinds write straight
        // to their target.
        return k.handler(t, in, r);
    }
    return 0;
}

// Reads the "AP:" keys up to the first section tag (left in the token) or the end.
void PrfxReadKeys(FILE* in, ConfigToken* t) {
    PrfxReading reading = {0xFFFFFFFF, 0xFFFFFFFF, -1, false};
    CfgSetSection("AP:");
    bool pending = false;
    while (CfgNextInSection(t, in, &pending)) {
        // Names are unquoted words. Skipping quoted strings keeps a stray value whose text happens
        // to equal a key, such as "font", from being taken for one.
        if (t->quoted) continue;
        char key[32];
        // This copy may be cut to 31 characters, which matters only to the messages; the searches
        // below compare the full token.
        snprintf(key, sizeof(key), "%s", t->text);
        CfgSetKey(key);
        if (PrfxIsColourKey(t)) {
            pending = PrfxColourKey(t, in, &reading) == CFG_PENDING;
            continue;
        }
        const PrfxKey* k = PrfxKeys;
        while (k->key && strcmp(k->key, t->text) != 0)
            k++;
        if (k->key) {
            // When a reader stopped at a token that was not its value, pending makes
            // CfgNextInSection take that token next instead of reading past it.
            pending = PrfxReadKey(*k, t, in, &reading) == CFG_PENDING;
            continue;
        }
        const PrfxFlagWord* w = PrfxFlagWords;
        while (w->word && strcmp(w->word, t->text) != 0)
            w++;
        if (w->word) PrfxApplyFlag(*w);
        // Any other word is passed over.
    }
    CfgSetKey(nullptr);
    // This has to wait for the end of the keys, since the highest index is not known before. It
    // also runs with -1, when the file set no colour.
    MergeColourDefaults(ColourTable, reading.highestColour);
}

// ---------------------------------------------------------------------------------------------
// Sections after the keys, in the only order they are read.

bool PrfxRecentValuesSection(FILE* in, ConfigToken* t) {
    // List numbers start at 1 and 0 means that the tag belongs to no list. In that case no token
    // has been read, so the caller still has the tag in hand and can pass the section over.
    int list = RecentValueList(t->text);
    if (!list) return false;
    bool pending = false;
    while (CfgNextInSection(t, in, &pending)) {
        // An unquoted word is reported and dropped alone; the quoted values after it are still
        // taken.
        if (!(t->quoted & CFG_QUOTED)) {
            CfgProblem("'%.40s' is not a quoted value and was passed over", t->text);
            continue;
        }
        if (!CfgListAppendText(&Profile.recentValues[list - 1], t->text, t->length))
            CfgProblem("no storage for a remembered value");
    }
    return true;
}

// Passes over a section the profile does not know, up to the next section tag.
void PrfxSkipSection(FILE* in, ConfigToken* t) {
    CfgProblem("the section '%s' is not known and was passed over", t->text);
    // The tag itself must be left behind first. CfgSkipToTag begins with the token in hand and
    // would stop at once on this tag, and the loop in PrfxReadSections would meet the same section
    // for ever. The message above needs the tag's text, so it comes before this read.
    ReadToken(t, in, 0);
    CfgSkipToTag(t, in);
}

// The sections are taken in whatever order they stand (the writer keeps one order), so that
// a file arranged by hand loses none of them; the first "QM:" ends the profile.
void PrfxReadSections(FILE* in, ConfigToken* t) {
    // The position of a tag is the index into Profile.bands, so this order must agree with the
    // letters T, H, F in WriteProfile.
    static const char* const bandTags[PRINT_BAND_COUNT] = {"PRT:", "PRH:", "PRF:"};
    while (CfgIsTag(t) && !CfgIsTagOf(t, "QM:")) {
        char section[8];
        snprintf(section, sizeof(section), "%s", t->text);
        CfgSetSection(section);
        // When no tag matches, band ends as PRINT_BAND_COUNT, and the section is tried against the
        // other tags.
        int band = 0;
        while (band < PRINT_BAND_COUNT && !CfgIsTagOf(t, bandTags[band]))
            band++;
        if (band < PRINT_BAND_COUNT)
            ReadPrintSection(in, &Profile.bands[band], t);
        else if (CfgIsTagOf(t, "FLK:"))
            ReadFilterSection(in, t);
        else if (CfgIsTagOf(t, "MNU:"))
            ReadUsageSection(t, in);
        else if (CfgIsTagOf(t, "DLG:"))
            ReadDlgSection(in, &GlobalDialogSettings, AllLevelMask[0], AllLevelMask[1], t);
        else if (CfgIsTagOf(t, "GDG:"))
            ReadDefaultListSection(in, t);
        else if (CfgIsTagOf(t, "PDG:"))
            ReadPredefinedDialog(in, t);
        else if (CfgIsTagOf(t, "JXS:"))
            CfgReadTextList(in, t, &Profile.scriptHistory);
        else if (!PrfxRecentValuesSection(in, t))
            PrfxSkipSection(in, t);
        // When the reader stopped at the next tag, as it should, this moves nothing.
        CfgSkipToTag(t, in); // whatever a reader left over is not lost in the next section
    }
    CfgSetSection(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Defaults and the finishing steps

void PrfxCopy(char* target, size_t size, const char* text) {
    // Cuts the text to size - 1 characters and always ends it. The size must be at least 1,
    // because size - 1 would wrap round for 0.
    size_t n = strlen(text);
    if (n >= size) n = size - 1;
    memcpy(target, text, n);
    target[n] = '\0';
}

// Expects a zeroed structure; fields not named here default to 0 or empty. ReadProfile and
// WriteProfile share these values, and the writer leaves many keys out when they match. Changing
// one therefore changes old files: with autod 30 instead of 60, a file saved at 60 holds no
// "autod" and would read as 30.
void PrfxSetDefaults(ProfileValues* p) {
    p->chsrate = 180;
    p->maxcsl = 1000;
    p->mitems = 12;
    p->layout = 3;
    p->dsplev = -1;
    p->maxm = 1000;
    PrfxCopy(p->disr, sizeof(p->disr), "0,99");
    p->autod = 60;
    p->hsf = 10;
    p->hso = 10;
    p->cmdexp = 90;
    p->sdelay = 250;
    p->objo = 1209600;
    p->objr = 604800;
    p->objrty = 3600;
    PrfxCopy(p->dspwnd, sizeof(p->dspwnd), "qv ");
    p->csvsep = ',';
    p->snapsz = 10;
    PrfxCopy(p->loc, sizeof(p->loc), "C");
    PrfxCopy(p->wsnd, sizeof(p->wsnd), "beep");
    PrfxCopy(p->asnd, sizeof(p->asnd), "beep");
    PrfxCopy(p->tf1, sizeof(p->tf1), "Last Refresh on %D - %d %m %y (%t)");
    PrfxCopy(p->tf2, sizeof(p->tf2), "%d %m %y (%t)");
    PrfxCopy(p->tf3, sizeof(p->tf3), "%t");
    p->httpport = 80;
    // The directory is joined to the name without a separator, so CSConfigDir must be set before
    // this runs and must end with one. The format is "%s" followed by "tarvo.pdf".
    snprintf(p->hlp, sizeof(p->hlp), "%starvo.pdf", CSConfigDir);
    snprintf(p->filtdir, sizeof(p->filtdir), "%s", CSConfigDir);
    p->prnsp = 50;
    p->prnvm = 10;
    p->prnhm = 10;
    p->prnvo = 5;
    p->prnho = 5;
    p->msgformat = MSGFORMAT_DEFAULT;
    p->dq = DQ_DEFAULT;
    p->eventRetryInterval = 60;
    p->eventSlotLength = 180;
    p->alarmBlinkTicks = 1;
    p->defaultAuthority = {0xFFFFFFFF, 0xFFFFFFFF}; // everything, until the authorities say
    for (PrintBand& band : p->bands)
        band.margin = 100;
}

void PrfxSetLocale() {
    // A refused name returns null and leaves the locale as it was; the second call then only asks
    // for the one in force. Either way Profile.loc ends up naming the locale in effect, and that
    // is what the next save compares with the default.
    const char* name = setlocale(LC_CTYPE, Profile.loc);
    if (!name) {
        CfgProblem("the locale '%.50s' is not known", Profile.loc);
        name = setlocale(LC_CTYPE, nullptr);
    }
    if (name) PrfxCopy(Profile.loc, sizeof(Profile.loc), name);
}

void PrfxFitPlacement(ProfileRect* rect) {
    // Nothing stored stays so: the window then opens at its own natural size and place, not
    // at a third of the screen in its corner.
    if (rect->cx == 0 && rect->cy == 0) return;
    const CSScreenMetrics& m = ScreenMetrics;
    // With several monitors the window goes to the one it overlaps more, and a tie goes to the
    // primary. A box at x 1900, 400 wide, across screens of equal height that meet at 1920 has 20
    // columns on the left and 380 on the right, so the right one is taken.
    WindowBox box = {rect->x, rect->y, rect->cx, rect->cy};
    const RECT* area = &m.virtualScreen;
    if (m.monitorCount > 1 && !(AppOptions.po2 & PO2_NO_INTEGRAL_MONITOR))
        area = RectOverlapArea(&box, &m.second) > RectOverlapArea(&box, &m.primary) ? &m.second
                                                                                    : &m.primary;
    // An area without width or height would spoil the stored rectangle, so the rectangle is left
    // as it was read.
    if (area->right <= area->left || area->bottom <= area->top) return; // not measured
    FitRectToArea(area, &box, true, true);
    *rect = {box.x, box.y, box.cx, box.cy};
}

// Needs the keys already read, since PO2_NO_INTEGRAL_MONITOR affects the choice of area. The
// PRF_DLGAPIEX rectangle is not fitted and stays as the file gave it.
void PrfxFitPlacements() {
    PrfxFitPlacement(&Profile.mainWindow);
    PrfxFitPlacement(&Profile.networkWindow);
    for (int i = 0; i < PRF_PLACEMENT_COUNT; i++)
        if (i != PRF_DLGAPIEX) PrfxFitPlacement(&Profile.placements[i]);
}

// ReadProfile calls this even when there was no file or no "AP:" section, so plain defaults are
// finished in the same way. It must come after the keys, which would otherwise overwrite what is
// set here, and before the session ends, so that a locale problem gets into the message.
void PrfxFinish() {
    PrfxSetLocale();
    GetTimeZoneOffset();
    PrfxFitPlacements();
    if (!Profile.npfont.faceName[0]) PrfxCopy(Profile.npfont.faceName, 36, "Courier");
    if (Profile.npfont.height == 0) Profile.npfont.height = 8;
    // A "dq" key replaces the whole word, so these bits are put back after reading.
    Profile.dq |= DQ_ALWAYS;
    // The variable counts by being present; its value is not looked at.
    if (getenv("RT58_NO_READ_AHEAD")) AppOptions.po3 |= PO3_NO_READ_AHEAD;
}

// ---------------------------------------------------------------------------------------------
// Writing

void PrfxWriteFlagWords(FILE* out) {
    for (const PrfxFlagWord* w = PrfxFlagWords; w->word; w++) {
        // "cntr" shares bit 0x1 with "list", which is written for the cleared state. The set state
        // needs no word as long as it is the default.
        if (strcmp(w->word, "cntr") == 0) continue;
        // For a bit with two words exactly one of them matches: with SET_CONFIRMS clear,
        // "nconfirms" is written and "confirms" is not.
        if (PrfxFlagState(*w)) fprintf(out, "%s ", w->word);
    }
}

// A quoted value of at most its field's length on its own line, when it is not the default.
void PrfxWriteText(FILE* out, const char* key, const char* value, size_t size,
                   const char* defaultValue) {
    if (strncmp(value, defaultValue, size) == 0) return;
    fprintf(out, "%s=", key);
    // Passing the field size and not -1 keeps trailing blanks. They matter for texts such as the
    // "dspwnd" default "qv ", which differs from "qv".
    WriteQuotedString(static_cast<int>(size), value, out);
    putc('\n', out);
}

void PrfxWriteFont(FILE* out, const FontSpec* font, const char* key, const char* sizeKey,
                   const char* charsetKey) {
    // Without a face the size and character set are not written either, so changes to those alone
    // do not last beyond the session.
    if (!font->faceName[0]) return;
    char prefix[20];
    snprintf(prefix, sizeof(prefix), "%s=", key);
    WriteFontKey(out, font, prefix);
    fprintf(out, "%s=%ld\n", sizeKey, static_cast<long>(font->height));
    // A character set of 0 can be left out, because the zeroed profile gives 0 when the key is
    // absent.
    if (font->charSet) fprintf(out, "%s=%d\n", charsetKey, font->charSet);
}

void PrfxWriteShort(FILE* out, const char* key, int16_t value, int16_t defaultValue) {
    if (value != defaultValue) fprintf(out, "%s=%d\n", key, value);
}

void PrfxWriteKeys(FILE* out, const ProfileValues& d) {
    const ProfileValues& p = Profile;
    // The version written is the constant 702, not the Profile.ver that was read.
    fprintf(out, "\nAP:\nver=%d x=%ld y=%ld cx=%ld cy=%ld\n", 702, (long)p.mainWindow.x,
            (long)p.mainWindow.y, (long)p.mainWindow.cx, (long)p.mainWindow.cy);
    fprintf(out, "vx=%ld vy=%ld vcx=%ld vcy=%ld\n", (long)p.networkWindow.x,
            (long)p.networkWindow.y, (long)p.networkWindow.cx, (long)p.networkWindow.cy);
    fprintf(out, "chstype=%hd chsrate=%hd maxcsl=%d mitems=%d\n", p.chstype, p.chsrate, p.maxcsl,
            p.mitems);

    // Values are written when they differ from their defaults, so that every value, 0 and
    // the empty text included, reads back as it was.
    PrfxWriteFlagWords(out);
    if (p.layout != d.layout) fprintf(out, "layout=%d ", p.layout);
    if (p.dsplev != d.dsplev) fprintf(out, "dsplev=%d ", p.dsplev);
    if (p.maxm != d.maxm) fprintf(out, "maxm=%d ", p.maxm);
    PrfxWriteText(out, "disr", p.disr, sizeof(p.disr), d.disr);
    if (AppOptions.toolbar != PREF_TOOLBAR_DEFAULT)
        fprintf(out, "tb=%d ", static_cast<int>(AppOptions.toolbar));
    if (p.autod != d.autod) fprintf(out, "autod=%d ", p.autod);
    if (p.hsf != d.hsf) fprintf(out, "hsf=%d ", p.hsf);
    if (p.hso != d.hso) fprintf(out, "hso=%d ", p.hso);
    if (p.cmdexp != d.cmdexp) fprintf(out, "cmdexp=%d ", p.cmdexp);
    if (p.sdelay != d.sdelay) fprintf(out, "sdelay=%d ", p.sdelay);
    fprintf(out, "objo=%d objr=%d objrty=%d ", p.objo, p.objr, p.objrty);
    PrfxWriteText(out, "dspwnd", p.dspwnd, sizeof(p.dspwnd), d.dspwnd);
    putc('\n', out);

    fprintf(out, "qmlistwid=%d\n", p.qmlistwid);
    // A separator of 0 cannot be written: it would come out as an empty quoted string, which
    // PrfxCsvSep refuses.
    if (p.csvsep && p.csvsep != d.csvsep) {
        char sep[2] = {p.csvsep, '\0'};
        fputs("csvsep=", out);
        WriteQuotedString(1, sep, out);
        putc('\n', out);
    }
    for (int i = 0; i < PRF_PLACEMENT_COUNT; i++) {
        const ProfileRect& r = p.placements[i];
        fprintf(out, "%s=%d %d %d %d \n", PrfxPlacementKeys[i], r.x, r.y, r.cx, r.cy);
    }

    // Each mask must come before its word, as the reader applies the mask it has seen so far. All
    // ones for "po" and "po2" make the saved words replace the defaults completely.
    fprintf(out, "pom=%X po=%X po2m=%X po2=%X po3m=%X po3=%X ", 0xFFFFFFFFu, AppOptions.po,
            0xFFFFFFFFu, AppOptions.po2, 0x7Fu, AppOptions.po3);
    uint32_t snap = AppOptions.settings & (SET_SNAP_QM | SET_SNAP_GRID);
    // "none" must be written out: without any "snap" key the reader would leave the snap bits of
    // the default settings as they are. With both bits set, two keys are written, and the reader
    // joins them.
    if (!snap) fputs("snap=none ", out);
    if (snap & SET_SNAP_QM) fputs("snap=qm ", out);
    if (snap & SET_SNAP_GRID) fputs("snap=grid ", out);
    fprintf(out, "snapsz=%d\n", p.snapsz);

    PrfxWriteText(out, "loc", p.loc, sizeof(p.loc), d.loc);
    PrfxWriteText(out, "st", p.st, sizeof(p.st), d.st);
    PrfxWriteText(out, "wsnd", p.wsnd, sizeof(p.wsnd), d.wsnd);
    PrfxWriteText(out, "asnd", p.asnd, sizeof(p.asnd), d.asnd);
    PrfxWriteText(out, "tf1", p.tf1, sizeof(p.tf1), d.tf1);
    PrfxWriteText(out, "tf2", p.tf2, sizeof(p.tf2), d.tf2);
    PrfxWriteText(out, "tf3", p.tf3, sizeof(p.tf3), d.tf3);
    if (p.httpport != d.httpport && p.httpport != 0) fprintf(out, "httpport=%d\n", p.httpport);
    PrfxWriteText(out, "httproot", p.httproot, sizeof(p.httproot), d.httproot);
    PrfxWriteText(out, "httpincl", p.httpincl, sizeof(p.httpincl), d.httpincl);
    PrfxWriteText(out, "httpexcl", p.httpexcl, sizeof(p.httpexcl), d.httpexcl);
    PrfxWriteText(out, "httphost", p.httphost, sizeof(p.httphost), d.httphost);
    PrfxWriteText(out, "httpuser", p.httpuser, sizeof(p.httpuser), d.httpuser);
    PrfxWriteText(out, "httppwh", p.httppwh, sizeof(p.httppwh), d.httppwh);
    PrfxWriteText(out, "expfile", p.expfile, sizeof(p.expfile), d.expfile);
    PrfxWriteText(out, "hlp", p.hlp, sizeof(p.hlp), d.hlp);
    PrfxWriteText(out, "filtdir", p.filtdir, sizeof(p.filtdir), d.filtdir);
    PrfxWriteText(out, "trust", p.trust, sizeof(p.trust), d.trust);

    PrfxWriteFont(out, &p.font, "font", "fontsize", "charset");
    PrfxWriteFont(out, &p.npfont, "npfont", "npfontsize", "npcharset");
    PrfxWriteShort(out, "prnsp", p.prnsp, d.prnsp);
    PrfxWriteShort(out, "prnvm", p.prnvm, d.prnvm);
    PrfxWriteShort(out, "prnhm", p.prnhm, d.prnhm);
    PrfxWriteShort(out, "prnvo", p.prnvo, d.prnvo);
    PrfxWriteShort(out, "prnho", p.prnho, d.prnho);
    // This font is written here and not by PrfxWriteFont because it has a point size key where the
    // others have a character set.
    if (p.pfont.faceName[0]) {
        WriteFontKey(out, &p.pfont, "pfont=");
        fprintf(out, "pfontsize=%ld\npfontpsize=%ld\n", (long)p.pfont.height,
                (long)p.pfont.pointSize);
    }

    // The number and the letters form one word with no blank between them: 0x901 is written as
    // "1hn_", and PrfxReadLetters builds 0x901 from it again.
    fprintf(out, "msgformat=%u", p.msgformat & 0xFF);
    PrfxWriteLetters(out, p.msgformat, PrfxMsgFormatLetters);
    fputs(" msgformat2=", out);
    PrfxWriteLetters(out, p.msgformat2, PrfxMsgFormat2Letters);
    fputs("\ndq=", out);
    PrfxWriteLetters(out, p.dq, PrfxDqLetters);
    putc('\n', out);
    if (p.ccsid) fprintf(out, "ccsid=%d\n", p.ccsid);
    if (p.tz) fprintf(out, "tz=%d\n", p.tz);
    for (int i = 0; i < COLOUR_COUNT; i++) {
        fprintf(out, "clr%d=%ld ", i, static_cast<long>(ColourTable[i].colour));
        // Four colours stand on a line, with a break after index 3, 7 and so on. The second test
        // ends a last line that is not full, without adding an empty one when it is.
        if (i % 4 == 3 || i == COLOUR_COUNT - 1) putc('\n', out);
    }
    if (p.disabledProblems) {
        fputs("prb=", out);
        for (int i = 0; i < PROBLEM_CHECKS; i++)
            if (p.disabledProblems & (1u << i)) fprintf(out, "%d ", i);
        // The -1 is what ends the list for PrfxProblems; without it the next key would be reported
        // as a broken list. Bits 0 and 3 are written as "prb=0 3 -1".
        fputs("-1 \n", out);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

int FindProfileSection(FILE* in) {
    // Looks for a line that begins with "AP:" in its first column and returns 0 with the stream at
    // the line after it, or 1 at the end of the file. The rest of the tag's line is used up, so
    // keys standing on it would not be read.
    for (;;) {
        char line[256];
        int n = 0;
        int c;
        // Characters beyond 255 are read but not kept, so the tail of a long line is not mistaken
        // for a new line.
        while ((c = getc(in)) != EOF && c != '\n')
            if (n < 255) line[n++] = static_cast<char>(c);
        // The lexer has not started yet, so the lines passed here are counted by hand; otherwise
        // the line numbers in later problem messages would be too low.
        if (c == '\n') CfgLineNumber++;
        if (n >= 3 && memcmp(line, "AP:", 3) == 0) return 0;
        if (c == EOF) return 1;
    }
}

void FreeProfile() {
    for (PrintBand& band : Profile.bands) {
        // The array holds the addresses of the pointers, so that the null below lands in the band
        // itself. That makes a second call harmless and keeps no freed block in reach.
        char** texts[] = {&band.left,        &band.center,      &band.right,
                          &band.expanded[0], &band.expanded[1], &band.expanded[2]};
        for (char** t : texts) {
            if (*t) CSFreeMem(*t);
            *t = nullptr;
        }
    }
    CSListFree(&Profile.scriptHistory);
    for (CSList& list : Profile.recentValues)
        CSListFree(&list);
}

int ReadProfile(int keysOnly) {
    if (CSTraceOn) CSTraceEntry("ReadProfile");
    // The old texts and lists must be freed before the structure is zeroed, since the zeroing
    // wipes the only pointers to them that the profile holds.
    FreeProfile();
    memset(&Profile, 0, sizeof(Profile));
    PrfxSetDefaults(&Profile);
    AppOptions.settings = PREF_SETTINGS_DEFAULT;
    AppOptions.po = PREF_PO_DEFAULT;
    AppOptions.po2 = PREF_PO2_DEFAULT;
    AppOptions.po3 = PREF_PO3_DEFAULT;
    AppOptions.toolbar = PREF_TOOLBAR_DEFAULT;
    ViewOptions = VIEW_DEFAULT;

    // The session must begin before FindProfileSection, because it sets the line counter back to 1
    // and that function then counts on from there.
    CfgProblemsBegin(ConfigPath);
    FILE* in = ConfigPath ? fopen(ConfigPath, "r") : nullptr;
    if (in && FindProfileSection(in) == 0) {
        ConfigToken* token = static_cast<ConfigToken*>(CSGetMem(sizeof(ConfigToken)));
        // Without storage for the token no key is read, and the profile keeps its defaults, just
        // as when the file or its section is absent.
        if (token) {
            PrfxReadKeys(in, token);
            // The keys end either at a section tag, still in the token, or at the end of the file,
            // where there is nothing more to read. With keysOnly set, the sections are left unread
            // and their lists stay empty.
            if (!keysOnly && CfgIsTag(token)) PrfxReadSections(in, token);
            CSFreeMem(token);
        }
    }
    PrfxFinish();
    if (in) fclose(in);
    // Asked before CfgProblemsEnd closes the session. The atomic OR adds the flag without losing
    // bits that another thread may be setting in the same word.
    if (CfgProblemsFound())
        __atomic_fetch_or(&ProgramState, PROGRAM_CONFIG_DAMAGED, __ATOMIC_SEQ_CST);
    CfgProblemsEnd(MainWindow);
    // A file of its own, with problems of its own.
    ReadAuthorities();
    if (CSTraceOn) CSTraceExit("ReadProfile", 0);
    return 0;
}

void WriteProfile(FILE* out) {
    // The defaults are rebuilt on every save, since some depend on CSConfigDir. The structure is
    // static and therefore shared, so two saves must not run at the same time.
    static ProfileValues defaults;
    memset(&defaults, 0, sizeof(defaults));
    PrfxSetDefaults(&defaults);
    PrfxWriteKeys(out, defaults);

    static const char letters[PRINT_BAND_COUNT] = {'T', 'H', 'F'};
    for (int i = 0; i < PRINT_BAND_COUNT; i++)
        WritePrintSection(letters[i], out, &Profile.bands[i]);
    WriteFilterSection(out);
    fputs("MNU:\n", out);
    UsageWrite(out);
    putc('\n', out);
    WriteDlgSections(GlobalDialogSettings, out);
    WriteDefaultListSections(out);
    WritePredefinedDialogs(out);
    if (Profile.scriptHistory.count) {
        fputs("\nJXS:\n", out);
        CfgWriteTextList(out, &Profile.scriptHistory);
    }
    // List numbers run from 1 while the array runs from 0. The tag written must be one that
    // RecentValueList turns back into the same number, or the values would return in another list
    // or be passed over.
    for (int list = 1; list <= RECENT_VALUE_LISTS; list++) {
        if (!Profile.recentValues[list - 1].count) continue;
        fprintf(out, "%s\n", RecentValueTag(list));
        CfgWriteTextList(out, &Profile.recentValues[list - 1]);
    }
}
