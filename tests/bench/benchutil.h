// What every benchmark measures with: the seconds since a start, and a 32-bit word or a string
// parameter appended to a message being built.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void Put32(std::vector<uint8_t>& m, int32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    m.insert(m.end(), b, b + 4);
}

// A string parameter (type 4) of the width, the text blank-padded, the structure padded to 4.
inline void PutString(std::vector<uint8_t>& m, int32_t id, const std::string& text, int32_t width) {
    std::string s = text;
    s.resize(static_cast<size_t>(width), ' ');
    int32_t length = (20 + width + 3) & ~3;
    for (int32_t v : {4, length, id, 0, width})
        Put32(m, v);
    m.insert(m.end(), s.begin(), s.end());
    while (m.size() % 4)
        m.push_back(0);
}
