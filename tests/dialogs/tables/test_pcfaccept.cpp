// Every command a dialog can build is one the stand-in's command server accepts: for every
// template, every platform/level mask, every action built from the record and every queue
// type, a record with every field that applies holding a value is made into a command and run
// through the stand-in's own command server, which refuses parameters it would ignore. No
// reply may say that a parameter was unknown, of the wrong type, out of its limits or missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "dlgtest.h"
#include "jxadm.h"
#include "jxatstore.h"
#include "jxtabcmd.h"
#include "jxadmscript.h"
#include "jxsc.h"
#include "pcfcmd.h"
#include "cs.h"
#include "jxwpcf.h"

namespace {

// The reasons with which the command server refuses what a command carries.
const std::set<JXLONG> kRefusals = {
    JXRCCF_CFH_TYPE_ERROR,      JXRCCF_CFH_COMMAND_ERROR,
    JXRCCF_CFIN_PARM_ID_ERROR,  JXRCCF_CFST_PARM_ID_ERROR,
    JXRCCF_ATTR_VALUE_ERROR,    JXRCCF_CFH_LENGTH_ERROR,
    JXRCCF_CFH_VERSION_ERROR,   JXRCCF_CFH_PARM_COUNT_ERROR,
    JXRCCF_STRUC_TYPE_ERROR,    JXRCCF_STRUC_LENGTH_ERROR,
    JXRCCF_STRING_LENGTH_ERROR, JXRCCF_LIST_COUNT_ERROR,
    JXRCCF_PARM_TYPE_MISMATCH,  JXRCCF_NAME_PATTERN_ERROR,
    JXRCCF_OBJECT_WRONG_TYPE,   JXRCCF_NOT_SUPPORTED_ON_PLATFORM,
};

// An existing object of the kind named by the key parameter (of the queue or channel type).
std::string ObjectName(int32_t key, int32_t type) {
    switch (key) {
    case 2016:
        return type == 2   ? "SYSTEM.DEFAULT.MODEL.QUEUE"
               : type == 3 ? "SYSTEM.DEFAULT.ALIAS.QUEUE"
               : type == 6 ? "SYSTEM.DEFAULT.REMOTE.QUEUE"
                           : "SYSTEM.DEFAULT.LOCAL.QUEUE";
    case 3501:
        return "SYSTEM.DEF.SENDER";
    case 2012:
        return "SYSTEM.DEFAULT.PROCESS";
    case 2010:
        return "SYSTEM.DEFAULT.NAMELIST";
    case 2045:
        return "SYSTEM.DEFAULT.AUTHINFO.CRLLDAP";
    case 3554:
        return "SYSTEM.DEFAULT.LISTENER.TCP";
    case 2077:
        return "SYSTEM.DEFAULT.SERVICE";
    case 2092:
        return "SYSTEM.DEFAULT.TOPIC";
    case 3152:
        return "SYSTEM.DEFAULT.SUB";
    default:
        return "DLG.TEST";
    }
}

// A text that names a valid value of the field.
std::string ValueText(const FieldEntry* e, const JXTabKindDef* kind, int32_t type,
                      const DlgPlatform& p) {
    const AttributeDef* a = e->attribute;
    if (kind && a->parameterId == kind->keyParm && a->fieldType != PCF_FT_BYTES)
        return ObjectName(kind->keyParm, type);
    auto firstRow = [&](bool positive) -> std::string {
        for (const ValueEntry* v = a->values; v && v->label[0]; ++v) {
            if (v->keyword[0] == '!' || (positive && v->value <= 0)) continue;
            if (!PCFRowApplies(v->validMask, v->excludedMask, p.low, p.high)) continue;
            if (kind && a->parameterId == kind->typeParm && type && v->value != type) continue;
            return v->label;
        }
        return "";
    };
    switch (a->fieldType) {
    case PCF_FT_INTEGER:
    case PCF_FT_LARGE_INTEGER:
    case PCF_FT_NAMED_INTEGER:
        return std::to_string(a->minimum);
    case PCF_FT_ENUM:
    case PCF_FT_ENUM_13:
    case PCF_FT_ENUM_14:
    case PCF_FT_ENUM_LIST:
        return firstRow(false);
    case PCF_FT_BIT_SET:
        return firstRow(true);
    case PCF_FT_INTEGER_LIST:
        return "1";
    case PCF_FT_HEX_BYTES:
    case PCF_FT_BYTES:
        return "0102";
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST:
    case PCF_FT_DATE_TIME:
        return "A";
    default:
        return "";
    }
}

const JXTabKindDef* KindOf(const DialogTemplate* t) {
    const JXTabCommand* main = JXTabFindCommand(t->actions[0].command);
    return main ? JXTabFindKind(main->kind) : nullptr;
}

bool BuiltFromRecord(const DialogAction* a) {
    const uint32_t opens = PCF_AF_SELECTION | PCF_AF_LIST_DIALOG | PCF_AF_DETAIL_DIALOG |
                           PCF_AF_TOOL | PCF_AF_SCRIPT_WINDOW | PCF_AF_LOCAL | PCF_AF_SEPARATOR |
                           PCF_AF_SUBMENU;
    return a->command && !(a->flags & opens) && JXTabFindCommand(a->command);
}

// Fills every field that applies to the record as it stands (the type first, so that the
// fields that depend on it apply).
void Fill(DlgRecord* r, const JXTabKindDef* kind, int32_t type, const DlgPlatform& p) {
    for (int pass = 0; pass < 2; ++pass) {
        for (FieldEntry* e = r->templ->fields; e && e->attribute; ++e) {
            bool typeField = kind && e->attribute->parameterId == kind->typeParm;
            if ((pass == 0) != typeField) continue;
            if (!PCFRowApplies(e->validMask, e->excludedMask, p.low, p.high)) continue;
            uint32_t flags = e->flags;
            if (!PCFFieldApplies(0, p.low, p.high, r->templ, nullptr, nullptr, r->record, e,
                                 nullptr, &flags))
                continue;
            std::string text = ValueText(e, kind, type, p);
            if (text.empty()) continue;
            char error[256];
            EXPECT_EQ(PCFStoreFieldText(e, r->record, text.c_str(), 0, 0, error), 0)
                << r->templ->title << " " << e->attribute->parameterId << ": " << error;
        }
    }
}

std::string Describe(const DialogTemplate* t, const DialogAction* a, const DlgPlatform& p,
                     int32_t type) {
    return std::string(PCFTemplateNumber(t)) + " " + t->title + " / " + a->label + " (" +
           std::to_string(a->command) + ") on " + p.name +
           (type ? " type " + std::to_string(type) : "");
}

// Every command the templates build from a record with every field that applies filled, for
// every platform (or those of one kind), handed to check with a description of it; build
// errors are faults. Returns how many were built.
using BuiltCheck = std::function<void(const std::string& what, DialogAction* action,
                                      const DlgPlatform& p, const DlgMessage& m)>;
int ForEveryBuiltCommand(bool scriptOnly, std::vector<std::string>* faults,
                         const BuiltCheck& check) {
    PCFInitAllDataSizes();
    int built = 0;
    DialogTemplate** arrays[] = {TemplateTableA, TemplateTableB};
    for (size_t pi = 0; pi < DlgPlatformCount; ++pi) {
        const DlgPlatform& p = DlgPlatforms[pi];
        if (scriptOnly && p.platform != 1) continue;
        DlgLocation where(p);
        for (DialogTemplate** array : arrays) {
            for (DialogTemplate** tp = array; *tp; ++tp) {
                DialogTemplate* t = *tp;
                if (!PCFRowApplies(t->validMask, t->excludedMask, p.low, p.high)) continue;
                const JXTabKindDef* kind = KindOf(t);
                std::vector<int32_t> types = {0};
                if (kind && kind->kind == JXTAB_K_QUEUE) types = {1, 2, 3, 6};
                for (DialogAction* a = t->actions; a->command || a->actionId; ++a) {
                    if (!BuiltFromRecord(a) ||
                        !PCFRowApplies(a->validMask, a->excludedMask, p.low, p.high))
                        continue;
                    for (int32_t type : types) {
                        DlgRecord r(t);
                        Fill(&r, kind, type, p);
                        const ListColumn* columns =
                            t->listLayout ? t->listLayout->defaultColumns : nullptr;
                        std::string what = Describe(t, a, p, type);
                        SCOPED_TRACE(what);
                        DlgMessage m = DlgBuild(t, a, r.record, &where.location, columns);
                        if (m.rc != 0) {
                            if (!m.error.empty()) faults->push_back(what + ": " + m.error);
                            continue;
                        }
                        ++built;
                        check(what, a, p, m);
                    }
                }
            }
        }
    }
    return built;
}

void Report(const std::vector<std::string>& faults) {
    for (size_t i = 0; i < faults.size() && i < 60; ++i)
        ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " commands refused";
}

TEST(DialogCommands, EveryCommandATemplateBuildsIsAcceptedByTheCommandServer) {
    std::vector<std::string> faults;
    int built = ForEveryBuiltCommand(
        false, &faults,
        [&](const std::string& what, DialogAction* a, const DlgPlatform& p, const DlgMessage& m) {
            bool script = p.platform == 1;
            JXWPcfMessage msg;
            size_t at = 0;
            JXLONG parse = JXWPcfParse(m.bytes.data(), m.bytes.size(), &msg, &at);
            if (parse) {
                faults.push_back(what + ": unreadable at " + std::to_string(at));
                return;
            }
            // Script commands carry none of the system's own parameters: they are the
            // translation's to drop.
            if (script && (JXTabFindCommand(a->command)->flags & JXTAB_CF_SCRIPT))
                std::erase_if(msg.parms, [](const JXWPcfParm& q) { return q.parameter >= 10000; });
            // A store of its own for each command: the objects are as new.
            JXATStore store("QM1", script ? JXPL_XRS : p.platform);
            store.Add(JXTAB_K_COMMINFO, "COMMINFO", "DLG.TEST");
            JXAdmServer server(store, JXAdmOptions{true});
            JXAdmReplies replies;
            server.HandleParsed(msg, JXAdmOrigin{}, &replies, script);
            if (replies.messages.empty()) return;
            JXCFH head;
            std::memcpy(&head, replies.messages[0].data(), sizeof(head));
            // A failed command carries the reason of its fault as its error id.
            JXWPcfMessage reply;
            JXWPcfParse(replies.messages[0].data(), replies.messages[0].size(), &reply, &at);
            JXLONG reason = head.Reason;
            std::string parm;
            for (const JXWPcfParm& rp : reply.parms) {
                if (rp.parameter == 1013 && reason == JXRCCF_COMMAND_FAILED) reason = rp.value;
                if (rp.parameter == 1012 || rp.parameter == 1014)
                    parm = " parameter " + std::to_string(rp.value);
            }
            if (!kRefusals.count(reason)) return;
            faults.push_back(what + ": refused " + std::to_string(reason) + parm);
        });
    EXPECT_GT(built, 500);
    Report(faults);
}

// The same commands on a mainframe location, converted to script text as they are sent there
// and run through the stand-in's script engine: the queue manager reads every one of them
// (the verb and object, every keyword and value) and refuses none for what it carries.
TEST(DialogCommands, EveryScriptCommandATemplateBuildsIsReadByTheScriptServer) {
    std::vector<std::string> faults;
    int converted = 0;
    int built = ForEveryBuiltCommand(
        true, &faults,
        [&](const std::string& what, DialogAction* a, const DlgPlatform& p, const DlgMessage& m) {
            DlgLocation where(p);
            DialogTemplate* templ = nullptr;
            for (DialogTemplate** array : {TemplateTableA, TemplateTableB})
                for (DialogTemplate** tp = array; *tp && !templ; ++tp)
                    for (DialogAction* x = (*tp)->actions; x->command || x->actionId; ++x)
                        if (x == a) templ = *tp;
            ScriptReplyState state;
            std::memset(&state, 0, sizeof(state));
            state.templ = PCFFindDefByCommand(a->command, 0);
            if (!state.templ) state.templ = templ;
            state.command = a->command;
            void* message = CSGetMem(m.bytes.size());
            std::memcpy(message, m.bytes.data(), m.bytes.size());
            int32_t length = static_cast<int32_t>(m.bytes.size());
            int rc =
                PCFBuildScriptCommand(&state, where.location.levelMask, templ, &message, &length);
            std::string text = rc ? "" : std::string(static_cast<char*>(message), length);
            CSFreeMem(message);
            if (rc) {
                faults.push_back(what + ": not converted, " + std::to_string(rc));
                return;
            }
            ++converted;
            JXATStore store("QM1", JXPL_XRS);
            store.Add(JXTAB_K_COMMINFO, "COMMINFO", "DLG.TEST");
            JXAdmServer server(store, JXAdmOptions{true});
            JXAdmScriptStyle style;
            style.qmName = "QM1";
            std::vector<std::string> pieces;
            JXAdmRunScript(server, text, JXAdmOrigin{}, style, &pieces);
            for (const std::string& piece : pieces) {
                // VKRM290E: not read; VKRM204E: not a command here; VKRM203E: a parameter in
                // error, except one of the system's own ids, which the server ignores unless it is
                // as strict as here (the storage classes' selector list).
                bool ownId = piece.find("PARAMETER 1") != std::string::npos &&
                             std::atoi(piece.c_str() + piece.find("PARAMETER ") + 10) >= 10000 &&
                             piece.find("REASON " + std::to_string(JXRCCF_CFIN_PARM_ID_ERROR)) !=
                                 std::string::npos;
                bool refused = piece.compare(0, 8, "VKRM290E") == 0 ||
                               piece.compare(0, 8, "VKRM204E") == 0 ||
                               (piece.compare(0, 8, "VKRM203E") == 0 && !ownId);
                if (refused) faults.push_back(what + ": " + text + " -> " + piece);
            }
        });
    EXPECT_GT(built, 100);
    EXPECT_GT(converted, 100);
    Report(faults);
}

} // namespace
