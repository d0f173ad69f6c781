// The comparison of two queue managers' lists: the merged entries in name order with their
// compare status, the cells and columns that differ, columns without a counterpart, one-sided
// objects carrying their name on both halves, and a compare dialog's two sides completing in
// either order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "compare.h"
#include "cs.h"
#include "listtest.h"

namespace {

// One object of a test list. Only these three values vary between objects, so two queues of the
// same name can differ only in depth or description.
struct Queue {
    std::string name;
    int32_t depth;
    std::string desc;
};

// Builds the reply message for one queue. TYPE is 1 in every message, so it never causes a
// difference by itself. The caller sets last on the final message of a list.
std::vector<uint8_t> QueueReply(const Queue& q, bool last) {
    ReplyBuilder r;
    r.String(TestColumns::NAME, q.name, 48).Int(TestColumns::DEPTH, q.depth);
    r.Int(TestColumns::TYPE, 1).String(TestColumns::DESC, q.desc);
    return r.Message(last);
}

// Feeds a whole list through the dialog's Refresh, one message per queue, and returns the area
// that results. Only the final message has last set: with three queues, indexes 0 and 1 pass false
// and index 2 passes true. The caller has to check the result for null and see to its release.
ListArea* Area(TestListDialog& list, const std::vector<Queue>& queues) {
    std::vector<std::vector<uint8_t>> messages;
    for (size_t i = 0; i < queues.size(); ++i)
        messages.push_back(QueueReply(queues[i], i + 1 == queues.size()));
    // An empty list still needs one closing message, because the loop above has produced none and
    // Refresh would get nothing that ends the reply.
    if (queues.empty()) messages.push_back(ReplyBuilder().Message(true));
    return list.Refresh(messages);
}

// The merged entries as (name on the half that holds it, status).
std::vector<std::pair<std::string, int32_t>> Shown(ListArea* merged, int nA) {
    // Reads the merged layout by position: status in column 0, side A's nA columns from 1, the
    // side column at nA + 1, and side B's columns from nA + 2. The name is the first column of
    // each side, so with nA = 9 it stands in columns 1 and 11.
    std::vector<std::pair<std::string, int32_t>> out;
    for (ListEntry* e : Entries(merged)) {
        std::string a = FieldText(merged, e, 1), b = FieldText(merged, e, 2 + nA);
        int32_t status = FieldInt(merged, e, 0);
        EXPECT_EQ(a, b) << "the name shows on both halves";
        // The entry's name position points at the name field of its head's half.
        const uint8_t* field = reinterpret_cast<uint8_t*>(e) + e->namePosition;
        // A field holds its text length as two bytes at offset 2 and the text itself from offset
        // 12. Copying the length out avoids reading a 16-bit value through a byte pointer that may
        // not be aligned.
        uint16_t length;
        std::memcpy(&length, field + 2, 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(field + 12), length), a);
        out.push_back({a, status});
    }
    return out;
}

// Two list dialogs with the same columns, one for each queue manager, and the areas that have to
// be freed after a test. The member columns must stay declared before the lists, since their
// initializers read it.
class Compare : public ::testing::Test {
  protected:
    TestColumns columns;
    TestListDialog listA{columns.columns};
    TestListDialog listB{columns.columns};
    // Columns on each side, without the closing entry. The positions and totals in these tests are
    // worked out from it, so it has to follow the number of columns in TestColumns.
    int n = 9;
    std::vector<ListArea*> areas;
    ~Compare() override {
        for (ListArea* a : areas)
            if (a) CSFreeMem(a);
    }
    // Registers an area to be freed in the destructor and hands the same pointer back. Null is
    // accepted, so a test can wrap the call first and assert afterwards. An area kept here must
    // not be freed by the test as well.
    ListArea* Keep(ListArea* a) {
        areas.push_back(a);
        return a;
    }
};

