// The saved dialog definitions: their "PDG:" sections read and written back, and the request
// commands 1020 to 1025 as conversations (request bytes in, replies out) over a table of
// cases, with the changes made on the GUI thread while the request is served on another.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cfglex.h"
#include "cmdline.h"
#include "cs.h"
#include "cssettings.h"
#include "jxapi.h"
#include "ownids.h"
#include "ownreq.h"
#include "pcfdefn.h"
#include "pcftab.h"
#include "pcfmsg.h"
#include "savedefs.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Requests and replies

std::string Message(int32_t command, const std::function<void(PCFMsgCursor*)>& fill) {
    // The slot receives the message buffer. The bytes are copied into a string before the slot is
    // freed, so the caller owns its request and can cut or resend it. With a null `fill` the
    // message is just a header, which is how the cases without a number or a type are made.
    void* slot = nullptr;
    PCFMsgCursor c;
    int32_t cc, rc;
    PCFMsgCreate(&c, &slot, 0, 1, command, &cc, &rc);
    if (fill) fill(&c);
    std::string bytes(c.message, static_cast<size_t>(c.position));
    CSFreeMem(slot);
    return bytes;
}

// The completion code is dropped here and in the two helpers below, so a parameter that could not
// be added shows up only as an unexpected reply.
void Int(PCFMsgCursor* c, int32_t id, int32_t v) {
    int32_t cc, rc;
    PCFMsgAdd(c, PCF_INTEGER, id, &v, 4, 0, &cc, &rc);
}
// The length handed over is the string's size, without its terminating null.
void Str(PCFMsgCursor* c, int32_t id, const std::string& s) {
    int32_t cc, rc;
    PCFMsgAdd(c, PCF_STRING, id, s.data(), static_cast<int32_t>(s.size()), 0, &cc, &rc);
}
// The length is in bytes, not elements: a list of two wanted attributes is passed as 8.
void Ints(PCFMsgCursor* c, int32_t id, const std::vector<int32_t>& v) {
    int32_t cc, rc;
    PCFMsgAdd(c, PCF_INTEGER_LIST, id, v.data(), static_cast<int32_t>(4 * v.size()), 0, &cc, &rc);
}

// Every reply sent, in words: "command cc rc [last] id=value ...".
std::vector<std::string> Replies;

// Turns a reply into one line of text, so that a case can hold its whole expected reply as a
// string. A deletion, for example, reads "1021 cc=2 rc=100004 last 10084='Dialog deleted'".
// Parameters keep the order they have in the message, so the tests fix that order too.
std::string Words(const PCFMsgCursor* reply, int last) {
    PCFHeader h;
    memcpy(&h, reply->message, sizeof(h));
    std::string out = std::to_string(h.Command) + " cc=" + std::to_string(h.CompCode) +
                      " rc=" + std::to_string(h.Reason) + (last ? " last" : "");
    PCFMsgCursor c;
    int32_t cc, rc;
    // The reply is opened again with a second cursor. The writer's `position` serves as the length
    // of the finished message, and the writer's cursor stays as it was.
    PCFMsgOpen(&c, reply->message, reply->position, &cc, &rc);
    for (;;) {
        int32_t count, length, type, id;
        void* value;
        PCFMsgNext(&c, &count, &length, &type, &id, &value, &cc, &rc);
        // A failed completion code is the only way out of the loop; it is also what running past
        // the last parameter gives.
        if (cc == JXCC_FAILED) break;
        out += " " + std::to_string(id) + "=";
        if (type == PCF_INTEGER) {
            int32_t v;
            memcpy(&v, value, 4);
            out += std::to_string(v);
        } else {
            // Whatever is not a single integer is taken as null-terminated text, cut to 120
            // characters. A reply with an integer list would need a branch of its own.
            out += "'" + std::string(static_cast<const char*>(value)).substr(0, 120) + "'";
        }
    }
    return out;
}

// Takes the place of SendReply through the DlgDefSendReply pointer. The reply is put into words at
// once, so neither the cursor nor its buffer is needed after the return.
int RecordReply(ReplyRouting*, PCFMsgCursor* reply, int last) {
    Replies.push_back(Words(reply, last));
    return 0;
}

