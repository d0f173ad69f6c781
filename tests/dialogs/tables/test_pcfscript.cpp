// Script commands of mainframe queue managers with the real dialog tables: commands built from
// records converted to the exact script text (quotes, blanks, lists, the longest values), each
// also run through the stand-in's script engine for a mainframe queue manager, which must
// carry it out; and transcripts of the queue manager's answers turned back into reply records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cs.h"
#include "dlggolden.h"
#include "dlgtest.h"
#include "jxadm.h"
#include "jxadmscript.h"
#include "jxatstore.h"
#include "jxsc.h"
#include "jxwtext.h"
#include "pcfcmd.h"

namespace {

// A mainframe location: the script platform at level 710.
const DlgPlatform& Mainframe() {
    // Gives a reference into the platform table and so needs a row in every case; if none has
    // platform 1 and level 710, the first one serves.
    for (size_t i = 0; i < DlgPlatformCount; ++i)
        if (DlgPlatforms[i].platform == 1 && DlgPlatforms[i].level == 710) return DlgPlatforms[i];
    return DlgPlatforms[0];
}

// The conversion state a command of the action gets when it is sent.
struct DlgScriptState {
    // The plain state handed to the conversion and parsing functions. It may come to own a text
    // from CSGetMem, which is why the destructor has to free it.
    ScriptReplyState state;
    DlgScriptState(DialogTemplate* templ, const DialogAction* action) {
        std::memset(&state, 0, sizeof(state));
        // The template is looked up by the command and may differ from the one of the dialog that
        // sends it. Only if none is found does the dialog's own serve.
        state.templ = PCFFindDefByCommand(action->command, 0);
        if (!state.templ) state.templ = templ;
        state.command = action->command;
    }
    ~DlgScriptState() {
        if (state.text) CSFreeMem(state.text);
    }
};

// Starts as a failure with an empty text; the text is filled only when the conversion returned 0,
// so a refused command always compares as "".
struct Converted {
    int rc = -1;
    std::string text;
};

// Converts a built command message as the dispatch does.
Converted Convert(DialogTemplate* templ, const DialogAction* action,
                  const std::vector<uint8_t>& bytes, const Location& location) {
    DlgScriptState s(templ, action);
    Converted out;
    // The message has to come from CSGetMem because the conversion takes the pointer's address and
    // may put another block in its place. Whichever block message points to afterwards is freed
    // below, after success as after failure.
    void* message = CSGetMem(bytes.size());
    std::memcpy(message, bytes.data(), bytes.size());
    int32_t length = static_cast<int32_t>(bytes.size());
    out.rc = PCFBuildScriptCommand(&s.state, location.levelMask, templ, &message, &length);
    if (out.rc == 0)
        out.text.assign(static_cast<const char*>(message), static_cast<size_t>(length));
    CSFreeMem(message);
    return out;
}

// Runs a script command through the stand-in's script engine of a mainframe queue manager.
struct Engine {
    // The store has to be declared before the server, which is built with it: members are
    // initialised in the order of their declaration.
    JXATStore store{"QMZ1", JXPL_XRS};
    JXAdmServer server{store, JXAdmOptions{true}};
    // Runs against the one store of this engine, so what a command defines or deletes is there for
    // the commands that follow. The answer comes as separate pieces, the last of which tells how
    // the command ended.
    std::vector<std::string> Run(const std::string& text) {
        JXAdmScriptStyle style;
        style.qmName = "QMZ1";
        std::vector<std::string> pieces;
        JXAdmRunScript(server, text, JXAdmOrigin{}, style, &pieces);
        return pieces;
    }
};

// Puts an answer on lines for failure messages, and gives one text to search for a message id.
std::string Joined(const std::vector<std::string>& pieces) {
    std::string all;
    for (const std::string& p : pieces)
        all += p + "\n";
    return all;
}

// A conversion from a record built by a dialog: the record's values, the exact text, and
// whether the queue manager carries the command out.
struct ConversionCase {
    const char* name;
    const char* templ;
    uint16_t actionId;
    // Fills the record as the dialog would: Receive for values that came from the queue manager,
    // Set for typed ones. In an alter, the received name and type say which object is meant and
    // the set values are what is changed.
    std::function<void(DlgRecord*)> fill;
    // Empty means that no columns are passed at all. Otherwise the list has to end with a null
    // attribute, because only a pointer to its first entry is handed on.
    std::vector<ListColumn> columns;
    const char* text;
};

// Columns are named by attributes, and these come from the template of a single queue, A0,
// although the display that uses them belongs to the list A1.
AttributeDef* QueueAttr(int32_t id) {
    return DlgField(DlgTemplate("A0"), id)->attribute;
}

const std::string kLongName(48, 'Q');
const std::string kQuotes(64, '\''); // the longest description, every character a quote

// The cases share one engine and depend on their order: PAY.IN is defined, altered and cleared
// later, and PAY.OUT has to be defined before the last case can delete it. Each text is compared
// exactly, down to double and trailing blanks, and then run.
TEST(ScriptConversion, RecordsBecomeExactScriptTextThatTheQueueManagerCarriesOut) {
    PCFInitAllDataSizes();
    DlgLocation mf(Mainframe());
    // The 64 quotes of the description double to 128 inside one enclosing pair. The string is a
    // variable of its own because the table keeps only a pointer to its characters, which must
    // live as long as the cases.
    const std::string longDefine = "DEFINE QLOCAL('" + kLongName + "')  DESCR('" +
                                   std::string(128, '\'') + "') MAXDEPTH(999999999) ";
    // In the order a queue manager can carry them out, on one queue manager.
    std::vector<ConversionCase> cases = {
        {"create a queue, a quote in its description",
         "A0",
         552,
         [](DlgRecord* r) {
             // Only fields that were set are written. The type gives the word QLOCAL after DEFINE
             // instead of a keyword of its own, and the name follows it in quotes.
             r->Set(2016, "PAY.IN");
             r->Set(20, "Local");
             r->Set(2013, "it's");
         },
         {},
         "DEFINE QLOCAL('PAY.IN')  DESCR('it''s') "},
        {"a value that would end its string and add a keyword",
         "A0",
         551,
         [](DlgRecord* r) {
             r->Receive(2016, "PAY.IN");
             r->Receive(20, "Local");
             // The quote inside the value is doubled, so the string runs on to the last quote and
             // PURGE stays part of the description instead of becoming a keyword.
             r->Set(2013, "x') PURGE");
             r->Set(15, "100");
         },
         {},
         "ALTER QLOCAL('PAY.IN')  DESCR('x'') PURGE') MAXDEPTH(100) "},
        {"the longest name and description, and the largest depth",
         "A0",
         552,
         [](DlgRecord* r) {
             r->Set(2016, kLongName.c_str());
             r->Set(20, "Local");
             r->Set(2013, kQuotes.c_str());
             r->Set(15, "999999999");
         },
         {},
         longDefine.c_str()},
        {"a blank in a name and a description of blanks",
         "A0",
         552,
         [](DlgRecord* r) {
             r->Set(2016, "PAY.OUT");
             r->Set(20, "Local");
             // The blank at the end is trimmed when the text is typed, while the two blanks
             // between the words have to reach the script unchanged.
             r->Set(2013, "two  blanks ");
         },
         {},
         "DEFINE QLOCAL('PAY.OUT')  DESCR('two  blanks') "},
        {"the queue list, generic, of one type",
         "A1",
         1,
         [](DlgRecord* r) {
             // Without columns the display ends in ALL. With them, in the next case, it names the
             // keyword of each column except the key, which already stands in QUEUE('PAY*'). The
             // type set here is a filter, TYPE(QLOCAL); as a column it is the bare word QTYPE.
             r->Set(2016, "PAY*");
             r->Set(20, "Local");
         },
         {},
         "DISPLAY QUEUE('PAY*') TYPE(QLOCAL) CLUSINFO ALL"},
        {"the queue list with its columns",
         "A1",
         1,
         [](DlgRecord* r) { r->Set(2016, "PAY*"); },
         {{QueueAttr(2016), COL_CHOSEN | COL_KEY},
          {QueueAttr(20), COL_CHOSEN},
          {QueueAttr(3), COL_CHOSEN},
          {QueueAttr(15), COL_CHOSEN},
          {QueueAttr(2013), COL_CHOSEN},
          {nullptr, 0}},
         "DISPLAY QUEUE('PAY*') CLUSINFO QTYPE CURDEPTH MAXDEPTH DESCR "},
        {"one queue's details",
         "A0",
         1,
         [](DlgRecord* r) { r->Receive(2016, "PAY.IN"); },
         {},
         "DISPLAY QUEUE('PAY.IN') CLUSINFO ALL"},
        {"the queue manager, which no key names",
         "A11",
         1,
         [](DlgRecord*) {},
         {},
         "DISPLAY QMGR ALL"},
        {"a sender channel",
         "A2",
         552,
         [](DlgRecord* r) {
             // Enumerated values go out as bare keywords, "Sender" as SDR and "TCP/IP" as TCP,
             // while the channel and connection names are strings and quoted. The parentheses of
             // host(1414) need no treatment inside the quotes.
             r->Set(3501, "TO.QM2");
             r->Set(1511, "Sender");
             r->Set(1501, "TCP/IP");
             r->Set(3506, "host(1414)");
         },
         {},
         "DEFINE CHANNEL('TO.QM2') CHLTYPE(SDR) TRPTYPE(TCP) CONNAME('host(1414)') "},
        {"clear a queue",
         "A0",
         553,
         [](DlgRecord* r) {
             // Name and type were received and not typed, yet they are written, because they name
             // the object the command works on. There is nothing else to send.
             r->Receive(2016, "PAY.IN");
             r->Receive(20, "Local");
         },
         {},
         "CLEAR QLOCAL('PAY.IN')  "},
        {"delete a queue",
         "A0",
         520,
         [](DlgRecord* r) {
             r->Receive(2016, "PAY.OUT");
             r->Receive(20, "Local");
         },
         {},
         "DELETE QLOCAL('PAY.OUT')  "},
    };
    Engine engine;
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogTemplate* templ = DlgTemplate(c.templ);
        // List templates are the ones with a list layout, and they start from a generic record;
        // the others start empty.
        DlgRecord r(templ, templ->listLayout ? 1 : 0);
        c.fill(&r);
        DlgMessage m = DlgBuild(templ, DlgAction(templ, c.actionId), r.record, &mf.location,
                                c.columns.empty() ? nullptr : c.columns.data());
        ASSERT_EQ(m.rc, 0) << m.error;
        // Building and converting are two steps: DlgBuild makes the parameter message from the
        // record, and only then is that message turned into script text.
        Converted t = Convert(templ, DlgAction(templ, c.actionId), m.bytes, mf.location);
        ASSERT_EQ(t.rc, 0);
        EXPECT_EQ(t.text, c.text);
        std::vector<std::string> pieces = engine.Run(t.text);
        // back() on an empty vector is undefined, so the test has to stop here if no piece came.
        ASSERT_FALSE(pieces.empty());
        // The first eight characters of a piece are its message id. The whole answer is added on
        // failure, since the reason stands in the pieces before the last.
        EXPECT_EQ(pieces.back().substr(0, 8), "VKR9022I") << Joined(pieces);
    }
    // The description took as typed: the doubled quotes are one each again.
    JXAdmObject queue;
    // Read from the store directly, without the reply parser, so that an error in quoting cannot
    // be hidden by a matching one in unquoting.
    ASSERT_TRUE(engine.store.Find(JXTAB_K_QUEUE, kLongName, &queue));
    EXPECT_EQ(queue.Str(2013), kQuotes);
}

