// Container records: field entries, line growth and its 16-bit limit, key order, carried
// state, finding lines and their data, freeing, and the shared colour slots.
#include "cnt.h"
#include "cs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Sizes below are written relative to this. An empty line uses one byte more than the header,
// because the end mark always closes the entries.
constexpr uint16_t HeaderBytes = sizeof(CntLine);

// A line template from tracked memory, freed at the end of the scope.
struct Template {
    // This must always name the live block. An append may move the line, so tests pass this member
    // as the out argument or store the result back before the scope ends.
    CntLine* line;
    // The block comes from CSGetMem, so the memory statistics count it and the appends can swap it
    // for a larger one. CntInitRecord then writes the header and the end mark.
    Template(uint16_t flags = 0, uint32_t user = 0) {
        line = static_cast<CntLine*>(CSGetMem(CNT_TEMPLATE_SIZE));
        CntInitRecord(line, flags, user);
    }
    ~Template() {
        // A null line is skipped, so a test may store a failed append's null result here and still
        // leave its scope normally.
        if (line) CSFreeMem(line);
    }
};

// The header is taken from tracked memory, not the stack, because CntFreeRecordList gives it back
// together with the lines. Zeroing it makes the list empty and its changed flag clear.
CntHeader* NewHeader() {
    auto* header = static_cast<CntHeader*>(CSGetMem(sizeof(CntHeader)));
    memset(header, 0, sizeof(*header));
    return header;
}

// The string is built from the entry's own length and does not rely on a terminator, so a wrong
// stored length shows up as a wrong string.
std::string TextOf(CntField* field) {
    return std::string(CntFieldText(field), CntTextLength(field));
}

// The walk stops at the end mark, which is not returned. The pointers lead into the line's block,
// so they go stale as soon as an append moves that line.
std::vector<CntField*> Fields(CntLine* line) {
    std::vector<CntField*> fields;
    for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f))
        fields.push_back(f);
    return fields;
}

// A dash stands for a line without a key, the same sign InsertKey and BuildList take as input, so
// expected and actual lists read alike.
std::string KeyOf(CntLine* line) {
    CntField* key = CntKeyField(line);
    return key ? TextOf(key) : std::string("-");
}

// Only one level is followed. Child lines need a call of their own with the parent's child
// pointer.
std::vector<std::string> Keys(CntLine* chain) {
    std::vector<std::string> keys;
    for (CntLine* l = chain; l; l = l->next)
        keys.push_back(KeyOf(l));
    return keys;
}

// Inserts a keyed (or, for "-", unkeyed) line at the top level.
CntLine* InsertKey(CntHeader* header, const std::string& key, uint32_t user = 0,
                   bool noCase = false, CntLine* after = nullptr) {
    // The user value travels with the line, which lets a test tell lines with equal keys apart.
    // The template dies when this function returns while the inserted line lives on, so the list
    // holds a copy.
    Template t(0, user);
    if (key != "-") {
        if (noCase)
            EXPECT_EQ(
                CntAddKeyFieldNoCase(t.line, &t.line, 0, 0, nullptr, key.c_str(), -1, nullptr), 0);
        else
            EXPECT_EQ(CntAddKeyField(t.line, &t.line, 0, 0, nullptr, key.c_str(), -1, nullptr), 0);
    }
    CntLine* inserted = nullptr;
    EXPECT_EQ(CntInsertRecord(t.line, after, header, &inserted), 0);
    return inserted;
}

// Does nothing; the tests need only its address, to see that an entry stores the callback it was
// given.
int Dummy(HWND, UINT, CntField*, CntControl*) {
    return 0;
}

TEST(CntRecords, InitialisedTemplateIsAnEmptyLineOf500Bytes) {
    Template t(CNT_LINE_HEADING, 0x42);
    EXPECT_EQ(t.line->allocated, 500);
    // The one byte past the header is the end mark, which counts as used from the start.
    EXPECT_EQ(t.line->used, HeaderBytes + 1);
    EXPECT_EQ(t.line->flags, CNT_LINE_HEADING);
    EXPECT_EQ(t.line->userValue, 0x42u);
    EXPECT_EQ(t.line->colourIndex, 0);
    EXPECT_EQ(t.line->next, nullptr);
    EXPECT_EQ(t.line->child, nullptr);
    EXPECT_EQ(CntFirstField(t.line)->type, CNT_FIELD_END);
}

