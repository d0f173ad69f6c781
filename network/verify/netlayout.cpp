// Where the picture puts its locations: the user layout keeps what was placed, the circle puts
// them round one circle in key order, the diagram puts the best-linked locations in the middle
// and their partners round them, group after group, and what no group reaches on an outer
// ring. Pure arithmetic on the picture's nodes and links, with the bounds, the margins and the
// snapping of the pane.
#include <cmath>
#include <cstring>
#include <vector>

#include "csmem.h"
#include "cstrace.h"
#include "netint.h"

namespace {

constexpr double NETL_PI = 3.14159265359;
constexpr double NETL_TWO_PI = 6.28318530718;
constexpr double NETL_THIRD = 2.0943951023933334; // 2 pi / 3

int32_t NetlRound(double v) {
    return static_cast<int32_t>(std::trunc(v + 0.5));
}

void NetlPlace(NetPicNode* node, int32_t x, int32_t y) {
    node->x = x;
    node->y = y;
    node->placed = 1;
}

// LayoutDiagramGroup: the group round (x0, y0), then each member's unplaced partners round it.
// top: the group of the best-linked locations, round the centre (only there does a single
// location stay at the centre: a partner group of one goes round its location).
void NetlGroup(NetPicture* p, const std::vector<int>& group, int32_t x0, int32_t y0, double start,
               double spread, int w, NetBounds* bounds, bool top) {
    auto n = static_cast<double>(group.size());
    double step, angle;
    if (spread == 0) {
        step = NETL_TWO_PI / n;
        angle = start;
    } else if (group.size() == 1) {
        step = 0;
        angle = start;
    } else {
        step = spread / (n - 1);
        angle = start - spread / 2;
    }
    double childSpread = (group.size() == 1 && x0 == 0 && y0 == 0 && top) ? 0
                         : group.size() < 3                        ? NETL_THIRD
                                                                   : NETL_TWO_PI / n;
    double radius = 0;
    if (childSpread != 0) {
        radius = 2 * n * w / childSpread;
        if (radius < 3.0 * w) radius = 3.0 * w;
    }
    for (int i : group) {
        NetPicNode& node = p->nodes[i];
        if (!node.placed)
            NetlPlace(&node, x0 + NetlRound(std::sin(angle) * radius),
                      y0 + NetlRound(std::cos(angle) * radius));
        NetBoundsExtend(bounds, node.x, node.y);
        angle += step;
    }
    for (int i : group) {
        std::vector<int> children;
        for (int k = 0; k < p->linkCount; ++k) {
            const NetPicLink& link = p->links[k];
            int other = link.a == i ? link.b : link.b == i ? link.a : -1;
            if (other < 0 || p->nodes[other].placed) continue;
            bool seen = false;
            for (int c : children)
                seen = seen || c == other;
            if (!seen) children.push_back(other);
        }
        if (!children.empty())
            NetlGroup(p, children, p->nodes[i].x, p->nodes[i].y, angle, childSpread, w, bounds, false);
        angle += step;
    }
}

} // namespace

int32_t NetModulo(int32_t value, int32_t divisor) {
    if (divisor <= 0) return 0;
    int32_t m = value % divisor;
    return m < 0 ? m + divisor : m;
}

int32_t NetSnapSize(int32_t snapSize) {
    return snapSize < 1 ? 1 : snapSize;
}

int32_t NetMargin(int32_t paneExtent, int32_t snapSize) {
    return NetModulo(paneExtent / 2 - 70, NetSnapSize(snapSize)) + 70;
}

int32_t NetSnapToGrid(int32_t x, int32_t margin, int32_t snapSize) {
    int32_t size = NetSnapSize(snapSize);
    int32_t h = size / 2;
    return x + h - NetModulo(x + h + size - margin, size);
}

void NetBoundsClear(NetBounds* b) {
    *b = {};
    b->first = true;
}

void NetBoundsExtend(NetBounds* b, int32_t x, int32_t y) {
    if (b->first) {
        b->minX = b->maxX = x;
        b->minY = b->maxY = y;
        b->first = false;
    } else {
        if (x < b->minX) b->minX = x;
        if (x > b->maxX) b->maxX = x;
        if (y < b->minY) b->minY = y;
        if (y > b->maxY) b->maxY = y;
    }
    // Kept even, so that the centre is a whole number.
    b->minX -= NetModulo(b->minX, 2);
    b->maxX -= NetModulo(b->maxX, 2);
    b->minY -= NetModulo(b->minY, 2);
    b->maxY -= NetModulo(b->maxY, 2);
}