// Commands as their parameters stand in the message (lists, bytes, scopes, the selector list),
// converted with a template's tables.
struct MessageCase {
    const char* name;
    const char* templ; // the dialog's template
    uint16_t actionId;
    // Built parameter by parameter and not from a record, which allows messages no dialog would
    // send: an empty list, a value with a NUL, or a command number that no action has.
    std::vector<uint8_t> message;
    int rc;
    const char* text;
};

// Checks how each parameter becomes text. Some are not written as they stand: an empty list
// becomes NAMES(' '); a command scope of * goes unquoted while a name is quoted; the selectors
// 2016 and 63 are dropped, and if no selector is left the display ends in ALL; disposition 63
// appears in a clear only with the value 2, and 1526 in a delete only with the value 2.
TEST(ScriptConversion, EveryParameterTypeIsWrittenInTheScriptSyntax) {
    PCFInitAllDataSizes();
    DlgLocation mf(Mainframe());
    // Each name takes 48 characters, two quotes and a comma, so 700 of them come to about 35700,
    // over the limit of 32762 that the refusal text names.
    std::vector<std::string> manyNames(700, std::string(48, 'N'));
    // The length has to be given, or the string would end at the NUL and the case would test a
    // plain "A".
    std::string nul("A\0B", 3);
    std::vector<MessageCase> cases = {
        {"a list of names", "A19", 552,
         DlgGolden(34).Str(2010, "NL1").StrList(2020, {"A", "BB  ", "it's"}).Done(), 0,
         "DEFINE NAMELIST('NL1') NAMES('A','BB','it''s') "},
        {"a list with no names and one of blanks", "A19", 551,
         DlgGolden(32).Str(2010, "NL1").StrList(2020, {}).Done(), 0,
         "ALTER NAMELIST('NL1') NAMES(' ') "},
        {"no parameters: a display of everything (which no queue manager takes)", "A0", 1,
         DlgGolden(13).Done(), 0, "DISPLAY ALL"},
        {"a command scope of every queue manager stays unquoted", "A0", 1,
         DlgGolden(13).Str(2016, "PAY*").Str(10039, "*").Done(), 0,
         "DISPLAY QUEUE('PAY*') CMDSCOPE(*) ALL"},
        {"any other command scope is quoted", "A0", 1,
         DlgGolden(13).Str(2016, "PAY*").Str(10039, "QM2").Done(), 0,
         "DISPLAY QUEUE('PAY*') CMDSCOPE('QM2') ALL"},
        {"selectors of the object's key and of the QSG disposition are left out", "A1", 1,
         DlgGolden(13).Str(2016, "PAY*").IntList(1002, {2016, 63, 3}).Done(), 0,
         "DISPLAY QUEUE('PAY*') CURDEPTH "},
        {"a selector list naming only left-out selectors ends in ALL", "A1", 1,
         DlgGolden(13).Str(2016, "PAY*").IntList(1002, {2016, 63}).Done(), 0,
         "DISPLAY QUEUE('PAY*') ALL"},
        {"a shared clear names its disposition", "A0", 553,
         DlgGolden(9).Str(2016, "Q1").Int(20, 1).Int(63, 2).Done(), 0,
         "CLEAR QLOCAL('Q1')  QSGDISP(SHARED) "},
        {"any other disposition of a clear is left out", "A0", 553,
         DlgGolden(9).Str(2016, "Q1").Int(63, 0).Int(20, 1).Done(), 0, "CLEAR QLOCAL('Q1')  "},
        {"a client channel is deleted from the client table", "A2", 520,
         DlgGolden(24).Str(3501, "C1").Int(1526, 2).Done(), 0,
         "DELETE CHANNEL('C1') CHLTABLE(CLNTTBL) "},
        {"the other channel table writes nothing", "A2", 520,
         DlgGolden(24).Str(3501, "C1").Int(1526, 1).Done(), 0, "DELETE CHANNEL('C1') "},
        {"a command over the script limit is refused", "A19", 552,
         DlgGolden(34).Str(2010, "NL1").StrList(2020, manyNames).Done(), SCRIPT_RC_TOO_LONG, ""},
        {"a value holding a NUL is refused", "A0", 552,
         DlgGolden(11).Str(2016, "Q1").Int(20, 1).Str(2013, nul).Done(), SCRIPT_RC_FAILED, ""},
        {"a command no action of the template carries", "A0", 1, DlgGolden(999).Done(),
         SCRIPT_RC_FAILED, ""},
    };
    Engine engine;
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogTemplate* templ = DlgTemplate(c.templ);
        Converted t = Convert(templ, DlgAction(templ, c.actionId), c.message, mf.location);
        ASSERT_EQ(t.rc, c.rc);
        EXPECT_EQ(t.text, c.text);
        // Refused commands left no text to run, and the bare DISPLAY ALL is one that no queue
        // manager takes.
        if (t.rc || t.text == "DISPLAY ALL") continue;
        // The queue manager reads every one of them; what it cannot find is no syntax error.
        std::string all = Joined(engine.Run(t.text));
        // Only the absence of this one id is asked for, not success. Several rows name objects
        // that were never defined in this engine, and their answers may well report a failure.
        EXPECT_EQ(all.find("VKRM290E"), std::string::npos) << all;
    }
}

