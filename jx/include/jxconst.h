// The middleware's constants, made by the preprocessor from jxconst.def, the one list of their
// names, values and short texts. Other tables (reason texts, value names) include the list too.
#ifndef JXCONST_H
#define JXCONST_H

#include <cstdint>

typedef int32_t JXLONG;
typedef int32_t JXHCONN;
typedef int32_t JXHOBJ;
typedef int64_t JXHMSG;

// The families of jxconst.def: X(family, kind, prefix, what it holds). The kind says what the
// generated constant is: INT a JXLONG from the value, STR the text (a name or format), I64 a
// JXHMSG from the value. A row of a family missing here does not compile.
#define JX_CONST_FAMILIES(X)                                                                      \
    X(CC, INT, "JXCC_", "completion codes")                                                       \
    X(RC, INT, "JXRC_", "API reasons")                                                            \
    X(RCU, INT, "JXRC_", "reasons the reason table lists without a symbolic name")                \
    X(RCCF, INT, "JXRCCF_", "command-format reasons")                                             \
    X(FB, INT, "JXFB_", "feedback codes")                                                         \
    X(OO, INT, "JXOO_", "open options")                                                           \
    X(CO, INT, "JXCO_", "close options")                                                          \
    X(GMO, INT, "JXGMO_", "get-message options")                                                  \
    X(WI, INT, "JXWI_", "wait interval")                                                          \
    X(MO, INT, "JXMO_", "match options")                                                          \
    X(GS, INT, "JXGS_", "group status")                                                           \
    X(SS, INT, "JXSS_", "segment status")                                                         \
    X(SEG, INT, "JXSEG_", "segmentation")                                                         \
    X(PMO, INT, "JXPMO_", "put-message options")                                                  \
    X(RO, INT, "JXRO_", "report options")                                                         \
    X(MT, INT, "JXMT_", "message types")                                                          \
    X(PER, INT, "JXPER_", "persistence")                                                          \
    X(PRI, INT, "JXPRI_", "priority")                                                             \
    X(EI, INT, "JXEI_", "expiry")                                                                 \
    X(MF, INT, "JXMF_", "message flags")                                                          \
    X(ENC, INT, "JXENC_", "encodings")                                                            \
    X(CCSI, INT, "JXCCSI_", "coded character set ids")                                            \
    X(FMT, STR, "JXFMT_", "format names of the exerciser's list")                                 \
    X(FMTX, STR, "JXFMT_", "other format names")                                                  \
    X(OT, INT, "JXOT_", "object types")                                                           \
    X(PL, INT, "JXPL_", "platforms")                                                              \
    X(CMDL, INT, "JXCMDL_", "command levels")                                                     \
    X(QMDEF, INT, "JXQMDEF_", "what a new queue manager starts with")                             \
    X(AT, INT, "JXAT_", "put-application types")                                                  \
    X(RQ, INT, "JXRQ_", "reason qualifiers")                                                      \
    X(CHE, INT, "JXCHE_", "channel error ids")                                                    \
    X(CHT, INT, "JXCHT_", "channel types")                                                        \
    X(XPT, INT, "JXXPT_", "transport types")                                                      \
    X(QT, INT, "JXQT_", "queue types")                                                            \
    X(QA, INT, "JXQA_", "inhibit get and put")                                                    \
    X(CNO, INT, "JXCNO_", "connect options")                                                      \
    X(CSPAT, INT, "JXCSP_", "authentication types")                                               \
    X(AIT, INT, "JXAIT_", "authentication-information types")                                     \
    X(SO, INT, "JXSO_", "subscription options")                                                   \
    X(SR, INT, "JXSR_", "subscription request actions")                                           \
    X(SRO, INT, "JXSRO_", "subscription request options")                                         \
    X(CBT, INT, "JXCBT_", "callback types")                                                       \
    X(CBDO, INT, "JXCBDO_", "callback descriptor options")                                        \
    X(OP, INT, "JXOP_", "callback and control operations")                                        \
    X(STAT, INT, "JXSTAT_", "status types")                                                       \
    X(TYPE, INT, "JXTYPE_", "message property types")                                             \
    X(HANDLE, INT, "JXH", "connection and object handles")                                        \
    X(HM, I64, "JXHM_", "message handles")                                                        \
    X(CFT, INT, "JXCFT_", "command-format structure types")                                       \
    X(CFC, INT, "JXCFC_", "command-format header control")                                        \
    X(CFOP, INT, "JXCFOP_", "filter operators")                                                   \
    X(LEN, INT, "JX", "structure versions and lengths")                                           \
    X(SID, STR, "JX", "structure identifiers")                                                    \
    X(CMD, INT, "JXCMD_", "command codes")                                                        \
    X(CMDS, INT, "JXCMD_", "command codes of the mainframe script server")                        \
    X(IA, INT, "JXIA_", "integer attribute selectors")                                            \
    X(CA, INT, "JXCA_", "character attribute selectors")                                          \
    X(IACF, INT, "JXIACF_", "command-format integer parameter ids")                               \
    X(CACF, INT, "JXCACF_", "command-format string parameter ids")                                \
    X(IACH, INT, "JXIACH_", "channel integer parameter ids")                                      \
    X(CACH, INT, "JXCACH_", "channel string parameter ids")                                       \
    X(BACF, INT, "JXBACF_", "command-format byte-string parameter ids")                           \
    X(SYSN, STR, "JXSN_", "system object names")