// Replies are parted by " / ", which lets one expected string check how many replies came and in
// which order.
std::string Joined() {
    std::string all;
    for (const std::string& r : Replies)
        all += (all.empty() ? "" : " / ") + r;
    return all;
}

// Serves the request as a reader would and returns its replies.
std::string Serve(const std::string& bytes) {
    // Without this, the replies to an earlier request would be counted in with those to this one.
    Replies.clear();
    JXMD md = JXMD_DEFAULT;
    md.MsgType = JXMT_REQUEST;
    // The routing points at the local descriptor, so it holds good only until DialogCommand
    // returns.
    ReplyRouting routing = {nullptr, 0, nullptr, nullptr, &md};
    PCFMsgCursor c;
    int32_t cc, rc;
    PCFMsgOpen(&c, bytes.data(), static_cast<int32_t>(bytes.size()), &cc, &rc);
    PCFHeader h;
    // The command is taken from the raw header and not from the caller, so a message cut short
    // after its header still reaches the handler for its command.
    memcpy(&h, bytes.data(), sizeof(h));
    DialogCommand(&routing, &c, h.Command);
    return Joined();
}

// ---------------------------------------------------------------------------------------------
// Definitions

DialogDefinition* Add(int32_t type, const char* qm, const char* name) {
    // Only a local definition is filled here; the pointer DlgDefAdd hands back is the one to
    // change afterwards. Numbers follow the order of adding, from 1 in an emptied tree, and the
    // tests rely on that. The filter and the first placement get fixed values that come back in
    // the replies, such as 10099=10 and 10102=200.
    DialogDefinition d;
    DlgDefInit(&d);
    d.type = type;
    snprintf(d.qmName, sizeof(d.qmName), "%s", qm);
    snprintf(d.name, sizeof(d.name), "%s", name);
    d.state.filter[0] = 'F';
    d.state.place[0] = 10;
    d.state.place[1] = 20;
    d.state.place[2] = 300;
    d.state.place[3] = 200;
    DialogDefinition* added = nullptr;
    EXPECT_EQ(DlgDefAdd(&d, &added), 0);
    return added;
}

// The profile text of every definition, as the writer writes it.
std::string Written() {
    // The file is opened in binary mode, so line ends reach the comparison as written, and it is
    // closed before it is read back, because buffered text may not be in the file until then.
    std::string path = ShellTempDir("savedefs") + "pdg.txt";
    FILE* out = fopen(path.c_str(), "wb");
    WritePredefinedDialogs(out);
    fclose(out);
    return ShellReadFile(path);
}

// Reads the "PDG:" sections of the text into the tree.
void Read(const std::string& text) {
    // The reader works one token ahead. ReadPredefinedDialog gets the "PDG:" token and has to
    // leave in it the first token after its section; that is how the loop finds the next section
    // or stops.
    std::string path = ShellTempDir("savedefs") + "pdgin.txt";
    ShellWriteFile(path, text);
    FILE* in = fopen(path.c_str(), "rb");
    ConfigToken t;
    ReadToken(&t, in, 0);
    while (CfgIsTagOf(&t, "PDG:"))
        ReadPredefinedDialog(in, &t);
    fclose(in);
}

// Clears the definitions around each test and puts back the globals the tests replace. Emptying
// the tree in SetUp also makes the numbers start at 1 again. AppOptions.po and OpenDialogList are
// not covered here; a test that changes them restores them itself.
class SavedDefinitions : public ::testing::Test {
  protected:
    void SetUp() override {
        DlgDefFreeAll();
        DlgDefSendReply = RecordReply;
        savedGui_ = GuiThreadId;
        savedMain_ = MainWindow;
    }
    void TearDown() override {
        DlgDefFreeAll();
        DlgDefSendReply = SendReply;
        GuiThreadId = savedGui_;
        MainWindow = savedMain_;
        SwitchDebug = 0;
        // One test shortens this wait to 50 ms; left that way, a later hand-over could run out of
        // time on a slow machine.
        DlgDefHandOverMs = 10000;
    }
    DWORD savedGui_ = 0;
    HWND savedMain_ = nullptr;
};