TEST(ScriptConversion, AFailedConversionLeavesTheMessageToTheCaller) {
    PCFInitAllDataSizes();
    DlgLocation mf(Mainframe());
    DialogTemplate* templ = DlgTemplate("A0");
    DlgScriptState s(templ, DlgAction(templ, 552));
    // Command 999 belongs to no action of the template, so the conversion fails with a message
    // that is otherwise well formed.
    std::vector<uint8_t> bytes = DlgGolden(999).Done();
    void* message = CSGetMem(bytes.size());
    std::memcpy(message, bytes.data(), bytes.size());
    void* before = message;
    int32_t length = static_cast<int32_t>(bytes.size());
    EXPECT_EQ(PCFBuildScriptCommand(&s.state, mf.location.levelMask, templ, &message, &length),
              SCRIPT_RC_FAILED);
    // On failure neither pointer nor length may change, for the caller still owns the message and
    // frees it. Convert relies on this too when it frees the message whatever the result.
    EXPECT_EQ(message, before);
    EXPECT_EQ(length, static_cast<int32_t>(bytes.size()));
    CSFreeMem(message);
    char text[160];
    EXPECT_STREQ(ScriptConversionText(SCRIPT_RC_FAILED, text, sizeof(text)),
                 "PCF Conversion failed");
    // Only the number is looked for, so the wording around the limit may change without breaking
    // the test.
    EXPECT_NE(
        std::string(ScriptConversionText(SCRIPT_RC_TOO_LONG, text, sizeof(text))).find("32762"),
        std::string::npos);
}

