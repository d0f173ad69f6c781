// Collects the formatter's lines for the tests, with what the line info said about each.
#pragma once

#include "fapparse.h"

#include <functional>
#include <string>
#include <vector>

struct FapLine {
    std::string text;
    uint32_t flags;
    int32_t lineOffset;
    int32_t dataLength;
    int valueColumn;
    const FAPField* field;
};

struct FapCollector {
    std::vector<FapLine> lines;
    // Answers each line (index, text); GO_ON when not set.
    std::function<int(size_t, const std::string&)> answer;

    static int Callback(void* user, FAPLineInfo* lineInfo, const char* text, int length);
    // All texts, one a line.
    std::string Text() const;
    // The index of the first line that begins with prefix, or -1.
    int Find(const std::string& prefix) const;
};

// A line info with the options and line width given and everything else zero.
FAPLineInfo FapLineInfo(uint32_t options, int width = 80);

// Formats a whole buffer with a start list; returns the lines' text.
std::string FapFormat(const FAPFormat* list, const std::vector<uint8_t>& data, FAPLineInfo& li,
                      FapCollector* collector = nullptr, int* result = nullptr);

// Bytes of a text (no terminator).
std::vector<uint8_t> FapBytes(const std::string& text);