// Writes, empties the tree, reads, and writes again. Equal texts alone would not reveal a field
// that the writer leaves out both times, so single fields are checked as well.
TEST_F(SavedDefinitions, SectionsReadBackAsTheyWereWritten) {
    DialogDefinition* named = Add(2, "QM1", "Senders");
    named->autoStart = 1;
    named->state.objectType = 1;
    snprintf(named->state.objectName, sizeof(named->state.objectName), "TO.*");
    named->state.refreshInterval = 30;
    named->state.exportWord = DLGDEF_EXPORT_AUTO | DLGDEF_EXPORT_APPEND;
    named->state.buttons = named->state.titleLine = 1;
    // The second placement's x differs from the first one's 10, so a reader that merely copied x
    // to x2 would be caught.
    named->state.place[4] = 1500;
    DialogDefinition* automatic = Add(1, "QM2", DLGDEF_AUTOMATIC);
    automatic->saved = 1;
    // The copy includes the filter "F" set by Add, which is why the running filter is expected to
    // be "F" at the end although the plain filter comes back empty.
    automatic->running = named->state;
    automatic->running.restore = 2;
    std::string first = Written();

    DlgDefFreeAll();
    Read(first);
    EXPECT_EQ(Written(), first);
    DialogDefinition* a = DlgDefFind(1);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "Senders");
    EXPECT_EQ(a->autoStart, 1);
    EXPECT_EQ(a->state.objectType, 1);
    EXPECT_EQ(a->state.place[4], 1500);
    EXPECT_EQ(a->state.exportWord, DLGDEF_EXPORT_AUTO | DLGDEF_EXPORT_APPEND);
    // An automatic definition keeps only its names and its running state.
    DialogDefinition* b = DlgDefFind(2);
    ASSERT_NE(b, nullptr);
    // The search starts at the automatic definition's desc="#", since the named one before it does
    // have a filter. The leading blanks keep the running state's s_fil from matching.
    EXPECT_EQ(first.find("  fil=\"F\"", first.find("desc=\"#\"")), std::string::npos) << first;
    EXPECT_EQ(b->state.filter[0], '\0');
    EXPECT_EQ(b->saved, 1);
    EXPECT_EQ(b->running.restore, 2);
    EXPECT_STREQ(b->running.filter, "F");
}

