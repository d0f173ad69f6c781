// The line each ratio a benchmark measures is printed as, besides its own words, for
// scripts/bench.sh to gather into the table it ends with:
//     ratio: <what is measured against what>; <value, two decimals>; <goal>
// where the goal is "at most X", "at least X" or "none". The name holds no ';'.
#pragma once

#include <cstdio>

enum class BenchGoal { None, AtMost, AtLeast };

inline void PrintRatio(const char* name, double value, BenchGoal goal = BenchGoal::None,
                       double limit = 0) {
    char text[40] = "none";
    if (goal != BenchGoal::None)
        std::snprintf(text, sizeof text, "%s %g", goal == BenchGoal::AtMost ? "at most" : "at least",
                      limit);
    std::printf("ratio: %s; %.2f; %s\n", name, value, text);
    std::fflush(stdout);
}
