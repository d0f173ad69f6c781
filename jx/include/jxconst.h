// The middleware's constants, made by the preprocessor from jxconst.def, the one list of their
// names, values and short texts. Other tables (reason texts, value names) include the list too.
#ifndef JXCONST_H
#define JXCONST_H

#include <cstdint>

// A fixed 32-bit type and not long, whose size differs between platforms: the structures and
// argument words built from it depend on 4 bytes.
typedef int32_t JXLONG;
// The same type as JXLONG under another name, as is JXHOBJ. The compiler does not tell handles and
// plain numbers apart, so arguments passed in the wrong order compile, and functions cannot be
// overloaded on them.
typedef int32_t JXHCONN;
typedef int32_t JXHOBJ;
// Twice the width of the other handles, so it takes two argument words on a 32-bit build and its
// constants need a kind of their own, I64.
typedef int64_t JXHMSG;

// The families of jxconst.def: X(family, kind, prefix, what it holds). The kind says what the
// generated constant is: INT a JXLONG from the value, STR the text (a name or format), I64 a
// JXHMSG from the value. A row of a family missing here does not compile.
#define JX_CONST_FAMILIES(X)                                                                       \
    X(CC, INT, "JXCC_", "completion codes")                                                        \
    X(RC, INT, "JXRC_", "API reasons")                                                             \
    X(RCU, INT, "JXRC_", "reasons the reason table lists without a symbolic name")                 \
    X(RCCF, INT, "JXRCCF_", "command-format reasons")                                              \
    X(FB, INT, "JXFB_", "feedback codes")                                                          \
    X(OO, INT, "JXOO_", "open options")                                                            \
    X(CO, INT, "JXCO_", "close options")                                                           \
    X(GMO, INT, "JXGMO_", "get-message options")                                                   \
    X(WI, INT, "JXWI_", "wait interval")                                                           \
    X(MO, INT, "JXMO_", "match options")                                                           \
    X(GS, INT, "JXGS_", "group status")                                                            \
    X(SS, INT, "JXSS_", "segment status")                                                          \
    X(SEG, INT, "JXSEG_", "segmentation")                                                          \
    X(PMO, INT, "JXPMO_", "put-message options")                                                   \
    X(RO, INT, "JXRO_", "report options")                                                          \
    X(MT, INT, "JXMT_", "message types")                                                           \
    X(PER, INT, "JXPER_", "persistence")                                                           \
    X(PRI, INT, "JXPRI_", "priority")                                                              \
    X(EI, INT, "JXEI_", "expiry")                                                                  \
    X(MF, INT, "JXMF_", "message flags")                                                           \
    X(ENC, INT, "JXENC_", "encodings")                                                             \
    X(CCSI, INT, "JXCCSI_", "coded character set ids")                                             \
    X(FMT, STR, "JXFMT_", "format names of the exerciser's list")                                  \
    X(FMTX, STR, "JXFMT_", "other format names")                                                   \
    X(OT, INT, "JXOT_", "object types")                                                            \
    X(PL, INT, "JXPL_", "platforms")                                                               \
    X(CMDL, INT, "JXCMDL_", "command levels")                                                      \
    X(QMDEF, INT, "JXQMDEF_", "what a new queue manager starts with")                              \
    X(AT, INT, "JXAT_", "put-application types")                                                   \
    X(RQ, INT, "JXRQ_", "reason qualifiers")                                                       \
    X(CHE, INT, "JXCHE_", "channel error ids")                                                     \
    X(CHT, INT, "JXCHT_", "channel types")                                                         \
    X(XPT, INT, "JXXPT_", "transport types")                                                       \
    X(QT, INT, "JXQT_", "queue types")                                                             \
    X(QAGET, INT, "JXQA_GET_", "inhibit get")                                                      \
    X(QAPUT, INT, "JXQA_PUT_", "inhibit put")                                                      \
    X(QA, INT, "JXQA_", "shareability and backout hardening")                                      \
    X(CLWLUSEQ, INT, "JXCLWL_USEQ_", "cluster use of local queues")                                \
    X(BND, INT, "JXBND_", "default bind")                                                          \
    X(QDT, INT, "JXQDT_", "queue definition types")                                                \
    X(DL, INT, "JXDL_", "distribution lists")                                                      \
    X(IT, INT, "JXIT_", "index types")                                                             \
    X(MDS, INT, "JXMDS_", "message delivery sequence")                                             \
    X(NPMC, INT, "JXNPM_CLASS_", "non-persistent message classes")                                 \
    X(EVR, INT, "JXEVR_", "event switches")                                                        \
    X(QSIE, INT, "JXQSIE_", "queue service interval events")                                       \
    X(QSGD, INT, "JXQSGD_", "queue-sharing group dispositions")                                    \
    X(MON, INT, "JXMON_", "monitoring levels")                                                     \
    X(SCOPE, INT, "JXSCO_", "definition scope")                                                    \
    X(TC, INT, "JXTC_", "trigger control")                                                         \
    X(TT, INT, "JXTT_", "trigger types")                                                           \
    X(US, INT, "JXUS_", "queue usage")                                                             \
    X(NT, INT, "JXNT_", "namelist types")                                                          \
    X(ADOPTC, INT, "JXADOPT_CHECK_", "adopt checks")                                               \
    X(ADOPTT, INT, "JXADOPT_TYPE_", "adopt types")                                                 \
    X(CHAD, INT, "JXCHAD_", "channel auto-definition")                                             \
    X(SVCC, INT, "JXSVC_CONTROL_", "service and listener control")                                 \
    X(TRAXSTR, INT, "JXTRAXSTR_", "trace auto-start")                                              \
    X(IGQPA, INT, "JXIGQPA_", "intra-group put authority")                                         \
    X(IGQ, INT, "JXIGQ_", "intra-group queuing")                                                   \
    X(IPADDR, INT, "JXIPADDR_", "IP address versions")                                             \
    X(UNDEL, INT, "JXUNDELIVERED_", "undelivered publications")                                    \
    X(SYNCP, INT, "JXSYNCPOINT_", "publication syncpoint")                                         \
    X(RCVTIME, INT, "JXRCVTIME_", "receive timeout types")                                         \
    X(SCYC, INT, "JXSCYC_", "security case")                                                       \
    X(SQQM, INT, "JXSQQM_", "shared queue manager name use")                                       \
    X(SSLFIPS, INT, "JXSSL_FIPS_", "SSL FIPS requirement")                                         \
    X(SP, INT, "JXSP_", "syncpoint availability")                                                  \
    X(TCPKEEP, INT, "JXTCPKEEP_", "TCP keep-alive")                                                \
    X(TCPSTACK, INT, "JXTCPSTACK_", "TCP stack types")                                             \
    X(RECORDING, INT, "JXRECORDING_", "activity and trace-route recording")                        \
    X(PSM, INT, "JXPSM_", "publish/subscribe mode")                                                \
    X(PROP, INT, "JXPROP_", "property control")                                                    \
    X(READA, INT, "JXREADA_", "read ahead")                                                        \
    X(SVCS, INT, "JXSVC_STATUS_", "service and listener status")                                   \
    X(CHS, INT, "JXCHS_", "channel status")                                                        \
    X(FLEN, INT, "JX_", "lengths of character fields")                                             \
    X(CNO, INT, "JXCNO_", "connect options")                                                       \
    X(CSPAT, INT, "JXCSP_", "authentication types")                                                \
    X(AIT, INT, "JXAIT_", "authentication-information types")                                      \
    X(SO, INT, "JXSO_", "subscription options")                                                    \
    X(SR, INT, "JXSR_", "subscription request actions")                                            \
    X(SRO, INT, "JXSRO_", "subscription request options")                                          \
    X(CBT, INT, "JXCBT_", "callback types")                                                        \
    X(CBDO, INT, "JXCBDO_", "callback descriptor options")                                         \
    X(OP, INT, "JXOP_", "callback and control operations")                                         \
    X(STAT, INT, "JXSTAT_", "status types")                                                        \
    X(TYPE, INT, "JXTYPE_", "message property types")                                              \
    X(HANDLE, INT, "JXH", "connection and object handles")                                         \
    X(HM, I64, "JXHM_", "message handles")                                                         \
    X(CFT, INT, "JXCFT_", "command-format structure types")                                        \
    X(CFC, INT, "JXCFC_", "command-format header control")                                         \
    X(CFOP, INT, "JXCFOP_", "filter operators")                                                    \
    X(LEN, INT, "JX", "structure versions and lengths")                                            \
    X(SID, STR, "JX", "structure identifiers")                                                     \
    X(CMD, INT, "JXCMD_", "command codes")                                                         \
    X(CMDS, INT, "JXCMD_", "command codes of the mainframe script server")                         \
    X(IA, INT, "JXIA_", "integer attribute selectors")                                             \
    X(CA, INT, "JXCA_", "character attribute selectors")                                           \
    X(IAX, INT, "JXIA_", "integer parameter ids the exerciser does not offer")                     \
    X(CAX, INT, "JXCA_", "character parameter ids the exerciser does not offer")                   \
    X(IACF, INT, "JXIACF_", "command-format integer parameter ids")                                \
    X(CACF, INT, "JXCACF_", "command-format string parameter ids")                                 \
    X(IACH, INT, "JXIACH_", "channel integer parameter ids")                                       \
    X(CACH, INT, "JXCACH_", "channel string parameter ids")                                        \
    X(BACF, INT, "JXBACF_", "command-format byte-string parameter ids")                            \
    X(SYSN, STR, "JXSN_", "system object names")                                                   \
    X(PF, INT, "JXPF_", "put-message record fields of a distribution list")                        \
    X(REGO, INT, "JXREGO_", "registration options of the queued broker")