// An entry is 24 bytes plus its stored text. Length -1 takes the whole string, so "abc" gives 27;
// -2 also puts a space in front, giving 28; a length of 2 cuts "abcdef" to "ab", giving 26.
TEST(CntRecords, TextLengthsAndEntryLengths) {
    struct Case {
        const char* text;
        int length;
        const char* stored;
        uint16_t entry;
    } cases[] = {
        {"abc", -1, "abc", 27}, {"abc", -2, " abc", 28}, {"abcdef", 2, "ab", 26},
        {"", -1, "", 24},       {"", -2, " ", 25},
    };
    for (const Case& c : cases) {
        Template t;
        // The used count already includes the end mark, so an append must raise it by exactly the
        // entry's length: the mark moves back and is not counted twice.
        uint16_t before = t.line->used;
        ASSERT_EQ(CntAddTextField(t.line, &t.line, CNT_FIELD_FOCUSABLE, 7, Dummy, c.text, c.length,
                                  nullptr),
                  0);
        std::vector<CntField*> fields = Fields(t.line);
        ASSERT_EQ(fields.size(), 1u) << c.text << " " << c.length;
        CntField* f = fields[0];
        EXPECT_EQ(f->type, CNT_FIELD_TEXT);
        EXPECT_EQ(f->flags, CNT_FIELD_FOCUSABLE);
        EXPECT_EQ(f->length, c.entry);
        EXPECT_EQ(f->width, 0);
        EXPECT_EQ(f->value, 7u);
        EXPECT_EQ(f->value2, 0u);
        EXPECT_EQ(f->callback, Dummy);
        EXPECT_EQ(f->colourIndex, 0);
        EXPECT_EQ(f->format, 0);
        EXPECT_EQ(TextOf(f), c.stored);
        EXPECT_EQ(t.line->used, before + c.entry);
        // The last used byte is the end mark. If an append failed to write it again, every later
        // walk over the entries would run past the line.
        EXPECT_EQ(reinterpret_cast<char*>(t.line)[t.line->used - 1], 0);
    }
}

// Button, expand and drawn entries take 18 bytes each and a data entry 14. None of them carries
// text, so their lengths do not vary.
TEST(CntRecords, EveryKindOfEntryHasItsLengthTypeAndFlags) {
    Template t;
    CntLine* line = t.line;
    ASSERT_EQ(CntAddExpandField(line, &line), 0);
    ASSERT_EQ(CntAddButtonField(line, &line, CNT_FIELD_PRESSABLE, 11, 12, Dummy), 0);
    ASSERT_EQ(CntAddDrawnField(line, &line, 13, Dummy), 0);
    ASSERT_EQ(CntAddDataField(line, &line, 14), 0);
    ASSERT_EQ(CntAddTextField(line, &line, 0, 0, nullptr, nullptr, -1, nullptr), 0); // nothing
    // The appends above kept the current block in the local pointer, so the template takes it back
    // before its destructor runs.
    t.line = line;
    std::vector<CntField*> f = Fields(line);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0]->type, CNT_FIELD_BUTTON);
    EXPECT_EQ(f[0]->flags, 0x23);
    EXPECT_EQ(f[0]->length, 18);
    EXPECT_EQ(f[0]->callback, CntExpandCellProc);
    EXPECT_EQ(f[1]->type, CNT_FIELD_BUTTON);
    EXPECT_EQ(f[1]->length, 18);
    EXPECT_EQ(f[1]->value, 11u);
    EXPECT_EQ(f[1]->value2, 12u);
    EXPECT_EQ(f[2]->type, CNT_FIELD_DRAWN);
    EXPECT_EQ(f[2]->flags, CNT_FIELD_FLAT);
    EXPECT_EQ(f[2]->length, 18);
    EXPECT_EQ(f[3]->type, CNT_FIELD_DATA);
    EXPECT_EQ(f[3]->flags, 0);
    EXPECT_EQ(f[3]->length, 14);
    EXPECT_EQ(f[3]->value, 14u);
    EXPECT_EQ(line->flags, CNT_LINE_EXPANDABLE);
    // Three entries of 18 bytes and one of 14 add 68 bytes. The append with a null text adds none,
    // not even an empty entry.
    EXPECT_EQ(line->used, HeaderBytes + 1 + 18 * 3 + 14);

    // A second expand box is refused and changes nothing.
    uint16_t used = line->used;
    // It starts as null so that the check below proves the refused call still hands the line back,
    // and a caller can go on using the out pointer after an error.
    CntLine* out = nullptr;
    EXPECT_EQ(CntAddExpandField(line, &out), CNT_HAS_EXPAND);
    EXPECT_EQ(out, line);
    EXPECT_EQ(line->used, used);
}

