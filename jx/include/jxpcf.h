// The programmable command format: the 36-byte header and the parameter structures that
// follow it back to back. Command codes, parameter ids and structure types come from
// jxconst.h (families CMD, IA, CA, IACF, CACF, IACH, CACH, BACF and CFT).
#ifndef JXPCF_H
#define JXPCF_H

#include "jxstruct.h"

#pragma pack(push, 4)

struct JXCFH {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Version;
    JXLONG Command;
    JXLONG MsgSeqNumber;
    JXLONG Control;
    JXLONG CompCode;
    JXLONG Reason;
    JXLONG ParameterCount;
};

// The fixed part of each parameter; strings, lists and bytes follow it, and every structure's
// length is rounded up to a multiple of 4 (JXCFRoundUp).
struct JXCFIN {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Parameter;
    JXLONG Value;
};

struct JXCFST {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Parameter;
    JXLONG CodedCharSetId;
    JXLONG StringLength;
};

struct JXCFIL {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Parameter;
    JXLONG Count;
};

struct JXCFSL {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Parameter;
    JXLONG CodedCharSetId;
    JXLONG Count;
    JXLONG StringLength;
};

struct JXCFBS {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Parameter;
    JXLONG StringLength;
};

struct JXCFIF {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Parameter;
    JXLONG Operator;
    JXLONG FilterValue;
};

struct JXCFSF {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Parameter;
    JXLONG Operator;
    JXLONG CodedCharSetId;
    JXLONG FilterValueLength;
};

struct JXCFBF {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Parameter;
    JXLONG Operator;
    JXLONG FilterValueLength;
};

// A group: the next ParameterCount parameters belong to it.
struct JXCFGR {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Parameter;
    JXLONG ParameterCount;
};

struct JXCFIN64 {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Parameter;
    JXLONG Reserved;
    int64_t Value;
};

struct JXCFIL64 {
    JXLONG Type;
    JXLONG StrucLength;
    JXLONG Parameter;
    JXLONG Count;
};

#pragma pack(pop)

JX_SIZE(JXCFH, JXCFH_STRUC_LENGTH);
JX_OFFSET(JXCFH, Type, 0);
JX_OFFSET(JXCFH, StrucLength, 4);
JX_OFFSET(JXCFH, Version, 8);
JX_OFFSET(JXCFH, Command, 12);
JX_OFFSET(JXCFH, MsgSeqNumber, 16);
JX_OFFSET(JXCFH, Control, 20);
JX_OFFSET(JXCFH, CompCode, 24);
JX_OFFSET(JXCFH, Reason, 28);
JX_OFFSET(JXCFH, ParameterCount, 32);

JX_SIZE(JXCFIN, JXCFIN_STRUC_LENGTH);
JX_OFFSET(JXCFIN, Parameter, 8);
JX_OFFSET(JXCFIN, Value, 12);
JX_SIZE(JXCFST, JXCFST_STRUC_LENGTH);
JX_OFFSET(JXCFST, CodedCharSetId, 12);
JX_OFFSET(JXCFST, StringLength, 16);
JX_SIZE(JXCFIL, JXCFIL_STRUC_LENGTH);
JX_OFFSET(JXCFIL, Count, 12);
JX_SIZE(JXCFSL, JXCFSL_STRUC_LENGTH);
JX_OFFSET(JXCFSL, CodedCharSetId, 12);
JX_OFFSET(JXCFSL, Count, 16);
JX_OFFSET(JXCFSL, StringLength, 20);
JX_SIZE(JXCFBS, JXCFBS_STRUC_LENGTH);
JX_OFFSET(JXCFBS, StringLength, 12);
JX_SIZE(JXCFIF, JXCFIF_STRUC_LENGTH);
JX_SIZE(JXCFSF, JXCFSF_STRUC_LENGTH);
JX_SIZE(JXCFBF, JXCFBF_STRUC_LENGTH);
JX_SIZE(JXCFGR, JXCFGR_STRUC_LENGTH);
JX_SIZE(JXCFIN64, JXCFIN64_STRUC_LENGTH);
JX_OFFSET(JXCFIN64, Value, 16);
JX_SIZE(JXCFIL64, JXCFIL64_STRUC_LENGTH);

// A structure length rounded up to the next multiple of 4.
constexpr JXLONG JXCFRoundUp(JXLONG length) {
    return (length + 3) & ~3;
}

// The header of a new command: one message, the last of its set.
inline constexpr JXCFH JXCFH_DEFAULT = {
    JXCFT_COMMAND, JXCFH_STRUC_LENGTH, JXCFH_VERSION_1, 0, 1, JXCFC_LAST, JXCC_OK, JXRC_NONE, 0};
inline constexpr JXCFIN JXCFIN_DEFAULT = {JXCFT_INTEGER, JXCFIN_STRUC_LENGTH, 0, 0};
inline constexpr JXCFST JXCFST_DEFAULT = {JXCFT_STRING, JXCFST_STRUC_LENGTH, 0, 0, 0};
inline constexpr JXCFIL JXCFIL_DEFAULT = {JXCFT_INTEGER_LIST, JXCFIL_STRUC_LENGTH, 0, 0};
inline constexpr JXCFSL JXCFSL_DEFAULT = {JXCFT_STRING_LIST, JXCFSL_STRUC_LENGTH, 0, 0, 0, 0};
inline constexpr JXCFBS JXCFBS_DEFAULT = {JXCFT_BYTE_STRING, JXCFBS_STRUC_LENGTH, 0, 0};
inline constexpr JXCFIF JXCFIF_DEFAULT = {JXCFT_INTEGER_FILTER, JXCFIF_STRUC_LENGTH, 0,
                                          JXCFOP_EQUAL, 0};
inline constexpr JXCFSF JXCFSF_DEFAULT = {
    JXCFT_STRING_FILTER, JXCFSF_STRUC_LENGTH, 0, JXCFOP_EQUAL, 0, 0};
inline constexpr JXCFBF JXCFBF_DEFAULT = {JXCFT_BYTE_STRING_FILTER, JXCFBF_STRUC_LENGTH, 0,
                                          JXCFOP_EQUAL, 0};
inline constexpr JXCFGR JXCFGR_DEFAULT = {JXCFT_GROUP, JXCFGR_STRUC_LENGTH, 0, 0};
inline constexpr JXCFIN64 JXCFIN64_DEFAULT = {JXCFT_INTEGER64, JXCFIN64_STRUC_LENGTH, 0, 0, 0};
inline constexpr JXCFIL64 JXCFIL64_DEFAULT = {JXCFT_INTEGER64_LIST, JXCFIL64_STRUC_LENGTH, 0, 0};

#endif