// The parameters of a reply record as "id=value" words: strings in quotes, lists with '|'.
std::string RecordText(const std::vector<uint8_t>& record) {
    std::string out;
    // The order of the parameters is kept, so the expected texts also fix the order in which the
    // parser adds them.
    for (const DlgParm& p : DlgParms(record)) {
        if (!out.empty()) out += ' ';
        out += std::to_string(p.id) + "=";
        // 3 is an integer, 4 a string, 5 a list of integers and 6 a list of strings.
        switch (p.type) {
        case 3:
            out += std::to_string(p.value);
            break;
        case 4:
            // Quotes inside the text are not doubled here. A record text such as 2013=''abc'
            // therefore means the value 'abc with its one leading quote.
            out += "'" + p.text + "'";
            break;
        case 5:
            for (size_t i = 0; i < p.values.size(); ++i)
                out += (i ? "|" : "") + std::to_string(p.values[i]);
            break;
        case 6:
            // Trailing blanks are kept inside the quotes, so the padding of list elements shows:
            // 'LONGER'|'S     ' is a list of width 6.
            for (size_t i = 0; i < p.strings.size(); ++i)
                out += (i ? "|'" : "'") + p.strings[i] + "'";
            break;
        default:
            // A type that is not expected shows as a question mark and fails the comparison
            // instead of vanishing from it.
            out += "?";
        }
    }
    return out;
}