// Each case reads its text into an empty tree, compares the number of definitions, and then looks
// at definition 1. The long name has 55 characters and must come back with 49, leaving room for
// the terminating null.
TEST_F(SavedDefinitions, SectionsFromHandAreReadAsFarAsTheyMakeSense) {
    const struct {
        const char* what;
        const char* text;
        int count;
        std::function<void(const DialogDefinition*)> check;
    } cases[] = {
        {"x without x2 places both", "PDG:\n type=1 qm=\"QM1\" x=40 y=50 cx=300 cy=200\n", 1,
         [](const DialogDefinition* d) {
             // Entries 0 to 3 are the first placement and 4 to 7 the second, both as x, y, width,
             // height. With no x2 given, x=40 lands in entries 0 and 4, and cy=200 also in entry
             // 7.
             EXPECT_EQ(d->state.place[0], 40);
             EXPECT_EQ(d->state.place[4], 40);
             EXPECT_EQ(d->state.place[7], 200);
         }},
        {"x2 after x keeps its own", "PDG:\n type=1 x=40 x2=1700\n", 1,
         [](const DialogDefinition* d) { EXPECT_EQ(d->state.place[4], 1700); }},
        {"unknown words are passed over", "PDG:\n type=3 colour=blue qm=\"QM1\" s_fil=\"A\"\n", 1,
         [](const DialogDefinition* d) {
             // The unknown word stands before qm, so the reader must go on after it. The s_ prefix
             // sends a value to the running state instead of the plain one.
             EXPECT_STREQ(d->qmName, "QM1");
             EXPECT_STREQ(d->running.filter, "A");
         }},
        {"a type of no kind is passed over", "PDG:\n type=23 qm=\"QM1\"\nPDG:\n type=0\n", 0,
         nullptr},
        {"a long name is cut to its field",
         "PDG:\n type=11 desc=\"0123456789012345678901234567890123456789012345678901234\"\n", 1,
         [](const DialogDefinition* d) { EXPECT_EQ(strlen(d->name), 49u); }},
        {"object types start not set", "PDG:\n type=1\n", 1,
         [](const DialogDefinition* d) {
             // Both states need the marker, because a section without an object type has to differ
             // from one that names a type.
             EXPECT_EQ(d->state.objectType, DLGDEF_NOT_SET);
             EXPECT_EQ(d->running.objectType, DLGDEF_NOT_SET);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DlgDefFreeAll();
        Read(c.text);
        EXPECT_EQ(static_cast<int>(CSTreeCount(DialogDefinitions)), c.count);
        // A case that expects no definition has no check to call, and a missing definition 1 is
        // already reported by the count.
        if (c.check && DlgDefFind(1)) c.check(DlgDefFind(1));
    }
}

// Four definitions: 1 and 2 on QM1 (queue and channel lists), 3 on QM2, 4 automatic.
void FourDefinitions() {
    // The order fixes the numbers named in the cases, so a new definition belongs at the end; it
    // would also move the number 5 that the create case expects.
    Add(1, "QM1", "Queues");
    Add(2, "QM1", "Channels");
    Add(1, "QM2", "Other queues");
    Add(1, "QM1", DLGDEF_AUTOMATIC);
}

// The cases are one conversation over one tree, not independent checks, so their order matters.
// The inquiries come before the changes, the create expects number 5 because four definitions
// exist and the refused creates before it used up none, and the second delete of 3 fails because
// the first one worked.
TEST_F(SavedDefinitions, RequestsAreAnsweredAsTheirTableSays) {
    const std::string tooLong(150, 'f');
    const struct {
        const char* what;
        std::function<std::string()> request;
        const char* reply;
    } cases[] = {
        {"an inquiry by number", [] { return Message(1020, [](auto c) { Int(c, 10095, 2); }); },
         "1020 cc=0 rc=0 last 10095=2 10096=2 10105='QM1' 10109='Channels' 10110='' 10097='F' "
         "10121=0 10124=0 10125=0 10122=0 10107=0 10098=0 10099=10 10100=20 10101=300 "
         "10102=200 10103=0 10104=0 10115=0 10130=0 10116=0 10117=0"},
        {"without a list, the first match only",
         [] { return Message(1020, [](auto c) { Str(c, 10105, "QM1"); }); },
         "1020 cc=0 rc=0 last 10095=1 10096=1 10105='QM1' 10109='Queues' 10110='' 10097='F' "
         "10121=0 10124=0 10125=0 10122=0 10107=0 10098=0 10099=10 10100=20 10101=300 "
         "10102=200 10103=0 10104=0 10115=0 10130=0 10116=0 10117=0"},
        {"a pattern with a list: each match, then an end",
         [] {
             return Message(1020, [](auto c) {
                 Str(c, 10105, "QM*");
                 // The list names the attributes wanted. The number, type and queue manager
                 // (10095, 10096 and 10105) come in each matching reply without being asked for;
                 // only 10109 is added. Definition 4 is also on QM1 but automatic, so it is
                 // missing here.
                 Ints(c, 10106, {10109});
             });
         },
         "1020 cc=0 rc=0 10095=1 10096=1 10105='QM1' 10109='Queues' / 1020 cc=0 rc=0 10095=2 "
         "10096=2 10105='QM1' 10109='Channels' / 1020 cc=0 rc=0 10095=3 10096=1 10105='QM2' "
         "10109='Other queues' / 1020 cc=0 rc=0 last"},
        {"by type",
         [] {
             return Message(1020, [](auto c) {
                 Int(c, 10096, 2);
                 Ints(c, 10106, {10098});
             });
         },
         "1020 cc=0 rc=0 10095=2 10096=2 10105='QM1' 10098=0 / 1020 cc=0 rc=0 last"},
        {"a wildcard without a list",
         [] { return Message(1020, [](auto c) { Str(c, 10105, "QM?"); }); },
         "1020 cc=2 rc=100004 last 10050='Queue Manager can not contain wildcard.'"},
        {"nothing matches", [] { return Message(1020, [](auto c) { Int(c, 10095, 9); }); },
         "1020 cc=2 rc=100009 last 10050='No matching dialog found'"},
        {"an automatic one is not served",
         [] { return Message(1020, [](auto c) { Int(c, 10095, 4); }); },
         "1020 cc=2 rc=100009 last 10050='No matching dialog found'"},
        {"a wanted attribute of no kind",
         [] { return Message(1020, [](auto c) {
                  // The known 10109 does not rescue the request: it is refused as a whole and the
                  // reply names the value that was not understood.
                  Ints(c, 10106, {10109, 4711});
              }); },
         "1020 cc=2 rc=4005 last 1013=4711"},
        {"a parameter of no kind", [] { return Message(1020, [](auto c) { Int(c, 4711, 1); }); },
         "1020 cc=2 rc=3014 last 1014=4711"},
        {"a number given as text", [] { return Message(1021, [](auto c) { Str(c, 10095, "1"); }); },
         "1021 cc=2 rc=4005 last 1013=10095"},
        {"a delete without a number", [] { return Message(1021, nullptr); },
         "1021 cc=2 rc=3014 last 1012=10095"},
        {"a change without a number", [] { return Message(1022, nullptr); },
         "1022 cc=2 rc=3014 last 1012=10095"},
        {"a create without a type", [] { return Message(1025, nullptr); },
         "1025 cc=2 rc=3014 last 1012=10096"},
        {"a create of a queue list without a queue manager",
         [] { return Message(1025, [](auto c) { Int(c, 10096, 1); }); },
         "1025 cc=2 rc=3015 last 1012=10105"},
        {"a create of a console needs no queue manager",
         [] { return Message(1025, [](auto c) { Int(c, 10096, 11); }); },
         "1025 cc=2 rc=100004 last 10095=5 10084='Dialog created'"},
        {"a type of no kind", [] { return Message(1025, [](auto c) { Int(c, 10096, 23); }); },
         "1025 cc=2 rc=4005 last 1013=10096"},
        {"a restore state of no kind",
         [] { return Message(1022, [](auto c) { Int(c, 10098, 3); }); },
         "1022 cc=2 rc=4005 last 1013=10098"},
        {"a delete", [] { return Message(1021, [](auto c) { Int(c, 10095, 3); }); },
         "1021 cc=2 rc=100004 last 10084='Dialog deleted'"},
        {"a delete of one not there",
         [] { return Message(1021, [](auto c) { Int(c, 10095, 3); }); },
         "1021 cc=2 rc=100009 last 10050='No matching dialog found'"},
        {"a change",
         [] {
             return Message(1022, [](auto c) {
                 Int(c, 10095, 1);
                 // Attribute 10126 is the x of the second placement; the checks after the loop
                 // look for 1700 in entry 4 and for the untouched 10 in entry 0.
                 Int(c, 10126, 1700);
             });
         },
         "1022 cc=2 rc=100004 last 10084='Dialog changed'"},
        {"a show", [] { return Message(1023, [](auto c) { Int(c, 10095, 1); }); },
         "1023 cc=0 rc=0 last"},
        {"a start", [] { return Message(1024, [](auto c) { Int(c, 10095, 2); }); },
         "1024 cc=2 rc=100004 last 10084='Dialog started'"},
        {"a filter longer than its field is cut",
         [&] {
             return Message(1022, [&](auto c) {
                 Int(c, 10095, 2);
                 // The 150 characters are accepted without an error; the check after the loop
                 // finds 99 of them.
                 Str(c, 10097, tooLong);
             });
         },
         "1022 cc=2 rc=100004 last 10084='Dialog changed'"},
        {"a message cut short",
         [] {
             std::string m = Message(1022, [](auto c) { Int(c, 10095, 2); });
             // Dropping four bytes cuts into the only parameter and leaves the header whole, so
             // the reply still carries command 1022.
             return m.substr(0, m.size() - 4);
         },
         "1022 cc=2 rc=3304 last"},
    };
    FourDefinitions();
    for (const auto& c : cases)
        EXPECT_EQ(Serve(c.request()), c.reply) << c.what;
    // What the changes did, on this thread (it is the GUI thread here).
    EXPECT_EQ(DlgDefFind(3), nullptr);
    // An ASSERT rather than an EXPECT, since the next lines follow the pointer.
    ASSERT_NE(DlgDefFind(1), nullptr);
    EXPECT_EQ(DlgDefFind(1)->state.place[4], 1700);
    EXPECT_EQ(DlgDefFind(1)->state.place[0], 10); // the other placement kept
    EXPECT_EQ(strlen(DlgDefFind(2)->state.filter), 99u);
    ASSERT_NE(DlgDefFind(5), nullptr);
    EXPECT_EQ(DlgDefFind(5)->type, 11);
    // With -d the automatic definitions are served too. With a list the number selects
    // nothing: every definition of the type matches.
    SwitchDebug = 1;
    // Of the type 1 definitions, 1 and 4 are left, as 3 was deleted above. Both are returned
    // although the request names number 4.
    EXPECT_EQ(Serve(Message(1020,
                            [](auto c) {
                                Int(c, 10095, 4);
                                Int(c, 10096, 1);
                                Ints(c, 10106, {10109});
                            })),
              "1020 cc=0 rc=0 10095=1 10096=1 10105='QM1' 10109='Queues' / 1020 cc=0 rc=0 "
              "10095=4 10096=1 10105='QM1' 10109='#' / 1020 cc=0 rc=0 last");
}

// The main window of the hand-over tests: applies the changes handed to it and keeps the
// dialog numbers it is asked to open.
std::vector<LPARAM> StartsAsked;
LRESULT CALLBACK HandOverWindow(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // A window procedure runs on the thread that dispatches its messages, so the waiting changes
    // are applied on the thread that owns this window.
    if (m == UM_DLGDEF_CHANGES) {
        DlgDefTakeChanges();
        return 0;
    }
    if (m == UM_DIALOG_START) {
        StartsAsked.push_back(lp);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// The caller owns the window and destroys it. It must be made on the thread that plays the GUI
// thread, because its messages go to that thread's queue.
HWND MakeHandOverWindow() {
    return winharness::ClassWindow("SavedDefsHandOver", HandOverWindow, 0, 0, 0);
}

// A request read on another thread changes the tree only on the GUI thread, and its reply
// says what the GUI thread did; a start reaches the main window as the definition's number.
TEST_F(SavedDefinitions, ChangesFromAReaderAreMadeOnTheGuiThread) {
    FourDefinitions();
    HWND main = MakeHandOverWindow();
    ASSERT_NE(main, nullptr);
    MainWindow = main;
    // The reader's thread id differs from this one, which is what makes its changes go through the
    // window instead of being made directly.
    GuiThreadId = GetCurrentThreadId();
    StartsAsked.clear();
    std::string reply;
    // Atomic because the loop below reads it while the reader runs. The reply string needs no such
    // care: it is looked at only after the join.
    std::atomic<bool> finished = false;
    std::thread reader([&] {
        reply = Serve(Message(1024, [](auto c) { Int(c, 10095, 2); }));
        reply += " | " + Serve(Message(1021, [](auto c) { Int(c, 10095, 1); }));
        finished = true;
        // Posted after the flag is set. The other way round, the loop could take this message,
        // still see the flag unset, and then wait in GetMessage for a message that never comes.
        PostMessageA(main, WM_NULL, 0, 0); // wakes the loop below
    });
    MSG msg;
    while (!finished && GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    reader.join();
    // The loop above can end as soon as the flag is seen, with messages still queued; the request
    // to open dialog 2 may be among them and has to be dispatched before StartsAsked is compared.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(reply, "1024 cc=2 rc=100004 last 10084='Dialog started' | 1021 cc=2 rc=100004 "
                     "last 10084='Dialog deleted'");
    EXPECT_EQ(DlgDefFind(1), nullptr);
    EXPECT_EQ(StartsAsked, std::vector<LPARAM>{2});
    DestroyWindow(main);
}

// A GUI thread that does not take the change in time: the change is withdrawn and the
// requester told that nothing was done.
TEST_F(SavedDefinitions, AChangeTheGuiThreadDoesNotTakeIsWithdrawn) {
    FourDefinitions();
    HWND main = MakeHandOverWindow();
    MainWindow = main;
    GuiThreadId = GetCurrentThreadId();
    // Keeps the test short; with the usual 10000 the join below would block for about ten seconds.
    DlgDefHandOverMs = 50;
    std::string reply;
    std::thread reader([&] { reply = Serve(Message(1021, [](auto c) { Int(c, 10095, 1); })); });
    reader.join(); // this thread pumps nothing meanwhile
    EXPECT_EQ(reply, "1021 cc=2 rc=3008 last 10050='The saved dialogs could not be changed now; "
                     "nothing was done.'");
    MSG msg;
    // The message that announced the change may still be in the queue. Dispatching it now calls
    // DlgDefTakeChanges, which must find the change gone; otherwise the definition would vanish
    // after the requester was told that nothing was done.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_NE(DlgDefFind(1), nullptr); // the late message finds nothing to do
    DestroyWindow(main);
}

// Three definitions serve all cases: 1 has auto-start, 2 has neither mark, and 3 is automatic and
// was saved as running. The expected lists hold their numbers in the order in which the starts
// reach the main window. "Chan" is enough to find "Channels".
TEST_F(SavedDefinitions, StartUpOpensWhatIsDueAndNothingElse) {
    const struct {
        const char* what;
        int openAutoStart;
        const char* name;
        uint32_t po;
        std::vector<LPARAM> started;
    } cases[] = {
        {"auto-start and running ones", 1, nullptr, 0, {1, 3}},
        {"auto-start off", 0, nullptr, 0, {3}},
        {"restoring off", 1, nullptr, PO_NO_RESTORE_RUNNING, {1}},
        {"an empty name starts nothing more", 0, "", PO_NO_RESTORE_RUNNING, {}},
        {"by name", 0, "Chan", PO_NO_RESTORE_RUNNING, {2}},
    };
    Add(1, "QM1", "Queues")->autoStart = 1;
    Add(2, "QM1", "Channels");
    Add(1, "QM1", DLGDEF_AUTOMATIC)->saved = 1;
    HWND main = MakeHandOverWindow();
    MainWindow = main;
    uint32_t po = AppOptions.po;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The options word is replaced as a whole, so the user's or another test's settings cannot
        // influence a case.
        AppOptions.po = c.po;
        StartsAsked.clear();
        StartAutoDialogs(c.openAutoStart, c.name);
        MSG msg;
        while (PeekMessageA(&msg, main, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        EXPECT_EQ(StartsAsked, c.started);
    }
    AppOptions.po = po;
    DestroyWindow(main);
}

// A definition started twice has two dialogs; both forget it when it is deleted, and only the
// first one made is its open dialog.
TEST_F(SavedDefinitions, EveryDialogOfADeletedDefinitionForgetsIt) {
    // Only the first dialog is entered as the definition's open one, so the second can be reached
    // only through the list of open dialogs. Deleting must go through that list, or the second
    // would keep a pointer to a deleted definition.
    DialogDefinition* d = Add(1, "QM1", "Twice");
    DialogWords first, second;
    memset(&first, 0, sizeof(first));
    memset(&second, 0, sizeof(second));
    first.definition = second.definition = d;
    first.next = &second;
    OpenDialogList = &first;
    DlgDefSetOpen(d, &first);
    DlgDefDelete(d);
    EXPECT_EQ(first.definition, nullptr);
    EXPECT_EQ(second.definition, nullptr);
    // The list head points at locals of this test and must be cleared before they go out of scope.
    OpenDialogList = nullptr;
}

// A dialog made from a definition that is moved and sized puts its window's rectangle into the
// definition's state in force; not while it is minimised, and not with the preference that
// keeps definitions unchanged.
TEST_F(SavedDefinitions, AMovedDialogIsReflectedIntoItsDefinition) {
    DialogDefinition* d = Add(1, "QM1", "Moved");
    HWND w = CreateWindowA("STATIC", "Moved", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    DialogWords dialog;
    memset(&dialog, 0, sizeof(dialog));
    dialog.definition = d;
    dialog.window = w;
    uint32_t po = AppOptions.po;
    // The state in force is the running one once the definition is saved, and the plain one before
    // that. The lambda makes this choice at each call, as storing a placement may change which
    // applies.
    auto place = [&] {
        const int32_t* p = d->saved ? d->running.place : d->state.place;
        return std::vector<int32_t>(p, p + 4);
    };
    struct Case {
        const char* what;
        bool reflectOff, minimised;
        RECT to;
        // Given as x, y, width, height, while `to` holds the edges: {40, 50, 440, 350} becomes
        // {40, 50, 400, 300}, with 440 - 40 = 400 and 350 - 50 = 300.
        std::vector<int32_t> expected;
    };
    // The last two cases move the window elsewhere but expect the first case's numbers, so they
    // depend on it having run.
    const Case cases[] = {
        {"moved and sized", false, false, {40, 50, 440, 350}, {40, 50, 400, 300}},
        {"kept with the preference off", true, false, {60, 70, 360, 270}, {40, 50, 400, 300}},
        {"kept while minimised", false, true, {80, 90, 380, 290}, {40, 50, 400, 300}},
    };
    for (const Case& c : cases) {
        // Built from the saved options, so that only this one bit differs between the cases.
        AppOptions.po =
            c.reflectOff ? (po | PO_NO_REFLECT_DEFINITION) : (po & ~PO_NO_REFLECT_DEFINITION);
        // Brings the window back to its normal state first, so a case does not depend on whether
        // the one before it minimised the window.
        ShowWindow(w, SW_RESTORE);
        SetWindowPos(w, nullptr, c.to.left, c.to.top, c.to.right - c.to.left,
                     c.to.bottom - c.to.top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (c.minimised) ShowWindow(w, SW_MINIMIZE);
        PCFStorePlacement(&dialog);
        EXPECT_EQ(place(), c.expected) << c.what;
    }
    AppOptions.po = po;
    DestroyWindow(w);
}

// A template that asks for private fields is copied for the dialog, with its whole field
// table, and the copy goes with the dialog.
TEST(PrivateTemplates, ADialogGetsACopyOfItsOwnAndOthersShareTheirs) {
    PCFInitAllDataSizes();
    const struct {
        const char* title;
        bool copied;
    } cases[] = {{"Console Entry", true}, {"Queue List", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        DialogTemplate* shared = PCFFindDefByTitle(c.title);
        ASSERT_NE(shared, nullptr);
        DialogWords d;
        memset(&d, 0, sizeof(d));
        d.templ = shared;
        // Zero is also the answer when the template asks for no private fields; the pointer
        // comparison below tells whether a copy was made.
        ASSERT_EQ(PCFMakePrivateTemplate(&d), 0);
        EXPECT_EQ(d.templ != shared, c.copied);
        int rows = 0;
        // The field table ends with a row whose attribute is null. That row is not counted, yet it
        // must be copied, hence the rows + 1 below: a copy without it would send loops like this
        // one past its end.
        while (shared->fields && shared->fields[rows].attribute)
            rows++;
        if (c.copied) {
            EXPECT_STREQ(d.templ->title, shared->title);
            EXPECT_NE(d.templ->fields, shared->fields);
            EXPECT_EQ(d.privateFieldCount, rows);
            EXPECT_EQ(d.privateFieldRows, rows + 1);
            // Equal bytes also mean that pointers inside the rows are the same in both tables: the
            // rows are copied, not what they point to.
            EXPECT_EQ(memcmp(d.templ->fields, shared->fields,
                             sizeof(FieldEntry) * static_cast<size_t>(rows + 1)),
                      0);
            EXPECT_EQ(d.templ->fields[rows].attribute, nullptr);
        }
        // Called for both templates on purpose: with a shared one it must leave the dialog's
        // pointer alone, as other dialogs use the same template.
        PCFFreePrivateTemplate(&d);
        EXPECT_EQ(d.privateFieldRows, 0);
        if (!c.copied) {
            EXPECT_EQ(d.templ, shared);
        }
    }
}

} // namespace
