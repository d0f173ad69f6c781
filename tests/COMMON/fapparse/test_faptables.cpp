// The formatter's structure tables against the middleware's published structures: every field
// at the offset the interface gives it, every label in its 14 columns.
#include "fapcollect.h"
#include "jxpcf.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Walks the formatter's structure tables and compares them with the C structures of the interface
// headers. AllStructures starts Collect on every entry of the main table, and Collect follows the
// chains and nested structures and files each format under its title. The first test looks up the
// kLayouts titles in that map and compares offsets and ends; the second goes the other way and
// demands a kLayouts entry for each format found, unless its title exempts it. A new format
// therefore needs a title of its own and usually a new kLayouts entry with exactly that title.
void Collect(const FAPFormat* list, std::map<std::string, const FAPFormat*>& all,
             std::set<const FAPFormat*>& seen) {
    // Stopping at a format already seen loses nothing, because the visit that marked it also
    // follows the rest of its chain.
    for (const FAPFormat* f = list; f && !seen.count(f); f = f->next) {
        // Marked before its rows are searched, so a structure that leads back to itself ends the
        // recursion.
        seen.insert(f);
        all[f->title] = f;
        for (const FAPFieldRow* row = f->rows; row->field; row++) {
            int16_t type = row->field->type;
            // Only for these three types is the pointer taken as another format. For other types
            // it can lead to value rows or to a length field, and the cast below would be wrong.
            if (type == FAPT_STRUCT || type == FAPT_REPEAT || type == FAPT_OFFSET) {
                Collect((const FAPFormat*)row->field->pointer, all, seen);
            }
        }
    }
}

std::map<std::string, const FAPFormat*> AllStructures() {
    // Runs before the tables are read. Both tests come through here, so within one process it has
    // to stand being called twice.
    FAPInitTables();
    std::map<std::string, const FAPFormat*> all;
    std::set<const FAPFormat*> seen;
    // The table is an array of pointers closed by a null one, and each entry may itself head a
    // chain of formats.
    for (const FAPFormat* const* entry = FAPStructureTable; *entry; entry++)
        Collect(*entry, all, seen);
    return all;
}

// One expected structure. The title is the key for the lookup and must match the table's text to
// the letter. The offsets are compared in order and in number, so a row added to a format has to
// be added here at the same place.
struct Layout {
    const char* title;
    std::vector<size_t> offsets; // of the rows at fixed offsets, in order
    size_t fixedEnd;             // where the last of them ends
};

// Taking offsets from the compiler means that field order and padding come from the headers and
// not from numbers typed in here.
#define AT(S, F) offsetof(S, F)