void NetPictureBounds(const NetPicture* p, NetBounds* bounds) {
    NetBoundsClear(bounds);
    for (int i = 0; i < p->nodeCount; ++i)
        if (p->nodes[i].placed) NetBoundsExtend(bounds, p->nodes[i].x, p->nodes[i].y);
}

void LayoutManual(NetPicture* p, NetBounds* bounds) {
    NetPictureBounds(p, bounds);
    int32_t cx = (bounds->minX + bounds->maxX) / 2, cy = (bounds->minY + bounds->maxY) / 2;
    for (int i = 0; i < p->nodeCount; ++i)
        if (!p->nodes[i].placed) NetlPlace(&p->nodes[i], cx, cy);
}

void LayoutCircle(NetPicture* p, int w, NetBounds* bounds) {
    int n = p->nodeCount;
    if (n == 0) return; // nothing to place, and no step to divide by
    double r = 4.0 * n * w / NETL_PI;
    double step = NETL_TWO_PI / n, angle = 0;
    for (int i = 0; i < n; ++i) {
        NetPicNode& node = p->nodes[i];
        if (!node.placed) NetlPlace(&node, NetlRound(std::sin(angle) * r), NetlRound(std::cos(angle) * r));
        NetBoundsExtend(bounds, node.x, node.y);
        angle += step;
    }
}

void LayoutDiagram(NetPicture* p, int w, NetBounds* bounds) {
    std::vector<int> group;
    int32_t highest = 0;
    for (int i = 0; i < p->nodeCount; ++i) {
        if (p->nodes[i].partners > highest) {
            highest = p->nodes[i].partners;
            group.clear();
        }
        if (p->nodes[i].partners == highest && highest > 0) group.push_back(i);
    }
    if (!group.empty()) NetlGroup(p, group, 0, 0, 0, 0, w, bounds, true);
    // What the groups did not reach (other parts of the network, lone locations) goes on a
    // ring outside them rather than out of the picture.
    std::vector<int> rest;
    double reach = 0;
    for (int i = 0; i < p->nodeCount; ++i) {
        const NetPicNode& node = p->nodes[i];
        if (!node.placed) {
            rest.push_back(i);
            continue;
        }
        double d = std::sqrt(static_cast<double>(node.x) * node.x + static_cast<double>(node.y) * node.y);
        if (d > reach) reach = d;
    }
    if (!rest.empty()) {
        auto k = static_cast<double>(rest.size());
        double ring = group.empty() ? 0 : reach + 3.0 * w;
        if (ring < 4.0 * k * w / NETL_PI) ring = 4.0 * k * w / NETL_PI;
        double step = NETL_TWO_PI / k, angle = 0;
        for (int i : rest) {
            NetlPlace(&p->nodes[i], NetlRound(std::sin(angle) * ring), NetlRound(std::cos(angle) * ring));
            angle += step;
        }
    }
    NetPictureBounds(p, bounds);
}

bool NetLayoutPicture(NetPicture* p, int32_t layout, bool reset, int radius, NetBounds* bounds) {
    NetBoundsClear(bounds);
    if (reset)
        for (int i = 0; i < p->nodeCount; ++i)
            p->nodes[i].placed = 0;
    switch (layout) {
    case NET_LAYOUT_USER:
        LayoutManual(p, bounds);
        return true;
    case NET_LAYOUT_DIAGRAM:
        LayoutDiagram(p, radius, bounds);
        return true;
    case NET_LAYOUT_CIRCLE:
        LayoutCircle(p, radius, bounds);
        return true;
    default:
        cstrap("networkp", __TIMESTAMP__, 361, layout);
        NetPictureBounds(p, bounds);
        return false;
    }
}

void NetPictureFree(NetPicture* p) {
    if (p->nodes) CSFreeMem(p->nodes);
    if (p->links) CSFreeMem(p->links);
    *p = {};
}

bool NetPictureCopy(NetPicture* to, const NetPicture* from) {
    *to = {};
    int32_t n = from->nodeCount, k = from->linkCount;
    to->nodes = static_cast<NetPicNode*>(CSGetMem(sizeof(NetPicNode) * (n ? n : 1)));
    to->links = static_cast<NetPicLink*>(CSGetMem(sizeof(NetPicLink) * (k ? k : 1)));
    if (!to->nodes || !to->links) {
        NetPictureFree(to);
        return false;
    }
    if (n) memcpy(to->nodes, from->nodes, sizeof(NetPicNode) * n);
    if (k) memcpy(to->links, from->links, sizeof(NetPicLink) * k);
    to->nodeCount = n;
    to->linkCount = k;
    return true;
}