TEST(CntRecords, ColumnFlagGivenAsNegativeByteMarksTheLine) {
    Template t(CNT_LINE_NO_COLUMNS);
    ASSERT_EQ(CntAddTextField(t.line, &t.line, 0x01, 0, nullptr, "x", -1, nullptr), 0);
    EXPECT_EQ(t.line->flags, CNT_LINE_NO_COLUMNS);
    // 0x81 as a signed byte is -127. The sign is what marks the line, while the entry keeps the
    // low byte 0x81 as its flags. The plain 0x01 above leaves the line's column setting alone.
    int negative = static_cast<int8_t>(0x81);
    ASSERT_LT(negative, 0);
    ASSERT_EQ(CntAddTextField(t.line, &t.line, negative, 0, nullptr, "y", -1, nullptr), 0);
    // The comparison is exact, so the flag set at creation must be gone as well as the new one
    // present.
    EXPECT_EQ(t.line->flags, CNT_LINE_COLUMNS);
    EXPECT_EQ(Fields(t.line)[1]->flags, 0x81);
    ASSERT_EQ(CntAddButtonField(t.line, &t.line, static_cast<int8_t>(0x80), 0, 0, nullptr), 0);
    EXPECT_EQ(Fields(t.line)[2]->flags, 0x80);
}

TEST(CntRecords, AFullTemplateMovesToABlockOfUsedPlusEntryPlus1000) {
    Template t;
    // The filler is what remains of 500 bytes after the header, the end mark and a text entry's
    // fixed part. The line ends up exactly full without having to move.
    std::string filler(500 - HeaderBytes - 1 - CNT_TEXT_ENTRY, 'f');
    ASSERT_EQ(CntAddTextField(t.line, &t.line, 0, 0, nullptr, filler.c_str(), -1, nullptr), 0);
    ASSERT_EQ(t.line->used, 500);
    CntLine* original = t.line;
    ASSERT_EQ(t.line->allocated, 500);

    // Taken after the filler went in, so the difference covers only the append that moves the
    // line.
    CSMemStatsRec before = CSGetMemStats();
    CntLine* grown = nullptr;
    ASSERT_EQ(CntAddTextField(original, &grown, 0, 5, nullptr, "abc", -1, nullptr), 0);
    CSMemStatsRec after = CSGetMemStats();
    // The old block is already freed, so the template must take the new pointer before any
    // assertion can leave the test. Otherwise its destructor would free the old block a second
    // time.
    t.line = grown;
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, original);
    EXPECT_EQ(grown->allocated, 500 + 27 + 1000);
    EXPECT_EQ(grown->used, 527);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks); // old block freed, new one taken
    // The new block is 500 used + 27 for the entry + 1000 spare = 1527 bytes, and the 500 of the
    // old one go back.
    EXPECT_EQ(after.currentBytes - before.currentBytes, 1527 - 500);
    std::vector<CntField*> f = Fields(grown);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(TextOf(f[0]), filler);
    EXPECT_EQ(TextOf(f[1]), "abc");
}

