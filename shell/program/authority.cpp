// The authorities file TARVO.AUT: security keywords grant or withdraw bits of a location's
// mask, "QM:" sections give the masks of one queue manager, "nomenu_" keywords remove menu
// commands. Without the file everything is allowed.
#include "authority.h"

#include <cstring>
#include <string>
#include <vector>

#include "cfglex.h"
#include "cssettings.h"
#include "cstrace.h"
#include "locinfo.h"
#include "pcfdlg.h"
#include "pcftables.h"
#include "prf.h"
#include "accesshooks.h"
#include "shell.h"

// Turns an authorities file into permission masks, and answers later questions about what a
// location or menu may do. ReadAuthorities clears the old state, parses the default keywords,
// gives that mask to every location, then lets each "QM:" section start from the default and
// overwrite its own locations. Section masks are kept, so AuthorityForNewLocation, installed as a
// hook, can serve locations added afterwards. Menu removals go into one list shared by the whole
// program, whichever section names them. The union below only gains bits between resets, through
// parsing, granting and new locations.
AuthorityMask AuthorityUnion = AUTHORITY_ALL;

namespace {

// A keyword with a prerequisite keeps its object kind's display right when it is withdrawn.
struct SecurityKeyword {
    const char* name;
    // May include the display bits as well, so granting queue_change (0x30) also grants
    // queue_display (0x10).
    AuthorityMask bits;
    const char* prerequisite; // null for the plain keywords
};

// Builds the five rows of one object kind. The change, create and delete masks passed in contain
// the display bit, so withdrawing one would take display away too, but for the prerequisite
// column.
#define AUTX_KIND(kind, d, c, cr, del, all)                                                        \
    {kind "_display", d, nullptr}, {kind "_change", c, kind "_display"},                           \
        {kind "_create", cr, kind "_display"}, {kind "_delete", del, kind "_display"}, {           \
        kind "_all", all, nullptr                                                                  \
    }

const SecurityKeyword SecurityKeywords[] = {
    AUTX_KIND("location", (AuthorityMask{0, 0x1}), (AuthorityMask{0, 0x3}), (AuthorityMask{0, 0x5}),
              (AuthorityMask{0, 0x9}), (AuthorityMask{0, 0xF})),
    {"queue_display", {0, 0x10}, nullptr},
    {"queue_change", {0, 0x30}, "queue_display"},
    {"queue_create", {0, 0x50}, "queue_display"},
    {"queue_delete", {0, 0x90}, "queue_display"},
    {"queue_usage", {0, 0x100}, "queue_display"},
    {"queue_stats", {0, 0x200}, "queue_display"},
    {"queue_admin", {0, 0x400}, "queue_display"},
    {"queue_all", {0, 0x7F0}, nullptr},
    {"clusqm_display", {0, 0x800}, nullptr},
    AUTX_KIND("namelist", (AuthorityMask{0, 0x1000}), (AuthorityMask{0, 0x3000}),
              (AuthorityMask{0, 0x5000}), (AuthorityMask{0, 0x9000}), (AuthorityMask{0, 0xF000})),
    {"channel_display", {0, 0x10000}, nullptr},
    {"channel_change", {0, 0x30000}, "channel_display"},
    {"channel_create", {0, 0x50000}, "channel_display"},
    {"channel_delete", {0, 0x90000}, "channel_display"},
    {"channel_admin", {0, 0x100000}, "channel_display"},
    {"channel_start", {0, 0x200000}, "channel_display"},
    {"channel_stop", {0, 0x400000}, "channel_display"},
    {"channel_ping", {0, 0x800000}, "channel_display"},
    {"channel_all", {0, 0xFF0000}, nullptr},
    AUTX_KIND("process", (AuthorityMask{0, 0x1000000}), (AuthorityMask{0, 0x3000000}),
              (AuthorityMask{0, 0x5000000}), (AuthorityMask{0, 0x9000000}),
              (AuthorityMask{0, 0xF000000})),
    {"qmgr_display", {0, 0x10000000}, nullptr},
    {"qmgr_change", {0, 0x30000000}, "qmgr_display"},
    {"qmgr_admin", {0, 0x50000000}, "qmgr_display"},
    {"qmgr_jxsc", {0, 0x80000000}, "qmgr_display"},
    {"qmgr_all", {0, 0x70000000}, nullptr},
    {"msg_display", {0x1, 0}, nullptr},
    {"msg_copy", {0x2, 0}, "msg_display"},
    {"msg_create", {0x4, 0}, "msg_display"},
    {"msg_delete", {0x9, 0}, "msg_display"},
    {"msg_move", {0x10, 0}, "msg_display"},
    {"msg_all", {0xFF, 0}, nullptr},
    {"authinfo_display", {0x100, 0}, nullptr},
    {"authinfo_change", {0x200, 0}, "authinfo_display"},
    {"authinfo_create", {0x400, 0}, "authinfo_display"},
    {"authinfo_delete", {0x900, 0}, "authinfo_display"},
    {"authinfo_all", {0xF00, 0}, nullptr},
    {"network_display", {0x1000, 0}, nullptr},
    AUTX_KIND("comminfo", (AuthorityMask{0x100000, 0}), (AuthorityMask{0x300000, 0}),
              (AuthorityMask{0x500000, 0}), (AuthorityMask{0x900000, 0}),
              (AuthorityMask{0xF00000, 0})),
    {"all_display", {0x1111101, 0x11011811}, nullptr},
    {"all_change", {0x3320200, 0x33033033}, "all_display"},
    {"all_create", {0x3540404, 0x05055055}, "all_display"},
    {"all_delete", {0x3990909, 0x09099099}, "all_display"},
    {"all_admin", {0, 0x50100400}, "all_display"},
    {"all", {0xFFFFFFFF, 0xFFFFFFFF}, nullptr},
};
#undef AUTX_KIND
// Adding or dropping a row stops the build until this count is changed with it.
static_assert(sizeof(SecurityKeywords) / sizeof(SecurityKeywords[0]) == 61,
              "one row per security keyword");

// The "nomenu_" keywords and the command ids each removes (0 ends a row's list; -1 stands for
// the list keys of every dialog kind with a column list).
struct MenuKeyword {
    const char* name;
    // Unfilled places are zero, which ends the list; the reader also stops at the array's end.
    int32_t ids[8];
};
// Negative, so it can't be confused with the zero that ends a row; it is expanded when the keyword
// is applied, not stored as an id.
constexpr int32_t AUTX_LIST_KEYS = -1;
const MenuKeyword MenuKeywords[] = {
    {"nomenu_refresh_information", {508}},
    {"nomenu_refresh_default_objects", {734}},
    {"nomenu_open_location", {749}},
    {"nomenu_copy_location", {686}},
    {"nomenu_add_location", {518}},
    {"nomenu_delete_location", {750}},
    {"nomenu_save_configuration", {522}},
    {"nomenu_preferences", {546}},
    {"nomenu_print", {655}},
    {"nomenu_jxsc", {585}},
    {"nomenu_predefined_dialog", {690, 688}},
    {"nomenu_predefined_event", {679, 678}},
    {"nomenu_filters", {685}},
    {"nomenu_compare", {755, 756, 757, 758}},
    {"nomenu_monitoring", {535, 527, 525, 579, 526, 671, 672}},
    {"nomenu_put_message", {641}},
    {"nomenu_publish_message", {747}},
    {"nomenu_truno", {731}},
    {"nomenu_talk", {532}},
    {"nomenu_disconnect", {621}},
    {"nomenu_view_network", {622}},
    {"nomenu_view_console", {682}},
    {"nomenu_default_lists", {204, AUTX_LIST_KEYS}},
    {"nomenu_list_view", {509}},
    {"nomenu_font", {544, 586}},
    {"nomenu_colours", {584}},
    {"nomenu_view", {500}},
    {"nomenu_alterlist", {505}},
    {"nomenu_splitlist", {684}},
    {"nomenu_defaultfilter", {616}},
    {"nomenu_initialrefresh", {515}},
    {"nomenu_predefined", {696}},
    {"nomenu_autorefresh", {504}},
    {"nomenu_defaultobjs", {735, 736}},
    {"nomenu_listtitles", {610, 611, 612, 613}},
    {"nomenu_export", {657}},
    {"nomenu_context", {751}},
    {"nomenu_api_exerciser", {779}},
};
static_assert(sizeof(MenuKeywords) / sizeof(MenuKeywords[0]) == 38, "one row per menu keyword");

// The removed commands. GUI thread.
std::vector<int32_t> DisabledIds;

// The masks of the "QM:" sections, by queue manager name, for locations added later.
struct QueueManagerMask {
    std::string qmName;
    // The complete mask, with the defaults already merged in, so it can be handed out as it
    // stands.
    AuthorityMask mask;
};
std::vector<QueueManagerMask> QueueManagerMasks;

// Ignores case, and matches the whole name. Null tells the caller that the keyword is unknown.
const SecurityKeyword* AutxFindKeyword(const char* name) {
    for (const SecurityKeyword& k : SecurityKeywords)
        if (_stricmp(k.name, name) == 0) return &k;
    return nullptr;
}

// Keeps ids unique, since keywords may repeat or overlap; DisabledCommandCount therefore counts
// distinct commands, in the order they were first removed.
void AutxDisable(int32_t id) {
    for (int32_t have : DisabledIds)
        if (have == id) return;
    DisabledIds.push_back(id);
}

// Walks both template tables up to their null end marks. Templates without a column list, or with
// a zero key, add nothing.
void AutxDisableListKeys() {
    for (DialogTemplate** table : {TemplateTableA, TemplateTableB})
        for (DialogTemplate** t = table; *t; ++t)
            if ((*t)->listLayout && (*t)->listKey) AutxDisable((*t)->listKey);
}

// Gives every location of the queue manager (all locations with null) the mask; the union
// takes it once per location. Returns the number of locations given it.
int AutxGrant(const char* qmName, const AuthorityMask& mask) {
    int count = 0;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        // The cast relies on the tree node lying at the very start of Location.
        auto* l = reinterpret_cast<Location*>(n);
        if (qmName && strcmp(l->qmName, qmName) != 0) continue;
        l->authority = mask;
        AuthorityUnion.first |= mask.first;
        AuthorityUnion.second |= mask.second;
        count++;
    }
    return count;
}

