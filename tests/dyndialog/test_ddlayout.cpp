// The layout arithmetic of dynamic dialogs on hand-built records, without windows.
#include "dyndlg.h"

#include <gtest/gtest.h>

namespace {
TEST(DDLayout, Placeholder) { EXPECT_STREQ(DDFieldTypeName(TGROUPBOX), "TGROUPBOX"); }
} // namespace
