// The golden commands.
#include "dlggolden.h"

#include <cstdio>
#include <cstring>

// Spells out command messages byte by byte and pairs each with a function that fills the record
// meant to produce it. The chained calls append one parameter each and raise count_, which Done
// writes into the 36-byte header, so the order of the calls is the order of the expected bytes.
// DlgBuildGolden runs a case's fill on a new record and builds the real message to compare. The
// cases build on one another: queues and channels are created before later cases change, list or
// delete them, so their order matters.
DlgGolden::DlgGolden(int32_t command) {
    Words({1, 36, 1, command, 1, 1, 0, 0, 0});
}

DlgGolden& DlgGolden::Int(int32_t id, int32_t value) {
    Words({3, 16, id, value});
    ++count_;
    return *this;
}

DlgGolden& DlgGolden::Str(int32_t id, const std::string& text) {
    // The fixed part is 20 bytes and the total is rounded up to a multiple of four: the 10
    // characters of DLG.ORDERS give (20 + 10 + 3) & ~3 = 32, leaving 12 bytes for the text. The
    // string length word keeps the unpadded 10.
    int32_t length = (20 + static_cast<int32_t>(text.size()) + 3) & ~3;
    Words({4, length, id, 0, static_cast<int32_t>(text.size())});
    Pad(text, length - 20);
    ++count_;
    return *this;
}

DlgGolden& DlgGolden::IntList(int32_t id, const std::vector<int32_t>& values) {
    // Four bytes per value after 16 fixed ones need no rounding: four values make 32.
    Words(
        {5, 16 + 4 * static_cast<int32_t>(values.size()), id, static_cast<int32_t>(values.size())});
    Words(values);
    ++count_;
    return *this;
}

DlgGolden& DlgGolden::Bytes(int32_t id, const std::string& bytes) {
    // There is no character set word here, so the fixed part is 16 bytes, not 20: five bytes give
    // (16 + 5 + 3) & ~3 = 24.
    int32_t length = (16 + static_cast<int32_t>(bytes.size()) + 3) & ~3;
    Words({9, length, id, static_cast<int32_t>(bytes.size())});
    Pad(bytes, length - 16);
    ++count_;
    return *this;
}

DlgGolden& DlgGolden::StrList(int32_t id, const std::vector<std::string>& items) {
    // Starting at 1 keeps the item length from being 0 when the list is empty or holds only empty
    // strings.
    size_t each = 1;
    for (const std::string& item : items)
        each = item.size() > each ? item.size() : each;
    std::string all;
    // Taken by value, because the padding must not reach the caller's list. "A" and "BCD" become
    // "A  BCD", with an item length of 3.
    for (std::string item : items) {
        item.resize(each, ' ');
        all += item;
    }
    // Blanks fill the items, zero bytes fill the end: those 6 characters give (24 + 6 + 3) & ~3 =
    // 32, so two zero bytes follow.
    int32_t length = (24 + static_cast<int32_t>(all.size()) + 3) & ~3;
    Words({6, length, id, 0, static_cast<int32_t>(items.size()), static_cast<int32_t>(each)});
    Pad(all, length - 24);
    ++count_;
    return *this;
}

std::vector<uint8_t> DlgGolden::Done() const {
    std::vector<uint8_t> out = bytes_;
    // The count is the ninth header word, at offset 32, which the constructor left 0. Only the
    // copy is patched, so more parameters can still be added after a call.
    std::memcpy(out.data() + 32, &count_, 4);
    return out;
}

// Integers go in with the byte order of the machine running the tests.
void DlgGolden::Words(const std::vector<int32_t>& words) {
    for (int32_t w : words) {
        uint8_t b[4];
        std::memcpy(b, &w, 4);
        bytes_.insert(bytes_.end(), b, b + 4);
    }
}

// The room must be at least the size of the text, since resize would otherwise cut it; the callers
// take it from the rounded length.
void DlgGolden::Pad(const std::string& text, int32_t room) {
    std::string padded = text;
    padded.resize(static_cast<size_t>(room), '\0');
    bytes_.insert(bytes_.end(), padded.begin(), padded.end());
}

// A blank follows every fourth byte, so the bytes 1, 0, 0, 0, 36 read "01000000 24".
std::string DlgHex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        snprintf(b, sizeof(b), "%02X", bytes[i]);
        out += b;
        if (i % 4 == 3) out += ' ';
    }
    return out;
}

namespace {

// The queue as created: the fields the operator filled in.
void NewQueue(DlgRecord* r) {
    // The order of these calls is not that of the message: 1006 is set last, yet the expected
    // command has it before 2013.
    r->Set(2016, "DLG.ORDERS");
    r->Set(20, "Local");
    r->Set(2013, "Orders in");
    r->Set(15, "20000");
    r->Set(10, "Inhibited");
    r->Set(1006, "Yes");
}

// The id must be one of A0's fields, since the entry found is used without a check.
AttributeDef* QueueAttribute(int32_t id) {
    return DlgField(DlgTemplate("A0"), id)->attribute;
}

} // namespace

