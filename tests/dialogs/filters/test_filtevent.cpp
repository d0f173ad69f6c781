// An event definition's filter evaluated against event messages: fields are the message's
// parameters by id (texts without their padding), absent ones unset; files and the console
// work, what belongs to a list entry does nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filter.h"
#include "filtfakes.h"

namespace {

// A command-format event message: the header and integer and string parameters.
class EventMessage {
  public:
    EventMessage& Int(int32_t id, int32_t value) {
        Put({3, 16, id, value});
        return *this;
    }
    EventMessage& Text(int32_t id, const std::string& text) {
        int32_t room = static_cast<int32_t>((text.size() + 3) & ~size_t(3));
        Put({4, 20 + room, id, 0, static_cast<int32_t>(text.size())});
        size_t at = parms_.size();
        parms_.resize(at + static_cast<size_t>(room), 0);
        std::memcpy(parms_.data() + at, text.data(), text.size());
        ++count_;
        return *this;
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> m(36);
        const int32_t header[9] = {7, 36, 1, 44, 1, 1, 0, 2053, count_};
        std::memcpy(m.data(), header, sizeof header);
        m.insert(m.end(), parms_.begin(), parms_.end());
        return m;
    }

  private:
    void Put(std::vector<int32_t> words) {
        size_t at = parms_.size();
        parms_.resize(at + 4 * words.size());
        std::memcpy(parms_.data() + at, words.data(), 4 * words.size());
        if (words[0] == 3) ++count_;
    }
    std::vector<uint8_t> parms_;
    int32_t count_ = 0;
};

int32_t Evaluate(const std::string& text, const std::vector<uint8_t>& message,
                 FakeSink* sink = nullptr, const char* fileDirectory = nullptr) {
    FakeFields fields;
    FilterTokenizer tokenizer;
    std::unique_ptr<FilterProgram> program;
    EXPECT_EQ(FilterCompile(text, nullptr, &fields, false, &program, &tokenizer), 0)
        << text << ": " << tokenizer.error;
    int32_t result = -1;
    EXPECT_EQ(FilterEvaluateEvent(program.get(), message.data(),
                                  static_cast<int32_t>(message.size()), sink, fileDirectory,
                                  &result),
              0);
    return result;
}

TEST(EventFilter, FieldsAreTheMessagesParameters) {
    std::vector<uint8_t> full =
        EventMessage().Text(2016, "APP.IN      ").Int(3, 5000).Int(15, 5000).Bytes();
    std::vector<uint8_t> bare = EventMessage().Text(2016, "APP.OUT").Bytes();
    struct Case {
        const char* filter;
        int32_t onFull, onBare;
    } cases[] = {
        {"", 1, 1},
        {"CURDEPTH >= MAXDEPTH", 1, 0}, // both absent: unset, so false
        {"NAME == 'APP.*'", 1, 1},
        {"NAME = 'APP.IN'", 1, 0}, // the padding is not part of the name
        {"val(NAME, CURDEPTH)", 1, 0},
        {"fg(1, red); sort(NAME); NAME := 'X'", 0, 0}, // no entry: nothing to colour or assign
        {"any(DESCR)", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(Evaluate(c.filter, full), c.onFull);
        EXPECT_EQ(Evaluate(c.filter, bare), c.onBare);
    }
}

TEST(EventFilter, TheConsoleIsReachedAndUserVariablesAreRefused) {
    FakeSink sink;
    std::vector<uint8_t> m = EventMessage().Text(2016, "APP.IN").Int(3, 7).Bytes();
    EXPECT_EQ(Evaluate("csl(CURDEPTH > 5, high, 2053); 1", m, &sink), 1);
    EXPECT_EQ(sink.console.size(), 1u);
    FakeFields fields;
    FilterTokenizer tokenizer;
    std::unique_ptr<FilterProgram> program;
    EXPECT_NE(FilterCompile("@n := 1", nullptr, &fields, false, &program, &tokenizer), 0);
    EXPECT_EQ(tokenizer.error, "User variables are not available");
    // A message cut short binds nothing beyond its end.
    std::vector<uint8_t> cut(m.begin(), m.end() - 8);
    EXPECT_EQ(Evaluate("CURDEPTH = 7", cut), 0);
}

// Each event's evaluation has files of its own, closed when it ends: the file is complete
// after every event, and a file opened with "w" holds only the last event's text.
TEST(EventFilter, FilesAreClosedAfterEachEvent) {
    FakeFileDirectory dir("tarvo_event_files_");
    const char* where = dir.Path().c_str();
    std::vector<uint8_t> one = EventMessage().Text(2016, "APP.ONE").Bytes();
    std::vector<uint8_t> two = EventMessage().Text(2016, "APP.TWO").Bytes();
    const char* filter = "fprint(fopen('all.txt', 'a'), NAME, ';'); fprint('last.txt', NAME); 1";
    EXPECT_EQ(Evaluate(filter, one, nullptr, where), 1);
    EXPECT_EQ(dir.Read("all.txt"), "APP.ONE;");
    EXPECT_EQ(Evaluate(filter, two, nullptr, where), 1);
    EXPECT_EQ(dir.Read("all.txt"), "APP.ONE;APP.TWO;");
    EXPECT_EQ(dir.Read("last.txt"), "APP.TWO");
    // Nothing holds them open any more.
    EXPECT_TRUE(dir.Remove("all.txt"));
    EXPECT_TRUE(dir.Remove("last.txt"));
    // Without a directory no file is opened.
    EXPECT_EQ(Evaluate("fopen('x.txt')", one), 0);
}

} // namespace
