// Creating dynamic dialogs from definition tables: windows, classes, styles, records, codes.
#include "ddtest.h"
#include "cs.h"

#include <commctrl.h>
#include <gtest/gtest.h>

using ddtest::Dialog;

namespace {

DDFieldDef Smoke[] = {
    {STATIC, 0, "Name:", 0, nullptr, 0, 0, 0, 0, 0},
    {EDIT, 101, "abc", 20, nullptr, 0, 0, 0, 0, 0},
    {BUTTON | DDF_NEWLINE, 102, "&OK", 0, nullptr, BS_DEFPUSHBUTTON, 0, 0, 0, 0},
    {0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
};

TEST(DDCreate, Smoke) {
    Dialog d(Smoke);
    ASSERT_EQ(d.code(), 0);
    HWND edit = d.field(101);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(ddtest::TextOf(edit), "abc");
    RECT rc = ddtest::RectInParent(edit);
    printf("edit %ld %ld %ld %ld cw %d ch %d\n", rc.left, rc.top, rc.right, rc.bottom, d.inst()->cw, d.inst()->ch);
    EXPECT_TRUE(ddtest::Shown(edit));
}

} // namespace
