// Test mains call this before running the tests; see threadsettle.cpp.
#pragma once

void SettleTestThreads();
