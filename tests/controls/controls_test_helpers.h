// Helpers for the controls' window tests: answering the modal boxes a call shows, reading
// pixels, and recording the messages a host window receives.
#pragma once

#include "csmem.h"
#include "winharness.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ctltest {

// Answers the dialog box with the title that this thread shows next: once the box has set
// itself up, its texts are noted and a button (IDOK, IDYES, IDNO, IDCANCEL) is pressed on it.
// Make it before the call that shows the box.
class BoxAnswer {
  public:
    BoxAnswer(const char* title, int button);
    ~BoxAnswer();
    BoxAnswer(const BoxAnswer&) = delete;
    BoxAnswer& operator=(const BoxAnswer&) = delete;

    // Call after the call that showed the box returned: whether the box was seen and answered.
    bool Wait();
    std::string text() const; // the texts of its static controls, one per line
    int defaultButton() const { return default_; } // the id of its default button, or 0
    void Offer(HWND box);     // from the hook: a box has just been initialised

  private:
    std::string title_;
    int button_;
    bool done_ = false;
    std::string text_;
    int default_ = 0;
    HHOOK hook_ = nullptr;
};

// A memory picture of the screen's depth filled with one colour, to draw on and read back.
struct MemoryPicture {
    MemoryPicture(int width, int height, COLORREF fill);
    ~MemoryPicture();
    MemoryPicture(const MemoryPicture&) = delete;
    MemoryPicture& operator=(const MemoryPicture&) = delete;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// The colour of a pixel of a window's client area as it shows on the screen, after painting.
COLORREF PixelAt(HWND window, int x, int y);

// Puts the mouse pointer at a screen point and waits until the system reports it there.
bool MoveCursorTo(int x, int y);

// A window's scroll bar (SB_HORZ or SB_VERT) as the platform holds it.
SCROLLINFO ScrollInfo(HWND window, int bar);

// A point of a window's vertical bar, in window coordinates, on the track a little below the
// thumb; and a pixel of the window as it stands now (frame included), read and written
// without painting anything: a pixel marked there stays until the bar is drawn again.
POINT BarTrackPoint(HWND window);
COLORREF FramePixel(HWND window, POINT at);
void MarkFramePixel(HWND window, POINT at, COLORREF colour);

// A window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window);

// Registers the list controls for this executable.
void RegisterLists();

// The fixture of the list controls' window tests: the controls registered, a host window whose
// hook the test sets, and every memory block and pooled text the test took given back when the
// host has gone.
class ListHostTest : public testing::Test {
  protected:
    void SetUp() override {
        RegisterLists();
        live = CSGetMemStats().liveBlocks;
        host = std::make_unique<winharness::HostWindow>(600, 400);
    }
    void TearDown() override {
        host.reset();
        EXPECT_EQ(CSGetMemStats().liveBlocks, live);
    }
    std::unique_ptr<winharness::HostWindow> host;
    int32_t live = 0;
};

// The messages a host received, in order.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Notes the list controls' own notices to their parent (scroll need, Tab steps, selection
// change) in seen; false for any other message.
bool RecordListNote(std::vector<Seen>& seen, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace ctltest
