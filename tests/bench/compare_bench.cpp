// Measures comparing two queue lists of 10,000 queues each, 1,000 of them different (600 with
// other values, 200 only on the first queue manager, 200 only on the second), both
// arriving in no particular order: the whole merge into one compared list, against sorting the
// two lists by name (each list's entries ordered and written out in that order, as a list area
// is rewritten when it is sorted). Goal: at most 3 times the sorting. Also prints the ratio to
// ordering the entries alone, without writing them out.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "benchratio.h"
#include "benchutil.h"
#include "compare.h"
#include "cs.h"
#include "location.h"
#include "pcfmsg.h"
#include "pcftab.h"

namespace {

constexpr int kQueues = 10000;
constexpr int kRounds = 7;

// One queue's reply with every integer and text column of the queue list.
std::vector<uint8_t> QueueReply(const ListColumn* columns, const std::string& name, int32_t salt,
                                bool last) {
    std::vector<uint8_t> m(36, 0);
    int32_t count = 0;
    for (const ListColumn* c = columns; c->attribute; ++c) {
        const AttributeDef* a = c->attribute;
        if (PCFIsIntegerType(a->fieldType) || a->fieldType == PCF_FT_BIT_SET) {
            int32_t value = a->parameterId % 97 + salt;
            for (int32_t v : {3, 16, a->parameterId, value})
                Put32(m, v);
            ++count;
        } else if (a->fieldType == PCF_FT_NAME || a->fieldType == PCF_FT_STRING ||
                   a->fieldType == PCF_FT_DATE_TIME) {
            int32_t width = a->maximum > 0 && a->maximum <= 256 ? a->maximum : 48;
            std::string s = a->fieldType == PCF_FT_NAME ? name : "some text";
            s.resize(static_cast<size_t>(width), ' ');
            for (int32_t v : {4, (20 + width + 3) & ~3, a->parameterId, 0, width})
                Put32(m, v);
            m.insert(m.end(), s.begin(), s.end());
            while (m.size() % 4)
                m.push_back(0);
            ++count;
        }
    }
    int32_t head[9] = {2, 36, 1, 13, 1, last ? 1 : 0, 0, 0, count};
    std::memcpy(m.data(), head, sizeof(head));
    return m;
}

ListArea* Fill(DialogWords* dialog, DialogSide* side, const std::vector<std::vector<uint8_t>>& r) {
    side->requestSequence++;
    for (const auto& m : r)
        PCFAddToListArea(dialog, side, nullptr, m.data(), static_cast<int32_t>(m.size()));
    ListArea* area = side->compareArea;
    side->compareArea = nullptr;
    return area;
}

// Sorting one list as a list area is sorted: its entries ordered by name and written out in
// that order into a new block.
ListArea* SortedCopy(ListArea* area) {
    std::vector<ListEntry*> order;
    PCFSortEntriesByName(area, &order);
    auto* copy = static_cast<ListArea*>(CSGetMem(area->allocated));
    uint32_t head = PCFAreaHeadSize(area->columns);
    std::memcpy(copy, area, head);
    uint8_t* out = PCFAreaBase(copy) + head;
    for (ListEntry* e : order) {
        std::memcpy(out, e, e->length);
        out += e->length;
    }
    return copy;
}

} // namespace