// An offset equal to the size of the structure stands for a row of the variable data that follows
// it, as in JXRFH. Such a row moves the end only if it has a size: the integer lists end 4 or 8
// bytes later, one element on, while the strings still end at the structure's size. The
// transmission header ends where its message descriptor begins, because nested structures are not
// counted in the end.
const Layout kLayouts[] = {
    {"Message Descriptor (JXMD)",
     {AT(JXMD, StrucId),          AT(JXMD, Version),        AT(JXMD, Report),
      AT(JXMD, MsgType),          AT(JXMD, Expiry),         AT(JXMD, Feedback),
      AT(JXMD, Encoding),         AT(JXMD, CodedCharSetId), AT(JXMD, Format),
      AT(JXMD, Priority),         AT(JXMD, Persistence),    AT(JXMD, MsgId),
      AT(JXMD, CorrelId),         AT(JXMD, BackoutCount),   AT(JXMD, ReplyToQ),
      AT(JXMD, ReplyToQMgr),      AT(JXMD, UserIdentifier), AT(JXMD, AccountingToken),
      AT(JXMD, ApplIdentityData), AT(JXMD, PutApplType),    AT(JXMD, PutApplName),
      AT(JXMD, PutDate),          AT(JXMD, PutTime),        AT(JXMD, ApplOriginData),
      AT(JXMD, GroupId),          AT(JXMD, MsgSeqNumber),   AT(JXMD, Offset),
      AT(JXMD, MsgFlags),         AT(JXMD, OriginalLength)},
     sizeof(JXMD)},
    {"Message Descriptor Extension (JXMDE)",
     {AT(JXMDE, StrucId), AT(JXMDE, Version), AT(JXMDE, StrucLength), AT(JXMDE, Encoding),
      AT(JXMDE, CodedCharSetId), AT(JXMDE, Format), AT(JXMDE, Flags), AT(JXMDE, GroupId),
      AT(JXMDE, MsgSeqNumber), AT(JXMDE, Offset), AT(JXMDE, MsgFlags), AT(JXMDE, OriginalLength)},
     sizeof(JXMDE)},
    {"Dead Letter Queue Header (JXDLH)",
     {AT(JXDLH, StrucId), AT(JXDLH, Version), AT(JXDLH, Reason), AT(JXDLH, DestQName),
      AT(JXDLH, DestQMgrName), AT(JXDLH, Encoding), AT(JXDLH, CodedCharSetId), AT(JXDLH, Format),
      AT(JXDLH, PutApplType), AT(JXDLH, PutApplName), AT(JXDLH, PutDate), AT(JXDLH, PutTime)},
     sizeof(JXDLH)},
    {"Transmission Header (XQH)",
     {AT(JXXQH, StrucId), AT(JXXQH, Version), AT(JXXQH, RemoteQName), AT(JXXQH, RemoteQMgrName),
      AT(JXXQH, MsgDesc)},
     AT(JXXQH, MsgDesc)},
    {"Distribution List Header (JXDH)",
     {AT(JXDH, StrucId), AT(JXDH, Version), AT(JXDH, StrucLength), AT(JXDH, Encoding),
      AT(JXDH, CodedCharSetId), AT(JXDH, Format), AT(JXDH, Flags), AT(JXDH, PutMsgRecFields),
      AT(JXDH, RecsPresent), AT(JXDH, ObjectRecOffset), AT(JXDH, PutMsgRecOffset)},
     sizeof(JXDH)},
    {"Object Record (JXOR)", {AT(JXOR, ObjectName), AT(JXOR, ObjectQMgrName)}, sizeof(JXOR)},
    {"Put Message Record (JXPMR)",
     {AT(JXPMR, MsgId), AT(JXPMR, CorrelId), AT(JXPMR, GroupId), AT(JXPMR, Feedback),
      AT(JXPMR, AccountingToken)},
     sizeof(JXPMR)},
    {"Rules and Formatting (JXRFH)",
     {AT(JXRFH, StrucId), AT(JXRFH, Version), AT(JXRFH, StrucLength), AT(JXRFH, Encoding),
      AT(JXRFH, CodedCharSetId), AT(JXRFH, Format), AT(JXRFH, Flags), sizeof(JXRFH)},
     sizeof(JXRFH)},
    {"Rules and Formatting (JXRFH2)",
     {AT(JXRFH2, StrucId), AT(JXRFH2, Version), AT(JXRFH2, StrucLength), AT(JXRFH2, Encoding),
      AT(JXRFH2, CodedCharSetId), AT(JXRFH2, Format), AT(JXRFH2, Flags), AT(JXRFH2, NameValueCCSID),
      sizeof(JXRFH2)},
     sizeof(JXRFH2)},
    {"Trigger Message (JXTM)",
     {AT(JXTM, StrucId), AT(JXTM, Version), AT(JXTM, QName), AT(JXTM, ProcessName),
      AT(JXTM, TriggerData), AT(JXTM, ApplType), AT(JXTM, ApplId), AT(JXTM, EnvData),
      AT(JXTM, UserData)},
     sizeof(JXTM)},
    {"SAP Header (SAPH)",
     {AT(JXSAPH, StrucId), AT(JXSAPH, Version), AT(JXSAPH, StrucLength), AT(JXSAPH, Encoding),
      AT(JXSAPH, CodedCharSetId), AT(JXSAPH, Format), AT(JXSAPH, Flags), AT(JXSAPH, Client),
      AT(JXSAPH, Language), AT(JXSAPH, HostName), AT(JXSAPH, UserId)},
     sizeof(JXSAPH)},
    {"PCF Header (PCFH)",
     {AT(JXCFH, Type), AT(JXCFH, StrucLength), AT(JXCFH, Version), AT(JXCFH, Command),
      AT(JXCFH, MsgSeqNumber), AT(JXCFH, Control), AT(JXCFH, CompCode), AT(JXCFH, Reason),
      AT(JXCFH, ParameterCount), sizeof(JXCFH)},
     sizeof(JXCFH)},
    {"Integer (PCFIN)",
     {AT(JXCFIN, Type), AT(JXCFIN, StrucLength), AT(JXCFIN, Parameter), AT(JXCFIN, Value)},
     sizeof(JXCFIN)},
    {"String (PCFST)",
     {AT(JXCFST, Type), AT(JXCFST, StrucLength), AT(JXCFST, Parameter), AT(JXCFST, CodedCharSetId),
      AT(JXCFST, StringLength), sizeof(JXCFST)},
     sizeof(JXCFST)},
    {"Integer List (PCFIL)",
     {AT(JXCFIL, Type), AT(JXCFIL, StrucLength), AT(JXCFIL, Parameter), AT(JXCFIL, Count),
      sizeof(JXCFIL)},
     sizeof(JXCFIL) + 4},
    {"String List (PCFSL)",
     {AT(JXCFSL, Type), AT(JXCFSL, StrucLength), AT(JXCFSL, Parameter), AT(JXCFSL, CodedCharSetId),
      AT(JXCFSL, Count), AT(JXCFSL, StringLength), sizeof(JXCFSL)},
     sizeof(JXCFSL)},
    {"Bytes (PCFBS)",
     {AT(JXCFBS, Type), AT(JXCFBS, StrucLength), AT(JXCFBS, Parameter), AT(JXCFBS, StringLength),
      sizeof(JXCFBS)},
     sizeof(JXCFBS)},
    {"Integer Filter (PCFIF)",
     {AT(JXCFIF, Type), AT(JXCFIF, StrucLength), AT(JXCFIF, Parameter), AT(JXCFIF, Operator),
      AT(JXCFIF, FilterValue)},
     sizeof(JXCFIF)},
    {"String Filter (PCFSF)",
     {AT(JXCFSF, Type), AT(JXCFSF, StrucLength), AT(JXCFSF, Parameter), AT(JXCFSF, Operator),
      AT(JXCFSF, CodedCharSetId), AT(JXCFSF, FilterValueLength), sizeof(JXCFSF)},
     sizeof(JXCFSF)},
    {"PCF Group (PCFGR)",
     {AT(JXCFGR, Type), AT(JXCFGR, StrucLength), AT(JXCFGR, Parameter), AT(JXCFGR, ParameterCount),
      sizeof(JXCFGR)},
     sizeof(JXCFGR)},
    {"Integer 64 (PCFIN)",
     {AT(JXCFIN64, Type), AT(JXCFIN64, StrucLength), AT(JXCFIN64, Parameter),
      AT(JXCFIN64, Reserved), AT(JXCFIN64, Value)},
     sizeof(JXCFIN64)},
    {"Integer List (PCFIL64)",
     {AT(JXCFIL64, Type), AT(JXCFIL64, StrucLength), AT(JXCFIL64, Parameter), AT(JXCFIL64, Count),
      sizeof(JXCFIL64)},
     sizeof(JXCFIL64) + 8},
};