// The format must hold exactly one %s, for the text. The message is cut if it outgrows the buffer,
// which leaves 80 characters beyond the token limit for the wording.
void AutxReport(const char* format, const char* text) {
    char message[CFG_TOKEN_MAX + 80];
    snprintf(message, sizeof(message), format, text);
    PostOperationalError(message, nullptr, OPERR_BOX);
}

} // namespace

// Keywords act in file order on the mask built so far: "queue_all" then "!queue_delete" leaves
// deletion out, while the reverse order leaves it in.
bool ApplyAuthorityKeyword(const char* keyword, AuthorityMask* mask) {
    bool removal = keyword[0] == '!';
    const char* name = removal ? keyword + 1 : keyword;
    // Menu keywords never touch the mask, and a leading "!" makes no difference to them. Unlike
    // security keywords they are matched with case.
    if (strncmp(name, "nomenu", 6) == 0) {
        for (const MenuKeyword& row : MenuKeywords) {
            if (strcmp(row.name, name) != 0) continue;
            for (int32_t id : row.ids) {
                if (id == 0) break;
                if (id == AUTX_LIST_KEYS)
                    AutxDisableListKeys();
                else
                    AutxDisable(id);
            }
            return true;
        }
        return true; // an unknown "nomenu" keyword adds nothing
    }
    const SecurityKeyword* k = AutxFindKeyword(name);
    if (!k) return false;
    if (!removal) {
        mask->first |= k->bits.first;
        mask->second |= k->bits.second;
        return true;
    }
    // This must be worked out before the bits are cleared, because clearing may remove the very
    // display bits being tested.
    bool keepPrerequisite = false;
    const SecurityKeyword* pre = k->prerequisite ? AutxFindKeyword(k->prerequisite) : nullptr;
    if (pre) {
        // Held when every bit of the prerequisite's first non-zero word is set.
        keepPrerequisite = pre->bits.first ? (mask->first & pre->bits.first) == pre->bits.first
                                           : (mask->second & pre->bits.second) == pre->bits.second;
    }
    mask->first &= ~k->bits.first;
    mask->second &= ~k->bits.second;
    // With 0x7F0 from queue_all, "!queue_delete" clears 0x90 to leave 0x760, and putting back 0x10
    // gives 0x770: deletion is gone but display stays. Had display not been held beforehand, it
    // would not be added here.
    if (keepPrerequisite) {
        mask->first |= pre->bits.first;
        mask->second |= pre->bits.second;
    }
    return true;
}

