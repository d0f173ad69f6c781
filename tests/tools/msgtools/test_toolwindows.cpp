// The user id prompt and the talk window in this process, on locations of the test's own: one
// prompt per location, the waiting connect released however the prompt goes, the credentials
// taken only with OK (an unchanged user id kept as it was), the password field unread even
// here; a location named by a posted message used only when it is one of the program's; a talk
// line for an unknown location dropped, and the transcript kept to its last 64 KB; a line brings
// the window to the front for a moment only, and its buttons are as wide as " Cancel ".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cs.h"
#include "location.h"
#include "msgcore.h"
#include "msgtools.h"
#include "shell.h"
#include "shelltest.h"
#include "talkline.h"
#include "winharness.h"

namespace {

enum : int { F_USERID = 322, F_PASSWORD = 323, T_TRANSCRIPT = 123 };

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK MatchChild(HWND child, LPARAM p) {
    auto* s = reinterpret_cast<ChildSearch*>(p);
    if (GetDlgCtrlID(child) != s->id) return TRUE;
    s->found = child;
    return FALSE;
}

HWND Child(HWND window, int id) {
    ChildSearch s = {id, nullptr};
    EnumChildWindows(window, MatchChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

std::string TextOf(HWND window) {
    char text[300] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

class ToolWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        ShellResetLocations({"QM1", "QM2"});
        l_ = ShellLocation("QM1");
        ASSERT_NE(l_, nullptr);
    }
    void TearDown() override {
        while (ModelessList)
            DestroyWindow(ModelessList->window);
        Pump();
        ShellResetLocations({});
    }
    Location* l_ = nullptr;
};

TEST_F(ToolWindows, OnePromptPerLocationReleasedHoweverItGoes) {
    SetLocationStatus(l_, LS_USERID_WAIT, 0, 0);
    HWND prompt = ShowUseridDialog(l_);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(TextOf(prompt), "Userid/Password for 'QM1'");
    EXPECT_EQ(ShowUseridDialog(l_), prompt) << "the second request finds the open prompt";
    HWND other = ShowUseridDialog(ShellLocation("QM2"));
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, prompt);
    // A location that is none of the program's opens nothing.
    EXPECT_EQ(ShowUseridDialog(reinterpret_cast<Location*>(0x10)), nullptr);

    // Closed without OK: released, nothing stored.
    SetWindowTextA(Child(prompt, F_USERID), "operator");
    SetWindowTextA(Child(prompt, F_PASSWORD), "typed");
    SendMessageA(prompt, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(prompt));
    EXPECT_FALSE(l_->status & LS_USERID_WAIT);
    EXPECT_EQ(l_->userId, nullptr);
    EXPECT_EQ(l_->password, nullptr);
}

TEST_F(ToolWindows, OkStoresTheCredentialsAndThePasswordFieldIsNotRead) {
    SetLocationStatus(l_, LS_USERID_WAIT, 0, 0);
    HWND prompt = ShowUseridDialog(l_);
    ASSERT_NE(prompt, nullptr);
    HWND password = Child(prompt, F_PASSWORD);
    SetWindowTextA(Child(prompt, F_USERID), "operator");
    SetWindowTextA(password, "first secret");
    char read[100] = "unchanged";
    EXPECT_EQ(SendMessageA(password, WM_GETTEXT, sizeof(read), reinterpret_cast<LPARAM>(read)), 0);
    EXPECT_STREQ(read, "");
    EXPECT_EQ(GetWindowTextLengthA(password), 0);
    SendMessageA(prompt, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Pump();
    EXPECT_FALSE(IsWindow(prompt));
    EXPECT_FALSE(l_->status & LS_USERID_WAIT);
    ASSERT_NE(l_->userId, nullptr);
    ASSERT_NE(l_->password, nullptr);
    EXPECT_STREQ(l_->userId, "operator");
    EXPECT_STREQ(l_->password, "first secret");

    // Asked again: the user id shown; the same user id keeps the stored text, the new password
    // replaces the old one.
    const char* kept = l_->userId;
    SetLocationStatus(l_, LS_USERID_WAIT, 0, 0);
    prompt = ShowUseridDialog(l_);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(TextOf(Child(prompt, F_USERID)), "operator");
    SetWindowTextA(Child(prompt, F_PASSWORD), "second");
    SendMessageA(prompt, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Pump();
    EXPECT_EQ(l_->userId, kept);
    EXPECT_STREQ(l_->password, "second");
    ForgetLocationPassword(l_);
}

TalkReceivedBlock* Line(Location* location, const std::string& text) {
    auto* block = static_cast<TalkReceivedBlock*>(CSGetMem(sizeof(TalkReceivedBlock)));
    block->location = location;
    block->length = static_cast<uint16_t>(text.size());
    snprintf(block->text, sizeof(block->text), "%s", text.c_str());
    return block;
}

TEST_F(ToolWindows, ALineOpensTheLocationsTalkWindowAndTheTranscriptKeepsItsEnd) {
    // A line for a location the program does not hold is dropped.
    TalkLineReceived(Line(reinterpret_cast<Location*>(0x10), "nobody"));
    EXPECT_EQ(ModelessList, nullptr);

    TalkLineReceived(Line(l_, "first"));
    HWND talk = l_->talkWindow;
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(TextOf(talk), "Talk : QM1");
    HWND transcript = Child(talk, T_TRANSCRIPT);
    EXPECT_EQ(TextOf(transcript), "<< : first\r\n");
    EXPECT_EQ(ShowTalkWindow(l_), talk) << "one window per location";

    // Far more than 64 KB of lines: the transcript keeps the last of them, whole.
    std::string filler(380, 'x');
    for (int i = 0; i < 250; ++i)
        TalkLineReceived(Line(l_, std::to_string(i) + " " + filler));
    int length = GetWindowTextLengthA(transcript);
    EXPECT_LE(static_cast<size_t>(length), TALK_TRANSCRIPT_LIMIT);
    EXPECT_GT(static_cast<size_t>(length), TALK_TRANSCRIPT_LIMIT - 400);
    std::string all(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(transcript, &all[0], length + 1);
    all.resize(static_cast<size_t>(length));
    EXPECT_EQ(all.rfind("<< : ", 0), 0u) << "it begins with a whole line";
    EXPECT_NE(all.find("<< : 249 " + filler + "\r\n"), std::string::npos) << "the newest is kept";
    EXPECT_EQ(all.find("<< : 0 "), std::string::npos) << "the oldest went";

    // Closed, the location has no window; the next line opens a new one.
    SendMessageA(talk, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(l_->talkWindow, nullptr);
    TalkLineReceived(Line(l_, "again"));
    ASSERT_NE(l_->talkWindow, nullptr);
    EXPECT_EQ(TextOf(Child(l_->talkWindow, T_TRANSCRIPT)), "<< : again\r\n");
}

// The talk window's activations, counted while it is subclassed.
WNDPROC TalkProc = nullptr;
int TalkActivations = 0;
LRESULT CALLBACK CountActivations(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_ACTIVATE && LOWORD(wp) != WA_INACTIVE) ++TalkActivations;
    return CallWindowProcA(TalkProc, window, message, wp, lp);
}

TEST_F(ToolWindows, ALineBringsTheTalkWindowForwardForAMomentAndHandsTheForegroundBack) {
    HWND other = CreateWindowExA(0, "STATIC", "working", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    TalkLineReceived(Line(l_, "first"));
    HWND talk = l_->talkWindow;
    ASSERT_NE(talk, nullptr);
    SetForegroundWindow(other);
    Pump();
    ASSERT_EQ(GetForegroundWindow(), other);
    TalkProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(talk, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountActivations)));
    for (bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "behind another window");
        if (minimised) ShowWindow(talk, SW_SHOWMINNOACTIVE);
        SetForegroundWindow(other);
        Pump();
        TalkActivations = 0;
        TalkLineReceived(Line(l_, minimised ? "third" : "second"));
        Pump();
        EXPECT_GE(TalkActivations, 1) << "it came to the foreground";
        EXPECT_EQ(GetForegroundWindow(), other) << "and the foreground went back";
        EXPECT_FALSE(IsIconic(talk));
        EXPECT_TRUE(IsWindowVisible(talk));
    }
    SetWindowLongPtrA(talk, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TalkProc));
    EXPECT_EQ(TextOf(Child(talk, T_TRANSCRIPT)), "<< : first\r\n<< : second\r\n<< : third\r\n");
    DestroyWindow(other);
}

TEST_F(ToolWindows, TheTalkButtonsAreAsWideAsCancelWithABlankEachSide) {
    HWND talk = ShowTalkWindow(l_);
    ASSERT_NE(talk, nullptr);
    HDC dc = GetDC(talk);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(talk, WM_GETFONT, 0, 0)));
    SIZE text = {};
    GetTextExtentPoint32A(dc, " Cancel ", 8, &text);
    SelectObject(dc, old);
    ReleaseDC(talk, dc);
    RECT client;
    GetClientRect(talk, &client);
    RECT box[3];
    const int ids[3] = {IDOK, 153, IDCANCEL};
    for (int i = 0; i < 3; ++i) {
        GetWindowRect(Child(talk, ids[i]), &box[i]);
        MapWindowPoints(nullptr, talk, reinterpret_cast<POINT*>(&box[i]), 2);
        EXPECT_EQ(box[i].right - box[i].left, text.cx) << ids[i];
    }
    // "Send" at the left, "Cancel" flush right, "Clear" midway between them, one row.
    EXPECT_EQ(box[0].left, client.right - box[2].right) << "the same margin both sides";
    EXPECT_LE(std::abs((box[1].left - box[0].right) - (box[2].left - box[1].right)), 1);
    EXPECT_EQ(box[0].top, box[2].top);
}

} // namespace
