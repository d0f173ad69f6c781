// The lives of dynamic dialogs: a host subclassed once however often it is filled, a host
// destroyed without DDDestroy, and panes nested deeper than the scroll-bar rounds.
#include "ddtest.h"
#include "ddpriv.h"
#include "cs.h"

#include <gtest/gtest.h>

namespace {

DDFieldDef Fields[] = {
    DD_ROW(STATIC, 0, "Name:"),
    DD_ROWW(EDIT, 101, "abc", 20),
    DD_ROW(BUTTON | DDF_NEWLINE, 102, "OK"),
    DD_END,
};

constexpr UINT UM_PROBE = WM_USER + 77;
int ProbesSeen = 0;

LRESULT CALLBACK OwnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_PROBE) return ++ProbesSeen;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

DDInstance* LastInstance = nullptr;

LRESULT CALLBACK KeepInstance(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) LastInstance = reinterpret_cast<DDInstance*>(wParam);
    return OwnProc(hwnd, message, wParam, lParam);
}

bool Registered(HWND window) {
    for (const DDRegistryEntry& e : DDInstanceRegistry) {
        if (!e.instance) break;
        if (e.window == window) return true;
    }
    return false;
}

int RegistryCount() {
    int n = 0;
    while (n < DD_MAX_DIALOGS && DDInstanceRegistry[n].instance)
        n++;
    return n;
}

// A host filled again, or given a second instance, keeps its own procedure as the one the
// engine calls next: a message reaches it once instead of the engine calling itself.
TEST(DDLifetime, AHostIsSubclassedOnceHoweverOftenItIsFilled) {
    ProbesSeen = 0;
    HWND w = DDCreateDialog(KeepInstance, 0, "Host", Fields, "LIFE_REFILL");
    ASSERT_NE(w, nullptr);
    DDInstance* inst = LastInstance;
    ASSERT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(WinProc));

    ASSERT_EQ(DDCreate(w, Fields, 0, &inst), 0); // filled again
    EXPECT_EQ(GetWindowLongPtrA(w, 0), reinterpret_cast<LONG_PTR>(KeepInstance));
    EXPECT_EQ(SendMessageA(w, UM_PROBE, 0, 0), 1);
    DDInstance* second = nullptr;
    ASSERT_EQ(DDCreate(w, Fields, 0, &second), 0); // a second dialog on the same host
    EXPECT_EQ(SendMessageA(w, UM_PROBE, 0, 0), 2);

    // The host stays the engine's while one of its dialogs lives.
    DDDestroy(&second);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(WinProc));
    EXPECT_EQ(SendMessageA(w, UM_PROBE, 0, 0), 3);
    DDDestroy(&inst);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(KeepInstance));
    DestroyWindow(w);
}

// A host destroyed without DDDestroy takes its registry entry and its storage with it.
TEST(DDLifetime, AHostDestroyedWithoutDDDestroyLeavesRegistryAndMemoryAsBefore) {
    // A first dialog reads the system values and registers the class once for the process.
    HWND warm = DDCreateDialog(KeepInstance, 0, "Host", Fields, "LIFE_GONE");
    ASSERT_NE(warm, nullptr);
    DDDestroy(&LastInstance);
    DestroyWindow(warm);

    const int entries = RegistryCount();
    const CSMemStatsRec before = CSGetMemStats();
    for (int round = 0; round < 3; round++) {
        HWND w = DDCreateDialog(KeepInstance, 0, "Host", Fields, "LIFE_GONE");
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Registered(w));
        EXPECT_GT(CSGetMemStats().liveBlocks, before.liveBlocks);
        DestroyWindow(w);
        EXPECT_FALSE(Registered(w));
        EXPECT_EQ(RegistryCount(), entries);
        const CSMemStatsRec after = CSGetMemStats();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks);
        EXPECT_EQ(after.currentBytes, before.currentBytes);
    }

    // An owner that still calls DDDestroy afterwards is told nothing is left to release.
    HWND w = DDCreateDialog(KeepInstance, 0, "Host", Fields, "LIFE_GONE");
    ASSERT_NE(w, nullptr);
    DDInstance* stale = LastInstance;
    DestroyWindow(w);
    DDDestroy(&stale);
    EXPECT_EQ(stale, nullptr);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
}

// Each pane lays its content out when it is sized; three panes inside one another still get
// their fields placed and shown.
DDFieldDef Innermost[] = {DD_ROWW(EDIT, 301, "deep", 10), DD_END};
DDFieldDef Inner[] = {DD_ROWT(SPANE, 202, "", Innermost), DD_END};
DDFieldDef Middle[] = {DD_ROWT(SPANE, 201, "", Inner), DD_END};
DDFieldDef Nested[] = {DD_ROWT(SPANE, 200, "", Middle), DD_ROWW(EDIT | DDF_NEWLINE, 302, "", 8),
                       DD_END};

TEST(DDLifetime, PanesNestedThreeDeepPlaceTheirFields) {
    ddtest::Dialog d(Nested, 400, 300);
    ASSERT_EQ(d.code(), 0);
    for (int id : {200, 201, 202, 301}) {
        HWND field = d.field(id);
        ASSERT_NE(field, nullptr) << id;
        EXPECT_TRUE(ddtest::Shown(field)) << id;
        RECT rc = ddtest::RectInParent(field);
        EXPECT_GT(rc.right - rc.left, 0) << id;
        EXPECT_GT(rc.bottom - rc.top, 0) << id;
    }
    RECT edit = ddtest::RectInParent(d.field(301));
    EXPECT_EQ(edit.right - edit.left, 10 * d.inst()->cw);
    // And again after the dialog is resized.
    d.resizeClient(300, 200);
    EXPECT_TRUE(ddtest::Shown(d.field(301)));
    EXPECT_EQ(ddtest::RectInParent(d.field(301)).right - ddtest::RectInParent(d.field(301)).left,
              10 * d.inst()->cw);
}

} // namespace
