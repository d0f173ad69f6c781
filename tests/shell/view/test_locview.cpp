// The location view in-process: its rules as tables (command level texts, images, list
// colours, icon classes), the tree form on a host main window (groups and their images, the
// folders, objects from the caches' notices, what the selection gives), and the threads' side:
// batches from a worker send one begin and one end, and cache notices and location changes
// never wait for the GUI, which takes them on the view's timer a slice at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "locview.h"
#include "netcache.h"
#include "prf.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

TEST(ViewRules, CommandLevelTexts) {
    struct Row {
        int32_t level;
        const char* dash;
        const char* plain;
    } rows[] = {
        {0, " - JX?", "(JX?)"},           {701, " - JX7.0.1", "(JX7.0.1)"},
        {700, " - JX7.0", "(JX7.0)"},     {1000, " - JX10.0", "(JX10.0)"},
        {925, " - JX9.2.5", "(JX9.2.5)"},
    };
    for (const Row& r : rows) {
        char text[32];
        FormatCmdLevelValue(r.level, text, sizeof(text), 1);
        EXPECT_STREQ(text, r.dash) << r.level;
        FormatCmdLevelValue(r.level, text, sizeof(text), 0);
        EXPECT_STREQ(text, r.plain) << r.level;
    }
}

TEST(ViewRules, QueueChannelAndNamelistImages) {
    struct QueueRow {
        int32_t type;
        uint16_t flags;
        int32_t depth;
        int image;
    } queues[] = {
        {NETQT_LOCAL, 0, 0, 15}, // only read from a file, never seen in a reply
        {NETQT_LOCAL, NETQ_SEEN, 0, 16},
        {NETQT_LOCAL, NETQ_SEEN, 3, 19},
        {NETQT_LOCAL, NETQ_SEEN, 7, 20},
        {NETQT_MODEL, NETQ_SEEN, 0, 12},
        {NETQT_ALIAS, NETQ_SEEN, 0, 13},
        {NETQT_REMOTE, NETQ_SEEN, 0, 14},
        {9, NETQ_SEEN, 0, 15},
        {NETQT_LOCAL, NETQ_CLUSTER_QUEUE | NETQ_SEEN, 2, 27},
        {NETQT_ALIAS, NETQ_CLUSTER_QUEUE, 0, 25},
        {NETQT_REMOTE, NETQ_CLUSTER_QUEUE, 0, 26},
        {NETQT_MODEL, NETQ_CLUSTER_QUEUE, 0, 15},
    };
    for (const QueueRow& r : queues)
        EXPECT_EQ(QueueIconIndex(r.type, r.flags, r.depth), r.image)
            << r.type << " " << r.flags << " " << r.depth;
    struct ChannelRow {
        int32_t type, status;
        int image;
    } channels[] = {
        {6, 3, 30}, {7, 3, 30}, {6, 0, 29}, {7, 4, 29}, {1, 3, 8}, {1, 7, 8}, {1, 8, 8},
        {1, 1, 10}, {1, 4, 10}, {1, 5, 10}, {1, 6, 9},  {1, 0, 7}, {1, 2, 7},
    };
    for (const ChannelRow& r : channels)
        EXPECT_EQ(ChannelIconIndex(r.type, r.status), r.image) << r.type << " " << r.status;
    EXPECT_EQ(NamelistIconIndex(0), 22);
    EXPECT_EQ(NamelistIconIndex(1), 23);
    EXPECT_EQ(NamelistIconIndex(270), 24);
}