// One enumerator per row of the family list, counted from 0: JXFAM_CC is 0, JXFAM_RC is 1,
// JXFAM_RCU is 2. Since the numbers follow the order of the rows, a row put in the middle shifts
// those after it; use the names and do not store the numbers.
enum JXConstFamily {
#define JXC_FAMILY_ENUM(fam, kind, prefix, what) JXFAM_##fam,
    // JXFAM_COUNT must stay after this expansion, as its value is the number of families only when
    // it comes last.
    JX_CONST_FAMILIES(JXC_FAMILY_ENUM)
#undef JXC_FAMILY_ENUM
        JXFAM_COUNT
};

// The last part of each name is the kind column of the family list, because the macros below paste
// JXKIND_ onto it. A new kind needs an enumerator here and its own specialization of
// JXConstKindTraits.
enum JXConstKind { JXKIND_INT, JXKIND_STR, JXKIND_I64 };

// The families as data, in the order of JXConstFamily.
struct JXConstFamilyInfo {
    // Equal to the entry's own index, since the table and the enumeration are expanded from the
    // same list.
    JXConstFamily family;
    // The family's short name as spelled in the first column, such as "RCU". It is unique to the
    // family, which the prefix is not.
    const char* token;
    // Tells a reader of a JXConstRow which of its two columns carries the constant: the text for
    // JXKIND_STR, the value for the other kinds.
    JXConstKind kind;
    // What the names of the family's constants start with. Several families may share one: RC and
    // RCU both have "JXRC_", and IA and IAX both have "JXIA_", so a prefix alone does not identify
    // the family.
    const char* prefix;
    const char* what;
};
// Can be indexed directly by family: JXConstFamilyTable[JXFAM_RC] is the second entry. Being
// inline, it is one object for the whole program, however many sources include the header.
inline constexpr JXConstFamilyInfo JXConstFamilyTable[] = {
#define JXC_FAMILY_INFO(fam, kind, prefix, what) {JXFAM_##fam, #fam, JXKIND_##kind, prefix, what},
    JX_CONST_FAMILIES(JXC_FAMILY_INFO)
#undef JXC_FAMILY_INFO
};
// Compares the number of table entries with the enumeration, so neither can be extended by hand
// without the other.
static_assert(sizeof JXConstFamilyTable / sizeof JXConstFamilyTable[0] == JXFAM_COUNT,
              "one entry per family");