// Each case gives both lists and the expected merge. In the out-of-order case Q1 has depth 1
// against 9 and differs, Q2 is equal, and Q3 is on side A alone. In the prefix case Q is only in
// list B and gets 30, and Q1 is only in list A and gets 40. The byte 0xC0 is 192 unsigned and
// sorts after 'A' (65); as a signed char it would be -64 and sort before it.
TEST_F(Compare, MergesByNameWithTheStatusOfEachObject) {
    struct Case {
        const char* what;
        std::vector<Queue> a, b;
        std::vector<std::pair<std::string, int32_t>> merged;
    } cases[] = {
        {"one-sided and equal objects in name order",
         {{"Q1", 1, "x"}, {"Q2", 5, "same"}},
         {{"Q2", 5, "same"}, {"Q3", 0, ""}},
         {{"Q1", CMP_ONLY_A}, {"Q2", CMP_EQUAL}, {"Q3", CMP_ONLY_B}}},
        {"a prefix sorts first", {{"Q1", 1, ""}}, {{"Q", 1, ""}}, {{"Q", 30}, {"Q1", 40}}},
        {"lists that arrive out of order",
         {{"Q3", 3, ""}, {"Q1", 1, ""}, {"Q2", 2, ""}},
         {{"Q2", 2, ""}, {"Q1", 9, ""}},
         {{"Q1", CMP_DIFFERENT}, {"Q2", CMP_EQUAL}, {"Q3", CMP_ONLY_A}}},
        {"a text that differs", {{"Q", 1, "a"}}, {{"Q", 1, "b"}}, {{"Q", CMP_DIFFERENT}}},
        {"byte order of names is unsigned",
         {{"Q\xC0", 1, ""}, {"QA", 1, ""}},
         {},
         {{"QA", CMP_ONLY_A}, {"Q\xC0", CMP_ONLY_A}}},
        {"both empty", {}, {}, {}},
    };
    for (const Case& c : cases) {
        ListArea* a = Keep(Area(listA, c.a));
        ListArea* b = Keep(Area(listB, c.b));
        ASSERT_TRUE(a && b) << c.what;
        ListArea* merged = Keep(PCFMergeCompareAreas(a, b));
        ASSERT_NE(merged, nullptr) << c.what;
        // Both sides plus the status and side columns: 2 * 9 + 2 = 20.
        EXPECT_EQ(merged->columns, 2 * n + 2) << c.what;
        EXPECT_EQ(Shown(merged, n), c.merged) << c.what;
        for (ListEntry* e : Entries(merged)) {
            int32_t s = FieldInt(merged, e, 0);
            // An entry carries at most one of the three flags, and an equal pair none of them. The
            // mask in the check below leaves the entry's other flags out of the comparison.
            uint16_t expected = s == CMP_ONLY_A      ? LE_ONLY_A
                                : s == CMP_ONLY_B    ? LE_ONLY_B
                                : s == CMP_DIFFERENT ? LE_DIFFERS
                                                     : 0;
            EXPECT_EQ(e->flags & (LE_ONLY_A | LE_ONLY_B | LE_DIFFERS), expected) << c.what;
        }
    }
}

TEST_F(Compare, OnlyTheDifferingCellsAndColumnsAreMarked) {
    ListArea* a = Keep(Area(listA, {{"Q", 10, "same"}, {"R", 1, "r"}}));
    ListArea* b = Keep(Area(listB, {{"Q", 20, "same"}, {"R", 1, "r"}}));
    ListArea* merged = Keep(PCFMergeCompareAreas(a, b));
    ASSERT_NE(merged, nullptr);
    std::vector<ListEntry*> e = Entries(merged);
    ASSERT_EQ(e.size(), 2u);
    // Side A's cells are shifted by the status column only, side B's by the status column, A's
    // nine columns and the side column. A column at index 2 would thus be 3 on side A and 13 on
    // side B.
    int depthA = 1 + columns.Index(TestColumns::DEPTH), depthB = 2 + n + columns.Index(3);
    int descA = 1 + columns.Index(TestColumns::DESC);
    EXPECT_EQ(FieldInt(merged, e[0], 0), CMP_DIFFERENT);
    EXPECT_TRUE(FieldState(merged, e[0], depthA) & LF_DIFFERS_OTHER);
    EXPECT_TRUE(FieldState(merged, e[0], depthB) & LF_DIFFERS_OTHER);
    EXPECT_FALSE(FieldState(merged, e[0], descA) & LF_DIFFERS_OTHER);
    EXPECT_EQ(FieldInt(merged, e[1], 0), CMP_EQUAL);
    EXPECT_FALSE(FieldState(merged, e[1], depthA) & LF_DIFFERS_OTHER);
    ListColumnCopy* cols = PCFAreaColumns(merged);
    // One differing pair is enough to mark a column: Q differs in depth and R does not, yet both
    // depth columns carry the bit, and no other column does.
    for (int c = 0; c < merged->columns; ++c)
        EXPECT_EQ((cols[c].columnWord & COL_HAS_DIFFERENCE) != 0, c == depthA || c == depthB)
            << "column " << c;
    EXPECT_EQ(cols[0].attribute, &CompareStatusColumn);
    EXPECT_EQ(cols[0].columnWord, CMP_STATUS_COLUMN_WORD);
    EXPECT_EQ(cols[n + 1].attribute, &CompareSideColumn);
    // The entry after the last of the 20 columns has no attribute, which ends the column list.
    EXPECT_EQ(cols[2 * n + 2].attribute, nullptr);
}