// The used and allocated counts are 16 bits wide. An append that would pass 65535 must be refused
// before anything is written, since a wrapped count would make a huge line look small.
TEST(CntRecords, ALineNeverPassesItsSixteenBitSize) {
    Template t;
    std::string chunk(20000, 'z');
    int appended = 0;
    for (int i = 0; i < 5; i++) {
        CntLine* out = nullptr;
        uint16_t used = t.line->used;
        int rc = CntAddTextField(t.line, &out, 0, 0, nullptr, chunk.c_str(), -1, nullptr);
        if (rc == 0) {
            t.line = out;
            appended++;
            EXPECT_LE(t.line->used, t.line->allocated);
            continue;
        }
        // Refused: nothing appended and the line stays the caller's, intact.
        EXPECT_EQ(rc, CNT_NO_STORAGE);
        EXPECT_EQ(out, t.line);
        EXPECT_EQ(t.line->used, used);
        // One refusal settles it: the line is unchanged, so the same text would be refused again.
        break;
    }
    EXPECT_EQ(appended, 3); // 3 x 20024 + header fits, a fourth would pass 65535
    EXPECT_LE(t.line->allocated, 65535);
    EXPECT_EQ(Fields(t.line).size(), 3u);

    // The last bytes up to the limit can still be used, exactly.
    int room = 65535 - t.line->used - CNT_TEXT_ENTRY;
    // Guards the conversion to an unsigned size below; a negative room would turn into an enormous
    // string.
    ASSERT_GT(room, 0);
    std::string rest(static_cast<size_t>(room), 'r');
    CntLine* out = nullptr;
    EXPECT_EQ(CntAddTextField(t.line, &out, 0, 0, nullptr, rest.c_str(), room, nullptr), 0);
    t.line = out;
    EXPECT_EQ(t.line->used, 65535);
    // The usual 1000 spare bytes do not fit here, so the block is capped at the limit and the
    // append still succeeds.
    EXPECT_EQ(t.line->allocated, 65535);
    // Even the small 14-byte data entry no longer fits a line with no byte left.
    EXPECT_EQ(CntAddDataField(t.line, &out, 1), CNT_NO_STORAGE);
    EXPECT_EQ(out, t.line);

    // A text too long for one entry is refused on an empty line too.
    Template fresh;
    // 70000 + 24 cut to 16 bits would be 4488, which looks as if it fits. The length has to be
    // checked at full width.
    std::string huge(70000, 'h');
    EXPECT_EQ(CntAddTextField(fresh.line, &out, 0, 0, nullptr, huge.c_str(), -1, nullptr),
              CNT_NO_STORAGE);
    EXPECT_EQ(out, fresh.line);
    EXPECT_EQ(fresh.line->used, HeaderBytes + 1);
    // So is a length the append does not know.
    EXPECT_EQ(CntAddTextField(fresh.line, &out, 0, 0, nullptr, "abc", -3, nullptr), CNT_NO_STORAGE);
}

TEST(CntRecords, KeyFieldIsRecordedOnce) {
    Template t;
    ASSERT_EQ(CntAddTextField(t.line, &t.line, 0, 0, nullptr, "lead", -1, nullptr), 0);
    ASSERT_EQ(CntAddKeyField(t.line, &t.line, 0, 0, nullptr, "QM1", -1, nullptr), 0);
    EXPECT_TRUE(t.line->flags & CNT_LINE_KEYED);
    // The offset counts from the start of the line to the key's entry, not to its text. Here it
    // skips the header and the "lead" entry of 24 + 4 bytes.
    EXPECT_EQ(t.line->keyOffset, HeaderBytes + 24 + 4);
    EXPECT_EQ(KeyOf(t.line), "QM1");

    CntLine* out = nullptr;
    uint16_t used = t.line->used;
    EXPECT_EQ(CntAddKeyField(t.line, &out, 0, 0, nullptr, "QM2", -1, nullptr), CNT_HAS_KEY);
    EXPECT_EQ(out, t.line);
    EXPECT_EQ(t.line->used, used);
    EXPECT_EQ(CntAddKeyFieldNoCase(t.line, &out, 0, 0, nullptr, "QM2", -1, nullptr), CNT_HAS_KEY);
    // The refusal comes before any flag changes; otherwise the existing key would from then on be
    // compared without regard to case.
    EXPECT_FALSE(t.line->flags & CNT_LINE_KEY_NOCASE);

    // A null text or line appends nothing and succeeds.
    Template other;
    EXPECT_EQ(CntAddKeyField(other.line, &out, 0, 0, nullptr, nullptr, -1, nullptr), 0);
    EXPECT_EQ(out, other.line);
    EXPECT_FALSE(other.line->flags & CNT_LINE_KEYED);
    EXPECT_EQ(CntAddKeyFieldNoCase(nullptr, &out, 0, 0, nullptr, "x", -1, nullptr), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CntAddKeyFieldNoCase(other.line, &out, 0, 0, nullptr, "x", -1, nullptr), 0);
    // The one-letter key fits the 500-byte block, so the line has not moved and the template's own
    // pointer is still good to read.
    EXPECT_EQ(other.line->flags, CNT_LINE_KEYED | CNT_LINE_KEY_NOCASE);
}

