// Helpers of the TRUNO tests.
#include "trunotest.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

// Makes sample messages and takes them to and from files through the format's own functions, so
// that tests can compare what was written with what is read back. WriteMessages turns a list into
// a file and returns its content, ReadMessages turns a file into a list, and ReadContent first
// puts the given bytes into a temporary file. Paths made here carry the process id, which keeps
// test programs running side by side apart, and a file left under the same name is deleted.
std::string TrunoTestPath(const std::string& name) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof(dir), dir);
    std::string path =
        std::string(dir) + "truno-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    DeleteFileA(path.c_str());
    return path;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteWholeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Writes exactly n bytes without a terminator: "joe" in a field of 12 is followed by nine blanks,
// and a longer text is cut at n.
void SetField(char* field, size_t n, const char* text) {
    size_t len = strlen(text) < n ? strlen(text) : n;
    memset(field, ' ', n);
    memcpy(field, text, len);
}

JXMD SampleMd(int seed, const char* putDate, const char* putTime) {
    JXMD md = TrunoDefaultMd;
    md.Report = 0x40 + seed;
    md.MsgType = 2;
    md.Expiry = -1;
    md.Feedback = 256 + seed;
    md.Encoding = 273;
    md.CodedCharSetId = 500;
    memcpy(md.Format, "JXSTR   ", 8);
    md.Priority = seed % 10;
    md.Persistence = seed % 2;
    for (int i = 0; i < 24; ++i) {
        md.MsgId[i] = static_cast<JXBYTE>(seed * 7 + i);
        md.CorrelId[i] = static_cast<JXBYTE>(0xF0 - i - seed);
        md.GroupId[i] = static_cast<JXBYTE>(i * 11 + seed);
    }
    md.BackoutCount = seed % 3;
    SetField(md.ReplyToQ, 48, "REPLY.Q");
    SetField(md.ReplyToQMgr, 48, "QMREPLY");
    SetField(md.UserIdentifier, 12, "joe");
    for (int i = 0; i < 32; ++i) {
        md.AccountingToken[i] = static_cast<JXBYTE>(255 - i);
        // The leading zero byte shows whether the field is carried by its length and not as a C
        // string.
        md.ApplIdentityData[i] = static_cast<char>(i == 0 ? 0 : 'a' + i % 26);
    }
    md.PutApplType = 11;
    SetField(md.PutApplName, 28, "truno test");
    // Eight bytes are copied whatever the text, so putDate and putTime must each have at least
    // eight characters.
    memcpy(md.PutDate, putDate, 8);
    memcpy(md.PutTime, putTime, 8);
    memcpy(md.ApplOriginData, "\x01X\xFF ", 4);
    md.MsgSeqNumber = 3 + seed;
    md.Offset = 100 * seed;
    md.MsgFlags = 8;
    md.OriginalLength = 1000 + seed;
    return md;
}

std::string WriteMessages(const std::string& path, const std::vector<TestMessage>& messages,
                          JXLONG options, JXLONG bytesPerLine, const char* queueName) {
    TrunoParms p;
    TrunoInitParms(&p);
    p.options = options;
    p.bytesPerLine = bytesPerLine;
    snprintf(p.outputFile, sizeof(p.outputFile), "%s", path.c_str());
    snprintf(p.inputQueue, sizeof(p.inputQueue), "%s", queueName);
    p.output = fopen(path.c_str(), "wb");
    if (!p.output) return "";
    JXLONG rc = TrunoWriteHeader(&p);
    for (const TestMessage& m : messages) {
        if (rc) break;
        p.md = m.md;
        // The block only borrows the message's bytes, which outlive the call; the cast is needed
        // because dataStart is not const.
        p.dataStart = const_cast<char*>(m.data.data());
        p.dataLength = static_cast<JXLONG>(m.data.size());
        ++p.writtenIndex;
        rc = TrunoWriteMessage(&p);
    }
    // Comes before fclose, while p.output is still open, and also after a failed message.
    TrunoFlushOutput(&p, false);
    fclose(p.output);
    TrunoFreeBuffers(&p);
    // A failure gives "", the same as an empty file.
    return rc ? "" : ReadWholeFile(path);
}

ReadResult ReadMessages(const std::string& path) {
    ReadResult result;
    result.path = path;
    TrunoParms p;
    TrunoInitParms(&p);
    snprintf(p.inputFile, sizeof(p.inputFile), "%s", path.c_str());
    p.input = fopen(path.c_str(), "rb");
    if (!p.input) {
        result.rc = -1;
        result.error = "cannot open " + path;
        return result;
    }
    int end = 0;
    result.rc = TrunoStartInput(&p, &end);
    // Read only after TrunoStartInput, which looks at the file's beginning; the flag picks the
    // reader for all messages.
    result.listing = (p.options & TRUNO_LISTING_INPUT) != 0;
    while (!result.rc && !end) {
        result.rc = result.listing ? TrunoReadListingMessage(&p, &end) : TrunoReadMessage(&p, &end);
        // The reader can report the end without a message, so p is copied only when neither an
        // error nor the end was reported. The copy is needed as the next read uses the same block.
        if (!result.rc && !end)
            result.messages.push_back(
                {p.md, std::string(p.buffer, static_cast<size_t>(p.dataLength))});
    }
    if (result.rc) result.error = p.errorText;
    result.cutLine = p.cutLine;
    fclose(p.input);
    TrunoFreeBuffers(&p);
    return result;
}

ReadResult ReadContent(const std::string& content) {
    std::string path = TrunoTestPath("content.trn");
    WriteWholeFile(path, content);
    ReadResult r = ReadMessages(path);
    // The returned path therefore names a file that no longer exists.
    DeleteFileA(path.c_str());
    return r;
}

std::string MdDifference(const JXMD& a, const JXMD& b) {
    const char* x = reinterpret_cast<const char*>(&a);
    const char* y = reinterpret_cast<const char*>(&b);
    // The table ends at a row whose kind is 0. Fields are compared in its order, and one without a
    // row there is not compared.
    for (const TrunoAttrRow* row = TrunoAttrTable; row->kind; ++row)
        if (memcmp(x + row->offset, y + row->offset, row->length) != 0) return row->name;
    return "";
}
