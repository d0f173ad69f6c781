// The formatter's one door to the code-page, hex-text and code-to-name modules.
// TEMPORARY: minimal stand-ins until those modules are merged; they are replaced by plain
// forwarding calls then.
#include "faptab.h"

#include <cstdio>
#include <cstring>

int FAPiEbcdicToAscii(char* target, int length, const uint8_t* source) {
    int shown = 0;
    for (int i = 0; i < length; i++) {
        uint8_t c = source[i];
        char a = '.';
        if (c == 0x40) a = ' ';
        else if (c >= 0xC1 && c <= 0xC9) a = (char)('A' + c - 0xC1);
        else if (c >= 0xD1 && c <= 0xD9) a = (char)('J' + c - 0xD1);
        else if (c >= 0xE2 && c <= 0xE9) a = (char)('S' + c - 0xE2);
        else if (c >= 0x81 && c <= 0x89) a = (char)('a' + c - 0x81);
        else if (c >= 0x91 && c <= 0x99) a = (char)('j' + c - 0x91);
        else if (c >= 0xA2 && c <= 0xA9) a = (char)('s' + c - 0xA2);
        else if (c >= 0xF0 && c <= 0xF9) a = (char)('0' + c - 0xF0);
        target[i] = a;
        if (a != '.') shown++;
    }
    return shown;
}

// Maps blanks, capitals and digits; other characters become 0x4B, the EBCDIC full stop, and stay
// out of the count.
int FAPiAsciiToEbcdic(uint8_t* target, int length, const char* source) {
    int shown = 0;
    for (int i = 0; i < length; i++) {
        char c = source[i];
        uint8_t e = 0x4B;
        if (c == ' ') e = 0x40;
        else if (c >= 'A' && c <= 'I') e = (uint8_t)(0xC1 + c - 'A');
        else if (c >= 'J' && c <= 'R') e = (uint8_t)(0xD1 + c - 'J');
        else if (c >= 'S' && c <= 'Z') e = (uint8_t)(0xE2 + c - 'S');
        else if (c >= '0' && c <= '9') e = (uint8_t)(0xF0 + c - '0');
        target[i] = e;
        if (e != 0x4B) shown++;
    }
    return shown;
}

bool FAPiIsEbcdicCcsid(int32_t ccsid) { return ccsid == 500 || ccsid == 37 || ccsid == 1047; }

void FAPiAdjustDateTime(char*, char*, int) {}

// Needs count no larger than a non-zero bytesPerLine, and room for width + 1 characters. With 16
// bytes a line, grouping and gap 2, the hex takes 32 + 3 = 35 columns, the text starts at offset
// 37 and width is 53.
void FAPiFormatHexLine(char* target, const uint8_t* data, int count, int bytesPerLine, int gap,
                       int group, int ebcdic) {
    if (bytesPerLine == 0) bytesPerLine = count;
    int hexWidth = 2 * bytesPerLine + (group ? (bytesPerLine - 1) / 4 : 0);
    int width = hexWidth + (gap > 0 ? gap + bytesPerLine : 0);
    memset(target, ' ', width);
    target[width] = 0;
    int at = 0;
    for (int i = 0; i < count; i++) {
        if (group && i > 0 && i % 4 == 0) at++;
        sprintf(target + at, "%2.2X", data[i]);
        at += 2;
        // sprintf ended the string here; the blank lets the line run on.
        target[at] = ' ';
        if (gap > 0) {
            char c = (char)data[i];
            if (ebcdic) FAPiEbcdicToAscii(&c, 1, data + i);
            target[hexWidth + gap + i] = (uint8_t)c >= 0x20 && (uint8_t)c < 0x7F ? c : '.';
        }
    }
    // After a full line the blank written above has replaced the terminator at hexWidth.
    if (gap == 0) target[hexWidth] = 0;
}

// Each sprintf overwrites the previous terminator, so target needs 2 * count + 1 characters; a
// count of 0 writes nothing.
void FAPiHexEncode(char* target, const uint8_t* data, int count) {
    for (int i = 0; i < count; i++) sprintf(target + 2 * i, "%2.2X", data[i]);
}

const char* FAPiGetValueName(int32_t, int32_t) { return nullptr; }

static const FAPValueRow noRows[] = {{0, nullptr, nullptr}};
const FAPValueRow* FAPiReasonTable() { return noRows; }
const FAPValueRow* FAPiParameterTable() { return noRows; }

// Both reason fields share one supplier; the null pair ends the list.
const FAPiTableLink FAPiTableLinks[] = {
    {&FAPiDlhReason, FAPiReasonTable},
    {&FAPiPcfReason, FAPiReasonTable},
    {&FAPiPcfParameter, FAPiParameterTable},
    {nullptr, nullptr},
};
