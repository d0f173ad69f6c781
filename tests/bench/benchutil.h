// What every benchmark measures with: the seconds since a start, and a 32-bit word appended to a
// message being built.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

inline double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void Put32(std::vector<uint8_t>& m, int32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    m.insert(m.end(), b, b + 4);
}
