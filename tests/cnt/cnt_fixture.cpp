// Helpers for the container window tests.
#include "cnt_fixture.h"

#include <cstring>

namespace cnttest {

// Shared by all containers in the process, so the Container constructor and destructor both empty
// it to keep one test's events out of the next.
std::vector<CellEvent> Events;
const COLORREF CollapsedColour = RGB(200, 0, 0);
const COLORREF ExpandedColour = RGB(0, 0, 200);
const COLORREF PressedColour = RGB(0, 160, 0);

int Recorder(HWND, UINT code, CntField* field, CntControl* control) {
    // A draw can arrive while another cell is held down, so the two cases read different line
    // pointers.
    CntLine* line = code == UM_CNT_DRAW ? control->drawnLine : control->pressedLine;
    Events.push_back({code, field->value, line ? line->userValue : ~0u,
                      code == UM_CNT_DRAW ? control->cellRect : RECT{}});
    return 0;
}

// Draws are left out because their number depends on repainting; without them a test can compare
// the exact press, release and click sequence.
std::vector<UINT> Codes() {
    std::vector<UINT> codes;
    for (const CellEvent& e : Events)
        if (e.code != UM_CNT_DRAW) codes.push_back(e.code);
    return codes;
}

void ClearEvents() {
    Events.clear();
}

List::List() {
    header_ = static_cast<CntHeader*>(CSGetMem(sizeof(CntHeader)));
    memset(header_, 0, sizeof(*header_));
}

List::~List() {
    if (header_) CntFreeRecordList(header_);
}

// Ownership passes to the caller and the destructor then frees nothing. Add needs the header, so
// all lines must be added before this.
CntHeader* List::release() {
    CntHeader* header = header_;
    header_ = nullptr;
    return header;
}

// Builds the line in a scratch template, inserts it and returns the inserted record, which is the
// pointer to pass as parent for its children. Fields go in as expand box, key, then the specs, so
// with a box and a key the box is field 0 and the key field 1.
CntLine* List::Add(CntLine* parent, const LineSpec& lineSpec) {
    auto* line = static_cast<CntLine*>(CSGetMem(CNT_TEMPLATE_SIZE));
    CntInitRecord(line, lineSpec.flags, lineSpec.user);
    if (lineSpec.expandBox) CntAddExpandField(line, &line);
    if (lineSpec.key)
        CntAddKeyField(line, &line, CNT_FIELD_FOCUSABLE, 0, nullptr, lineSpec.key, -1, nullptr);
    for (const FieldSpec& f : lineSpec.fields) {
        switch (f.type) {
        case CNT_FIELD_TEXT: {
            // The new field is found by walking to the last one before the end marker, starting
            // from line again because the call was given its address.
            CntField* added = nullptr;
            CntAddTextField(line, &line, f.flags, f.value, f.callback, f.text, -1, f.colour);
            for (CntField* e = CntFirstField(line); e->type != CNT_FIELD_END; e = CntNextField(e))
                added = e;
            added->format = f.format;
            added->charWidth = f.chars;
            break;
        }
        case CNT_FIELD_BUTTON:
            CntAddButtonField(line, &line, f.flags, f.value, 0, f.callback);
            break;
        case CNT_FIELD_DRAWN:
            CntAddDrawnField(line, &line, f.value, f.callback);
            break;
        default:
            CntAddDataField(line, &line, f.value);
            break;
        }
    }
    CntLine* inserted = nullptr;
    if (!parent) {
        EXPECT_EQ(CntInsertRecord(line, lastTop_, header_, &inserted), 0);
        lastTop_ = inserted;
    } else {
        // Stays null for the parent's first child; later children go after the one remembered
        // here, which keeps them in the order of the calls.
        CntLine* after = nullptr;
        for (auto& [p, last] : lastChild_)
            if (p == parent) after = last;
        EXPECT_EQ(CntInsertChildRecord(line, after, header_, parent, &inserted), 0);
        bool found = false;
        for (auto& [p, last] : lastChild_)
            if (p == parent) {
                last = inserted;
                found = true;
            }
        if (!found) lastChild_.push_back({parent, inserted});
    }
    CSFreeMem(line);
    return inserted;
}

namespace {

// A 9 x 9 picture: a white (transparent) border around a square of one colour.
HBITMAP MakeBoxBitmap(COLORREF centre) {
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one compatible with it would lose the colours.
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 9, 9);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 9, 9};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    // FillRect leaves out the right and bottom edges, so this fills pixels 2 to 6 each way: a 5 x
    // 5 square centred on pixel 4.
    RECT inner = {2, 2, 7, 7};
    HBRUSH brush = CreateSolidBrush(centre);
    FillRect(dc, &inner, brush);
    DeleteObject(brush);
    // The bitmap must be out of the DC before it is handed over; the caller deletes it.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

} // namespace

