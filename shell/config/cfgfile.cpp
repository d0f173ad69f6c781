// TARVO.CFG as a whole: reading the locations with their sub-sections, and writing the file
// through the ".CFN" file, which replaces the old file (kept as ".BAK") only once it is
// complete and on disk.
#include "cfgfile.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "cssettings.h"
#include "csfile.h"
#include "csmem.h"
#include "cstrace.h"
#include "event.h"
#include "httpserve.h"
#include "location.h"
#include "pcfdlg.h"
#include "pcftables.h"
#include "prf.h"

// Turns the text of the configuration file into entries of LocationTree and back. On reading, a
// "QM:" header and its keys fill a template, AddLocation makes the tree entry from it, and the
// sub-sections that follow are read straight into that entry. One ConfigToken passes through the
// readers, and what it holds when one returns is where the next goes on. Flags in ProgramState
// link the two directions: without PROGRAM_CONFIG_CHANGED nothing is written, and
// PROGRAM_CONFIG_DAMAGED, set by a read with problems, makes the writer ask before it replaces the
// file. Values left out on writing count on the defaults set on reading, so the two sides must
// change together.
bool ConfigProblemsWithProfile = false;
// Set anew by each read: true when storage for a client channel definition ran out or a problem
// was noted. A missing file leaves it false.
bool ConfigNotReadWhole = false;
// Lets the writer save a configuration without locations over a file that holds some. While it is
// false, such a save is refused.
bool ConfigLocationsRemoved = false;

// Mode "w" empties a file already there, such as one left by a save that was cut short, so the
// writer looks into the ".CFN" file before it calls this.
static FILE* CfgxOpenNewFile(const char* path) {
    return fopen(path, "w");
}
// The writer opens the new file through this pointer, so another opener can be put in its place.
// One must return null on failure and leave the reason for GetLastError, which the caller reads
// next.
FILE* (*CfgOpenNewFile)(const char* path) = CfgxOpenNewFile;