TEST(ViewRules, GroupImageAndIconClass) {
    EXPECT_EQ(GroupImage(2, 2, 0), 5); // every member connected
    EXPECT_EQ(GroupImage(0, 0, 0), 5); // an empty group
    EXPECT_EQ(GroupImage(2, 1, 1), 6);
    EXPECT_EQ(GroupImage(2, 1, 0), 4);

    struct Row {
        const char* via;
        uint16_t putState;
        uint32_t status;
        uint32_t settings;
        uint16_t iconClass;
    } rows[] = {
        {"", LT_CONNECTED, 0, 0, 1},
        {"", 0, 0, SET_MONITOR, 0},
        {"", LT_CONNECTED, LS_CONN_FAILED, 0, 2},
        {"", LT_CONNECTED, LS_NO_REPLY, 0, 2},
        {"", LT_CONNECTED, LS_NO_REPLY | LS_DISABLED, 0, 1},
        {"HUB", 0, 0, SET_MONITOR, 1},
        {"HUB", LT_CONNECTED, 0, 0, 0}, // monitoring off: not shown as answering
        {"HUB", 0, LS_DISABLED, SET_MONITOR, 0},
        {"HUB", 0, LS_CMD_FAILED, SET_MONITOR, 2},
    };
    for (const Row& r : rows) {
        Location l;
        memset(&l, 0, sizeof(l));
        snprintf(l.viaName, sizeof(l.viaName), "%s", r.via);
        l.putState = r.putState;
        l.status = static_cast<LONG>(r.status);
        EXPECT_EQ(LocationIconClass(&l, r.settings), r.iconClass)
            << r.via << " " << r.putState << " " << r.status;
    }
}

// The view orders objects by keys made once a name; every pair of names stands in the order
// of the texts compared as the tree compares them (case ignored, in the thread's locale), names
// equal but for case in byte order. A name without a key is compared as text.
TEST(ViewRules, NameKeysOrderAsTheTextsCompare) {
    const char* names[] = {"A.Q",  "a.q",   "a.Q",  "AQ",   "A_Q",  "A/Q",   "A%Q",   "A-Q",
                           "AQ-",  "A'Q",   "Q1",   "Q10",  "Q2",   "q1",    "0.LAST", "9",
                           "_X",   "Z%",    "ab",   "a_b",  "a.b/c", "abc",  "ABCD",  "",
                           "a b",  "co-op", "coop", "\xC4X", "\xE4x", "AX",  "\xDF",  "ss"};
    std::vector<ViewNameKey> keys;
    for (const char* name : names) {
        keys.push_back(ViewNameKeyOf(name));
        EXPECT_FALSE(keys.back().sortKey.empty()) << name;
    }
    ViewNameKey unkeyed;
    unkeyed.name = "a.Q";
    keys.push_back(unkeyed);
    ViewNameOrder order;
    for (const ViewNameKey& a : keys) {
        for (const ViewNameKey& b : keys) {
            int text = lstrcmpiA(a.name.c_str(), b.name.c_str());
            bool before = text != 0 ? text < 0 : a.name < b.name;
            EXPECT_EQ(order(a, b), before) << "\"" << a.name << "\" against \"" << b.name << "\"";
        }
    }
}

TEST(ViewRules, ListColoursAndMonitorText) {
    struct Row {
        uint32_t status;
        int brush;
        COLORREF background;
    } rows[] = {
        {0, 6, RGB(0, 255, 0)},
        {LS_UNCONFIRMED, 0, RGB(192, 192, 192)},
        {LS_UNCONFIRMED | LS_NO_REPLY, 4, RGB(255, 0, 0)},
        {LS_NO_REPLY | LS_CMD_FAILED, 7, RGB(0, 255, 255)},
        {LS_CMD_FAILED | LS_CONN_FAILED, 4, RGB(255, 0, 0)},
        {LS_CONN_FAILED | LS_DISABLED, 3, RGB(0, 0, 255)},
    };
    for (const Row& r : rows) {
        ViewListColour c = ListStatusColour(r.status);
        EXPECT_EQ(c.brush, r.brush) << r.status;
        EXPECT_EQ(c.background, r.background) << r.status;
    }
    char text[300];
    ListMonitorText(text, sizeof(text), LS_PEER_MONITORS, "QM1", nullptr);
    EXPECT_STREQ(text, "<QM1");
    ListMonitorText(text, sizeof(text), 0, "QM1", "");
    EXPECT_STREQ(text, ">QM1");
    ListMonitorText(text, sizeof(text), 0, "QM1", "gone");
    EXPECT_STREQ(text, ">QM1 : gone");
    std::string longError(400, 'e');
    ListMonitorText(text, sizeof(text), 0, "QM1", longError.c_str());
    EXPECT_EQ(strlen(text), 259u);
}

// ---------------------------------------------------------------------------------------------
// The tree form on a host main window that hands the view its messages, as the program's does.