TEST_F(Compare, AColumnExpectedToDifferNeverMakesAPairDiffer) {
    // Works on a copy, so the fixture's own columns stay without the mark. The descriptions are
    // then the only values that differ, and both the pair and the cell must come out as equal.
    std::vector<ListColumn> expected = columns.columns;
    expected[static_cast<size_t>(columns.Index(TestColumns::DESC))].columnWord |=
        COL_EXPECTED_TO_DIFFER;
    TestListDialog a(expected), b(expected);
    ListArea* areaA = Keep(Area(a, {{"Q", 1, "on QM1"}}));
    ListArea* areaB = Keep(Area(b, {{"Q", 1, "on QM2"}}));
    ListArea* merged = Keep(PCFMergeCompareAreas(areaA, areaB));
    ASSERT_NE(merged, nullptr);
    std::vector<ListEntry*> e = Entries(merged);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(FieldInt(merged, e[0], 0), CMP_EQUAL);
    EXPECT_FALSE(FieldState(merged, e[0], 1 + columns.Index(TestColumns::DESC)) & LF_DIFFERS_OTHER);
}

TEST_F(Compare, ColumnsWithoutACounterpartAreMarkedAndDiffer) {
    // Side B lists the same kind without the description column.
    std::vector<ListColumn> fewer;
    // The null test has to come first: an entry without an attribute is kept as it is, and its
    // parameter id cannot be read.
    for (const ListColumn& c : columns.columns)
        if (!c.attribute || c.attribute->parameterId != TestColumns::DESC) fewer.push_back(c);
    TestListDialog b(fewer);
    ListArea* areaA = Keep(Area(listA, {{"Q", 1, "x"}}));
    ListArea* areaB = Keep(Area(b, {{"Q", 1, "x"}}));
    ListArea* merged = Keep(PCFMergeCompareAreas(areaA, areaB));
    ASSERT_NE(merged, nullptr);
    // Nine columns of side A, eight of side B and the two added ones make 19.
    EXPECT_EQ(merged->columns, n + (n - 1) + 2);
    // The mark is looked up in side A's own area, not in the merged one: the merge writes it into
    // the columns of the list it was given.
    ListColumnCopy* colsA = PCFAreaColumns(areaA);
    for (int c = 0; c < n; ++c)
        EXPECT_EQ((colsA[c].columnWord & COL_NO_COUNTERPART) != 0,
                  colsA[c].attribute->parameterId == TestColumns::DESC);
    std::vector<ListEntry*> e = Entries(merged);
    ASSERT_EQ(e.size(), 1u);
    // All values that both sides hold are equal here, so the missing column alone makes the pair
    // differ.
    EXPECT_EQ(FieldInt(merged, e[0], 0), CMP_DIFFERENT);
    EXPECT_TRUE(FieldState(merged, e[0], 1 + columns.Index(TestColumns::DESC)) & LF_DIFFERS_OTHER);
}

// Ids 1 to 6 sit at index id - 1. With {1, 3} against {1, 2, 3}, the 2 of side B stays alone and
// the 3 must still find its partner behind it. With {1, 4} against {1, 5}, both last columns are
// left over.
TEST_F(Compare, MatchColumnsPairsByParameterId) {
    AttributeDef attrs[6] = {};
    for (int i = 0; i < 6; ++i)
        attrs[i].parameterId = i + 1;
    struct Case {
        std::vector<int> a, b;
        std::vector<bool> unmatchedA, unmatchedB;
    } cases[] = {
        {{1, 2, 3}, {1, 2, 3}, {false, false, false}, {false, false, false}},
        {{1, 3}, {1, 2, 3}, {false, false}, {false, true, false}},
        {{1, 2, 3}, {1, 3}, {false, true, false}, {false, false}},
        {{1, 4}, {1, 5}, {false, true}, {false, true}},
        {{1, 2, 6}, {1}, {false, true, true}, {false}},
    };
    for (const Case& c : cases) {
        std::vector<ListColumnCopy> a, b;
        // Side A starts with the mark on every column and side B without it, so the function has
        // to clear an old mark as well as set a new one.
        for (int id : c.a)
            a.push_back({&attrs[id - 1], COL_NO_COUNTERPART});
        for (int id : c.b)
            b.push_back({&attrs[id - 1], 0});
        PCFMatchColumns(a.data(), int(a.size()), b.data(), int(b.size()));
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ((a[i].columnWord & COL_NO_COUNTERPART) != 0, c.unmatchedA[i]);
        for (size_t j = 0; j < b.size(); ++j)
            EXPECT_EQ((b[j].columnWord & COL_NO_COUNTERPART) != 0, c.unmatchedB[j]);
    }
}

