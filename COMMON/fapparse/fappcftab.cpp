// Formatter tables: the command-format headers and parameter structures. Each header and
// each parameter is chosen by its type field, read ahead by a row that is never shown.
// One row a line; offsets are filled by FAPInitTables, sizes come from the interface.
#include "faptab.h"
#include "jxpcf.h"

// clang-format off
static const FAPField pcfType = {"Type         :", FAPT_INT, FAPM(JXCFH, Type), FAPiValues<JXFAM_CFT>.data(), {}};
// Holds the same place in the header and in the ten parameter structures, so one descriptor serves
// them all. The rows that use it carry FAPR_STRUC_LENGTH, which makes the value the structure's
// own length in its context.
static const FAPField pcfStrucLength = {"StrucLength  :", FAPT_INT, FAPM(JXCFH, StrucLength), nullptr, {}};
// Not const, because FAPInitTables links its value table, which lives in another module. The id
// read here also names the values in later rows that carry FAPR_PARAM_VALUE.
FAPField FAPiPcfParameter = {"Parameter    :", FAPT_INT, FAPM(JXCFIN, Parameter), nullptr, {}};

// The type of the structure ahead: read by the conditions of the rows after it, never shown.
static const FAPField pcfTypeAhead = {"Type         :", FAPT_INT, FAPM(JXCFH, Type), nullptr, {}};
// Low is above high, so no type can pass: type 1 meets 1 <= 1 but fails 1 <= 0. The row keeps the
// descriptor known to the conditions after it without giving a line. The empty entry ends the
// list.
static const FAPCondition pcfNever[] = {{&pcfTypeAhead, 1, 0, nullptr}, {}};

// The parameters: one structure for each parameter type.
static const FAPField pcfValue = {"Value        :", FAPT_PARAM_INT, FAPM(JXCFIN, Value), FAPiFlags<JXFAM_OO>.data(), {}};
// Gives the number of elements to both pcfValues and pcfStrings, so its row must stand before
// theirs.
static const FAPField pcfCount = {"Count        :", FAPT_INT, FAPM(JXCFIL, Count), nullptr, {}};
// An array header repeats the row directly after it, so the element's row must follow with nothing
// in between. With a Count of 3 that row is formatted three times.
static const FAPField pcfValues = {"Values       :", FAPT_ARRAY, 0, &pcfCount, {}};
static const FAPField pcfCcsid = {"CCSID        :", FAPT_INT, FAPM(JXCFST, CodedCharSetId), nullptr, {}};
static const FAPField pcfStringLength = {"StringLength :", FAPT_INT, FAPM(JXCFST, StringLength), nullptr, {}};
// The length is the value of pcfStringLength plus the size given here, which is 0: a StringLength
// of 12 takes 12 characters. The length row has to be read first.
static const FAPField pcfString = {"String       :", FAPT_VSTRING, 0, &pcfStringLength, {}};
static const FAPField pcfStrings = {"Strings      :", FAPT_ARRAY, 0, &pcfCount, {}};
// Shares the length descriptor of the strings, but the data is shown as hex pairs, so no CCSID is
// needed.
static const FAPField pcfBytes = {"Bytes        :", FAPT_VBYTES, 0, &pcfStringLength, {}};
static const FAPField pcfOperator = {"Operator     :", FAPT_INT, FAPM(JXCFIF, Operator), FAPiValues<JXFAM_CFOP>.data(), {}};
static const FAPField pcfFilterValue = {"FilterValue  :", FAPT_PARAM_INT, FAPM(JXCFIF, FilterValue), FAPiFlags<JXFAM_OO>.data(), {}};
static const FAPField pcfFilterLength = {"FilterValLen :", FAPT_INT, FAPM(JXCFSF, FilterValueLength), nullptr, {}};
// Takes its length from FilterValLen and not from StringLength, as the string filter structure has
// no row for pcfStringLength.
static const FAPField pcfFilterString = {"FilterValue  :", FAPT_VSTRING, 0, &pcfFilterLength, {}};
static const FAPField pcfGroupCount = {"ParameterCnt :", FAPT_INT, FAPM(JXCFGR, ParameterCount), nullptr, {}};
// Listed although it says little, because the rows follow the structure's layout and the 64-bit
// value lies behind these bytes.
static const FAPField pcfReserved = {"Reserved     :", FAPT_INT, FAPM(JXCFIN64, Reserved), nullptr, {}};
static const FAPField pcfValue64 = {"Value        :", FAPT_INT64, FAPM(JXCFIN64, Value), nullptr, {}};