namespace {

// The key by which CfgxReadChannel finds the template. If no template bears this title, the "CLN:"
// sections are passed over with a message.
constexpr const char* CfgxChannelTitle = "Client Channel Definition";
constexpr uint32_t CFGX_EXPORT_KINDS = 4095; // every object kind exported
constexpr int CFGX_KEPT_NUMBERS = 999;       // numbered names tried for a file kept as read

// ---------------------------------------------------------------------------------------------
// "QM:" keys

struct CfgxLocationFlag {
    // The word as it stands in the file, without a value. A null word ends the table, and both the
    // reading and the writing loop stop there.
    const char* word;
    // The bit of Location::options that the word sets. A cleared bit is saved by leaving the word
    // out, which works because the template starts with these bits at zero.
    uint32_t option;
};
// In the order they are written.
constexpr CfgxLocationFlag CfgxLocationFlags[] = {
    {"xrs", LO_XRS},
    {"lognm", LO_LOGICAL_NAME},
    {"csl", LO_LOG_CONSOLE},
    {"qsg", LO_QSG},
    {"auto", LO_AUTO_CONNECT},
    {"nc", LO_NO_COMMANDS},
    {"nau", LO_NO_AUTO_UPDATE},
    {"alarm", LO_ALARM},
    {"loop", LO_LOOP},
    {"network", LO_NETWORK},
    {"client", LO_CLIENT},
    {"single", LO_SINGLE_THREAD},
    {"usrp", LO_USERID_PROMPT},
    {"ps", LO_PUBSUB},
    {"http", LO_HTTP},
    {"httpd", LO_HTTP_DEFAULT},
    {"uco", LO_UPPER_OBJECTS},
    {"uce", LO_UPPER_EXITS},
    {"ucn", LO_UPPER_NAMELISTS},
    {"expa", LO_AUTO_EXPORT},
    {"expd", LO_EXPORT_DEFAULTS},
    {"exps", LO_EXPORT_SYSTEM},
    {"expc", LO_EXPORT_DIFFERENCES},
    {"ndftd", LO_NO_DEFAULTS},
    {"objd", LO_DOWNLOAD_OBJECTS},
    {"dra", LO_NO_READ_AHEAD},
    {nullptr, 0},
};

// The values index CfgxQmKeys, so both lists must keep the same order. A key added here needs its
// word at the same place there and a case in CfgxReadQmKey.
enum CfgxQmKey {
    QK_JX,
    QK_GRP,
    QK_RQ,
    QK_RP,
    QK_CQ,
    QK_SQ,
    QK_PSQ,
    QK_VIAQM,
    QK_CMDOK,
    QK_CMDFAIL,
    QK_NNAMES,
    QK_USR,
    QK_RETRYINT,
    QK_DISCINT,
    QK_INTERVAL,
    QK_CL,
    QK_CLN,
    QK_UX,
    QK_UY,
    QK_EXPF,
    QK_EXPTY,
    QK_EXPDY,
    QK_EXPFR,
    QK_EXPI,
    QK_EXPT,
    QK_EXPM,
    QK_EXPO,
    QK_DISABLED,
    QK_NPSAI,
    QK_COUNT
};
// Searched from the front up to the null entry; the index of the match is then used as a
// CfgxQmKey.
constexpr const char* CfgxQmKeys[] = {
    "jx",    "grp",     "rq",     "rp",       "cq",       "sq",      "psq",      "viaqm",
    "cmdok", "cmdfail", "nnames", "usr",      "retryint", "discint", "interval", "cl",
    "cln",   "ux",      "uy",     "expf",     "expty",    "expdy",   "expfr",    "expi",
    "expt",  "expm",    "expo",   "disabled", "npsai",    nullptr,
};
// Catches a word or key added on one side only. Two words that changed places would pass, since
// just the number of entries is compared.
static_assert(sizeof(CfgxQmKeys) / sizeof(CfgxQmKeys[0]) == QK_COUNT + 1, "one word a key");

// "interval": AeBxCeD, each 'e' part and the 'x' part optional.
void CfgxParseInterval(const char* text, Location* l) {
    // Walks the text once, with strtol leaving the end of each number in 'end'. "30e5x600" gives
    // 30, 5, 600 and 0; "30" alone gives 30, 0, 1800 and 0.
    const char* p = text;
    char* end = nullptr;
    l->monitorInterval = static_cast<int32_t>(strtol(p, &end, 10));
    l->monitorInterval2 = 0;
    // Stands when there is no 'x' part. WriteLocation uses the same 1800 to decide whether the key
    // can be left out, so the two must agree.
    l->failInterval = 1800;
    l->failInterval2 = 0;
    p = end;
    if (*p == 'e') {
        l->monitorInterval2 = static_cast<int32_t>(strtol(p + 1, &end, 10));
        p = end;
    }
    if (*p == 'x') {
        l->failInterval = static_cast<int32_t>(strtol(p + 1, &end, 10));
        p = end;
        if (*p == 'e') {
            l->failInterval2 = static_cast<int32_t>(strtol(p + 1, &end, 10));
            p = end;
        }
    }
    // Anything after the last part understood is reported, but the numbers read up to there stay
    // in force: "30e5z" still sets 30 and 5.
    if (*p) CfgProblem("'%.40s' is not of the form AeBxCeD", text);
}

// Reads a text value into new storage (null for an empty value), freeing the old one.
int CfgxReadOwnText(ConfigToken* t, FILE* in, char** target) {
    // A result other than 0 means the token was not taken as a value. It is handed up unchanged so
    // that the section loop can look at the same token as the next key.
    if (int pending = CfgReadValueToken(t, in)) return pending;
    if (t->length == 0) return 0;
    char* copy = static_cast<char*>(CSGetMem(t->length + 1));
    if (!copy) {
        CfgProblem("no storage for the value");
        return 0;
    }
    // The copy is complete before the old text is freed, so running out of storage leaves the
    // target as it was. The extra byte brings the terminator along.
    memcpy(copy, t->text, t->length + 1);
    if (*target) CSFreeMem(*target);
    *target = copy;
    return 0;
}

// Reads the value of one key into the template. The result tells the caller whether the token
// still has to be looked at: CFG_PENDING when the value was missing and the next word is already
// in the token, as the value readers report it. Keys that are plain words return 0 without reading
// on.
int CfgxReadQmKey(int key, Location* l, FILE* in, ConfigToken* t) {
    int32_t value;
    int rc;
    switch (key) {
    case QK_JX:
        return ReadStringValue(l->monitorQueue, LOC_NAME, in, t);
    case QK_GRP:
        return ReadStringValue(l->groupName, LOC_NAME, in, t);
    case QK_RQ:
        return ReadStringValue(l->replyQueue, LOC_NAME, in, t);
    case QK_RP:
        return ReadStringValue(l->replyPrefix, LOC_NAME, in, t);
    case QK_CQ:
        return ReadStringValue(l->commandQueue, LOC_NAME, in, t);
    case QK_SQ:
        return ReadStringValue(l->serverQueue, LOC_NAME, in, t);
    case QK_PSQ:
        return ReadStringValue(l->brokerQueue, LOC_NAME, in, t);
    case QK_VIAQM:
        return ReadStringValue(l->viaName, LOC_NAME, in, t);
    case QK_CMDOK:
        return ReadStringValue(l->cmdOkTemplate, sizeof(l->cmdOkTemplate), in, t);
    case QK_CMDFAIL:
        return ReadStringValue(l->cmdFailTemplate, sizeof(l->cmdFailTemplate), in, t);
    case QK_NNAMES: {
        // The names go through a temporary copy because SetNetworkNames keeps them in a string of
        // its own kind, released with CSStrRelease. The copy can therefore be freed at once.
        char* names = nullptr;
        rc = CfgxReadOwnText(t, in, &names);
        if (names) {
            SetNetworkNames(names, l);
            CSFreeMem(names);
        }
        return rc;
    }
    case QK_USR:
        return CfgxReadOwnText(t, in, &l->userId);
    case QK_RETRYINT:
        return ReadIntValue(t, in, &l->retryInterval);
    case QK_DISCINT:
        return ReadIntValue(t, in, &l->discInterval);
    case QK_INTERVAL:
        // Does not use ReadIntValue, since the value is up to four numbers in one word. An empty
        // value leaves the four fields as they were.
        if (int pending = CfgReadValueToken(t, in)) return pending;
        if (t->length == 0)
            CfgProblem("the value is missing");
        else
            CfgxParseInterval(t->text, l);
        return 0;
    case QK_CL:
    case QK_CLN:
        rc = ReadPooledString(t, in, &l->repository);
        // Both keys fill the same field; this bit alone tells a namelist from a plain repository,
        // and WriteLocation chooses between "cln" and "cl" by it.
        if (key == QK_CLN) l->status = l->status | static_cast<LONG>(LS_REPOS_NAMELIST);
        return rc;
    case QK_UX:
    case QK_UY:
        // Elements 2 and 3 of pictureLayout hold the two values, and WriteLocation takes them from
        // the same places. Either key alone marks the picture as placed and saved, so the next
        // save writes both.
        rc = ReadIntValue(t, in, &l->pictureLayout[key == QK_UX ? 2 : 3]);
        l->status = l->status | static_cast<LONG>(LS_PIC_PLACED | LS_PIC_SAVED);
        return rc;
    case QK_EXPF:
        return ReadStringValue(l->exportFile, sizeof(l->exportFile), in, t);
    case QK_EXPTY:
        return ReadIntValue(t, in, &l->exportType);
    case QK_EXPDY:
        return ReadIntValue(t, in, &l->exportDay);
    case QK_EXPFR:
        return ReadIntValue(t, in, &l->exportTime);
    case QK_EXPI:
        return ReadIntValue(t, in, &l->exportGeneration);
    case QK_EXPT:
        return ReadIntValue(t, in, &l->exportLastTime);
    case QK_EXPM:
    case QK_EXPO:
        // "expm" clears the bits it names and "expo" sets them, so their order in the file
        // matters. The template starts with 4095; "expm=4095 expo=5" first gives 0 and then 5. The
        // other way round the result would be 0. The zero start makes a value that could not be
        // read change nothing.
        value = 0;
        rc = ReadIntValue(t, in, &value);
        if (key == QK_EXPM)
            l->exportKinds &= ~static_cast<uint32_t>(value);
        else
            l->exportKinds |= static_cast<uint32_t>(value);
        return rc;
    case QK_DISABLED:
        l->status = l->status | static_cast<LONG>(LS_DISABLED);
        return 0;
    case QK_NPSAI:
        // The one word here that clears an option: the template starts with LO_ALL_IDENTITIES set,
        // so only the exception is stored in the file.
        l->options &= ~LO_ALL_IDENTITIES;
        return 0;
    }
    return 0;
}

// The template a "QM:" section starts from.
void CfgxLocationTemplate(Location* l) {
    // Zeroing comes first, as the pointers must be null before CfgxReadOwnText or CfgxFreeTemplate
    // looks at them. The values set after it are the ones WriteLocation leaves out or, for the
    // export kinds, the start that "expm" and "expo" work on.
    memset(l, 0, sizeof(*l));
    l->exportKinds = CFGX_EXPORT_KINDS;
    l->exportType = 1;
    strcpy(l->brokerQueue, "SYSTEM.BROKER.CONTROL.QUEUE");
    l->options = LO_ALL_IDENTITIES;
}

// Frees what a template refused by AddLocation holds.
void CfgxFreeTemplate(Location* l) {
    // Only for a template that did not become a location; after AddLocation has accepted it, these
    // pointers must not be released here. They are set to null so that a second call does no harm.
    if (l->userId) CSFreeMem(l->userId);
    CSStrRelease(l->repository);
    CSStrRelease(l->networkNames);
    l->userId = nullptr;
    l->repository = nullptr;
    l->networkNames = nullptr;
}

// Reads the header and keys of a "QM:" section into the template. The token holds the tag
// after them (or is empty at the end).
void CfgxReadQmKeys(FILE* in, ConfigToken* t, Location* l) {
    // Called with the "QM:" tag in the token, so the first read brings the queue manager name.
    ReadToken(t, in, 0);
    bool pending = false;
    if (t->length > 0 && !CfgIsTag(t)) {
        CfgCopyCut(l->qmName, LOC_NAME, t->text, t->length, "queue manager name");
        ReadToken(t, in, 0);
        // The location name is recognised by its quotes alone and may be missing; an unquoted word
        // here is tried as the platform number instead.
        if (t->quoted & CFG_QUOTED) {
            CfgCopyCut(l->locationName, sizeof(l->locationName), t->text, t->length,
                       "location name");
            ReadToken(t, in, 0);
        }
        int32_t* numbers[] = {&l->platform, &l->cmdLevel};
        // The two numbers are optional but have a fixed order. The first token that is no number
        // ends the loop unread and is then taken as a key, so a header with one number sets the
        // platform and leaves the command level at 0.
        for (int32_t* n : numbers) {
            long v = 0;
            if (!CfgTokenNumber(t, &v)) break;
            *n = static_cast<int32_t>(v);
            ReadToken(t, in, 0);
        }
        pending = true;
    } else {
        CfgProblem("the queue manager name is missing");
        // What was found in place of the name, perhaps the next tag, is still in the token, so the
        // loop below must look at it before reading on.
        pending = true;
    }
    char section[LOC_NAME + 4];
    // Room for "QM:", the longest name and the terminator. From here on, problems are reported
    // under this section.
    snprintf(section, sizeof(section), "QM:%s", l->qmName);
    CfgSetSection(section);
    while (CfgNextInSection(t, in, &pending)) {
        // A quoted string is never a key, even if its text equals one; it is the value of a word
        // that was passed over.
        if (t->quoted) continue;
        int key = 0;
        while (CfgxQmKeys[key] && strcmp(CfgxQmKeys[key], t->text) != 0)
            key++;
        if (CfgxQmKeys[key]) {
            CfgSetKey(CfgxQmKeys[key]);
            // When the value was missing, the token already holds the next word. Without this the
            // loop would read past it and lose a key.
            pending = CfgxReadQmKey(key, l, in, t) == CFG_PENDING;
            CfgSetKey(nullptr);
            continue;
        }
        for (const CfgxLocationFlag* f = CfgxLocationFlags; f->word; f++) {
            if (strcmp(f->word, t->text) != 0) continue;
            l->options |= f->option;
            break;
        }
        // Any other word is passed over, and a value after it with it.
    }
}

// Goes on to the next "QM:" tag or the end of the file. An empty token means the end only if it
// was not quoted, since "" is a valid string. A tag already in the token is kept.
void CfgxSkipToLocation(FILE* in, ConfigToken* t, int skip) {
    while (t->length > 0 || (t->quoted & CFG_QUOTED)) {
        if (CfgIsTagOf(t, "QM:")) return;
        ReadToken(t, in, skip);
    }
}

void CfgxReadChannel(FILE* in, ConfigToken* t, Location* l, int* result) {
    DialogTemplate* templ = PCFFindDefByTitle(CfgxChannelTitle);
    if (!templ) {
        CfgProblem("client channel definitions cannot be kept; this one was passed over");
        // Reads on to the next tag, so that the fields of the definition are not taken for
        // something else.
        do {
            ReadToken(t, in, 0);
        } while (t->length > 0 && !CfgIsTag(t));
        return;
    }
    // Asks for at least one byte, so that a record size of 0 does not lead to a request for none,
    // where a null result could be mistaken for lack of storage.
    ObjectRecord* record =
        static_cast<ObjectRecord*>(CSGetMem(templ->recordSize > 0 ? templ->recordSize : 1));
    if (!record) {
        CfgProblem("no storage for the client channel definition; reading stops here");
        *result = 1;
        return;
    }
    // The record must have its initial values before RestoreObject fills in what the file holds,
    // because the storage comes uninitialised as far as this function knows.
    PCFInitData(templ, record, nullptr, 0, 0, 0);
    RestoreObject(t, in, record, templ);
    // A location keeps one definition. The earlier one is released before the pointer is
    // overwritten, or its storage would be lost.
    if (l->clientChannel) {
        CfgProblem("a second client channel definition replaced the first");
        PCFFreeData(templ, l->clientChannel, 1);
    }
    l->clientChannel = record;
}

// The sub-sections of a location, up to the next "QM:". The writer keeps one order; they are
// taken in any order, so that a file arranged by hand loses none of them. Returns 1 when
// storage for a client channel definition ran out (reading stops).
int CfgxReadSubSections(FILE* in, ConfigToken* t, Location* l, int32_t now) {
    int result = 0;
    // Each pass must move the token on, or the loop would not end: the readers do so for the tags
    // they know, and the last branch reads past an unknown one.
    while (result == 0 && CfgIsTag(t) && !CfgIsTagOf(t, "QM:")) {
        if (CfgIsTagOf(t, "CLN:")) {
            CfgxReadChannel(in, t, l, &result);
        } else if (CfgIsTagOf(t, "JXS:")) {
            CfgReadTextList(in, t, &l->scriptHistory);
        } else if (CfgIsTagOf(t, "DLG:")) {
            ReadDlgSection(in, &l->dialogSettings, l->levelMask[0], l->levelMask[1], t);
        } else if (CfgIsTagOf(t, "EVQ:")) {
            ReadEventQueueSection(in, t, l, now);
        } else {
            CfgProblem("the section '%s' is out of place and was passed over", t->text);
            ReadToken(t, in, 0);
        }
        CfgSkipToTag(t, in); // whatever a reader left over is not lost in the next section
    }
    return result;
}

// Called for each node of the walk. A later match overwrites an earlier one, so if several
// locations carry the option, the last one visited wins. The cast relies on the tree node standing
// at the start of Location.
void CfgxFindHttpDefault(CSTreeNode* node, void* found) {
    Location* l = reinterpret_cast<Location*>(node);
    if (l->options & LO_HTTP_DEFAULT) *static_cast<Location**>(found) = l;
}

// ---------------------------------------------------------------------------------------------
// Writing a location

void CfgxWriteName(FILE* out, const char* key, const char* name) {
    // The length is limited to LOC_NAME, so a name that fills its field without a terminator is
    // not read beyond it.
    fprintf(out, "%s=", key);
    WriteWordOrQuoted(static_cast<int>(strnlen(name, LOC_NAME)), name, out);
    putc('\n', out);
}

void CfgxWriteQuoted(FILE* out, const char* key, const char* text, int size) {
    fprintf(out, "%s=", key);
    WriteQuotedString(size, text, out);
    putc('\n', out);
}

void CfgxWriteLocationWalk(CSTreeNode* node, void* out) {
    WriteLocation(reinterpret_cast<Location*>(node), static_cast<FILE*>(out));
}

// ---------------------------------------------------------------------------------------------
// Safe replacement

// Shows a write problem in the OK/Cancel box; true when Cancel was chosen.
bool CfgxWriteError(const char* format, const char* name, DWORD error) {
    // The format must hold exactly one %s, which takes the name. The system's reason is added only
    // if there is an error code and the first part fitted; after a cut text, n would point beyond
    // the buffer.
    char text[MAX_PATH + 600];
    int n = snprintf(text, sizeof(text), format, name);
    if (error && n > 0 && n < static_cast<int>(sizeof(text))) {
        char reason[500];
        CSSystemErrorText(error, reason, sizeof(reason));
        snprintf(text + n, sizeof(text) - n, "%s", reason);
    }
    // The callers turn Cancel into a result of 1 and OK into 0, so after OK the program goes on
    // although the file was not written.
    return MessageBoxA(MainWindow, text, "Operation Error", MB_OKCANCEL | MB_ICONWARNING) ==
           IDCANCEL;
}

// Writes the whole file to the stream, between its first and last lines; 0, or
// ERROR_NOT_ENOUGH_MEMORY when the walk over the locations could not be made.
DWORD CfgxWriteAll(FILE* out) {
    // The pair of lines lets CfgEndsAsAnnounced find a file that was cut short: the first promises
    // the last. The last is therefore written only after the whole walk succeeded.
    fprintf(out, "%s\n", CFG_FIRST_LINE);
    WriteProfile(out);
    if (CSTreeWalkBreadth(LocationTree, CfgxWriteLocationWalk, out) != 0)
        return ERROR_NOT_ENOUGH_MEMORY; // a partial walk would drop locations
    fprintf(out, "\n%s\n", CFG_LAST_LINE);
    return 0;
}

// Tells whether a save would write at least one "QM:" section. It asks LocationIsSaved, as
// WriteLocation does, so a tree holding only temporary locations counts as empty.
bool CfgxWritesALocation() {
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        if (LocationIsSaved(reinterpret_cast<Location*>(n))) return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool SetNetworkNames(const char* text, Location* location) {
    // Null text is treated as an empty string. The string already held is handed over by address,
    // so that CSStrSet can replace it.
    int length = text ? static_cast<int>(strlen(text)) : 0;
    return CSStrSet(&location->networkNames, text, length) != 0;
}

// Keeps HttpDefaultLocation in step with the option bits. Given a location that carries
// LO_HTTP_DEFAULT, it first takes the bit from the others, so that one is left. Given null, it
// changes no bits and only looks the default up again, leaving null if there is none.
void SetHttpDefaultLocation(Location* location) {
    if (location && (location->options & LO_HTTP_DEFAULT)) {
        for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
            Location* other = reinterpret_cast<Location*>(n);
            if (other != location) other->options &= ~LO_HTTP_DEFAULT;
        }
    }
    Location* found = nullptr;
    CSTreeWalk(LocationTree, CfgxFindHttpDefault, &found);
    HttpDefaultLocation = found;
}

// Returns 1 when a required file is missing or storage for a channel definition ran out. Other
// problems are collected for the message and still give 0, so callers that need to know must look
// at ConfigNotReadWhole.
static int CfgxReadConfigFile(int mustExist) {
    int32_t now = static_cast<int32_t>(time(nullptr));
    // The sizes in the template tables need working out once per run. It must happen before a
    // client channel record is allocated by its recordSize.
    static bool sizesComputed = false;
    if (!sizesComputed) {
        PCFInitDataSizes(TemplateTableA);
        PCFInitDataSizes(TemplateTableB);
        sizesComputed = true;
    }
    FILE* in = ConfigPath ? fopen(ConfigPath, "r") : nullptr;
    ConfigNotReadWhole = false;
    if (!in) {
        __atomic_fetch_and(&ProgramState, static_cast<uint16_t>(~PROGRAM_CONFIG_EXISTS),
                           __ATOMIC_SEQ_CST);
        if (mustExist) return 1;
        // A missing file that is not required counts as a change, since the writer would otherwise
        // do nothing and the file would never be created.
        __atomic_fetch_or(&ProgramState, PROGRAM_CONFIG_CHANGED, __ATOMIC_SEQ_CST);
        return 0;
    }
    __atomic_fetch_or(&ProgramState, PROGRAM_CONFIG_EXISTS, __ATOMIC_SEQ_CST);
    __atomic_fetch_and(&ProgramState, static_cast<uint16_t>(~PROGRAM_CONFIG_DAMAGED),
                       __ATOMIC_SEQ_CST);
    int result = 0;
    CfgProblemsBegin(ConfigPath);
    ConfigToken* t = static_cast<ConfigToken*>(CSGetMem(sizeof(ConfigToken)));
    bool profileFound = t && FindProfileSection(in) == 0;
    // Every section after the "AP:" line is read (the profile's here only passed over); those
    // a damaged file hides are counted for the message.
    int firstLine = profileFound ? CfgLineNumber : 1;
    if (profileFound) {
        // The profile is read later by itself: here its strings are only passed over.
        t->length = 0;
        t->quoted = 0;
        // Goes over the profile to the first location. An empty token ends the loop as well, and
        // then no location is read.
        do {
            ReadToken(t, in, 1);
        } while (t->length > 0 && !CfgIsTagOf(t, "QM:"));
        while (CfgIsTagOf(t, "QM:") && result == 0) {
            Location tmpl;
            CfgxLocationTemplate(&tmpl);
            CfgxReadQmKeys(in, t, &tmpl);
            // A last export time later than the clock, as after the clock was set back, is cut to
            // the present.
            if (tmpl.exportLastTime > now) tmpl.exportLastTime = now;
            // Without a queue manager name nothing is added. That was already reported by
            // CfgxReadQmKeys, so the message below is only for a location that AddLocation
            // refused.
            Location* location = tmpl.qmName[0] ? AddLocation(&tmpl) : nullptr;
            if (!location) {
                if (tmpl.qmName[0])
                    CfgProblem("a second location for '%s' with monitor queue '%s' was passed "
                               "over",
                               tmpl.qmName, tmpl.monitorQueue);
                CfgxFreeTemplate(&tmpl);
                // The sub-sections belong to the refused location. They must be passed over, or
                // they would stand before the loop as a tag that is not "QM:" and end the reading.
                CfgxSkipToLocation(in, t, 1);
                continue;
            }
            // From here on the entry in the tree is filled, not the template, so what the
            // sub-sections allocate belongs to the location at once.
            result = CfgxReadSubSections(in, t, location, now);
            CfgSetSection(nullptr);
        }
    } else if (!t) {
        CfgProblem("no storage to read the file");
    }
    if (t) {
        CfgCheckSections(in, firstLine);
        if (!profileFound && CfgSectionsLost()) {
            CfgLineNumber = 1;
            CfgProblem("no line begins with 'AP:', so nothing of the file was read");
        }
        CSFreeMem(t);
    }
    fclose(in);
    if (result == 0) ProgramState = static_cast<uint16_t>(ProgramState | PROGRAM_CONFIG_CHANGED);
    int lastLine = 1;
    // Opens the file a second time, by its path, after the reading stream is closed. A file cut
    // off between two sections can read without any other problem, and only this check notices it.
    if (!CfgEndsAsAnnounced(ConfigPath, &lastLine)) {
        CfgLineNumber = lastLine;
        CfgSetSection(nullptr);
        CfgProblem("the file ends here, before its last line \"%s\": it was cut short",
                   CFG_LAST_LINE);
    }
    // Must come after the check of the last line, so that a file cut short also counts as not read
    // whole and is marked as damaged for the writer.
    ConfigNotReadWhole = result != 0 || CfgProblemsFound();
    if (CfgProblemsFound())
        __atomic_fetch_or(&ProgramState, PROGRAM_CONFIG_DAMAGED, __ATOMIC_SEQ_CST);
    // The options came straight from the file, so the default location has to be looked up now
    // that the tree is filled.
    SetHttpDefaultLocation(nullptr);
    // When the profile had problems too, those found here are held back rather than shown now.
    if (ConfigProblemsWithProfile)
        CfgProblemsHold();
    else
        CfgProblemsEnd(MainWindow);
    return result;
}

bool LocationIsSaved(const Location* l) {
    // A location is left out of the file if it is temporary or if its monitor queue name begins
    // with "ZJX.".
    return !(l->options & LO_TEMPORARY) && strncmp(l->monitorQueue, "ZJX.", 4) != 0;
}

// Writes one location with its sub-sections, in the form CfgxReadQmKeys and CfgxReadSubSections
// take. Most values equal to their default are left out. A new field needs a line here, a key in
// CfgxQmKeys and a case in CfgxReadQmKey, or it is lost at the next start.
void WriteLocation(Location* l, FILE* out) {
    if (!LocationIsSaved(l)) return;
    fputs("\nQM:", out);
    WriteWordOrQuoted(static_cast<int>(strnlen(l->qmName, LOC_NAME)), l->qmName, out);
    putc(' ', out);
    WriteQuotedString(-1, l->locationName, out);
    fprintf(out, " %ld %ld\n", static_cast<long>(l->platform), static_cast<long>(l->cmdLevel));
    if (strcmp(l->monitorQueue, "TARVO") != 0) CfgxWriteName(out, "jx", l->monitorQueue);
    if (l->groupName[0]) CfgxWriteQuoted(out, "grp", l->groupName, LOC_NAME);
    if (l->replyQueue[0]) CfgxWriteName(out, "rq", l->replyQueue);
    if (l->replyPrefix[0]) CfgxWriteQuoted(out, "rp", l->replyPrefix, LOC_NAME);
    // The default depends on the kind of queue manager, so the same queue name may be left out for
    // one location and written for another.
    const char* defaultCq =
        (l->options & LO_XRS) ? "SYSTEM.COMMAND.INPUT" : "SYSTEM.ADMIN.COMMAND.QUEUE";
    if (strcmp(l->commandQueue, defaultCq) != 0) CfgxWriteName(out, "cq", l->commandQueue);
    if (l->cmdOkTemplate[0])
        CfgxWriteQuoted(out, "cmdok", l->cmdOkTemplate, sizeof(l->cmdOkTemplate));
    if (l->cmdFailTemplate[0])
        CfgxWriteQuoted(out, "cmdfail", l->cmdFailTemplate, sizeof(l->cmdFailTemplate));
    if (l->viaName[0]) CfgxWriteQuoted(out, "viaqm", l->viaName, LOC_NAME);
    if (l->serverQueue[0]) CfgxWriteQuoted(out, "sq", l->serverQueue, LOC_NAME);
    if (strcmp(l->brokerQueue, "SYSTEM.BROKER.CONTROL.QUEUE") != 0)
        CfgxWriteQuoted(out, "psq", l->brokerQueue, LOC_NAME);
    if (l->networkNames && l->networkNames[0])
        CfgxWriteQuoted(out, "nnames", l->networkNames, CSStrLength(l->networkNames));
    if (l->retryInterval) fprintf(out, "retryint=%d\n", static_cast<int>(l->retryInterval));
    if (l->discInterval) fprintf(out, "discint=%d\n", static_cast<int>(l->discInterval));

    for (const CfgxLocationFlag* f = CfgxLocationFlags; f->word; f++) {
        if (l->options & f->option) fprintf(out, "%s ", f->word);
        // Tied to the place of "ps" in the table, not to its bit: "npsai" is written whenever
        // LO_ALL_IDENTITIES is off, also for a location without LO_PUBSUB.
        if (f->option == LO_PUBSUB && !(l->options & LO_ALL_IDENTITIES)) fputs("npsai ", out);
    }
    if (static_cast<uint32_t>(l->status) & LS_DISABLED) fputs("disabled ", out);
    // The four numbers are written together or not at all. With 30, 0, 1800 and 0 the line holds
    // "interval=30e0x1800e0"; with 60 in the first place the key is left out.
    if (l->monitorInterval != 60 || l->monitorInterval2 != 0 || l->failInterval != 1800 ||
        l->failInterval2 != 0)
        fprintf(out, "interval=%lde%ldx%lde%ld ", static_cast<long>(l->monitorInterval),
                static_cast<long>(l->monitorInterval2), static_cast<long>(l->failInterval),
                static_cast<long>(l->failInterval2));
    if (static_cast<uint32_t>(l->status) & LS_PIC_SAVED)
        fprintf(out, "ux=%d uy=%d ", static_cast<int>(l->pictureLayout[2]),
                static_cast<int>(l->pictureLayout[3]));
    putc('\n', out);

    if (l->exportFile[0]) CfgxWriteQuoted(out, "expf", l->exportFile, sizeof(l->exportFile));
    // The export type is written whenever it is not the default, 0 included.
    if (l->exportType != 1) fprintf(out, "expty=%d ", static_cast<int>(l->exportType));
    if (l->exportTime) fprintf(out, "expfr=%d ", static_cast<int>(l->exportTime));
    if (l->exportDay) fprintf(out, "expdy=%d ", static_cast<int>(l->exportDay));
    if (l->exportLastTime) fprintf(out, "expt=%d ", static_cast<int>(l->exportLastTime));
    if (l->exportGeneration) fprintf(out, "expi=%d ", static_cast<int>(l->exportGeneration));
    // Written for each saved location, "expm" first: it clears all kinds on reading, and "expo"
    // then sets exactly those wanted, whatever the template started with.
    fprintf(out, "expm=%d expo=%d\n", static_cast<int>(CFGX_EXPORT_KINDS),
            static_cast<int>(l->exportKinds));
    if (l->repository && l->repository[0]) {
        bool namelist = (static_cast<uint32_t>(l->status) & LS_REPOS_NAMELIST) != 0;
        CfgxWriteQuoted(out, namelist ? "cln" : "cl ", l->repository, CSStrLength(l->repository));
    }
    // Trailing blanks are not written, so a user id of blanks is not written at all.
    if (l->userId && l->userId[strspn(l->userId, " ")]) CfgxWriteQuoted(out, "usr", l->userId, -1);

    // The sub-sections must follow all keys, because the first tag ends the reading of keys.
    if (l->clientChannel) {
        fputs("\nCLN:\n", out);
        SaveObject(out, l->clientChannel);
    }
    if (l->scriptHistory.count) {
        fputs("\nJXS:\n", out);
        CfgWriteTextList(out, &l->scriptHistory);
    }
    WriteDlgSections(l->dialogSettings, out);
    for (CSTreeNode* n = CSTreeFirst(l->eventQueues); n; n = n->next)
        WriteEventQueue(reinterpret_cast<EventQueue*>(n), out);
}

// Finds a free name for the damaged file, puts it in 'kept' and asks the operator. Returns 1 for
// consent, 0 for refusal and -1 when no name is free or the buffer is too small. Nothing is
// renamed here.
int CfgAskToReplaceDamaged(const char* path, char* kept, size_t size) {
    size_t n = strlen(path);
    // Leaves room for a number of up to three digits and the terminator, which suits the limit of
    // 999 tries.
    if (n == 0 || n + 4 > size) return -1;
    // The name with its last letter made 'D' (TARVO.CFD), else a number before its extension.
    memcpy(kept, path, n + 1);
    kept[n - 1] = 'D';
    const char* slash = strrchr(path, '\\');
    const char* dot = strrchr(path, '.');
    // A dot counts as the start of the extension only if it comes after the last backslash; a dot
    // in a directory name must not have the number put before it. Without an extension the number
    // goes at the end.
    size_t at = dot && (!slash || dot > slash) ? static_cast<size_t>(dot - path) : n;
    // A path that already ends in 'D' would give its own name, so that case goes on to the
    // numbered names.
    bool free = strcmp(kept, path) != 0 && GetFileAttributesA(kept) == INVALID_FILE_ATTRIBUTES;
    for (int i = 1; !free && i <= CFGX_KEPT_NUMBERS; i++) {
        char number[8];
        int digits = snprintf(number, sizeof(number), "%d", i);
        if (n + static_cast<size_t>(digits) >= size) return -1;
        memcpy(kept, path, at);
        memcpy(kept + at, number, static_cast<size_t>(digits));
        // The rest of the path is copied with its terminator, then the last letter is changed. For
        // TARVO.CFG and number 1 this gives TARVO1.CFG and then TARVO1.CFD.
        memcpy(kept + at + digits, path + at, n - at + 1);
        kept[n + digits - 1] = 'D';
        free = GetFileAttributesA(kept) == INVALID_FILE_ATTRIBUTES;
    }
    if (!free) return -1;
    char question[2 * MAX_PATH + 200];
    snprintf(question, sizeof(question),
             "The configuration file '%s' could not be read whole. Save the settings as they are "
             "now and keep the file as read in '%s'?",
             path, kept);
    // "No" is the default button, so pressing Enter without reading leaves the file alone.
    return MessageBoxA(MainWindow, question, "Confirmation",
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES
               ? 1
               : 0;
}

// Checks first, then writes the new file, then swaps it in, so that the old file is untouched
// until the last step. The result is 1 only if the operator chose Cancel in an error box; 0 also
// covers nothing to do, a refusal and an error answered with OK.
static int CfgxWriteConfigFile() {
    if (!(ProgramState & PROGRAM_CONFIG_CHANGED) || SwitchReadOnly || !ConfigPath) return 0;
    char cfn[MAX_PATH];
    char bak[MAX_PATH];
    if (!CfgSiblingName(ConfigPath, "CFN", cfn, sizeof(cfn)) ||
        !CfgSiblingName(ConfigPath, "BAK", bak, sizeof(bak)))
        return CfgxWriteError("Can not open file '%s' for writing\n", ConfigPath, 0) ? 1 : 0;
    // A file that was not read whole is replaced only with the operator's consent, and then
    // kept beside the new one as it was, never as the backup: a good backup stays.
    char kept[MAX_PATH] = "";
    // The flag alone is not enough: if the damaged file has been removed since, there is nothing
    // to keep and nothing to ask.
    bool damaged = (ProgramState & PROGRAM_CONFIG_DAMAGED) &&
                   GetFileAttributesA(ConfigPath) != INVALID_FILE_ATTRIBUTES;
    if (damaged) {
        int consent = CfgAskToReplaceDamaged(ConfigPath, kept, sizeof(kept));
        if (consent < 0)
            return CfgxWriteError("Can not write to file '%s'\n", kept, ERROR_FILE_EXISTS) ? 1 : 0;
        if (consent == 0) return 0; // the file stays as it is
    }
    // No location is to be saved, but the file in place (or a new file a save cut short left)
    // holds some: they were not read, and the operator removed none; the files stay. (A file
    // not read whole that the operator agreed to replace is kept as read.)
    if (!ConfigLocationsRemoved && !CfgxWritesALocation()) {
        // The ".CFN" file is looked at too, since opening it for writing below would empty it. A
        // count of -1, for a file that cannot be read, does not stop the save.
        for (const char* holder : {damaged ? "" : ConfigPath, static_cast<const char*>(cfn)}) {
            if (CfgCountLocations(holder) > 0)
                return CfgxWriteError("The configuration was not saved: '%s' holds locations that "
                                      "this run did not read, and saving now would lose them.\n",
                                      holder, 0)
                           ? 1
                           : 0;
        }
    }

    FILE* out = CfgOpenNewFile(cfn);
    if (!out) {
        DWORD error = GetLastError();
        return CfgxWriteError("Can not open file '%s' for writing\n", cfn, error) ? 1 : 0;
    }
    // Clears an error code left by earlier calls, so that it cannot be taken for one that arose in
    // the writing.
    SetLastError(0);
    DWORD error = CfgxWriteAll(out);
    // The stream is closed even if the writing failed, since the file must be closed before it is
    // deleted. The first error is the one reported; that of the close counts only if the writing
    // had none.
    DWORD closed = CSCloseDurable(out);
    if (!error) error = closed;
    if (error) {
        // The old file stays as it is; the incomplete new one goes.
        DeleteFileA(cfn);
        return CfgxWriteError("Can not write to file '%s'\n", cfn, error) ? 1 : 0;
    }

    // Whatever stands under the configuration name is kept as the backup (or, when it was not
    // read whole, under its own kept name), also when it was created after start-up; then the
    // new file takes its place in one step.
    const char* failed = nullptr;
    error = CSReplaceFile(cfn, ConfigPath, damaged ? kept : bak, !damaged, &failed);
    if (error) return CfgxWriteError("Can not write to file '%s'\n", failed, error) ? 1 : 0;
    __atomic_fetch_or(&ProgramState, PROGRAM_CONFIG_EXISTS, __ATOMIC_SEQ_CST);
    __atomic_fetch_and(&ProgramState, static_cast<uint16_t>(~PROGRAM_CONFIG_DAMAGED),
                       __ATOMIC_SEQ_CST);
    if (CSTraceOn) CSTrace(0, "WriteConfigFile: '%s' written\n", ConfigPath);
    return 0;
}

// Replaces the last three characters, whatever they are: TARVO.CFG with "CFN" keeps the six
// characters "TARVO." and gives TARVO.CFN. The ending must have exactly three characters, as four
// bytes with the terminator are copied. Returns false for a path that is too short or does not
// fit.
bool CfgSiblingName(const char* path, const char* ending, char* name, size_t size) {
    size_t n = strlen(path);
    if (n < 3 || n >= size) return false;
    memcpy(name, path, n - 3);
    memcpy(name + n - 3, ending, 4);
    return true;
}

// False only for a file that has the announcing first line but does not end with the matching last
// line. A file without that first line passes, and so does one that cannot be opened or read.
// 'lastLine' may be null and is set only when the file was read.
bool CfgEndsAsAnnounced(const char* path, int* lastLine) {
    FILE* in = path ? fopen(path, "rb") : nullptr;
    if (!in) return true;
    size_t length = 0;
    char* text = CSReadFile(in, &length);
    fclose(in);
    if (!text) return true;
    // The lines without their line ends.
    auto lineAt = [&](size_t at, size_t* next) {
        size_t end = at;
        while (end < length && text[end] != '\n')
            ++end;
        *next = end + 1;
        size_t n = end - at;
        // The file is read in binary mode, so the carriage return is still there and would spoil
        // the comparison with the expected lines.
        if (n > 0 && text[at + n - 1] == '\r') --n;
        return std::string(text + at, n);
    };
    size_t next = 0;
    bool announced = lineAt(0, &next) == CFG_FIRST_LINE;
    // The last line that holds anything.
    std::string last;
    int lines = 0, lastAt = 0;
    for (size_t at = 0; at < length; at = next) {
        std::string line = lineAt(at, &next);
        ++lines;
        // Lines of blanks at the end do not count. For the lines "A", "B" and an empty one, the
        // last is "B" and its number is 2.
        if (line.find_first_not_of(" \t") != std::string::npos) {
            last = line;
            lastAt = lines;
        }
    }
    CSFreeMem(text);
    if (lastLine) *lastLine = lastAt > 0 ? lastAt : 1;
    return !announced || last == CFG_LAST_LINE;
}

// A trial reading that changes no locations. With 'profile' the file must also have its last line,
// if announced, and an "AP:" line; without it the tokens are checked from the start of the file.
bool CfgFileReadsWhole(const char* path, bool profile) {
    if (profile && !CfgEndsAsAnnounced(path, nullptr)) return false;
    FILE* in = fopen(path, "r");
    if (!in) return false;
    auto* t = static_cast<ConfigToken*>(CSGetMem(sizeof(ConfigToken)));
    bool whole = false;
    if (t) {
        // A session of its own, whose problems go nowhere: the file is read for real later.
        CfgProblemsBegin(path);
        if (!profile || FindProfileSection(in) == 0) {
            int firstLine = CfgLineNumber;
            // Strings are passed over whole however long; one that the file ends inside reads
            // as the end, empty (every other reads as "!").
            bool cut = false;
            while (ReadToken(t, in, 1) > 0 || (t->quoted & CFG_QUOTED))
                cut = t->length == 0;
            CfgCheckSections(in, firstLine);
            whole = !cut && !CfgProblemsFound();
        }
        CfgProblemsBegin("");
        CSFreeMem(t);
    }
    fclose(in);
    return whole;
}

// Counts the "QM:" sections without the lexer, so the problem session and line number of a reading
// are left alone. Returns -1 if the file cannot be read, which is different from a file with no
// locations.
int CfgCountLocations(const char* path) {
    FILE* in = path ? fopen(path, "rb") : nullptr;
    if (!in) return -1;
    size_t length = 0;
    char* text = CSReadFile(in, &length);
    fclose(in);
    if (!text) return -1;
    // After the "AP:" line, the lines that begin (after blanks) with the tag outside a quoted
    // string, as the lexer reads them.
    int count = 0;
    const char* p = text;
    const char* end = text + length;
    while (p < end && strncmp(p, "AP:", 3) != 0) {
        const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        p = lf ? lf + 1 : end;
    }
    // The scan starts on the "AP:" line itself, so a tag can count only after the next line end.
    bool quoted = false, lineStart = false;
    for (; p < end; ++p) {
        char c = *p;
        if (quoted) {
            // '~' takes the character after it out of play, so an escaped quote does not end the
            // string. A "QM:" at the start of a line inside a string is not counted either.
            if (c == '~' && p + 1 < end)
                ++p;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '\n') {
            lineStart = true;
            continue;
        }
        // Blanks leave lineStart as it is, so an indented tag still counts. Any other character
        // ends the start of the line, and "x QM:" is not counted.
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (lineStart && end - p >= 3 && strncmp(p, "QM:", 3) == 0) ++count;
        lineStart = false;
        if (c == '"') {
            quoted = true;
        } else if (c == ';' || c == '#') {
            const char* lf =
                static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
            // Stops one before the line end, because the loop's own step then lands on it and
            // marks the start of the next line. Landing beyond it would miss a tag right after a
            // comment.
            p = lf ? lf - 1 : end;
        }
    }
    CSFreeMem(text);
    return count;
}

// The entry points, traced.
int ReadConfigFile(int mustExist) {
    // The work is done in a function of its own so that its several returns all pass the exit
    // trace here with their result.
    if (CSTraceOn) CSTraceEntry("ReadConfigFile");
    int result = CfgxReadConfigFile(mustExist);
    if (CSTraceOn) CSTraceExit("ReadConfigFile", static_cast<uint32_t>(result));
    return result;
}

int WriteConfigFile() {
    if (CSTraceOn) CSTraceEntry("WriteConfigFile");
    int result = CfgxWriteConfigFile();
    if (CSTraceOn) CSTraceExit("WriteConfigFile", static_cast<uint32_t>(result));
    return result;
}