// What the parser made of a transcript.
struct Parsed {
    std::vector<std::string> records;
    std::vector<int> doneAfter; // the piece numbers (from 1) after which the command was done
    // The state as the last piece left it, with counts and codes to compare. Its text pointer has
    // been cleared; the characters are in the member below.
    ScriptReplyState state;
    std::string text;
};

// Feeds the pieces one at a time into a single state, as they would arrive. The state must last
// for the whole command, because object counts, codes, held texts and the number of ends still
// awaited build up in it from piece to piece.
Parsed ParseTranscript(DialogTemplate* templ, int32_t command,
                       const std::vector<std::string>& pieces, const uint32_t mask[2]) {
    Parsed out;
    std::memset(&out.state, 0, sizeof(out.state));
    out.state.templ = templ;
    out.state.command = command;
    int number = 0;
    for (const std::string& piece : pieces) {
        ++number;
        // The piece's buffer has room for the terminator behind it, and no more.
        char* buffer = static_cast<char*>(CSGetMem(piece.size() + 1));
        // Only the piece is copied; the byte behind it is not set. The parser has to go by the
        // length or write the terminator itself.
        std::memcpy(buffer, piece.data(), piece.size());
        char* data = buffer;
        int32_t length = static_cast<int32_t>(piece.size());
        int replaced = 0;
        EXPECT_EQ(ParseScriptReply(&out.state, mask, &data, &length, &replaced), 0);
        // When a piece gives a record, the parser points data to a new block and sets replaced.
        // The caller then owns both: the record is freed here, and the piece through buffer below.
        // Otherwise data is left alone, since freeing it as well could release the piece twice.
        if (replaced) {
            std::vector<uint8_t> record(data, data + length);
            PCFHeader h;
            std::memcpy(&h, record.data(), sizeof(h));
            EXPECT_EQ(h.Type, 2);
            EXPECT_EQ(h.Command, command);
            EXPECT_EQ(h.Control, 0) << "the end is told by the state, never by a record";
            // The sequence number counts the pieces taken in so far and not the records: the queue
            // in the second piece of the first transcript carries 1 although it is the first
            // record.
            EXPECT_EQ(h.MsgSeqNumber, number - 1);
            out.records.push_back(RecordText(record));
            CSFreeMem(data);
        }
        CSFreeMem(buffer);
        // Looked at after every piece, so an expected {4} says not only that the fourth piece
        // ended the command but also that none before it did.
        if (out.state.done && (out.doneAfter.empty() || out.doneAfter.back() != number))
            out.doneAfter.push_back(number);
    }
    if (out.state.text) {
        out.text = out.state.text;
        // Once copied, the held text is freed and the pointer cleared, because the state is
        // returned by value and would otherwise carry a dangling pointer to the caller.
        CSFreeMem(out.state.text);
        out.state.text = nullptr;
    }
    return out;
}

struct TranscriptCase {
    const char* name;
    const char* templ;
    int32_t command;
    // Lets a row choose bit 0, which governs how exit lists are read. The two rows that use it
    // differ in that bit alone, ...EF and ...EE, and expect the same record.
    uint32_t maskLow; // 0: the mainframe location's
    std::vector<std::string> pieces;
    std::vector<std::string> records;
    std::vector<int> doneAfter;
    // The sum of the COUNT values, then RETURN and REASON, both read as hexadecimal: 0000000C is
    // 12, 00000825 is 2085 and 00000BBF is 3007.
    int32_t objects, returnNumber, reasonNumber;
    const char* text;
};