Container::Container(int width, int height) : host_(width + 40, 800) {
    bitmaps_[0] = MakeBoxBitmap(CollapsedColour);
    bitmaps_[1] = MakeBoxBitmap(ExpandedColour);
    bitmaps_[2] = MakeBoxBitmap(PressedColour);
    window_ = CntCreate(host_.hwnd(), bitmaps_[0], bitmaps_[1], bitmaps_[2]);
    if (!window_) {
        ADD_FAILURE() << "CntCreate failed";
        return;
    }
    control_ = CntControlOf(window_);
    MoveWindow(window_, 0, 0, width, height, TRUE);
    SetFocus(control_->listWindow);
    winharness::PumpMessages();
    ClearEvents();
}

Container::~Container() {
    if (window_) {
        // Swapping in no list hands back the shown one, which is freed here while the window no
        // longer refers to it. The bitmaps go only after the window that draws with them.
        CntHeader* old = nullptr;
        CntSetRecords(window_, &old, nullptr);
        if (old) CntFreeRecordList(old);
        DestroyWindow(window_);
    }
    for (HBITMAP b : bitmaps_)
        if (b) DeleteObject(b);
    ClearEvents();
}

void Container::Show(List& list) {
    CntHeader* old = nullptr;
    ASSERT_EQ(CntSetRecords(window_, &old, list.release()), 0);
    if (old) CntFreeRecordList(old);
    Paint();
}

// Follows the display chain, so children of a collapsed line are missing: the tree 1 (2, 3 (4)),
// 5, 6 (7) gives 1, 5, 6 until something is expanded.
std::vector<uint32_t> Container::Order() const {
    std::vector<uint32_t> order;
    for (CntLine* l = control_->firstDisplayed; l; l = l->displayNext)
        order.push_back(l->userValue);
    return order;
}

CntLine* Container::LineOf(uint32_t user) const {
    for (CntLine* l = control_->firstDisplayed; l; l = l->displayNext)
        if (l->userValue == user) return l;
    return nullptr;
}

std::pair<uint32_t, uint32_t> Container::Selection() const {
    if (!control_->selectedLine) return {~0u, ~0u};
    return {control_->selectedLine->userValue,
            control_->selectedField ? control_->selectedField->value : ~0u};
}

namespace {

// Sent key messages do not change the thread's key state, so it is set by hand; 0x80 is the bit
// that means down. Other keys keep their state.
void HoldModifiers(bool shift, bool ctrl, bool alt) {
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(state);
}

} // namespace

void Container::Key(WPARAM key, bool shift, bool ctrl, bool alt) {
    HoldModifiers(shift, ctrl, alt);
    // Bit 29 of lParam says Alt is held, and the low 1 is the repeat count. SendMessage returns
    // after the key is handled, so the modifiers can be released right away.
    SendMessageA(list(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, alt ? (1 << 29) | 1 : 1);
    HoldModifiers(false, false, false);
    Paint();
}

void Container::KeyUp(WPARAM key) {
    SendMessageA(list(), WM_KEYUP, key, 0xC0000001);
    Paint();
}

void Container::Down(int x, int y) {
    SendMessageA(list(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}
void Container::Move(int x, int y) {
    SendMessageA(list(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
}
void Container::Up(int x, int y) {
    SendMessageA(list(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Paint();
}
void Container::Click(int x, int y) {
    Down(x, y);
    Up(x, y);
}
void Container::RightClick(int x, int y) {
    SendMessageA(list(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    SendMessageA(list(), WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    Paint();
}

// UpdateWindow paints at once instead of waiting for the queue; the pump then handles whatever was
// posted meanwhile.
void Container::Paint() {
    UpdateWindow(window_);
    UpdateWindow(list());
    winharness::PumpMessages();
}

// Adds up the widths of the fields before the wanted one, from the line's indent less the
// horizontal scroll. Fields without width still count in fieldIndex.
POINT Container::CellCentre(uint32_t user, int fieldIndex) const {
    CntLine* line = LineOf(user);
    if (!line) {
        ADD_FAILURE() << "line " << user << " not displayed";
        return {-1, -1};
    }
    int x = line->indent - control_->hScroll.position;
    int i = 0;
    for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f), i++) {
        int width = f->type == CNT_FIELD_DATA ? 0
                    : ((f->flags & CNT_FIELD_EXPAND) && (line->flags & CNT_LINE_CHAIN_BARREN))
                        ? 0
                        : f->width;
        if (i == fieldIndex) {
            // Row 3 with the list scrolled by 1 and rows 20 high gives top 40 and a centre at 50.
            // A line scrolled out of view still gets a point, outside the visible rows.
            int top =
                (static_cast<int>(line->row) - control_->vScroll.position) * control_->rowHeight;
            return {x + width / 2, top + control_->rowHeight / 2};
        }
        x += width;
    }
    ADD_FAILURE() << "line " << user << " has no field " << fieldIndex;
    return {-1, -1};
}

// Reads what is on the window now, so paint first; a point outside the visible area gives
// CLR_INVALID.
COLORREF Container::Pixel(int x, int y) const {
    HDC dc = GetDC(list());
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(list(), dc);
    return colour;
}

} // namespace cnttest
