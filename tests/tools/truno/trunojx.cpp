// The stand-in fixture of the TRUNO tests.
#include "trunojx.h"

#include "accesshooks.h"
#include "csmessages.h"
#include "putreq.h"
#include "truno.h"

#include "cs.h"

#include <cstring>

JxtWinQmgr* TrunoStandIn::qm = nullptr;
JxtLibrary* TrunoStandIn::lib = nullptr;
// Starts unusable, so that SetUp and TearDownTestSuite can tell when the suite setup stopped
// before JXCONN.
JXHCONN TrunoStandIn::hconn = JXHC_UNUSABLE_HCONN;
// A copy of the library's table. Run gives jobs this one, while Put and Browse call through
// lib->api, so an entry replaced here affects the job under test and not the helpers.
JXApiTable TrunoStandIn::api = {};

namespace {

const char kQm[] = "QMTRUNO";

// The put thread's load job runs the engine as in the program: in force for the whole test
// program.
const bool EngineInstalled =
    (AccessTools.trunoCheck = TrunoCheckParms, AccessTools.trunoRun = TrunoRun, true);

// The text in lParam belongs to the receiver: it is copied into texts first and then freed.
// Messages that arrive while the window is being created find no object in GWLP_USERDATA yet, but
// they go to DefWindowProcA, which does not need it.
LRESULT CALLBACK TrunoxReplyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_STATUS_TEXT) {
        auto* self = reinterpret_cast<TrunoReplyWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        self->texts.push_back(reinterpret_cast<const char*>(lParam));
        CSFreeMem(reinterpret_cast<void*>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

TrunoReplyWindow::TrunoReplyWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TrunoxReplyProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TrunoTestReply";
    // Registering fails from the second window on, because the class already exists; the result is
    // ignored since the existing class serves.
    RegisterClassA(&wc);
    window = CreateWindowA("TrunoTestReply", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                           nullptr);
    // The window keeps this object's address, so the object must stay in place while the window
    // lives.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TrunoReplyWindow::~TrunoReplyWindow() {
    // Windows lets only the thread that created a window destroy it, so the object must end on the
    // thread that built it.
    DestroyWindow(window);
}

void TrunoStandIn::SetUpTestSuite() {
    std::string dir = JxtWinPath(JXT_DLL_DIR);
    qm = new JxtWinQmgr();
    ASSERT_TRUE(qm->Start(kQm, "--default")) << qm->Error();
    // Both variables are set before the library is loaded, so that it sees them whenever it reads
    // them. The null value removes JX_SERVER from the environment.
    SetEnvironmentVariableA("JX_DATA_DIR", qm->UnixDir().c_str());
    SetEnvironmentVariableA("JX_SERVER", nullptr);
    lib = new JxtLibrary();
    ASSERT_TRUE(lib->Load("jxm.dll"));
    api = lib->api;
    JXLONG cc = 0, rc = 0;
    api.JXCONN(kQm, &hconn, &cc, &rc);
    ASSERT_NE(cc, JXCC_FAILED) << rc;
}

void TrunoStandIn::TearDownTestSuite() {
    JXLONG cc = 0, rc = 0;
    // After a setup that stopped early, lib may be null or hconn unusable, and the disconnect is
    // skipped. It has to come before the library is deleted, as the call goes through its table.
    if (lib && hconn != JXHC_UNUSABLE_HCONN) lib->api.JXDISC(&hconn, &cc, &rc);
    delete lib;
    lib = nullptr;
    delete qm;
    qm = nullptr;
}

void TrunoStandIn::SetUp() {
    ASSERT_NE(hconn, JXHC_UNUSABLE_HCONN) << "the queue manager did not start";
    // A new copy for each test drops the entries that an earlier test replaced.
    api = lib->api;
}

void TrunoStandIn::Define(const std::string& queue, int maxDepth) {
    std::string text;
    ASSERT_TRUE(
        qm->Admin("define-queue", {"local", queue, "15=" + std::to_string(maxDepth)}, &text))
        << text;
}

namespace {

JXHOBJ TrunoxOpen(const std::string& queue, JXLONG options) {
    JXOD od = JXOD_DEFAULT;
    memset(od.ObjectName, 0, sizeof(od.ObjectName));
    // The name must fit in ObjectName, as its whole length is copied; the clearing before it
    // leaves zeros after a shorter one.
    memcpy(od.ObjectName, queue.data(), queue.size());
    JXHOBJ hobj = JXHO_UNUSABLE_HOBJ;
    JXLONG cc = 0, rc = 0;
    TrunoStandIn::lib->api.JXOPEN(TrunoStandIn::hconn, &od, options, &hobj, &cc, &rc);
    EXPECT_NE(cc, JXCC_FAILED) << "open " << queue << " " << rc;
    return hobj;
}

void TrunoxClose(JXHOBJ hobj) {
    JXLONG cc = 0, rc = 0;
    TrunoStandIn::lib->api.JXCLOSE(TrunoStandIn::hconn, &hobj, JXCO_NONE, &cc, &rc);
}

} // namespace

void TrunoStandIn::Put(const std::string& queue, const std::vector<TestMessage>& messages) {
    JXHOBJ hobj = TrunoxOpen(queue, JXOO_OUTPUT | JXOO_SET_ALL_CONTEXT);
    for (const TestMessage& m : messages) {
        // The put gets a copy, so the caller's messages stay as given for a later comparison.
        JXMD md = m.md;
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT | JXPMO_SET_ALL_CONTEXT;
        JXLONG cc = 0, rc = 0;
        lib->api.JXPUT(hconn, hobj, &md, &pmo, static_cast<JXLONG>(m.data.size()), m.data.data(),
                       &cc, &rc);
        ASSERT_NE(cc, JXCC_FAILED) << "put to " << queue << " " << rc;
    }
    TrunoxClose(hobj);
}

std::vector<TestMessage> TrunoStandIn::Browse(const std::string& queue) {
    std::vector<TestMessage> out;
    JXHOBJ hobj = TrunoxOpen(queue, JXOO_BROWSE);
    std::string buffer(4096, '\0');
    for (;;) {
        // A new descriptor in each pass keeps the ids returned for one message from becoming input
        // to the next call.
        JXMD md = JXMD_DEFAULT_V2;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_BROWSE_NEXT | JXGMO_NO_SYNCPOINT;
        JXLONG length = 0, cc = 0, rc = 0;
        lib->api.JXGET(hconn, hobj, &md, &gmo, static_cast<JXLONG>(buffer.size()), buffer.data(),
                       &length, &cc, &rc);
        // The buffer grows to the reported length and the same message is asked for again, which
        // relies on the browse cursor not having moved. A message of 10000 bytes fails with 4096
        // and is read on the second call.
        if (rc == JXRC_TRUNCATED_MSG_FAILED) {
            buffer.resize(static_cast<size_t>(length));
            continue;
        }
        if (rc == JXRC_NO_MSG_AVAILABLE) break;
        EXPECT_EQ(rc, 0) << "browse " << queue;
        if (rc) break;
        out.push_back({md, buffer.substr(0, static_cast<size_t>(length))});
    }
    TrunoxClose(hobj);
    return out;
}

long TrunoStandIn::Depth(const std::string& queue) {
    std::string text;
    qm->Admin("depth", {queue}, &text);
    return std::atol(text.c_str());
}

TrunoParms TrunoStandIn::Job(const std::string& inputQueue, const std::string& outputQueue,
                             const std::string& inputFile, const std::string& outputFile,
                             JXLONG extraOptions) {
    TrunoParms job;
    TrunoInitParms(&job);
    // Added to the options TrunoInitParms has set, so the defaults stay in force.
    job.options |= extraOptions;
    snprintf(job.inputQueue, sizeof(job.inputQueue), "%s", inputQueue.c_str());
    snprintf(job.outputQueue, sizeof(job.outputQueue), "%s", outputQueue.c_str());
    snprintf(job.inputFile, sizeof(job.inputFile), "%s", inputFile.c_str());
    snprintf(job.outputFile, sizeof(job.outputFile), "%s", outputFile.c_str());
    return job;
}

int TrunoStandIn::Run(TrunoParms job, std::string* text) {
    TrunoReplyWindow reply;
    LocationRequest request = {};
    request.type = LRQ_LOAD;
    request.replyWindow = reply.window;
    job.api = &api;
    job.hconn = hconn;
    int rc = LoadQueueMessages(&job, &request);
    // No messages are pumped here, so the text must have been delivered by the time
    // LoadQueueMessages returns.
    EXPECT_EQ(reply.texts.size(), 1u) << "one text for every job";
    if (text) *text = reply.texts.empty() ? "" : reply.texts.back();
    return rc;
}

// The fields change with different periods, so that many combinations meet. Message 42 is a
// request with JXRO_PASS_MSG_ID, encoding 273, character set 437, priority 2, not persistent. A
// negative i could give a negative priority.
JXMD NumberedMd(int i) {
    JXMD md = TrunoDefaultMd;
    md.MsgType = i % 3 == 0 ? JXMT_REQUEST : JXMT_DATAGRAM;
    md.Report = i % 7 == 0 ? JXRO_PASS_MSG_ID : 0;
    md.Feedback = 0;
    md.Encoding = i % 2 ? 546 : 273;
    md.CodedCharSetId = i % 5 ? 437 : 500;
    memcpy(md.Format, i % 4 ? "JXSTR   " : "        ", 8);
    md.Priority = i % 10;
    md.Persistence = i % 50 == 0 ? JXPER_PERSISTENT : JXPER_NOT_PERSISTENT;
    char id[25];
    // Nine characters and fifteen digits fill the 24 bytes of the id exactly; the 25th place takes
    // the terminator, which is not copied.
    snprintf(id, sizeof(id), "TRUNO-ID-%015d", i);
    memcpy(md.MsgId, id, 24);
    snprintf(id, sizeof(id), "TRUNO-CO-%015d", i * 3);
    memcpy(md.CorrelId, id, 24);
    SetField(md.ReplyToQ, 48, i % 2 ? "REPLY.Q" : "");
    SetField(md.ReplyToQMgr, 48, i % 2 ? "QMREPLY" : "");
    char text[32];
    snprintf(text, sizeof(text), "user%d", i % 97);
    SetField(md.UserIdentifier, 12, text);
    for (int k = 0; k < 32; ++k) {
        md.AccountingToken[k] = static_cast<JXBYTE>(i + k);
        md.ApplIdentityData[k] = static_cast<char>('A' + (i + k) % 26);
    }
    md.PutApplType = 11;
    snprintf(text, sizeof(text), "loader %d", i);
    SetField(md.PutApplName, 28, text);
    // Days run from 1 to 28, so the date is valid in every month: 42 gives 20240715.
    snprintf(text, sizeof(text), "2024%02d%02d", 1 + i % 12, 1 + i % 28);
    memcpy(md.PutDate, text, 8);
    snprintf(text, sizeof(text), "%02d%02d%02d%02d", i % 24, i % 60, (i / 60) % 60, i % 100);
    memcpy(md.PutTime, text, 8);
    memcpy(md.ApplOriginData, "OR\x01\x02", 4);
    return md;
}

std::string NumberedData(int i, size_t length) {
    std::string data(length, '\0');
    // Unsigned arithmetic wraps, so the same i gives the same bytes in each run.
    uint32_t x = static_cast<uint32_t>(i) * 2654435761u + 1;
    static const char text[] = "The quick brown fox, (jumps) over 'the' lazy dog. 0123456789 ";
    for (size_t k = 0; k < length; ++k) {
        x = x * 1103515245u + 12345u;
        // Runs of text and of binary, so that every data form meets both.
        bool binary = ((k / 64) + static_cast<size_t>(i)) % 3 == 0;
        // The top byte is taken because the low bits of such a generator repeat after a short
        // period. With i = 1, bytes 0 to 127 are text and 128 to 191 binary.
        data[k] = binary ? static_cast<char>(x >> 24)
                         : text[(k + static_cast<size_t>(i)) % (sizeof(text) - 1)];
    }
    return data;
}

std::string FirstDifference(const std::vector<TestMessage>& got,
                            const std::vector<TestMessage>& want) {
    // Equal counts are settled first, so that want[i] below exists for each i.
    if (got.size() != want.size())
        return "count " + std::to_string(got.size()) + " against " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        std::string field = MdDifference(got[i].md, want[i].md);
        if (!field.empty()) return "message " + std::to_string(i) + " field " + field;
        if (got[i].data != want[i].data)
            return "message " + std::to_string(i) + " data (" + std::to_string(got[i].data.size()) +
                   " against " + std::to_string(want[i].data.size()) + " bytes)";
    }
    return "";
}