enum JXConstFamily {
#define JXC_FAMILY_ENUM(fam, kind, prefix, what) JXFAM_##fam,
    JX_CONST_FAMILIES(JXC_FAMILY_ENUM)
#undef JXC_FAMILY_ENUM
        JXFAM_COUNT
};

enum JXConstKind { JXKIND_INT, JXKIND_STR, JXKIND_I64 };

// How a family's constants are typed and checked.
template <JXConstKind K> struct JXConstKindTraits;
template <> struct JXConstKindTraits<JXKIND_INT> {
    using type = JXLONG;
    static constexpr type Pick(long long value, const char*) { return static_cast<JXLONG>(value); }
    static constexpr bool Valid(long long value, const char*) {
        return value >= INT32_MIN && value <= INT32_MAX;
    }
};
template <> struct JXConstKindTraits<JXKIND_STR> {
    using type = const char*;
    static constexpr type Pick(long long, const char* text) { return text; }
    static constexpr bool Valid(long long, const char* text) { return text[0] != '\0'; }
};
template <> struct JXConstKindTraits<JXKIND_I64> {
    using type = JXHMSG;
    static constexpr type Pick(long long value, const char*) { return value; }
    static constexpr bool Valid(long long, const char*) { return true; }
};

template <JXConstFamily F> struct JXConstFamilyTraits;
#define JXC_FAMILY_TRAITS(fam, kind, prefix, what)                                                \
    template <> struct JXConstFamilyTraits<JXFAM_##fam> : JXConstKindTraits<JXKIND_##kind> {     \
        static constexpr JXConstKind kindOf = JXKIND_##kind;                                      \
    };
JX_CONST_FAMILIES(JXC_FAMILY_TRAITS)
#undef JXC_FAMILY_TRAITS

// The exact text length a family requires (0: any): format names 8, structure identifiers 4.
constexpr int JXConstTextLength(JXConstFamily family) {
    return family == JXFAM_FMT || family == JXFAM_FMTX ? 8 : family == JXFAM_SID ? 4 : 0;
}
constexpr bool JXConstTextFits(JXConstFamily family, const char* text) {
    int n = 0;
    while (text[n] != '\0') ++n;
    return JXConstTextLength(family) == 0 || JXConstTextLength(family) == n;
}

// One constant per row of the list.
#define JXC(fam, name, value, text)                                                               \
    static_assert(JXConstFamilyTraits<JXFAM_##fam>::Valid((value), (text)) &&                     \
                      JXConstTextFits(JXFAM_##fam, (text)),                                       \
                  #name);                                                                         \
    inline constexpr JXConstFamilyTraits<JXFAM_##fam>::type name =                                \
        JXConstFamilyTraits<JXFAM_##fam>::Pick((value), (text));
#include "jxconst.def"
#undef JXC

// A row of the list as data, for tables made from it:
//   static const JXConstRow rows[] = {
//   #define JXC JXC_AS_ROW
//   #include "jxconst.def"
//   #undef JXC
//   };
struct JXConstRow {
    JXConstFamily family;
    const char* name;
    long long value;
    const char* text;
};
#define JXC_AS_ROW(fam, name, value, text) {JXFAM_##fam, #name, (value), (text)},

#endif