// Each row is one command's whole transcript. To follow the values: NOTRIGGER alone gives 24=0; an
// unknown keyword and a number that cannot be read are left out; DESCR( ) gives one blank; 'it''s'
// gives it's. A command sent to three queue managers needs three ends, and their counts 2 and 5
// add up to 7.
TEST(ScriptReplies, TranscriptsBecomeReplyRecordsCountsCodesAndHeldTexts) {
    PCFInitAllDataSizes();
    DlgLocation mf(Mainframe());
    // One end message serves every row, also those for other commands than a display; it is its id
    // that ends the command, not the command text it quotes.
    const std::string end = "VKR9022I +QMZ1 'DISPLAY QUEUE(*)' COMMAND COMPLETED";
    std::vector<TranscriptCase> cases = {
        {"one queue",
         "A0",
         13,
         0,
         {"VKRN121I +QMZ1 Command responses from QMZ1",
          "VKRM401I +QMZ1 QUEUE(PAY.IN) TYPE(QLOCAL) DESCR( )",
          "VKRN205I +QMZ1 COUNT=1, RETURN=00000000, REASON=00000000", end},
         {"2016='PAY.IN' 20=1 2013=' '"},
         {4},
         1,
         0,
         0,
         ""},
        {"values alone, nested parentheses, a number and an unknown keyword",
         "A0",
         13,
         0,
         {"VKRM401I +QMZ1 QUEUE(A) NOTRIGGER MAXDEPTH(5000) DESCR(a (b  c) d) XYZZY(1) "
          "CURDEPTH(many)",
          end},
         {"2016='A' 24=0 15=5000 2013='a (b  c) d'"},
         {2},
         0,
         0,
         0,
         ""},
        {"values whose parentheses do not pair up come quoted",
         "A0",
         13,
         0,
         {"VKRM401I +QMZ1 QUEUE(A) DESCR('x'') PURGE') PROCESS('') TRIGDATA( 'it''s' )", end},
         {"2016='A' 2013='x') PURGE' 2012=' ' 2023='it's'"},
         {2},
         0,
         0,
         0,
         ""},
        {"a quote that opens no quoted value is a character",
         "A0",
         13,
         0,
         {"VKRM401I +QMZ1 DESCR('abc) TRIGDATA('a'b)"},
         {"2013=''abc' 2023=''a'b'"},
         {},
         0,
         0,
         0,
         ""},
        {"a value that is not closed",
         "A0",
         13,
         0,
         {"VKRM401I +QMZ1 DESCR(open (inner"},
         {"2013='open (inner))'"},
         {},
         0,
         0,
         0,
         ""},
        {"lists of names: blanks trimmed, empty ones dropped, an empty list adds nothing",
         "A19",
         36,
         0,
         {"VKRM405I +QMZ1 NAMELIST(NL1) NAMES(A, B ,X)", "VKRM405I +QMZ1 NAMELIST(NL2) NAMES()",
          "VKRM405I +QMZ1 NAMELIST(NL3) NAMES( LONGER , ,S)", end},
         {"2010='NL1' 2020='A'|'B'|'X'", "2010='NL2'", "2010='NL3' 2020='LONGER'|'S     '"},
         {4},
         0,
         0,
         0,
         ""},
        {"exit lists with mask bit 0: the value as written where the field holds one",
         "A2",
         25,
         0x7CBEDEEF,
         {"VKRM402I +QMZ1 CHANNEL(C1) MSGEXIT(X, YY) SENDEXIT(ONE)"},
         {"3501='C1' 3509='X, YY' 3510='ONE'"},
         {},
         0,
         0,
         0,
         ""},
        {"exit lists without mask bit 0: one value",
         "A2",
         25,
         0x7CBEDEEE,
         {"VKRM402I +QMZ1 CHANNEL(C1) MSGEXIT(X, YY) SENDEXIT(ONE)"},
         {"3501='C1' 3509='X, YY' 3510='ONE'"},
         {},
         0,
         0,
         0,
         ""},
        {"a failure: its text is held, its codes read in hexadecimal",
         "A0",
         13,
         0,
         {"VKRN121I +QMZ1 Command responses from QMZ1", "VKRM201E +QMZ1 QUEUE(PAY.X) NOT FOUND",
          "VKRN205I +QMZ1 COUNT=0, RETURN=0000000C, REASON=00000825",
          "VKR9023E +QMZ1 'DISPLAY' COMMAND FAILED"},
         {},
         {4},
         0,
         12,
         2085,
         "VKRM201E +QMZ1 QUEUE(PAY.X) NOT FOUND"},
        {"a failure code with no text still fails",
         "A0",
         8,
         0,
         {"VKRN205I +QMZ1 COUNT=0, RETURN=0000000C, REASON=00000BBF", end},
         {},
         {2},
         0,
         12,
         3007,
         "Command failed RETURN=0000000C REASON=00000BBF"},
        {"unknown lines are held, later ones without their id; VKRM090E never",
         "A0",
         13,
         0,
         {"VKRX999I +QMZ1 FIRST", "VKRM130I +QMZ1 ignored", "VKRX998I +QMZ1 SECOND",
          "VKRM090E +QMZ1 DROPPED", "not a reply line", end},
         {},
         {6},
         0,
         0,
         JXRCCF_COMMAND_FAILED,
         "VKRX999I +QMZ1 FIRST SECONDnot a reply line"},
        {"a failure code with no reason",
         "A0",
         8,
         0,
         {"VKRN205I +QMZ1 COUNT=0, RETURN=0000000C, REASON=00000000", end},
         {},
         {2},
         0,
         12,
         JXRCCF_COMMAND_FAILED,
         "Command failed RETURN=0000000C REASON=00000000"},
        {"sent to three queue managers: three ends are needed",
         "A0",
         13,
         0,
         {"VKRN137I +QMZ1 Command sent to 3", end, "VKRN205I +QMZ2 COUNT=2, RETURN=00000000", end,
          "VKRN205I +QMZ3 COUNT=5, RETURN=00000000", end},
         {},
         {6},
         7,
         0,
         0,
         ""},
        {"\"sent to\" at the end of a piece reads nothing behind it",
         "A0",
         13,
         0,
         {"VKRN137I +QMZ1 sent to", end},
         {},
         {2},
         0,
         0,
         0,
         ""},
        {"a missing end message leaves the command open",
         "A0",
         13,
         0,
         {"VKRN121I +QMZ1 Command responses from QMZ1", "VKRM401I +QMZ1 QUEUE(B)",
          "VKRN205I +QMZ1 COUNT=1, RETURN=00000000, REASON=00000000"},
         {"2016='B'"},
         {},
         1,
         0,
         0,
         ""},
    };
    for (const TranscriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A 0 in the row means the location's own first word. The second word comes from the
        // location in either case.
        uint32_t mask[2] = {c.maskLow ? c.maskLow : mf.location.levelMask[0],
                            mf.location.levelMask[1]};
        Parsed p = ParseTranscript(DlgTemplate(c.templ), c.command, c.pieces, mask);
        EXPECT_EQ(p.records, c.records);
        EXPECT_EQ(p.doneAfter, c.doneAfter);
        EXPECT_EQ(p.state.objectCount, c.objects);
        EXPECT_EQ(p.state.returnNumber, c.returnNumber);
        EXPECT_EQ(p.state.reasonNumber, c.reasonNumber);
        EXPECT_EQ(p.text, c.text);
        // The flag has to agree with the text: set exactly when a text is held, also when that
        // text was made from the codes because no line explained the failure.
        EXPECT_EQ(p.state.textPresent, c.text[0] ? 1 : 0);
    }
}

