// GoogleTest main for tests that create no windows.
#include "threadsettle.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    SettleTestThreads();
    return RUN_ALL_TESTS();
}