std::atomic<int> BeginMessages{0}, EndMessages{0};

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsViewMessage(message)) {
        if (message == UM_VIEW_BEGIN_UPDATE) BeginMessages++;
        if (message == UM_VIEW_END_UPDATE) EndMessages++;
        return ViewMessage(message, lParam);
    }
    if (message == WM_DRAWITEM) return ViewDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

class TreeView : public ::testing::Test {
  protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = HostProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "LocViewHost";
            RegisterClassA(&wc);
            registered = true;
        }
        ShellResetLocations({});
        host_ = CreateWindowA("LocViewHost", "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
        MainWindow = host_;
        GuiThreadId = GetCurrentThreadId();
        LoopEnded = 0;
        ViewOptions = 0x1;
        savedSettings_ = AppOptions.settings;
        AppOptions.settings |= SET_MAIN_OBJECTS;
        ASSERT_NE(CreateLocationView(host_), nullptr);
    }
    void TearDown() override {
        ShellResetLocations({});
        ViewTakeNotices();
        if (LocationView) DestroyWindow(LocationView);
        LocationView = nullptr;
        NetView = NetViewPlaceholder();
        DestroyWindow(host_);
        MainWindow = nullptr;
        AppOptions.settings = savedSettings_;
    }
    Location* Add(const char* qm, const char* group) {
        ShellResetLocationsKeep(qm);
        Location* l = ShellLocation(qm);
        snprintf(l->groupName, sizeof(l->groupName), "%s", group);
        l->levelMask[0] = 0xFFFFFFFFu; // not yet known: topics allowed
        TreeUpdateLocation(l);
        return l;
    }
    // Adds a location beside the present ones.
    static void ShellResetLocationsKeep(const char* qm) {
        static Location tmpl;
        memset(&tmpl, 0, sizeof(tmpl));
        snprintf(tmpl.qmName, sizeof(tmpl.qmName), "%s", qm);
        snprintf(tmpl.monitorQueue, sizeof(tmpl.monitorQueue), "TARVO");
        AddLocation(&tmpl);
    }
    static std::string ItemText(HTREEITEM item, int* image = nullptr) {
        char text[128] = "";
        TVITEMA info = {};
        info.mask = TVIF_TEXT | TVIF_IMAGE;
        info.hItem = item;
        info.pszText = text;
        info.cchTextMax = sizeof(text);
        SendMessageA(LocationView, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
        if (image) *image = info.iImage;
        return text;
    }
    static HTREEITEM Root(const char* text) {
        auto h =
            reinterpret_cast<HTREEITEM>(SendMessageA(LocationView, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        for (; h; h = reinterpret_cast<HTREEITEM>(SendMessageA(
                      LocationView, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h))))
            if (ItemText(h) == text) return h;
        return nullptr;
    }
    static int Image(HTREEITEM item) {
        int image = -1;
        ItemText(item, &image);
        return image;
    }
    static NetViewNotice Notice(Location* l, int32_t change, uint16_t kind, const char* name) {
        NetViewNotice n;
        memset(&n, 0, sizeof(n));
        n.location = l;
        n.change = change;
        n.itemKind = kind;
        snprintf(n.name, sizeof(n.name), "%s", name);
        return n;
    }
    HWND host_ = nullptr;
    uint32_t savedSettings_ = 0;
};

TEST_F(TreeView, AGroupShowsItsMembersState) {
    Location* a = Add("QMA", "G1");
    Location* b = Add("QMB", "G1");
    HTREEITEM group = Root("G1");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Image(group), 4); // neither connected
    a->putState = LT_CONNECTED;
    b->putState = LT_CONNECTED;
    ViewUpdateLocation(a);
    ViewUpdateLocation(b);
    EXPECT_EQ(Image(group), 5);
    EXPECT_EQ(Image(a->viewItems[0].handle), 1);
    InterlockedOr(&b->status, LS_CONN_FAILED);
    b->putState = 0;
    ViewUpdateLocation(b);
    EXPECT_EQ(Image(group), 6);
    EXPECT_EQ(Image(b->viewItems[0].handle), 2);
    InterlockedAnd(&b->status, ~static_cast<LONG>(LS_CONN_FAILED));
    ViewUpdateLocation(b);
    EXPECT_EQ(Image(group), 4);
    // A member that moves to another group leaves; the last one out takes the group away.
    snprintf(a->groupName, sizeof(a->groupName), "G2");
    ViewUpdateLocation(a);
    snprintf(b->groupName, sizeof(b->groupName), "G2");
    ViewUpdateLocation(b);
    EXPECT_EQ(Root("G1"), nullptr);
    ASSERT_NE(Root("G2"), nullptr);
    EXPECT_EQ(a->viewGroup, b->viewGroup);
    EXPECT_EQ(a->viewGroup->members, 2);
}