std::vector<DlgGoldenCase> DlgGoldenCases() {
    PCFInitAllDataSizes();
    std::vector<DlgGoldenCase> cases;
    cases.push_back({"create a queue",
                     "A0",
                     552,
                     NewQueue,
                     {},
                     std::move(DlgGolden(11)
                                   .Str(2016, "DLG.ORDERS")
                                   .Int(20, 1)
                                   .Int(1006, 1)
                                   .Str(2013, "Orders in")
                                   .Int(15, 20000)
                                   .Int(10, 1))});
    // Of the received values only the name and type are expected, to identify the queue; 2013 and
    // 3 stay out. Parameter 15 goes because it is set again after it was received.
    cases.push_back(
        {"change a queue",
         "A0",
         551,
         [](DlgRecord* r) {
             r->Receive(2016, "DLG.ORDERS");
             r->Receive(20, "Local");
             r->Receive(2013, "Orders in");
             r->Receive(15, "20000");
             r->Receive(3, "17");
             r->Set(15, "30000");
             r->Set(9, "Inhibited");
         },
         {},
         std::move(DlgGolden(8).Str(2016, "DLG.ORDERS").Int(20, 1).Int(15, 30000).Int(9, 1))});
    // A copy: the record of the queue copied whole, then given a name of its own; every value
    // it holds goes with the create.
    cases.push_back({"copy a queue",
                     "A0",
                     552,
                     [](DlgRecord* r) {
                         // The source frees its record when this function ends, before the command
                         // is built from r.
                         DlgRecord source(r->templ);
                         NewQueue(&source);
                         source.Receive(3, "0"); // not settable: never sent
                         PCFCopyData(r->templ, r->record, source.record);
                         r->Set(2016, "DLG.ORDERS.COPY");
                     },
                     {},
                     std::move(DlgGolden(11)
                                   .Str(2016, "DLG.ORDERS.COPY")
                                   .Int(20, 1)
                                   .Int(1006, 1)
                                   .Str(2013, "Orders in")
                                   .Int(15, 20000)
                                   .Int(10, 1))});
    // The queue list: generic name, a type, cluster information, the columns shown (repeated
    // ones and the queue manager name column left out).
    cases.push_back({"list the queues",
                     "A1",
                     1,
                     [](DlgRecord* r) {
                         // Six columns give four ids in the expected list: 10044 and the second 3
                         // drop out. Parameter 1083 is expected as 0 although nothing here sets
                         // it.
                         r->Set(2016, "DLG.*");
                         r->Set(20, "Local");
                     },
                     {{QueueAttribute(2016), COL_CHOSEN | COL_KEY},
                      {QueueAttribute(10044), COL_CHOSEN},
                      {QueueAttribute(20), COL_CHOSEN},
                      {QueueAttribute(3), COL_CHOSEN},
                      {QueueAttribute(3), COL_CHOSEN},
                      {QueueAttribute(15), COL_CHOSEN},
                      {nullptr, 0}},
                     std::move(DlgGolden(13)
                                   .Str(2016, "DLG.*")
                                   .Int(20, 1)
                                   .Int(1083, 0)
                                   .IntList(1002, {2016, 20, 3, 15}))});
    // Removes both queues the earlier cases created. The name is captured by value because fill
    // runs long after the loop has ended.
    for (const char* name : {"DLG.ORDERS.COPY", "DLG.ORDERS"})
        cases.push_back({"delete a queue",
                         "A0",
                         520,
                         [name](DlgRecord* r) {
                             r->Receive(2016, name);
                             r->Receive(20, "Local");
                             r->Receive(2013, "Orders in");
                         },
                         {},
                         std::move(DlgGolden(12).Str(2016, name).Int(20, 1))});
    // Channels: deleted from the queue manager's table, and a client channel from the client
    // table.
    struct Channel {
        const char* name;
        const char* type;
        // The number expected for the type text when the channel is created.
        int32_t typeValue;
        // The value expected in parameter 1526 when the channel is deleted.
        int32_t table;
    };
    for (const Channel& ch : {Channel{"DLG.TO.QM2", "Sender", 1, 1},
                              Channel{"DLG.CLIENT", "Client Connection", 6, 2}}) {
        cases.push_back({"create a channel",
                         "A2",
                         552,
                         [ch](DlgRecord* r) {
                             // The texts are what an operator would enter; the message carries
                             // numbers for some, such as 2 for TCP/IP.
                             r->Set(3501, ch.name);
                             r->Set(1511, ch.type);
                             r->Set(3502, "made by a dialog");
                             r->Set(1501, "TCP/IP");
                             r->Set(3506, "localhost(1414)");
                         },
                         {},
                         std::move(DlgGolden(23)
                                       .Str(3501, ch.name)
                                       .Int(1511, ch.typeValue)
                                       .Str(3502, "made by a dialog")
                                       .Int(1501, 2)
                                       .Str(3506, "localhost(1414)"))});
        cases.push_back({"delete a channel",
                         "A2",
                         520,
                         [ch](DlgRecord* r) {
                             // The type is not sent itself but decides parameter 1526: Sender
                             // gives 1, Client Connection gives 2.
                             r->Receive(3501, ch.name);
                             r->Receive(1511, ch.type);
                             r->Receive(3506, "localhost(1414)");
                         },
                         {},
                         std::move(DlgGolden(24).Str(3501, ch.name).Int(1526, ch.table))});
    }
    return cases;
}

DlgMessage DlgBuildGolden(const DlgGoldenCase& c) {
    DialogTemplate* templ = DlgTemplate(c.templ);
    // A template with a list layout gets a generic record, which lets a name such as DLG.* stand
    // in it.
    DlgRecord r(templ, templ->listLayout ? 1 : 0);
    c.fill(&r);
    DlgLocation where(DlgStandIn);
    // An empty column vector is passed as null; a filled one must end with a null attribute, as
    // the queue list's does.
    return DlgBuild(templ, DlgAction(templ, c.actionId), r.record, &where.location,
                    c.columns.empty() ? nullptr : c.columns.data());
}