// Declared ahead because the tables form a cycle: a group holds parameters, and a parameter may
// itself be a group. FAP_MAX_NESTING bounds how deep the formatter follows it.
extern const FAPFormat FAPiPcfParameterChoice;
static const FAPField pcfGroupParameters = {"Parameters   :", FAPT_ARRAY, 0, &pcfGroupCount, {}};
static const FAPField pcfGroupParameter = {"", FAPT_STRUCT, 0, &FAPiPcfParameterChoice, {}};

// Row order is the order of the fields in the data. The low byte of the flags is the detail level
// a line needs, so type and length appear from level 3, parameter and value from level 1. The
// parameter id must come before the value that it names.
static FAPFieldRow cfinRows[] = {
    {0, &pcfType, nullptr, 3},
    {0, &pcfStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &FAPiPcfParameter, nullptr, 1},
    {0, &pcfValue, nullptr, 1 | FAPR_PARAM_VALUE},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat cfinFormat = {"Integer (PCFIN)", 0, cfinRows, nullptr};
// Count needs level 3 to be shown, but the array after it depends on its value at lower levels
// too. Each repeated value is named by the one parameter id read above.
static FAPFieldRow cfilRows[] = {
    {0, &pcfType, nullptr, 3},
    {0, &pcfStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &FAPiPcfParameter, nullptr, 1},
    {0, &pcfCount, nullptr, 3},
    {0, &pcfValues, nullptr, 1},
    {0, &pcfValue, nullptr, 1 | FAPR_PARAM_VALUE},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat cfilFormat = {"Integer List (PCFIL)", 0, cfilRows, nullptr};
// The CCSID row stands before the string, and FAPR_APPLY_HERE makes it count for the rest of this
// same structure; without that flag it would describe only what follows the structure.
static FAPFieldRow cfstRows[] = {
    {0, &pcfType, nullptr, 3},
    {0, &pcfStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &FAPiPcfParameter, nullptr, 1},
    {0, &pcfCcsid, nullptr, 2 | FAPR_CCSID | FAPR_APPLY_HERE},
    {0, &pcfStringLength, nullptr, 3},
    {0, &pcfString, nullptr, 1},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat cfstFormat = {"String (PCFST)", 0, cfstRows, nullptr};
// One StringLength serves all the strings, so they have equal size: a Count of 3 and a
// StringLength of 48 give three strings of 48 bytes, 144 in all. Both numbers must be read before
// the array header.
static FAPFieldRow cfslRows[] = {
    {0, &pcfType, nullptr, 3},
    {0, &pcfStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &FAPiPcfParameter, nullptr, 1},
    {0, &pcfCcsid, nullptr, 2 | FAPR_CCSID | FAPR_APPLY_HERE},
    {0, &pcfCount, nullptr, 3},
    {0, &pcfStringLength, nullptr, 3},
    {0, &pcfStrings, nullptr, 1},
    {0, &pcfString, nullptr, 1},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat cfslFormat = {"String List (PCFSL)", 0, cfslRows, nullptr};
static FAPFieldRow cfbsRows[] = {
    {0, &pcfType, nullptr, 3},
    {0, &pcfStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &FAPiPcfParameter, nullptr, 1},
    {0, &pcfStringLength, nullptr, 3},
    {0, &pcfBytes, nullptr, 1},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat cfbsFormat = {"Bytes (PCFBS)", 0, cfbsRows, nullptr};
static FAPFieldRow cfifRows[] = {
    {0, &pcfType, nullptr, 3},
    {0, &pcfStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &FAPiPcfParameter, nullptr, 1},
    {0, &pcfOperator, nullptr, 1},
    {0, &pcfFilterValue, nullptr, 1 | FAPR_PARAM_VALUE},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat cfifFormat = {"Integer Filter (PCFIF)", 0, cfifRows, nullptr};
// Here the operator comes before the CCSID, and the filter string after its own length. Moving a
// row would move the place where its field is read.
static FAPFieldRow cfsfRows[] = {
    {0, &pcfType, nullptr, 3},
    {0, &pcfStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &FAPiPcfParameter, nullptr, 1},
    {0, &pcfOperator, nullptr, 1},
    {0, &pcfCcsid, nullptr, 2 | FAPR_CCSID | FAPR_APPLY_HERE},
    {0, &pcfFilterLength, nullptr, 3},
    {0, &pcfFilterString, nullptr, 1},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat cfsfFormat = {"String Filter (PCFSF)", 0, cfsfRows, nullptr};
// The repeated row is a whole structure list and not a plain field, so each member of the group is
// chosen by its own type and can differ in kind and size from the one before it.
static FAPFieldRow cfgrRows[] = {
    {0, &pcfType, nullptr, 3},
    {0, &pcfStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &FAPiPcfParameter, nullptr, 1},
    {0, &pcfGroupCount, nullptr, 2},
    {0, &pcfGroupParameters, nullptr, 2},
    {0, &pcfGroupParameter, nullptr, 0},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat cfgrFormat = {"PCF Group (PCFGR)", 0, cfgrRows, nullptr};
static FAPFieldRow cfin64Rows[] = {
    {0, &pcfType, nullptr, 3},
    {0, &pcfStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &FAPiPcfParameter, nullptr, 1},
    {0, &pcfReserved, nullptr, 3},
    {0, &pcfValue64, nullptr, 1},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat cfin64Format = {"Integer 64 (PCFIN)", 0, cfin64Rows, nullptr};
// Unlike the 64-bit integer there is no Reserved row between the parameter id and what follows.
// The values carry no FAPR_PARAM_VALUE, so they are not named by the parameter id.
static FAPFieldRow cfil64Rows[] = {
    {0, &pcfType, nullptr, 3},
    {0, &pcfStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &FAPiPcfParameter, nullptr, 1},
    {0, &pcfCount, nullptr, 3},
    {0, &pcfValues, nullptr, 1},
    {0, &pcfValue64, nullptr, 1},
    {0, nullptr, nullptr, 0},
};
static const FAPFormat cfil64Format = {"Integer List (PCFIL64)", 0, cfil64Rows, nullptr};

// Equal low and high turn the range test into a test for one type. The conditions and choosing
// fields below come in such pairs, one pair for each parameter type.
static const FAPCondition iscfin[] = {{&pcfTypeAhead, JXCFT_INTEGER, JXCFT_INTEGER, nullptr}, {}};
// A choosing field has no label and no size of its own: the structure it points to is formatted in
// place, starting at the type that was read ahead, and reads that type again as its first row.
static const FAPField choosecfin = {"", FAPT_STRUCT, 0, &cfinFormat, {}};
static const FAPCondition iscfil[] = {{&pcfTypeAhead, JXCFT_INTEGER_LIST, JXCFT_INTEGER_LIST, nullptr}, {}};
static const FAPField choosecfil = {"", FAPT_STRUCT, 0, &cfilFormat, {}};
static const FAPCondition iscfst[] = {{&pcfTypeAhead, JXCFT_STRING, JXCFT_STRING, nullptr}, {}};
static const FAPField choosecfst = {"", FAPT_STRUCT, 0, &cfstFormat, {}};
static const FAPCondition iscfsl[] = {{&pcfTypeAhead, JXCFT_STRING_LIST, JXCFT_STRING_LIST, nullptr}, {}};
static const FAPField choosecfsl = {"", FAPT_STRUCT, 0, &cfslFormat, {}};
static const FAPCondition iscfbs[] = {{&pcfTypeAhead, JXCFT_BYTE_STRING, JXCFT_BYTE_STRING, nullptr}, {}};
static const FAPField choosecfbs = {"", FAPT_STRUCT, 0, &cfbsFormat, {}};
static const FAPCondition iscfif[] = {{&pcfTypeAhead, JXCFT_INTEGER_FILTER, JXCFT_INTEGER_FILTER, nullptr}, {}};
static const FAPField choosecfif = {"", FAPT_STRUCT, 0, &cfifFormat, {}};
static const FAPCondition iscfsf[] = {{&pcfTypeAhead, JXCFT_STRING_FILTER, JXCFT_STRING_FILTER, nullptr}, {}};
static const FAPField choosecfsf = {"", FAPT_STRUCT, 0, &cfsfFormat, {}};
static const FAPCondition iscfgr[] = {{&pcfTypeAhead, JXCFT_GROUP, JXCFT_GROUP, nullptr}, {}};
static const FAPField choosecfgr = {"", FAPT_STRUCT, 0, &cfgrFormat, {}};
static const FAPCondition iscfin64[] = {{&pcfTypeAhead, JXCFT_INTEGER64, JXCFT_INTEGER64, nullptr}, {}};
static const FAPField choosecfin64 = {"", FAPT_STRUCT, 0, &cfin64Format, {}};
static const FAPCondition iscfil64[] = {{&pcfTypeAhead, JXCFT_INTEGER64_LIST, JXCFT_INTEGER64_LIST, nullptr}, {}};
static const FAPField choosecfil64 = {"", FAPT_STRUCT, 0, &cfil64Format, {}};

// The look-ahead row must stay first, since the conditions below test its field. A string type,
// for example, fails iscfin and iscfil and holds for iscfst. For a type that no condition names,
// no structure is formatted and nothing is consumed, which ends the repetition in the header. A
// new parameter type needs its rows, its format, its pair above and a row here.
static FAPFieldRow parameterRows[] = {
    {0, &pcfTypeAhead, pcfNever, 0},
    {0, &choosecfin, iscfin, 0},
    {0, &choosecfil, iscfil, 0},
    {0, &choosecfst, iscfst, 0},
    {0, &choosecfsl, iscfsl, 0},
    {0, &choosecfbs, iscfbs, 0},
    {0, &choosecfif, iscfif, 0},
    {0, &choosecfsf, iscfsf, 0},
    {0, &choosecfgr, iscfgr, 0},
    {0, &choosecfin64, iscfin64, 0},
    {0, &choosecfil64, iscfil64, 0},
    {0, nullptr, nullptr, 0},
};

// The leading '!' keeps this title from being printed; the heading comes from the structure that
// was chosen.
const FAPFormat FAPiPcfParameterChoice = {"!Parameter", 0, parameterRows, nullptr};

// The headers: one layout, titled by the kind of message.
static const FAPField pcfVersion = {"Version      :", FAPT_INT, FAPM(JXCFH, Version), nullptr, {}};
static const FAPField pcfCommand = {"Command      :", FAPT_INT, FAPM(JXCFH, Command), FAPiValues<JXFAM_CMD>.data(), {}};
static const FAPField pcfMsgSeqNumber = {"MsgSeqNumber :", FAPT_INT, FAPM(JXCFH, MsgSeqNumber), nullptr, {}};
static const FAPField pcfControl = {"Control      :", FAPT_INT, FAPM(JXCFH, Control), FAPiValues<JXFAM_CFC>.data(), {}};
static const FAPField pcfCompCode = {"CompCode     :", FAPT_INT, FAPM(JXCFH, CompCode), FAPiValues<JXFAM_CC>.data(), {}};
// Not const, for the same reason as the parameter id: FAPInitTables links the reason table into
// it.
FAPField FAPiPcfReason = {"Reason       :", FAPT_INT, FAPM(JXCFH, Reason), nullptr, {}};
// Shown only. No row takes its repetition from this count, so a wrong count in a message does not
// change how many parameters are formatted.
static const FAPField pcfParameterCount = {"ParameterCnt :", FAPT_INT, FAPM(JXCFH, ParameterCount), nullptr, {}};
// Repeats the parameter choice while data remains and each round consumes some. With a
// ParameterCnt of 5 but data for three parameters, three are formatted.
static const FAPField pcfParameters = {"", FAPT_REPEAT, 0, &FAPiPcfParameterChoice, {}};

// Shared by the six header formats below, which differ only in their titles, so a change here
// changes them all. The version row carries FAPR_VERSION, which lets it show the byte order.
static FAPFieldRow headerRows[] = {
    {0, &pcfType, nullptr, 2},
    {0, &pcfStrucLength, nullptr, 3 | FAPR_STRUC_LENGTH},
    {0, &pcfVersion, nullptr, 3 | FAPR_VERSION},
    {0, &pcfCommand, nullptr, 1},
    {0, &pcfMsgSeqNumber, nullptr, 2},
    {0, &pcfControl, nullptr, 2},
    {0, &pcfCompCode, nullptr, 1},
    {0, &FAPiPcfReason, nullptr, 1},
    {0, &pcfParameterCount, nullptr, 2},
    {0, &pcfParameters, nullptr, 0},
    {0, nullptr, nullptr, 0},
};

static const FAPFormat pcfhFormat = {"PCF Header (PCFH)", 0, headerRows, nullptr};
static const FAPField choosepcfh = {"", FAPT_STRUCT, 0, &pcfhFormat, {}};
// A real range: any type from JXCFT_COMMAND up to and including JXCFT_RESPONSE gets the plain
// header title.
static const FAPCondition ispcfh0[] = {{&pcfTypeAhead, JXCFT_COMMAND, JXCFT_RESPONSE, nullptr}, {}};
// Needs a list and a row of its own, because the tests within one list must all hold; alternatives
// are written as separate rows with the same choosing field.
static const FAPCondition ispcfh1[] = {{&pcfTypeAhead, JXCFT_USER, JXCFT_USER, nullptr}, {}};
static const FAPFormat xrFormat = {"PCF Header (PCFH XR)", 0, headerRows, nullptr};
static const FAPField choosexr = {"", FAPT_STRUCT, 0, &xrFormat, {}};
// Also a range, with both ends included. The summary type is tested apart from it in isxr1.
static const FAPCondition isxr0[] = {{&pcfTypeAhead, JXCFT_COMMAND_XR, JXCFT_XR_ITEM2, nullptr}, {}};
static const FAPCondition isxr1[] = {{&pcfTypeAhead, JXCFT_XR_SUMMARY, JXCFT_XR_SUMMARY, nullptr}, {}};
static const FAPFormat eventFormat = {"Event Header (PCFH)", 0, headerRows, nullptr};
static const FAPField chooseevent = {"", FAPT_STRUCT, 0, &eventFormat, {}};
static const FAPCondition isevent0[] = {{&pcfTypeAhead, JXCFT_EVENT, JXCFT_EVENT, nullptr}, {}};
static const FAPFormat accountingFormat = {"Accounting Header (PCFH)", 0, headerRows, nullptr};
static const FAPField chooseaccounting = {"", FAPT_STRUCT, 0, &accountingFormat, {}};
static const FAPCondition isaccounting0[] = {{&pcfTypeAhead, JXCFT_ACCOUNTING, JXCFT_ACCOUNTING, nullptr}, {}};
static const FAPFormat statisticsFormat = {"Statistics Header (PCFH)", 0, headerRows, nullptr};
static const FAPField choosestatistics = {"", FAPT_STRUCT, 0, &statisticsFormat, {}};
static const FAPCondition isstatistics0[] = {{&pcfTypeAhead, JXCFT_STATISTICS, JXCFT_STATISTICS, nullptr}, {}};
static const FAPFormat traceFormat = {"Trace Route (PCFH)", 0, headerRows, nullptr};
static const FAPField choosetrace = {"", FAPT_STRUCT, 0, &traceFormat, {}};
static const FAPCondition istrace0[] = {{&pcfTypeAhead, JXCFT_TRACE_ROUTE, JXCFT_TRACE_ROUTE, nullptr}, {}};

// Works like the parameter choice: the type is read ahead, then the row whose condition holds
// formats header and parameters together. The plain and the XR header each take two rows, one for
// each of their condition lists. A type outside the lists formats nothing.
static FAPFieldRow messageRows[] = {
    {0, &pcfTypeAhead, pcfNever, 0},
    {0, &choosepcfh, ispcfh0, 0},
    {0, &choosepcfh, ispcfh1, 0},
    {0, &choosexr, isxr0, 0},
    {0, &choosexr, isxr1, 0},
    {0, &chooseevent, isevent0, 0},
    {0, &chooseaccounting, isaccounting0, 0},
    {0, &choosestatistics, isstatistics0, 0},
    {0, &choosetrace, istrace0, 0},
    {0, nullptr, nullptr, 0},
};

// The entry point for other table files. Its own title is not printed, so the reader sees the
// title of the chosen header.
const FAPFormat FAPiPcfMessage = {"!PCF", 0, messageRows, nullptr};
// clang-format on