TEST_F(TreeView, ObjectsFromNoticesAndWhatTheSelectionGives) {
    Location* l = Add("QMA", "");
    HTREEITEM item = l->viewItems[0].handle;
    ASSERT_NE(item, nullptr);
    NetViewNotice q = Notice(l, NET_VIEW_ADD, NET_QUEUE, "APP.Q");
    q.type = NETQT_LOCAL;
    q.flags = NETQ_SEEN;
    q.depthLevel = 2;
    NetViewNotice c = Notice(l, NET_VIEW_ADD, NET_CHANNEL, "TO.HUB");
    c.type = 1;
    c.status = 3;
    NetViewNotice cc = Notice(l, NET_VIEW_ADD, NET_CHANNEL, "CLIENT.ONE");
    cc.type = 6;
    cc.clientChannel = 1;
    // Told on another thread, as a reply reader does: the call returns without the GUI.
    std::thread reader([&] {
        for (const NetViewNotice* n : {&q, &c, &cc})
            NetView->ObjectChanged(*n);
    });
    reader.join();
    ViewTakeNotices();
    HTREEITEM queues = l->viewItems[1 + VF_QUEUES].handle;
    auto child = [](HTREEITEM parent) {
        return reinterpret_cast<HTREEITEM>(SendMessageA(LocationView, TVM_GETNEXTITEM, TVGN_CHILD,
                                                        reinterpret_cast<LPARAM>(parent)));
    };
    HTREEITEM queue = child(queues);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(ItemText(queue), "APP.Q");
    EXPECT_EQ(Image(queue), 18);
    EXPECT_EQ(ItemText(child(l->viewItems[1 + VF_CHANNELS].handle)), "TO.HUB");
    EXPECT_EQ(Image(child(l->viewItems[1 + VF_CHANNELS].handle)), 8);
    EXPECT_EQ(ItemText(child(l->viewItems[1 + VF_CLIENT_CHANNELS].handle)), "CLIENT.ONE");

    // A queue item gives the view's record of the queue; a folder gives its location.
    SendMessageA(LocationView, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(queue));
    void* selected = ViewSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(static_cast<CSTreeNode*>(selected)->useCount, NET_QUEUE);
    EXPECT_EQ(ItemLocation(selected), l);
    EXPECT_STREQ(ItemObjectName(selected), "APP.Q");
    EXPECT_EQ(ItemObjectName(l), nullptr);
    SendMessageA(LocationView, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(queues));
    EXPECT_EQ(ViewSelectedItem(), l);

    // An update changes the image; a delete takes the item away.
    q.change = NET_VIEW_UPDATE;
    q.depthLevel = 4;
    NetView->ObjectChanged(q);
    ViewTakeNotices();
    EXPECT_EQ(Image(child(queues)), 20);
    q.change = NET_VIEW_DELETE;
    NetView->ObjectChanged(q);
    ViewTakeNotices();
    EXPECT_EQ(child(queues), nullptr);
}