int main() {
    PCFInitAllDataSizes();
    DialogTemplate* templ = PCFFindDefByTitle("Compare Queue List");
    if (!templ || !templ->listLayout) {
        std::printf("no compare queue list template\n");
        return 1;
    }
    ListColumn* columns = templ->listLayout->defaultColumns;
    Location location{};
    strcpy(location.qmName, "QM1");
    location.levelMask[0] = PCF_MASK_UNKNOWN_LOW;
    DialogWords dialog{};
    dialog.templ = templ; // a compare dialog without a window keeps each side's completed list
    for (DialogSide* side : {&dialog.sideA, &dialog.sideB}) {
        side->location = &location;
        side->mask[0] = PCF_MASK_UNKNOWN_LOW;
        side->columns = columns;
    }

    // The names of both sides, and the replies in an order of their own for each side.
    std::vector<std::vector<uint8_t>> repliesA, repliesB;
    std::vector<int> order(kQueues);
    for (int i = 0; i < kQueues; ++i)
        order[size_t(i)] = i;
    std::mt19937 random(20261219);
    for (auto* replies : {&repliesA, &repliesB}) {
        std::shuffle(order.begin(), order.end(), random);
        bool b = replies == &repliesB;
        for (size_t k = 0; k < order.size(); ++k) {
            int i = order[k];
            char name[49];
            // 200 queues only on A, 200 only on B (other names), 600 with other values on B.
            if (i < 200)
                snprintf(name, sizeof(name), b ? "APP.ONLYB.%05d" : "APP.ONLYA.%05d", i);
            else
                snprintf(name, sizeof(name), "APP.QUEUE.%05d", i);
            int32_t salt = b && i >= 200 && i < 800 ? 1 : 0;
            replies->push_back(QueueReply(columns, name, salt, k + 1 == order.size()));
        }
    }
    ListArea* a = Fill(&dialog, &dialog.sideA, repliesA);
    ListArea* b = Fill(&dialog, &dialog.sideB, repliesB);
    if (!a || !b) {
        std::printf("the lists were not stored\n");
        return 1;
    }

    double merge = 1e9, sort = 1e9, order2 = 1e9;
    int entries = 0, differing = 0, onlyA = 0, onlyB = 0;
    for (int r = 0; r < kRounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        ListArea* sa = SortedCopy(a);
        ListArea* sb = SortedCopy(b);
        sort = std::min(sort, Seconds(start));
        CSFreeMem(sa);
        CSFreeMem(sb);

        start = std::chrono::steady_clock::now();
        std::vector<ListEntry*> oa, ob;
        PCFSortEntriesByName(a, &oa);
        PCFSortEntriesByName(b, &ob);
        order2 = std::min(order2, Seconds(start));

        start = std::chrono::steady_clock::now();
        ListArea* merged = PCFMergeCompareAreas(a, b);
        merge = std::min(merge, Seconds(start));
        if (!merged) {
            std::printf("the merge ran out of storage\n");
            return 1;
        }
        entries = merged->count;
        differing = onlyA = onlyB = 0;
        for (ListEntry* e = PCFAreaFirstEntry(merged); e; e = PCFAreaNextEntry(merged, e)) {
            differing += (e->flags & LE_DIFFERS) != 0;
            onlyA += (e->flags & LE_ONLY_A) != 0;
            onlyB += (e->flags & LE_ONLY_B) != 0;
        }
        CSFreeMem(merged);
    }
    std::printf("queue list compare: %d + %d queues, %.1f + %.1f MB of list areas\n", kQueues,
                kQueues, a->used / 1048576.0, b->used / 1048576.0);
    std::printf("  merged entries %d: %d differ, %d only on A, %d only on B\n", entries, differing,
                onlyA, onlyB);
    std::printf("  sorting the two lists          %8.2f ms\n", sort * 1000);
    std::printf("  ordering their entries alone   %8.2f ms\n", order2 * 1000);
    std::printf("  comparing them (whole merge)   %8.2f ms\n", merge * 1000);
    double ratio = merge / sort;
    std::printf("  ratio to sorting %.2f (goal at most 3: %s); to ordering alone %.2f\n", ratio,
                ratio <= 3 ? "met" : "NOT met", merge / order2);
    PrintRatio("comparing two queue lists of 10,000 queues, against sorting them", ratio,
               BenchGoal::AtMost, 3);
    PrintRatio("comparing two queue lists of 10,000 queues, against ordering their entries alone",
               merge / order2);
    CSFreeMem(a);
    CSFreeMem(b);
    return 0;
}
