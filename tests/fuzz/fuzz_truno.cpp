// A TRUNO file, or a browse listing, as it may come from anywhere: every message read is
// written again (in the output form the input's length picks), and the file written reads back
// to the same descriptor fields and data. A message the reader took that the writer refuses
// is a finding too: the reader must refuse what the writer could not write.
#include "trunofmt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Message {
    JXMD md;
    std::string data;
};

void Init(TrunoParms* p) {
    memset(p, 0, sizeof(*p));
    p->bytesPerLine = 25;
    strcpy(p->inputFile, "in.trn");
    strcpy(p->outputFile, "out.trn");
}

// Every message of the stream up to its end or the reader's first refusal (its code in *rc).
std::vector<Message> ReadAll(FILE* in, JXLONG* rc) {
    std::vector<Message> messages;
    TrunoParms p;
    Init(&p);
    p.input = in;
    int end = 0;
    *rc = TrunoStartInput(&p, &end);
    bool listing = (p.options & TRUNO_LISTING_INPUT) != 0;
    while (*rc == 0 && !end) {
        *rc = listing ? TrunoReadListingMessage(&p, &end) : TrunoReadMessage(&p, &end);
        if (*rc == 0 && !end)
            messages.push_back({p.md, std::string(p.buffer, static_cast<size_t>(p.dataLength))});
    }
    TrunoFreeBuffers(&p);
    return messages;
}

// The descriptor as the file gives it back: one of version 1 is written without the version 2
// rows and so reads back as version 2 with their defaults.
JXMD AsReadBack(JXMD md) {
    if (md.Version != 1) return md;
    const JXMD& d = TrunoDefaultMd;
    md.Version = d.Version;
    memcpy(md.GroupId, d.GroupId, sizeof(md.GroupId));
    md.MsgSeqNumber = d.MsgSeqNumber;
    md.Offset = d.Offset;
    md.MsgFlags = d.MsgFlags;
    md.OriginalLength = d.OriginalLength;
    return md;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    FILE* in = tmpfile();
    if (!in) abort();
    if (size) fwrite(data, 1, size, in);
    rewind(in);
    JXLONG rc = 0;
    std::vector<Message> first = ReadAll(in, &rc);
    fclose(in);

    // Written in the form and width the input's length picks.
    static const JXLONG forms[] = {0, TRUNO_ASCII, TRUNO_ASCII_COLUMN,
                                   TRUNO_ASCII | TRUNO_INDEX_OUTPUT};
    TrunoParms w;
    Init(&w);
    w.options = forms[size % 4];
    w.bytesPerLine = static_cast<JXLONG>(size / 4 % 40);
    w.output = tmpfile();
    if (!w.output) abort();
    if (TrunoWriteHeader(&w) != 0) abort();
    for (Message& m : first) {
        w.md = m.md;
        w.dataStart = const_cast<char*>(m.data.data());
        w.dataLength = static_cast<JXLONG>(m.data.size());
        ++w.writtenIndex;
        if (TrunoWriteMessage(&w) != 0) abort(); // read, but not writable
    }
    if (TrunoFlushOutput(&w, false) != 0) abort();
    rewind(w.output);
    std::vector<Message> second = ReadAll(w.output, &rc);
    fclose(w.output);
    w.output = nullptr;
    TrunoFreeBuffers(&w);

    if (rc != 0 || second.size() != first.size()) abort();
    for (size_t i = 0; i < first.size(); ++i) {
        JXMD want = AsReadBack(first[i].md);
        if (memcmp(&want, &second[i].md, sizeof(want)) != 0) abort();
        if (second[i].data != first[i].data) abort();
    }
    return 0;
}