// Objects placed by the view's own order stand where the tree's sorted insert puts them, in
// whatever order their notices come; names that differ only in case both stay.
TEST_F(TreeView, ObjectsStandInTheTreesOwnOrder) {
    Location* l = Add("QMA", "");
    const char* names[] = {"b.q", "Q10", "_X",  "A.Q", "q1",     "Z%", "a.b/c",
                           "Q2",  "ab",  "a_b", "B_Q", "0.LAST", "a.q"};
    for (const char* name : names) {
        NetViewNotice n = Notice(l, NET_VIEW_ADD, NET_QUEUE, name);
        n.type = NETQT_LOCAL;
        n.flags = NETQ_SEEN;
        NetView->ObjectChanged(n);
        ViewTakeNotices(); // one at a time, each placed among those already there
    }
    auto children = [](HWND tree, HTREEITEM parent) {
        std::vector<std::string> texts;
        auto h = reinterpret_cast<HTREEITEM>(
            SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
        for (; h; h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                               reinterpret_cast<LPARAM>(h)))) {
            char text[64] = "";
            TVITEMA info = {};
            info.mask = TVIF_TEXT;
            info.hItem = h;
            info.pszText = text;
            info.cchTextMax = sizeof(text);
            SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
            texts.push_back(text);
        }
        return texts;
    };
    std::vector<std::string> shown = children(LocationView, l->viewItems[1 + VF_QUEUES].handle);
    ASSERT_EQ(shown.size(), sizeof(names) / sizeof(names[0]));
    // The same names but "a.q" inserted sorted by a tree of their own, in the same order.
    HWND own = CreateWindowA(WC_TREEVIEWA, "", WS_CHILD, 0, 0, 100, 100, host_, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(own, nullptr);
    for (const char* name : names) {
        if (strcmp(name, "a.q") == 0) continue;
        TVINSERTSTRUCTA insert = {};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_SORT;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<char*>(name);
        SendMessageA(own, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
    }
    std::vector<std::string> sorted = children(own, TVI_ROOT);
    DestroyWindow(own);
    std::vector<std::string> withoutTwin;
    for (const std::string& t : shown)
        if (t != "a.q") withoutTwin.push_back(t);
    EXPECT_EQ(withoutTwin, sorted);
    auto at = std::find(shown.begin(), shown.end(), "A.Q");
    ASSERT_NE(at, shown.end());
    EXPECT_EQ(*(at + 1), "a.q") << "a twin in case follows in byte order";
}

TEST_F(TreeView, TopicsFolderOnlyWhereTopicsExist) {
    Location* known = Add("QMA", "");
    ShellResetLocationsKeep("QMOLD");
    Location* old = ShellLocation("QMOLD");
    old->levelMask[0] = 0x1; // a level without topics
    old->levelMask[1] = 0;
    // The folder is decided when the location's items are inserted.
    for (Location* l : {known, old}) {
        TreeRemoveLocation(l);
        TreeAddLocation(l);
    }
    EXPECT_NE(known->viewItems[1 + VF_TOPICS].handle, nullptr);
    EXPECT_EQ(old->viewItems[1 + VF_TOPICS].handle, nullptr);
    NetView->ObjectChanged(Notice(old, NET_VIEW_ADD, NET_TOPIC, "T1"));
    ViewTakeNotices(); // no folder, no item, no failure
    EXPECT_TRUE(old->status & LS_IN_LIST);
}

// With "non-responders only" a location is shown while its status is in the failed group: it
// enters at the update that puts it there and leaves at the one that takes it out.
TEST_F(TreeView, NonRespondersOnlyFollowsTheFailedGroup) {
    Location* l = Add("QMA", "");
    ViewSwitch(579);
    EXPECT_FALSE(l->status & LS_IN_LIST);
    InterlockedOr(&l->status, LS_NO_REPLY);
    ViewUpdateLocation(l);
    EXPECT_TRUE(l->status & LS_IN_LIST);
    EXPECT_EQ(Image(l->viewItems[0].handle), 2);
    InterlockedAnd(&l->status, ~static_cast<LONG>(LS_NO_REPLY));
    ViewUpdateLocation(l);
    EXPECT_FALSE(l->status & LS_IN_LIST);
    ViewSwitch(579);
    EXPECT_TRUE(l->status & LS_IN_LIST);
}

// The list form keeps the location selected through a switch and back.
TEST_F(TreeView, SwitchingFormsKeepsTheSelectedLocation) {
    Add("QMA", "");
    Location* b = Add("QMB", "");
    SendMessageA(LocationView, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(b->viewItems[0].handle));
    ViewSwitch(509);
    char cls[32] = "";
    GetClassNameA(LocationView, cls, sizeof(cls));
    EXPECT_STREQ(cls, "ListBox");
    EXPECT_EQ(SendMessageA(LocationView, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ViewSelectedItem(), b);
    ViewSwitch(509);
    EXPECT_EQ(ViewSelectedItem(), b);
    EXPECT_TRUE(ViewOptions & 0x1);
}

// A location's change told on another thread, as its put thread tells it, waits in the view's
// queue: the thread never waits for the GUI thread (here it returns while the GUI thread takes
// no message). The GUI thread takes the queue on the view's timer, showing each location as it
// is then, for a slice at most: what is left waits for the timer's next turn, in its order.
TEST_F(TreeView, ChangesFromAnotherThreadWaitForTheViewsTimerAndATakeKeepsToItsSlice) {
    std::vector<Location*> all;
    for (const char* qm : {"QMA", "QMB", "QMC", "QMD"})
        all.push_back(Add(qm, ""));
    for (Location* l : all)
        l->putState = LT_CONNECTED;
    std::atomic<bool> told{false};
    std::thread putThreads([&] {
        for (Location* l : all) {
            ViewUpdateLocation(l);
            ViewUpdateLocation(l); // told twice, shown once
        }
        told = true;
    });
    for (DWORD start = GetTickCount(); !told && GetTickCount() - start < 10000;)
        Sleep(1); // no message taken: a sent update would never come back
    EXPECT_TRUE(told) << "a thread's change waited for the GUI thread";
    winharness::PumpUntil([&] { return told.load(); }, 60000);
    putThreads.join();
    for (Location* l : all)
        EXPECT_EQ(Image(l->viewItems[0].handle), 0) << l->qmName << " shown before the take";
    // A clock that moves 20 ms at each look: a slice of 50 ms shows some, not all.
    DWORD (*realClock)() = ViewNoticeClock;
    ViewNoticeClock = [] {
        static DWORD now = 0;
        return now += 20;
    };
    ViewNoticeTimer();
    EXPECT_EQ(Image(all.front()->viewItems[0].handle), 1) << "the first told is shown first";
    EXPECT_EQ(Image(all.back()->viewItems[0].handle), 0) << "one take showed them all";
    int takes = 1;
    auto shown = [&] {
        for (Location* l : all)
            if (Image(l->viewItems[0].handle) != 1) return false;
        return true;
    };
    while (!shown() && takes < 8) {
        ViewNoticeTimer();
        ++takes;
    }
    ViewNoticeClock = realClock;
    EXPECT_TRUE(shown()) << "not all shown after " << takes << " takes";
}

// An update that changes nothing a location's item shows leaves the item alone: a set costs the
// tree a measure of its items and its scroll bars, and most changes of a location (a command
// sent, a reply stored) change nothing it shows.
LRESULT CALLBACK CountingTree(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC TreeBefore = nullptr;
int ItemSets = 0;
LRESULT CALLBACK CountingTree(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TVM_SETITEMA || message == TVM_SETITEMW) ++ItemSets;
    return CallWindowProcA(TreeBefore, window, message, wParam, lParam);
}

TEST_F(TreeView, AnUpdateThatChangesNothingShownSetsNoItem) {
    Location* l = Add("QMA", "");
    TreeBefore = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(LocationView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingTree)));
    ItemSets = 0;
    ViewUpdateLocation(l);
    EXPECT_EQ(ItemSets, 0) << "nothing changed";
    l->putState = LT_CONNECTED;
    ViewUpdateLocation(l);
    EXPECT_EQ(ItemSets, 1) << "the picture changed";
    EXPECT_EQ(Image(l->viewItems[0].handle), 1);
    InterlockedOr(&l->status, static_cast<LONG>(LS_INFO_ASKED)); // not in the picture
    ViewUpdateLocation(l);
    EXPECT_EQ(ItemSets, 1);
    SetWindowLongPtrA(LocationView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeBefore));
}

// A batch opened and closed on a worker with two nested levels sends one begin and one end,
// and the GUI thread's own nesting is back at zero afterwards.
TEST_F(TreeView, AWorkersNestedBatchSendsOneBeginAndOneEnd) {
    BeginMessages = EndMessages = 0;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ViewBeginUpdate();
        ViewBeginUpdate();
        ViewEndUpdate();
        ViewEndUpdate();
        ViewEndUpdate(); // one too many changes nothing
        done = true;
    });
    ASSERT_TRUE(winharness::PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(BeginMessages.load(), 1);
    EXPECT_EQ(EndMessages.load(), 1);
    EXPECT_EQ(ViewBatchNesting(), 0);
    // The GUI thread's own batches nest apart from the workers'.
    ViewBeginUpdate();
    EXPECT_EQ(ViewBatchNesting(), 1);
    ViewEndUpdate();
    EXPECT_EQ(ViewBatchNesting(), 0);
}

} // namespace