// How a family's constants are typed and checked.
template <JXConstKind K> struct JXConstKindTraits;
// Constants of this kind are made from the value column; the text column does not affect them.
template <> struct JXConstKindTraits<JXKIND_INT> {
    using type = JXLONG;
    // The cast narrows from long long and would change a value outside 32 bits without a word.
    // Valid is asserted for the same row, so such a value does not get through.
    static constexpr type Pick(long long value, const char*) { return static_cast<JXLONG>(value); }
    // Takes the value as long long so that the test sees it whole, before any narrowing.
    // 2147483647 passes; 2147483648, which is 0x80000000 written as a positive number, is refused,
    // and a flag in the top bit has to be listed as -2147483648.
    static constexpr bool Valid(long long value, const char*) {
        return value >= INT32_MIN && value <= INT32_MAX;
    }
};
// Constants of this kind are pointers to the row's text and the value column is ignored. Compare
// them by content, not with ==, which would compare addresses.
template <> struct JXConstKindTraits<JXKIND_STR> {
    using type = const char*;
    static constexpr type Pick(long long, const char* text) { return text; }
    // Refuses an empty text, which would otherwise make a constant with nothing in it. The exact
    // length, where a family has one, is checked separately by JXConstTextFits.
    static constexpr bool Valid(long long, const char* text) { return text[0] != '\0'; }
};
// For 64-bit constants: the value is taken as it is, without the narrowing of the INT kind.
template <> struct JXConstKindTraits<JXKIND_I64> {
    using type = JXHMSG;
    static constexpr type Pick(long long value, const char*) { return value; }
    // Nothing to test, as neither a range nor a text rule applies to this kind.
    static constexpr bool Valid(long long, const char*) { return true; }
};