// The mask is both input and output: keywords modify whatever the caller put there. A tag that
// stops the loop stays in the token for the caller to examine.
void ParseAuthorities(int* tokenLength, AuthorityMask* mask, FILE* in, ConfigToken* token) {
    *tokenLength = 0;
    for (;;) {
        int length = ReadToken(token, in, 0);
        // A quoted empty token also has length zero, so only an unquoted one means the end of
        // input.
        if (length == 0 && !(token->quoted & CFG_QUOTED)) break;
        if (CfgIsTag(token)) {
            *tokenLength = length;
            break;
        }
        if (!ApplyAuthorityKeyword(token->text, mask))
            AutxReport("Unrecognised security keyword '%s'", token->text);
    }
    // Added once the section is finished, so a bit granted and then withdrawn within it does not
    // reach the union.
    AuthorityUnion.first |= mask->first;
    AuthorityUnion.second |= mask->second;
}

int ReadAuthorities() {
    if (CSTraceOn) CSTraceEntry("ReadAuthorities");
    // Without this a second read would add to the earlier removals and section masks instead of
    // replacing them.
    FreeAuthorities();
    char path[MAX_PATH + 16];
    // The name is appended directly, so CSConfigDir has to end with its own separator.
    snprintf(path, sizeof(path), "%sTARVO.AUT", CSConfigDir);
    FILE* in = fopen(path, "r");
    if (!in) {
        Profile.defaultAuthority = AUTHORITY_ALL;
        AuthorityUnion = {0, 0};
        // With no locations nothing would be added to the zeroed union, so it is set to "all"
        // directly.
        if (AutxGrant(nullptr, AUTHORITY_ALL) == 0) AuthorityUnion = AUTHORITY_ALL;
        LocationAuthorityOf = AuthorityForNewLocation;
        LocationInfoPermitted = LocationListAllowed;
        if (CSTraceOn) CSTraceExit("ReadAuthorities", 0);
        return 0;
    }
    // Starts empty because masks are only ever ORed in; starting from "all" it could never become
    // narrower.
    AuthorityUnion = {0, 0};
    // What the lexer had to cut, or could not read, is told in one message of its own.
    CfgProblemsBegin(path);
    // Carries the stopping tag from ParseAuthorities into the section loop, so both must use the
    // same token.
    static ConfigToken token;
    // Once the file exists, whatever its keywords do not grant is withheld.
    AuthorityMask defaults = {0, 0};
    int length = 0;
    ParseAuthorities(&length, &defaults, in, &token);
    Profile.defaultAuthority = defaults;
    // Must come before the sections: it overwrites every location, and would wipe out their own
    // masks if done later.
    AutxGrant(nullptr, defaults);
    // A non-zero length means that the token holds a tag not yet handled.
    while (length) {
        if (!CfgIsTagOf(&token, "QM:")) {
            AutxReport("Unrecognised security keyword '%s'", token.text);
            // Pass over everything up to the next "QM:".
            length = 0;
            for (;;) {
                int l = ReadToken(&token, in, 1);
                if (l == 0 && !(token.quoted & CFG_QUOTED)) break;
                if (CfgIsTagOf(&token, "QM:")) {
                    length = l;
                    break;
                }
            }
            if (!length) break;
        }
        // The token after the tag is the queue manager's name. A file that ends right after "QM:"
        // adds no section.
        if (ReadToken(&token, in, 0) == 0 && !(token.quoted & CFG_QUOTED)) break;
        char qmName[LOC_NAME];
        // At most 48 characters of the name are kept, and the cut name is the one stored and
        // compared.
        snprintf(qmName, sizeof(qmName), "%.48s", token.text);
        // Each section begins with the defaults, not with the previous section's result, so its
        // "!" keywords can withdraw default bits.
        AuthorityMask mask = defaults;
        ParseAuthorities(&length, &mask, in, &token);
        // Stored even when no location matches now, so that one added later still finds its mask.
        QueueManagerMasks.push_back({qmName, mask});
        if (AutxGrant(qmName, mask) == 0)
            AutxReport("Authorities found for unrecognised QM '%s'", qmName);
    }
    CfgCheckSections(in, 1);
    fclose(in);
    CfgProblemsEnd(MainWindow);
    // Installed after the sections are stored, so a lookup through the hook finds the complete
    // list.
    LocationAuthorityOf = AuthorityForNewLocation;
    LocationInfoPermitted = LocationListAllowed;
    if (CSTraceOn) CSTraceExit("ReadAuthorities", 0);
    return 0;
}