TEST_F(Compare, ASideWhoseEntriesHaveNoNamesShowsAsEmpty) {
    ListArea* a = Keep(Area(listA, {{"Q1", 1, ""}, {"Q2", 1, ""}}));
    ListArea* b = Keep(Area(listB, {{"Q1", 1, ""}, {"Q2", 1, ""}}));
    // A name position of 0 means that the entry has no name. Both lists hold the same queues, but
    // side B's entries can no longer be matched, so Q1 and Q2 show as being on side A alone.
    for (ListEntry* e : Entries(b))
        e->namePosition = 0;
    ListArea* merged = Keep(PCFMergeCompareAreas(a, b));
    ASSERT_NE(merged, nullptr);
    std::vector<std::pair<std::string, int32_t>> expected = {{"Q1", 40}, {"Q2", 40}};
    EXPECT_EQ(Shown(merged, n), expected);
}

// A compare dialog takes each side's completed list and shows the merge once both are there;
// the sides may complete in either order and give the same list.
TEST_F(Compare, TheSidesCompleteInEitherOrder) {
    std::map<std::string, std::vector<std::pair<std::string, int32_t>>> results;
    for (bool aFirst : {true, false}) {
        TestListDialog compare(columns.columns);
        compare.templ.flags |= PCF_TF_COMPARE;
        compare.dialog.window = nullptr; // nothing is shown; the areas are handed over below
        // Side B is set up by hand with the fixture's columns and the dialog's own location, both
        // of which live as long as the dialog.
        compare.dialog.sideB.columns = columns.columns.data();
        compare.dialog.sideB.location = &compare.location;
        // These areas are not registered with Keep, because they are handed over to the dialog.
        ListArea* a = Area(listA, {{"Q1", 1, ""}, {"Q2", 2, ""}});
        ListArea* b = Area(listB, {{"Q2", 2, ""}, {"Q3", 3, ""}});
        ASSERT_TRUE(a && b);
        DialogSide* first = aFirst ? &compare.dialog.sideA : &compare.dialog.sideB;
        DialogSide* second = aFirst ? &compare.dialog.sideB : &compare.dialog.sideA;
        // The area always goes to the side it belongs to; only the order of the two calls changes.
        // The merge appears in side A's currentArea even when side B completes last.
        PCFCompareSideComplete(&compare.dialog, first, aFirst ? a : b);
        EXPECT_EQ(compare.dialog.sideA.currentArea, nullptr) << "one side alone shows nothing";
        PCFCompareSideComplete(&compare.dialog, second, aFirst ? b : a);
        ListArea* shown = compare.dialog.sideA.currentArea;
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->flags & LA_MERGED);
        // Shown copies the names and statuses out, so the result stays usable after the next
        // completion puts another merged area in place.
        results[aFirst ? "A first" : "B first"] = Shown(shown, n);
        // A later list of one side is compared again with the other's kept one.
        ListArea* again = Area(listB, {{"Q2", 2, ""}});
        // Side A still has Q1 and Q2 from before. The new list of side B holds only Q2 with the
        // same depth, so Q1 is on side A alone, Q2 is equal and Q3 is gone.
        PCFCompareSideComplete(&compare.dialog, &compare.dialog.sideB, again);
        std::vector<std::pair<std::string, int32_t>> after = {{"Q1", 40}, {"Q2", 10}};
        EXPECT_EQ(Shown(compare.dialog.sideA.currentArea, n), after);
    }
    std::vector<std::pair<std::string, int32_t>> expected = {{"Q1", 40}, {"Q2", 10}, {"Q3", 30}};
    EXPECT_EQ(results["A first"], expected);
    EXPECT_EQ(results["B first"], expected);
}

// The reply thread only hands a compare dialog's completed list to its window: the merge runs
// there, not in reply processing under its lock.
TEST_F(Compare, ACompletedSideIsPostedToTheWindowNotMergedInReplyProcessing) {
    TestListDialog compare(columns.columns);
    compare.templ.flags |= PCF_TF_COMPARE;
    ListArea* posted = Keep(Area(compare, {{"Q1", 1, ""}}));
    ASSERT_NE(posted, nullptr) << "the completed list goes to the window";
    // Still null after the reply is complete: the side takes its list only when
    // PCFCompareSideComplete is called with it.
    EXPECT_EQ(compare.dialog.sideA.compareArea, nullptr);
}

} // namespace