TEST(ScriptReplies, TheQueueManagerOfAReplyIsTakenFromItsFromMessage) {
    PCFInitAllDataSizes();
    DlgLocation mf(Mainframe());
    struct {
        const char* piece;
        // Taken from the word after "from" and not from the +QM2 at the front: without a "from"
        // the name is QM? although the prefix has one, and with nothing behind "from" it is empty.
        // A trailing blank is not part of the name.
        const char* qm;
    } cases[] = {
        {"VKRN121I +QMZ1 Command responses from QMZ1", "QMZ1"},
        {"VKRN121I*+QMZ1 Command responses from QMZ1", "QMZ1"}, // the first of packed pieces
        {"VKRN121I +QM2 Command responses from QM2 ", "QM2"},
        {"VKRN121I +QM2 Command responses", "QM?"},
        {"VKRN121I +QM2 responses from", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.piece);
        Parsed p = ParseTranscript(DlgTemplate("A0"), 13, {c.piece}, mf.location.levelMask);
        EXPECT_STREQ(p.state.qmName, c.qm);
    }
}

// The stand-in's own answers, parsed back: every queue of a display comes back as a record
// with the values the queue manager holds.
TEST(ScriptReplies, TheQueueManagersOwnAnswerRoundTrips) {
    PCFInitAllDataSizes();
    DlgLocation mf(Mainframe());
    Engine engine;
    // The descriptions are chosen to be awkward on the way back: a quote with parentheses that
    // pair up, a single blank, one that closes a parenthesis it never opened, and trigger data
    // that begins and ends with a quote.
    for (const char* command :
         {"DEFINE QLOCAL('PAY.IN') DESCR('it''s (in)') MAXDEPTH(300) NOTRIGGER",
          "DEFINE QLOCAL('PAY.OUT') DESCR(' ') TRIGGER",
          "DEFINE QLOCAL('PAY.ZZ') DESCR('x'') PURGE') TRIGDATA('''quoted''')"})
        ASSERT_EQ(engine.Run(command).back().substr(0, 8), "VKR9022I") << command;
    // The generic name covers all three queues. The records are then checked by position, so they
    // are expected in the order IN, OUT, ZZ.
    std::vector<std::string> pieces = engine.Run("DISPLAY QUEUE('PAY*') ALL");
    DialogTemplate* list = DlgTemplate("A1");
    Parsed p = ParseTranscript(list, 13, pieces, mf.location.levelMask);
    ASSERT_EQ(p.records.size(), 3u) << Joined(pieces);
    // Only the very last piece may end the command; an earlier end would add its number here.
    EXPECT_EQ(p.doneAfter, std::vector<int>{static_cast<int>(pieces.size())});
    EXPECT_EQ(p.state.objectCount, 3);
    // An empty text means that the parser knew every line of the answer, for a line it does not
    // know would have been held.
    EXPECT_EQ(p.text, "");
    // ALL brings many more parameters than these, so each is looked for within the record text
    // instead of comparing the whole.
    for (const char* want : {"2016='PAY.IN'", "2013='it's (in)'", "15=300", "24=0"})
        EXPECT_NE(p.records[0].find(want), std::string::npos) << want << " in " << p.records[0];
    for (const char* want : {"2016='PAY.OUT'", "24=1"})
        EXPECT_NE(p.records[1].find(want), std::string::npos) << want << " in " << p.records[1];
    // Values whose parentheses do not pair up, or that begin with a quote, come back whole.
    for (const char* want : {"2016='PAY.ZZ'", "2013='x') PURGE'", "2023=''quoted''"})
        EXPECT_NE(p.records[2].find(want), std::string::npos) << want << " in " << p.records[2];
}