int LocationListAllowed(Location* location, int32_t command) {
    using namespace AuthorityMasks;
    // Pairs a command code with the mask it needs. With command 13, a location holding 0x30 in its
    // second word passes, because 0x10 is included.
    static const struct {
        int32_t command;
        const AuthorityMask* required;
    } lists[] = {{2, &QmgrDisplay},      {13, &QueueDisplay},   {25, &ChannelDisplay},
                 {70, &ChannelDisplay},  {42, &ChannelDisplay}, {7, &ProcessDisplay},
                 {36, &NamelistDisplay}, {174, &PubSubBit}};
    // Without a location there is no mask to test, so the command passes.
    if (!location) return 1;
    for (const auto& l : lists)
        if (l.command == command) return AuthorityAllows(l.required, &location->authority) ? 1 : 0;
    return 1;
}

// Compares with case, and the name must not be null. With no file read the default is "all", so
// every name gets full authority.
AuthorityMask AuthorityForQueueManager(const char* qmName) {
    for (const QueueManagerMask& m : QueueManagerMasks)
        if (m.qmName == qmName) return m.mask;
    return Profile.defaultAuthority;
}

// Only returns the mask; storing it in the location is left to the caller.
AuthorityMask AuthorityForNewLocation(const char* qmName) {
    AuthorityMask mask = AuthorityForQueueManager(qmName);
    AuthorityUnion.first |= mask.first;
    AuthorityUnion.second |= mask.second;
    return mask;
}

// Leaves the masks already held by locations and the installed hooks alone. The hook for new
// locations then returns "all", as no section remains and the default is "all".
void FreeAuthorities() {
    DisabledIds.clear();
    QueueManagerMasks.clear();
    Profile.defaultAuthority = AUTHORITY_ALL;
    AuthorityUnion = AUTHORITY_ALL;
}

// Every required bit must be held: {0, 0x30} against a second word of 0x10 fails. When the
// required first word is non-zero, the second is not looked at.
bool AuthorityAllows(const AuthorityMask* required, const AuthorityMask* granted) {
    if (!required) return true;
    if (required->first) return (granted->first & required->first) == required->first;
    return (granted->second & required->second) == required->second;
}

bool IsMenuAllowed(int32_t commandId) {
    for (int32_t id : DisabledIds)
        if (id == commandId) return false;
    return true;
}

int DisabledCommandCount() {
    return static_cast<int>(DisabledIds.size());
}

// Zero for an index out of range cannot be mistaken for a command, since zero ids are never put in
// the list.
int32_t DisabledCommand(int index) {
    return index >= 0 && index < DisabledCommandCount() ? DisabledIds[index] : 0;
}
