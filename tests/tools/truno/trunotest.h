// What the TRUNO tests share: temporary files, sample messages, and writing and reading
// files through the format's own functions.
#pragma once

#include "trunofmt.h"

#include <string>
#include <vector>

struct TestMessage {
    JXMD md;
    std::string data;
};

// A path in the temporary directory, unique to this process and name; the file is removed.
std::string TrunoTestPath(const std::string& name);
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);

// A descriptor with every field away from its default: blank-padded texts, ids and tokens
// made from the seed, the given put date and time.
JXMD SampleMd(int seed, const char* putDate = "20240131", const char* putTime = "12345678");
// A 48-character (or n-character) field filled from text and blanks.
void SetField(char* field, size_t n, const char* text);

// Writes the messages as a whole file (header, then each message) with the options and the
// bytes-per-line setting; returns the file's content.
std::string WriteMessages(const std::string& path, const std::vector<TestMessage>& messages,
                          JXLONG options, JXLONG bytesPerLine = 25, const char* queueName = "");

// Reads a file whole through the readers: the messages up to the end or the first error.
struct ReadResult {
    JXLONG rc = 0;
    std::string error;
    bool listing = false;
    std::string path; // the file read
    std::vector<TestMessage> messages;
    JXLONG cutLine = 0; // the line of the message the file ends inside (0: none)
};
ReadResult ReadMessages(const std::string& path);
// The same for a file made of the given content.
ReadResult ReadContent(const std::string& content);

// The name of the first descriptor field in which two descriptors differ, or "".
std::string MdDifference(const JXMD& a, const JXMD& b);