TEST(FapTables, EveryFieldLiesAtTheOffsetOfThePublishedStructure) {
    std::map<std::string, const FAPFormat*> all = AllStructures();
    for (const Layout& layout : kLayouts) {
        // Has to stop the test, since indexing the map with a missing title would insert a null
        // format that the loop below then dereferences.
        ASSERT_TRUE(all.count(layout.title)) << layout.title;
        std::vector<size_t> offsets;
        size_t end = 0;
        for (const FAPFieldRow* row = all[layout.title]->rows; row->field; row++) {
            int16_t type = row->field->type;
            // Skips the rows that have no fixed place of their own to compare: those with a
            // negative offset, arrays and offset counts. They must not be listed in kLayouts
            // either.
            if (row->offset < 0 || type == FAPT_ARRAY || type == FAPT_OFFSET_COUNT) continue;
            offsets.push_back((size_t)row->offset);
            // Fields of variable length have size 0 and nested structures are checked under their
            // own title, so neither moves the end. Their offsets were recorded above all the same.
            if (row->field->size > 0 && type != FAPT_STRUCT) {
                // Takes the furthest end and not that of the last row. For PCFIL the element row
                // at sizeof(JXCFIL) with size 4 gives sizeof(JXCFIL) + 4.
                end = std::max(end, (size_t)row->offset + (size_t)row->field->size);
            }
        }
        // Comparing whole vectors catches a missing, extra or swapped row as well as a wrong
        // offset.
        EXPECT_EQ(offsets, layout.offsets) << layout.title;
        EXPECT_EQ(end, layout.fixedEnd) << layout.title;
    }
    // The descriptor of version 1 ends where its last version 1 field does.
    EXPECT_EQ(offsetof(JXMD, GroupId), (size_t)JXMD_LENGTH_1);
}

// Covers what the first test cannot notice: a format that is in the tables but has no entry in
// kLayouts.
TEST(FapTables, EveryStructureReachedIsKnownAndEveryLabelFillsItsColumns) {
    std::map<std::string, const FAPFormat*> all = AllStructures();
    std::set<std::string> checked;
    for (const Layout& layout : kLayouts)
        checked.insert(layout.title);
    for (const auto& [title, format] : all) {
        // Titles that start with an exclamation mark or contain "(PCFH" need no entry. The plain
        // PCF header matches too, but it is listed in kLayouts and so the first test still checks
        // it.
        bool layoutFree = title[0] == '!' || title.find("(PCFH") != std::string::npos;
        EXPECT_TRUE(layoutFree || checked.count(title)) << title << " has no layout check";
        for (const FAPFieldRow* row = format->rows; row->field; row++) {
            const FAPField* f = row->field;
            // Rows of these three types are exempt from the label rule. FAPT_OFFSET is not,
            // although Collect follows its pointer as it does for the other two.
            bool labelled =
                f->type != FAPT_STRUCT && f->type != FAPT_REPEAT && f->type != FAPT_OFFSET_COUNT;
            if (!labelled) continue;
            std::string label = f->label;
            // The colon must sit in the last of 14 columns so that values line up below each
            // other. "StringLength :" fits with 12 letters, a blank and the colon.
            EXPECT_EQ(label.size(), 14u) << title << ": '" << label << "'";
            EXPECT_EQ(label.back(), ':') << title << ": '" << label << "'";
        }
    }
    // Guards against a walk that finds too little, since the loop above would pass on an empty
    // map. kLayouts has 22 entries, so at least 8 formats must be of the exempt kind.
    EXPECT_GE(all.size(), 30u);
}

} // namespace