TEST(CntRecords, KeysSortAscendingWithPrefixesFirstInEveryInsertionOrder) {
    std::vector<std::string> keys = {"AB", "ABC", "B"};
    // next_permutation reports the end after the last order, so the loop must start from the
    // sorted one to cover all six.
    std::sort(keys.begin(), keys.end());
    do {
        CntHeader* header = NewHeader();
        for (const std::string& k : keys)
            InsertKey(header, k);
        EXPECT_EQ(Keys(header->first), (std::vector<std::string>{"AB", "ABC", "B"}));
        EXPECT_TRUE(header->flags & CNT_HEADER_CHANGED);
        CntFreeRecordList(header);
    } while (std::next_permutation(keys.begin(), keys.end()));
}

// User values 1 to 6 record the order of insertion. The second "AB", number 3, lands behind number
// 1 and before "B", which gives 1, 3, 2.
TEST(CntRecords, EqualKeysGoAfterAndUnkeyedLinesAtTheHead) {
    CntHeader* header = NewHeader();
    InsertKey(header, "AB", 1);
    InsertKey(header, "B", 2);
    InsertKey(header, "AB", 3);
    std::vector<uint32_t> users;
    for (CntLine* l = header->first; l; l = l->next)
        users.push_back(l->userValue);
    EXPECT_EQ(users, (std::vector<uint32_t>{1, 3, 2}));

    // An unkeyed line without an after-line goes to the head, ahead of the keyed ones...
    InsertKey(header, "-", 4);
    EXPECT_EQ(Keys(header->first), (std::vector<std::string>{"-", "AB", "AB", "B"}));
    // ...and keyed lines then compare only up to that first unkeyed line.
    InsertKey(header, "C", 5);
    EXPECT_EQ(Keys(header->first), (std::vector<std::string>{"C", "-", "AB", "AB", "B"}));
    // An unkeyed line with an after-line goes right after it.
    CntLine* second = header->first->next;
    CntLine* placed = InsertKey(header, "-", 6, false, second);
    EXPECT_EQ(second->next, placed);
    // A line in the list is cut to its used size, unlike the template with its 500 bytes.
    EXPECT_EQ(placed->allocated, placed->used);
    CntFreeRecordList(header);
}

TEST(CntRecords, KeyOrderMatchesASortedArray) {
    // Random keys over a small alphabet (many prefixes and duplicates) against a stable sort.
    std::mt19937 rng(11);
    // Keys of one to three letters out of a, b and c allow only 3 + 9 + 27 = 39 values, so 150
    // inserts must produce duplicates. The fixed seed repeats the same keys on each run.
    for (int round = 0; round < 5; round++) {
        CntHeader* header = NewHeader();
        std::vector<std::pair<std::string, uint32_t>> expected;
        for (uint32_t i = 0; i < 150; i++) {
            std::string key(1 + rng() % 3, 'a');
            for (char& c : key)
                c = static_cast<char>('a' + rng() % 3);
            InsertKey(header, key, i);
            expected.push_back({key, i});
        }
        // Only the key is compared, so the stable sort leaves equal keys in order of insertion,
        // the same rule the list has to follow.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<std::string, uint32_t>> actual;
        for (CntLine* l = header->first; l; l = l->next)
            actual.push_back({KeyOf(l), l->userValue});
        EXPECT_EQ(actual, expected);
        CntFreeRecordList(header);
    }
}

