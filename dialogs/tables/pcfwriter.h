// A command message written into a buffer of fixed capacity: the parameter structures of the
// command format, each as long as what it holds rounded up to a word; a structure that does not
// fit marks the message overflowed and writes nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "pcfmsg.h"
#include "pcfrec.h"

// The message being written: bounded by its buffer, counting its parameters.
struct PCFMsgWriter {
    uint8_t* buffer;
    int32_t capacity;
    int32_t position = PCF_HEADER_LENGTH;
    int32_t count = 0;
    bool overflow = false;

    bool Room(int32_t n) {
        if (n < 0 || n > capacity - position) {
            overflow = true;
            return false;
        }
        return true;
    }
    void Words(const int32_t* words, int n) {
        std::memcpy(buffer + position, words, 4 * static_cast<size_t>(n));
        position += 4 * n;
    }
    void Pad(int32_t to) {
        std::memset(buffer + position, 0, static_cast<size_t>(to - position));
        position = to;
    }
    void Int(int32_t id, int32_t value) {
        if (!Room(16)) return;
        int32_t w[4] = {PCF_INTEGER, 16, id, value};
        Words(w, 4);
        ++count;
    }
    void String(int32_t id, const char* text, int32_t n) { Text(PCF_STRING, id, text, n); }
    // A string or the program's own byte field (1001): a 20-byte fixed part and the bytes.
    void Text(int32_t type, int32_t id, const void* text, int32_t n) {
        int32_t length = (20 + n + 3) & ~3;
        if (!Room(length)) return;
        int32_t start = position;
        int32_t w[5] = {type, length, id, 0, n};
        Words(w, 5);
        std::memcpy(buffer + position, text, static_cast<size_t>(n));
        position += n;
        Pad(start + length);
        ++count;
    }
    void IntList(int32_t id, const int32_t* values, int32_t n) {
        int32_t length = 16 + 4 * n;
        if (!Room(length)) return;
        int32_t w[4] = {PCF_INTEGER_LIST, length, id, n};
        Words(w, 4);
        if (n) Words(values, n);
        ++count;
    }
    // A byte string: a 16-byte fixed part and the bytes, its length rounded up to 4.
    void Bytes(int32_t id, const uint8_t* bytes, int32_t n) {
        int32_t length = (16 + n + 3) & ~3;
        if (!Room(length)) return;
        int32_t start = position;
        int32_t w[4] = {PCF_BYTE_STRING, length, id, n};
        Words(w, 4);
        std::memcpy(buffer + position, bytes, static_cast<size_t>(n));
        position += n;
        Pad(start + length);
        ++count;
    }
    // A string list of one item of n characters.
    void OneItemList(int32_t id, const char* text, int32_t n) {
        int32_t length = (24 + n + 3) & ~3;
        if (!Room(length)) return;
        int32_t start = position;
        int32_t w[6] = {PCF_STRING_LIST, length, id, 0, 1, n};
        Words(w, 6);
        std::memcpy(buffer + position, text, static_cast<size_t>(n));
        position += n;
        Pad(start + length);
        ++count;
    }
    void StringList(const AttributeDef* a, const PCFNameList* list, int32_t id) {
        int32_t n = PCFStringListParm(a, list, buffer + position, id, capacity - position);
        if (!n) {
            overflow = true;
            return;
        }
        position += n;
        ++count;
    }
};