// Declared but not defined: a family gets its traits only from the expansion below, so using one
// without them is a compile error and not a silent default.
template <JXConstFamily F> struct JXConstFamilyTraits;
// Each family inherits type, Pick and Valid from its kind, which lets JXC name only the family and
// still get the right type. For CC that is JXLONG, for SID const char*, for HM JXHMSG.
#define JXC_FAMILY_TRAITS(fam, kind, prefix, what)                                                 \
    template <> struct JXConstFamilyTraits<JXFAM_##fam> : JXConstKindTraits<JXKIND_##kind> {       \
        static constexpr JXConstKind kindOf = JXKIND_##kind;                                       \
    };
// Has to come before jxconst.def is included, since each row of the list uses the traits of its
// family at once.
JX_CONST_FAMILIES(JXC_FAMILY_TRAITS)
#undef JXC_FAMILY_TRAITS

// The exact text length a family requires (0: any): format names 8, structure identifiers 4.
constexpr int JXConstTextLength(JXConstFamily family) {
    // The families are matched one by one, so a new STR family accepts any non-empty text until it
    // is added here.
    return family == JXFAM_FMT || family == JXFAM_FMTX ? 8 : family == JXFAM_SID ? 4 : 0;
}
// Counts the characters up to the NUL, without the NUL itself. Blanks count, so a shorter format
// name must be written with its padding: two letters and six blanks give 8 and fit, the two
// letters alone give 2 and fail the build.
constexpr bool JXConstTextFits(JXConstFamily family, const char* text) {
    int n = 0;
    // Runs for every family, also those whose length is free, so each row needs a real string in
    // its text column, be it an empty one; a null pointer there would not compile.
    while (text[n] != '\0')
        ++n;
    // A required length of 0 accepts whatever was counted, which is how the INT and I64 rows pass
    // with a text of any length.
    return JXConstTextLength(family) == 0 || JXConstTextLength(family) == n;
}

// One constant per row of the list.
#define JXC(fam, name, value, text)                                                                \
    static_assert(JXConstFamilyTraits<JXFAM_##fam>::Valid((value), (text)) &&                      \
                      JXConstTextFits(JXFAM_##fam, (text)),                                        \
                  #name);                                                                          \
    inline constexpr JXConstFamilyTraits<JXFAM_##fam>::type name =                                 \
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
    // Rows of all families come in one sequence when the list is included, so a table meant for
    // some of them has to be filtered by this field.
    JXConstFamily family;
    // The constant's identifier as a string. Because JXC is defined as a plain alias of
    // JXC_AS_ROW, the name reaches the # operator unexpanded and is spelled as in the list.
    const char* name;
    // Wide enough for both numeric kinds: a JXLONG is widened with its sign, a JXHMSG fits as it
    // is.
    long long value;
    // For a STR family this is the constant itself; for the others it is the short text that goes
    // with the value.
    const char* text;
};
// The comma at the end belongs to the macro, so the rows of the list follow one another as
// initializers, and one after the last is allowed. No check is needed here: the same rows were
// already asserted when this header was included.
#define JXC_AS_ROW(fam, name, value, text) {JXFAM_##fam, #name, (value), (text)},

#endif