TEST(CntRecords, NoCaseKeysIgnoreCase) {
    CntHeader* header = NewHeader();
    InsertKey(header, "beta", 0, true);
    InsertKey(header, "ALPHA", 0, true);
    InsertKey(header, "Gamma", 0, true);
    InsertKey(header, "alpha", 0, true);
    // "ALPHA" stands before "alpha" only because it was inserted first; the two count as equal.
    EXPECT_EQ(Keys(header->first), (std::vector<std::string>{"ALPHA", "alpha", "beta", "Gamma"}));
    // Case-sensitive keys sort upper case first.
    CntHeader* exact = NewHeader();
    InsertKey(exact, "beta");
    InsertKey(exact, "Gamma");
    EXPECT_EQ(Keys(exact->first), (std::vector<std::string>{"Gamma", "beta"}));
    CntFreeRecordList(header);
    CntFreeRecordList(exact);
}

TEST(CntRecords, ChildRecordsGoUnderTheirParentInKeyOrder) {
    CntHeader* header = NewHeader();
    CntLine* parent = InsertKey(header, "P");
    // Inserting the parent has already set the changed flag. Clearing it makes the check below
    // prove that inserting a child sets it too.
    header->flags = 0;
    for (const char* key : {"y", "x", "z"}) {
        Template t;
        ASSERT_EQ(CntAddKeyField(t.line, &t.line, 0, 0, nullptr, key, -1, nullptr), 0);
        ASSERT_EQ(CntInsertChildRecord(t.line, nullptr, header, parent, nullptr), 0);
    }
    EXPECT_EQ(Keys(parent->child), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(header->flags & CNT_HEADER_CHANGED);
    // The children hang on their parent alone; the top-level chain still has a single line.
    EXPECT_EQ(header->first->next, nullptr);
    CntFreeRecordList(header);
}

// Builds a list from (key or "-", used padding, expanded) rows; children under parent index.
struct Row {
    const char* key;
    int padding; // extra text bytes, to vary the used length of unkeyed lines
    bool expanded;
    // An index into the same rows. The parent must come earlier in the table, because its line is
    // looked up while the list is being built.
    int parent; // -1 top level
};

std::vector<CntLine*> BuildList(CntHeader* header, const std::vector<Row>& rows) {
    std::vector<CntLine*> lines;
    // Each insert names the previous line of its level as the after-line. Without it, unkeyed rows
    // would each go to the head and end up in reverse order.
    CntLine* lastTop = nullptr;
    std::vector<CntLine*> lastChild(rows.size(), nullptr);
    for (const Row& r : rows) {
        Template t(r.expanded ? CNT_LINE_EXPANDED : 0);
        CntAddExpandField(t.line, &t.line);
        if (std::string(r.key) != "-")
            CntAddKeyField(t.line, &t.line, 0, 0, nullptr, r.key, -1, nullptr);
        std::string pad(static_cast<size_t>(r.padding), 'p');
        // The padding comes after the key entry and changes only the line's used length, which is
        // what unkeyed lines are matched by.
        CntAddTextField(t.line, &t.line, 0, 0, nullptr, pad.c_str(), -1, nullptr);
        CntLine* line = nullptr;
        if (r.parent < 0) {
            CntInsertRecord(t.line, lastTop, header, &line);
            lastTop = line;
        } else {
            CntInsertChildRecord(t.line, lastChild[r.parent], header, lines[r.parent], &line);
            lastChild[r.parent] = line;
        }
        lines.push_back(line);
    }
    return lines;
}

// Keyed lines are matched by key within their parent. The old c2 is the second child of C and the
// new one is the first, yet it still receives the expanded state and the selection.
TEST(CntRecords, CarriedStateFollowsKeysAndUnkeyedPositions) {
    CntHeader* oldList = NewHeader();
    std::vector<CntLine*> old = BuildList(oldList, {{"A", 1, true, -1},
                                                    {"C", 1, true, -1},
                                                    {"D", 1, false, -1},
                                                    {"c1", 1, true, 1},
                                                    {"c2", 1, true, 1}});
    CntHeader* newList = NewHeader();
    std::vector<CntLine*> now = BuildList(
        newList,
        {{"B", 1, false, -1}, {"C", 5, false, -1}, {"D", 1, false, -1}, {"c2", 1, false, 1}});
    CntControl control = {};
    // BuildList returns lines in row order, not list order, so index 4 is the row for c2.
    control.selectedLine = old[4]; // c2 under C
    CntCarryState(&control, oldList->first, newList->first);
    EXPECT_FALSE(now[0]->flags & CNT_LINE_EXPANDED); // B is new
    EXPECT_TRUE(now[1]->flags & CNT_LINE_EXPANDED);  // C kept, whatever its length now
    EXPECT_FALSE(now[2]->flags & CNT_LINE_EXPANDED); // D was collapsed
    EXPECT_TRUE(now[3]->flags & CNT_LINE_EXPANDED);  // c2 found under C
    EXPECT_EQ(control.selectedLine, now[3]);
    EXPECT_EQ(control.selectionCarried, 1);
    // Carrying state only reads the old list and marks the new one; both still belong to the
    // caller, who frees them.
    CntFreeRecordList(oldList);
    CntFreeRecordList(newList);

    // Unkeyed lines pair by position and match only with the same used length.
    CntHeader* a = NewHeader();
    std::vector<CntLine*> oldU = BuildList(a, {{"-", 1, true, -1}, {"-", 2, true, -1}});
    CntHeader* b = NewHeader();
    // The first pair has equal padding and so equal length. The second has 2 bytes against 3, so
    // it does not match and the new line stays collapsed.
    std::vector<CntLine*> newU = BuildList(b, {{"-", 1, false, -1}, {"-", 3, false, -1}});
    CntControl other = {};
    other.selectedLine = oldU[1];
    CntCarryState(&other, a->first, b->first);
    EXPECT_TRUE(newU[0]->flags & CNT_LINE_EXPANDED);
    EXPECT_FALSE(newU[1]->flags & CNT_LINE_EXPANDED);
    // The pointer still leads into the old list, so a caller must replace it before freeing that
    // list.
    EXPECT_EQ(other.selectedLine, oldU[1]); // not carried
    EXPECT_EQ(other.selectionCarried, 0);
    CntFreeRecordList(a);
    CntFreeRecordList(b);
}

TEST(CntRecords, FindLineAndRecordDataReportTheTopLevelLine) {
    CntHeader* header = NewHeader();
    Template t;
    CntAddKeyField(t.line, &t.line, 0, 0, nullptr, "top", -1, nullptr);
    CntAddDataField(t.line, &t.line, 0x1111);
    CntAddDataField(t.line, &t.line, 0x2222);
    CntLine* top = nullptr;
    CntInsertRecord(t.line, nullptr, header, &top);
    Template c;
    CntAddTextField(c.line, &c.line, 0, 0, nullptr, "child", -1, nullptr);
    CntLine* child = nullptr;
    CntInsertChildRecord(c.line, nullptr, header, top, &child);
    CntLine* grandchild = nullptr;
    // The same template goes in a second time, which works because each insert makes its own copy.
    CntInsertChildRecord(c.line, nullptr, header, child, &grandchild);
    Template bare;
    CntLine* second = nullptr;
    CntInsertRecord(bare.line, top, header, &second);

    CntControl control = {};
    control.header = header;
    // An address inside a block is enough, not just its start. The grandchild is two levels down,
    // yet the line reported is the top-level one.
    EXPECT_EQ(CntFindLine(header->first, reinterpret_cast<char*>(grandchild) + 30), top);
    // Neither the grandchild nor its parent has a data entry, so the value comes from the top
    // line, and from the first of its two entries.
    EXPECT_EQ(CntGetRecordData(&control, CntFirstField(grandchild)), 0x1111u);
    EXPECT_EQ(CntGetRecordData(&control, top), 0x1111u);
    // The last byte of a block belongs to it; the byte after it does not.
    EXPECT_EQ(CntFindLine(header->first, reinterpret_cast<char*>(second) + second->used - 1),
              second);
    EXPECT_EQ(CntGetRecordData(&control, second), 0u); // no data entry
    int unrelated = 0;
    EXPECT_EQ(CntFindLine(header->first, &unrelated), nullptr);
    EXPECT_EQ(CntGetRecordData(&control, &unrelated), 0u);
    control.header = nullptr;
    EXPECT_EQ(CntGetRecordData(&control, top), 0u);
    CntFreeRecordList(header);
}

// The first statistics are taken before the header exists, so the counts match again only if
// freeing the list returns the header and the child lines as well as the top-level ones.
TEST(CntRecords, FreeingAListReturnsEveryBlock) {
    CSMemStatsRec before = CSGetMemStats();
    CntHeader* header = NewHeader();
    BuildList(header, {{"A", 1, true, -1},
                       {"B", 300, false, -1},
                       {"a1", 1, false, 0},
                       {"a2", 1, false, 0},
                       {"b1", 900, false, 1}});
    EXPECT_EQ(CntFreeRecordList(header), 0);
    EXPECT_EQ(CntFreeRecordList(nullptr), 0);
    CSMemStatsRec after = CSGetMemStats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.currentBytes, before.currentBytes);
}

