// Helpers for the container window tests: building lists from small specs, recording cell
// callbacks, and driving the list window with its keyboard and mouse messages.
#pragma once

#include "cnt.h"
#include "cs.h"
#include "winharness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cnttest {

// One cell callback call.
struct CellEvent {
    UINT code;
    uint32_t value; // the field's value
    uint32_t line;  // user value of the drawn line (draw) or pressed line (others), or ~0
    RECT rect;      // the cell rectangle (draw)
};
extern std::vector<CellEvent> Events;
int Recorder(HWND list, UINT code, CntField* field, CntControl* control);
std::vector<UINT> Codes(); // codes of the recorded events other than draws
void ClearEvents();

struct FieldSpec {
    uint8_t type; // CNT_FIELD_...
    int flags;    // field flags
    const char* text;
    uint32_t value;
    CntCellCallback callback;
    uint16_t format = 0;
    uint16_t chars = 0;
    const COLORREF* colour = nullptr;
};
inline FieldSpec Text(const char* text, int flags = CNT_FIELD_FOCUSABLE, uint32_t value = 0,
                      CntCellCallback callback = nullptr) {
    return {CNT_FIELD_TEXT, flags, text, value, callback};
}
inline FieldSpec Button(uint32_t value, int flags = CNT_FIELD_FOCUSABLE | CNT_FIELD_PRESSABLE) {
    return {CNT_FIELD_BUTTON, flags, nullptr, value, Recorder};
}
inline FieldSpec Drawn(uint32_t value) {
    return {CNT_FIELD_DRAWN, 0, nullptr, value, Recorder};
}
inline FieldSpec Data(uint32_t value) {
    return {CNT_FIELD_DATA, 0, nullptr, value, nullptr};
}

struct LineSpec {
    uint32_t user;
    uint16_t flags = 0;
    bool expandBox = false;
    const char* key = nullptr;
    std::vector<FieldSpec> fields;
};

// A list the test owns; freed at the end unless handed on.
class List {
  public:
    List();
    ~List();
    CntHeader* header() const { return header_; }
    CntHeader* release();
    // Appends a line after the parent's last child (top level without a parent).
    CntLine* Add(CntLine* parent, const LineSpec& lineSpec);

  private:
    CntHeader* header_;
    std::vector<std::pair<CntLine*, CntLine*>> lastChild_; // parent -> last child
    CntLine* lastTop_ = nullptr;
};

// A container in a host window, sized so that a known number of rows is visible.
class Container {
  public:
    explicit Container(int width = 400, int height = 300);
    ~Container();
    HWND window() const { return window_; }
    HWND list() const { return control_->listWindow; }
    CntControl* control() const { return control_; }
    winharness::HostWindow& host() { return host_; }

    // Shows the list (the old one is freed).
    void Show(List& list);
    // Display order by user value.
    std::vector<uint32_t> Order() const;
    CntLine* LineOf(uint32_t user) const;
    // The selection as (line user value, field value), field value ~0 for a whole line.
    std::pair<uint32_t, uint32_t> Selection() const;

    // Keys, with Shift, Ctrl and Alt held as given while the key arrives.
    void Key(WPARAM key, bool shift = false, bool ctrl = false, bool alt = false);
    void KeyUp(WPARAM key);
    void Click(int x, int y);
    void Down(int x, int y);
    void Move(int x, int y);
    void Up(int x, int y);
    void RightClick(int x, int y);
    // Paints what is invalid now.
    void Paint();
    // Centre of a field's cell in list window coordinates.
    POINT CellCentre(uint32_t user, int fieldIndex) const;
    COLORREF Pixel(int x, int y) const;

  private:
    winharness::HostWindow host_;
    HWND window_ = nullptr;
    CntControl* control_ = nullptr;
    CntHeader* shown_ = nullptr;
    HBITMAP bitmaps_[3] = {};
};

// The colours of the three expand box pictures' centres, on a white (transparent) border.
extern const COLORREF CollapsedColour, ExpandedColour, PressedColour;

} // namespace cnttest
