// The picture's layouts as tables of positions: the circle, the diagram round its hub with the
// locations no group reaches on an outer ring, the user layout, and the snapping arithmetic of
// the pane (snap size below 1, negative coordinates).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "csmem.h"
#include "netint.h"

namespace {

struct Pos {
    int32_t x, y;
    bool operator==(const Pos& o) const { return x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& out, const Pos& p) {
    return out << "(" << p.x << "," << p.y << ")";
}

// A picture of n locations with these links (a, b) and partner counts.
struct Picture {
    NetPicture p = {};
    Picture(int n, const std::vector<std::pair<int, int>>& links, const std::vector<int>& partners = {}) {
        p.nodeCount = n;
        p.linkCount = static_cast<int32_t>(links.size());
        p.nodes = static_cast<NetPicNode*>(CSGetMem(sizeof(NetPicNode) * (n ? n : 1)));
        p.links = static_cast<NetPicLink*>(CSGetMem(sizeof(NetPicLink) * (links.empty() ? 1 : links.size())));
        memset(p.nodes, 0, sizeof(NetPicNode) * (n ? n : 1));
        for (int i = 0; i < n; ++i) {
            snprintf(p.nodes[i].qmName, LOC_NAME, "QM%d", i);
            p.nodes[i].partners = i < static_cast<int>(partners.size()) ? partners[i] : 0;
        }
        for (size_t k = 0; k < links.size(); ++k)
            p.links[k] = {links[k].first, links[k].second, 0};
    }
    ~Picture() { NetPictureFree(&p); }
    std::vector<Pos> Positions() const {
        std::vector<Pos> out;
        for (int i = 0; i < p.nodeCount; ++i)
            out.push_back(p.nodes[i].placed ? Pos{p.nodes[i].x, p.nodes[i].y} : Pos{-99999, -99999});
        return out;
    }
};

struct LayoutCase {
    const char* name;
    int32_t layout;
    int nodes;
    std::vector<std::pair<int, int>> links;
    std::vector<int> partners;
    std::vector<Pos> positions;
};

TEST(NetLayout, LayoutsPlaceTheLocations) {
    const LayoutCase cases[] = {
        // Radius 4 * 3 * 20 / pi (76.4); angles 0, 2 pi / 3, 4 pi / 3.
        {"three in a circle", NET_LAYOUT_CIRCLE, 3, {}, {}, {{0, 76}, {66, -37}, {-65, -37}}},
        {"one in a circle", NET_LAYOUT_CIRCLE, 1, {}, {}, {{0, 25}}},
        {"none in a circle places nothing", NET_LAYOUT_CIRCLE, 0, {}, {}, {}},
        // The hub stays in the middle, its partners 60 away (the larger of 57.3 and 60), the
        // first at angle 0.
        {"a hub and three partners",
         NET_LAYOUT_DIAGRAM,
         4,
         {{0, 1}, {0, 2}, {0, 3}},
         {3, 0, 0, 0},
         {{0, 0}, {0, 60}, {52, -29}, {-51, -29}}},
        // A hub's one partner goes round it, not onto it; a lone location is put on a ring
        // outside the hub's group rather than left out.
        {"a hub, a partner and a lone location",
         NET_LAYOUT_DIAGRAM,
         3,
         {{0, 1}},
         {1, 0, 0},
         {{0, 0}, {0, 60}, {0, 120}}},
        // No link at all: everything on the ring (without it nothing would be placed).
        {"no link at all", NET_LAYOUT_DIAGRAM, 2, {}, {0, 0}, {{0, 51}, {0, -50}}},
        {"the user layout puts the unplaced in the middle", NET_LAYOUT_USER, 2, {}, {}, {{0, 0}, {0, 0}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Picture pic(c.nodes, c.links, c.partners);
        NetBounds bounds;
        EXPECT_TRUE(NetLayoutPicture(&pic.p, c.layout, true, NET_NODE_RADIUS, &bounds));
        EXPECT_EQ(pic.Positions(), c.positions);
    }
}

TEST(NetLayout, TheUserLayoutKeepsWhatWasPlacedAndBoundsStayEven) {
    Picture pic(3, {});
    pic.p.nodes[0] = {"A", "", 11, 21, 1, 0, 1, 0, 0};
    pic.p.nodes[1] = {"B", "", 101, -41, 1, 0, 1, 0, 0};
    NetBounds bounds;
    EXPECT_TRUE(NetLayoutPicture(&pic.p, NET_LAYOUT_USER, false, NET_NODE_RADIUS, &bounds));
    EXPECT_EQ(pic.Positions(), (std::vector<Pos>{{11, 21}, {101, -41}, {55, -11}}));
    EXPECT_EQ(bounds.minX, 10);
    EXPECT_EQ(bounds.maxX, 100);
    EXPECT_EQ(bounds.minY, -42);
    EXPECT_EQ(bounds.maxY, 20);
    EXPECT_FALSE(NetLayoutPicture(&pic.p, 7, false, NET_NODE_RADIUS, &bounds)) << "unknown layout";
}

struct SnapCase {
    int32_t value, margin, size, snapped;
};

TEST(NetLayout, SnappingGoesToTheNearestGridPointForAnySize) {
    const SnapCase cases[] = {
        {73, 70, 10, 70}, {76, 70, 10, 80}, {-3, 70, 10, 0}, {-7, 70, 10, -10},
        {103, 70, 0, 103}, {103, 70, -5, 103}, {100, 0, 7, 98},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(NetSnapToGrid(c.value, c.margin, c.size), c.snapped);
    }
    EXPECT_EQ(NetModulo(-3, 10), 7);
    EXPECT_EQ(NetModulo(13, 10), 3);
    EXPECT_EQ(NetSnapSize(0), 1);
    EXPECT_EQ(NetMargin(400, 0), 70) << "a snap size of 0 divides by nothing";
    EXPECT_EQ(NetMargin(400, 10), 70);
    EXPECT_EQ(NetMargin(406, 10), 73);
    EXPECT_EQ(NetMargin(20, 10), 70) << "a pane smaller than the margins";
}

} // namespace