TEST(CntRecords, SharedColourSlotsFillUpAndRefreshOnChange) {
    // Static because the shared slots keep the address of each variable after the test ends. Two
    // more than the number of slots guarantees that some are turned away.
    static COLORREF colours[CNT_SHARED_SLOTS + 2];
    // The slots are shared by the whole process, so some may already be in use; the expectations
    // are counted from there.
    int taken = 0;
    for (const CntColourSlot& slot : CntSharedColours)
        if (slot.variable) taken++;
    std::vector<int> indexes;
    for (COLORREF& c : colours) {
        c = RGB(10, 20, static_cast<int>(&c - colours));
        // The result is one-based, with 0 meaning no slot, so the slot itself is found at the
        // index minus one.
        indexes.push_back(CntColourIndex(&c));
    }
    int free = CNT_SHARED_SLOTS - taken;
    for (int i = 0; i < static_cast<int>(indexes.size()); i++) {
        if (i < free) {
            EXPECT_EQ(indexes[i], taken + i + 1);
            const CntColourSlot& slot = CntSharedColours[indexes[i] - 1];
            EXPECT_EQ(slot.variable, &colours[i]);
            EXPECT_EQ(slot.seen, colours[i]);
            EXPECT_NE(slot.brush, nullptr);
            EXPECT_NE(slot.pen, nullptr);
        } else {
            EXPECT_EQ(indexes[i], 0) << "variable " << i << " finds the slots full";
        }
    }
    EXPECT_EQ(CntColourIndex(nullptr), 0);
    // With no slot free at the start, none of these variables has one, and there is nothing to
    // refresh.
    if (free > 0) {
        EXPECT_EQ(CntColourIndex(&colours[0]), indexes[0]); // the same variable, the same slot
        // A text field names the slot of its colour variable.
        Template t;
        CntAddTextField(t.line, &t.line, 0, 0, nullptr, "red", -1, &colours[0]);
        EXPECT_EQ(Fields(t.line)[0]->colourIndex, indexes[0]);

        CntColourSlot& slot = CntSharedColours[indexes[0] - 1];
        HBRUSH oldBrush = slot.brush;
        CntRefreshSlot(&slot);
        EXPECT_EQ(slot.brush, oldBrush); // unchanged colour keeps its objects
        // A slot watches the variable, not a fixed colour. The refresh compares it with the colour
        // last seen and makes new objects only when they differ.
        colours[0] = RGB(200, 0, 0);
        CntRefreshSlot(&slot);
        EXPECT_EQ(slot.seen, RGB(200, 0, 0));
        LOGBRUSH info = {};
        // Asks GDI for the brush's real colour, since the slot's record alone would not show that
        // the brush was made again.
        ASSERT_TRUE(GetObjectA(slot.brush, sizeof(info), &info));
        EXPECT_EQ(info.lbColor, RGB(200, 0, 0));
    }
}

} // namespace