// Pieces as a broken or hostile queue manager might send them: every one is read within its
// bounds, and every record built from them is well formed.
TEST(ScriptReplies, MalformedPiecesAreReadWithinTheirBounds) {
    PCFInitAllDataSizes();
    DlgLocation mf(Mainframe());
    // The same mask with bit 0 turned on, so that the other way of reading exit lists meets the
    // malformed pieces too.
    uint32_t exits[2] = {mf.location.levelMask[0] | 1, mf.location.levelMask[1]};
    // The first pieces stop within the message id, the blank or the name; others have parentheses
    // that never pair up, values far longer than their fields, and numbers too large for 32 bits.
    std::vector<std::string> pieces = {
        "",
        "V",
        "VKR",
        "VKRM4",
        "VKRM401I",
        "VKRM401I +",
        "VKRM401I +QMZ1",
        "VKRM401I +QMZ1 (((((",
        "VKRM401I +QMZ1 )))) QUEUE())) DESCR(",
        "VKRM401I +QMZ1 NAMES(",
        "VKRM401I +QMZ1 NAMES(,,,,) NAMES((((",
        "VKRM401I +QMZ1 MSGEXIT(A,B) SENDEXIT( RCVDATA(X,",
        "VKRM401I +QMZ1 DESCR(a (b          c) d)",
        "VKRM401I +QMZ1 " + std::string(5000, 'K') + "(" + std::string(5000, 'v') + ")",
        "VKRM401I +QMZ1 DESCR(" + std::string(40000, 'x') + ")",
        "VKRM401I +QMZ1 QUEUE(" + std::string(3000, ' ') + ")",
        "VKRN205I COUNT=99999999999999999999, RETURN=ZZZZ, REASON=",
        "VKRN205I +QMZ1 COUNT=",
        "VKRN137I +QMZ1 Command sent to 99999999999999999",
        "VKRN121I from",
        "VKRN121I +QMZ1 from\tQ\n",
        "VKR9022I",
    };
    // And pieces made of the words of the answers, joined at random (a fixed seed).
    const char* words[] = {
        "VKRM401I", "+QMZ1",  "QUEUE(",    "DESCR(",    "NAMES(", "(",  ")", ",", " ",       "'",
        "TYPE(",    "QLOCAL", "NOTRIGGER", "MAXDEPTH(", "5000",   "\t", "*", "=", "VKR9022I"};
    // With a fixed seed every run makes the same 500 pieces, so a failure can be repeated. The
    // arithmetic is unsigned, where overflow is defined to wrap.
    uint32_t seed = 12345;
    for (int n = 0; n < 500; ++n) {
        // The prefix makes each random piece start as a reply line about a queue, so that the
        // words behind it are read as keywords and values and not merely held as unknown text.
        std::string piece = "VKRM401I +QMZ1 ";
        for (int w = 0; w < 30; ++w) {
            seed = seed * 1103515245u + 12345u;
            // The upper half of the seed is used because the low bits of such a generator repeat
            // after very few steps.
            piece += words[(seed >> 16) % (sizeof(words) / sizeof(words[0]))];
        }
        pieces.push_back(piece);
    }
    for (const uint32_t* mask : {static_cast<const uint32_t*>(mf.location.levelMask),
                                 static_cast<const uint32_t*>(exits)}) {
        // Three templates, so that the same words meet different field types: NAMES is a list in
        // A19, and the exits belong to A2. With two masks and 522 pieces this makes 3132 runs.
        for (const char* templ : {"A0", "A2", "A19"}) {
            for (const std::string& piece : pieces) {
                SCOPED_TRACE(piece.substr(0, 60));
                // ParseTranscript reads every record back with the stand-in's reader, which
                // fails the test on a malformed one.
                Parsed p = ParseTranscript(DlgTemplate(templ), 13, {piece}, mask);
                EXPECT_LE(p.records.size(), 1u);
            }
        }
    }
}

} // namespace
