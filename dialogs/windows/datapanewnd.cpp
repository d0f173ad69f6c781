// The data pane window "PCFData": paints the visible lines of its producer with the data font
// and colours, scrolls by lines, counts the lines when the content or the width changed, copies
// the text to the clipboard, and applies the dialog's display option commands. GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "colourtab.h"
#include "cs.h"
#include "csmessages.h"
#include "csprofile.h"
#include "cstrace.h"
#include "datapane.h"
#include "dlgwin.h"
#include "fields.h"
#include "pcfrec.h"
#include "tbctl.h"
#include "winutil.h"

// Asks the operator (the tests answer themselves).
int (*PCFDataConfirm)(const char* text) = [](const char* text) {
    return ConfirmAction(nullptr, false, text);
};

// Hands the block to the clipboard as its text; false (the last error set) when the clipboard
// could not be opened or would not take it, the block then still the caller's.
bool (*PCFDataClipboardPut)(HWND owner, HGLOBAL text) = [](HWND owner, HGLOBAL text) {
    // OpenClipboard fails while another window holds the clipboard open; nothing was changed then,
    // and its error code goes back to the caller as it stands.
    if (!OpenClipboard(owner)) return false;
    // Emptying comes first because it makes this process the clipboard owner. Once
    // SetClipboardData succeeds the block belongs to the system and must not be freed here.
    bool taken = EmptyClipboard() && SetClipboardData(CF_TEXT, text);
    // CloseClipboard may overwrite the last error, so it is kept and set again for
    // CopyTextToClipboard, which puts it into words.
    DWORD error = GetLastError();
    CloseClipboard();
    SetLastError(error);
    return taken;
};

namespace {

constexpr int32_t DPW_COPY_ASK_ABOVE = 51199;
constexpr int32_t DPW_ALL_LINES = 9999999;

// The pane's record; null for a window of another class (the script window's own pane).
PCFDataBlock* DpwBlock(HWND w) {
    char cls[32] = "";
    // The class is compared before the user data is read, because in a window of another class
    // that slot need not hold a PCFDataBlock.
    if (!w || !GetClassNameA(w, cls, sizeof(cls)) || strcmp(cls, PCF_DATA_CLASS) != 0)
        return nullptr;
    return reinterpret_cast<PCFDataBlock*>(GetWindowLongPtrA(w, GWLP_USERDATA));
}

COLORREF DpwColour(const char* name, COLORREF fallback) {
    // A linear search by exact name. Slots without a name are skipped, and a name that is not in
    // the table yields the fallback.
    for (int i = 0; i < COLOUR_COUNT; ++i)
        if (ColourNames[i] && strcmp(ColourNames[i], name) == 0) return ColourTable[i].colour;
    return fallback;
}

HFONT DpwFont() {
    // The stock font belongs to the system, so callers select either font without ever deleting
    // it.
    return DataFont ? DataFont : static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
}

// Draws one wanted line across the pane, each occurrence of the search text with the colours
// exchanged.
void DpwDraw(void* user, int row, const char* text, int length, uint32_t flags) {
    // Called back by PCFDataRun during DpwPaint, the only time b->dc is set. The row counts from
    // the top of the pane, not from the start of the text: row 3 with a line height of 16 is drawn
    // at y 48.
    auto* b = static_cast<PCFDataBlock*>(user);
    bool title = (flags & 0x1) != 0;
    COLORREF fore = title ? DpwColour("Data Titles Foreground", GetSysColor(COLOR_HIGHLIGHTTEXT))
                          : DpwColour("Data Foreground", GetSysColor(COLOR_WINDOWTEXT));
    COLORREF back = title ? DpwColour("Data Titles Background", GetSysColor(COLOR_HIGHLIGHT))
                          : DpwColour("Data Background", GetSysColor(COLOR_WINDOW));
    int y = row * b->lineHeight;
    RECT r = {0, y, b->width, y + b->lineHeight};
    SetTextColor(b->dc, fore);
    SetBkColor(b->dc, back);
    // The opaque rectangle spans the full pane width, so a short line also covers what stood to
    // its right. This is needed because WM_ERASEBKGND erases nothing.
    ExtTextOutA(b->dc, 0, y, ETO_OPAQUE, &r, text, static_cast<UINT>(length), nullptr);
    size_t n = strlen(b->search);
    if (!n || length <= 0) return;
    SetTextColor(b->dc, back);
    SetBkColor(b->dc, fore);
    for (size_t at : PCFSearchRuns(std::string(text, static_cast<size_t>(length)), b->search)) {
        // The width of the text before the match gives its x position. The match is then drawn
        // over the line already painted, with the colours swapped.
        SIZE before = {};
        GetTextExtentPoint32A(b->dc, text, static_cast<int>(at), &before);
        ExtTextOutA(b->dc, before.cx, y, ETO_OPAQUE, nullptr, text + at, static_cast<UINT>(n),
                    nullptr);
    }
}

void DpwFillBackground(HDC dc, const RECT* r) {
    HBRUSH brush = CreateSolidBrush(DpwColour("Data Background", GetSysColor(COLOR_WINDOW)));
    FillRect(dc, r, brush);
    DeleteObject(brush);
}

// Counts the lines for the scroll bar and repaints.
void DpwUpdate(HWND w, PCFDataBlock* b) {
    // A pass without an upper limit draws nothing and leaves the number of lines in pass.line,
    // which becomes the scroll extent.
    PCFDataPass pass = {};
    pass.consumer = DPC_COUNT;
    pass.end = INT32_MAX;
    PCFDataRun(b, &pass);
    b->scroll.extent = pass.line;
    // Only whole lines count as a page: a height of 205 with lines of 16 gives 12, and the cut
    // line at the bottom is left out.
    b->scroll.page = static_cast<int16_t>(b->lineHeight > 0 ? b->height / b->lineHeight : 0);
    UpdateScrollBars(w, nullptr, &b->scroll);
    InvalidateRect(w, nullptr, FALSE);
}

// Measures the current data font and derives the line height, character width and scroll unit from
// it. It ends in DpwUpdate because a new line height also changes the page size.
void DpwNewFont(HWND w, PCFDataBlock* b) {
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, DpwFont());
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    int border = b->dialog ? b->dialog->borderHeight : 0;
    b->lineHeight = tm.tmAscent + tm.tmDescent + border;
    // WM_SIZE and DpwPaint divide by the line height, so it must never be 0.
    if (b->lineHeight <= 0) b->lineHeight = 1;
    b->charWidth = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
    b->scroll.unit = static_cast<int16_t>(b->lineHeight);
    DpwUpdate(w, b);
}

void DpwPaint(HWND w, PCFDataBlock* b) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    // WM_SIZE sets this bit when the width changed, which makes the line count stale. This paint
    // only fills the background; the message then recounts and invalidates, and the next WM_PAINT
    // draws the lines. The bit is cleared first, or that paint would land here again.
    if (b->repaint & 0x1) {
        b->repaint &= ~0x1u;
        DpwFillBackground(dc, &ps.rcPaint);
        EndPaint(w, &ps);
        SendMessageA(w, UM_PCF_UPDATE_DIALOG, 0, 0);
        return;
    }
    HGDIOBJ old = SelectObject(dc, DpwFont());
    SetBkMode(dc, OPAQUE);
    b->dc = dc;
    PCFDataPass pass = {};
    pass.consumer = DPC_PAINT;
    pass.firstVisible = b->scroll.position;
    // Only lines touching the update rectangle are wanted. With position 100, line height 16 and a
    // rectangle from 40 to 100, first is 102 and end is 108, which is exclusive and leaves one
    // line to spare. The extent then caps the end.
    pass.first = b->scroll.position + ps.rcPaint.top / b->lineHeight;
    pass.end = b->scroll.position + ps.rcPaint.bottom / b->lineHeight + 2;
    if (pass.end > b->scroll.extent) pass.end = b->scroll.extent;
    pass.draw = DpwDraw;
    pass.user = b;
    if (pass.first < pass.end) PCFDataRun(b, &pass);
    b->dc = nullptr;
    SelectObject(dc, old);
    // Below the last line drawn.
    int drawn = pass.line - b->scroll.position;
    RECT rest = ps.rcPaint;
    if (drawn * b->lineHeight > rest.top) rest.top = drawn * b->lineHeight;
    if (rest.top < rest.bottom) DpwFillBackground(dc, &rest);
    EndPaint(w, &ps);
    if (PCFDebugDisplay) ShowTextPosition(b->dialog);
}

LRESULT DpwCreate(HWND w, LPARAM lp) {
    // The block comes from PCFCreateDataPane as the creation parameter. From here on the window
    // finds it in its user data and frees it in WM_NCDESTROY.
    auto* b = static_cast<PCFDataBlock*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(b));
    DialogWords* d = b->dialog;
    b->scroll.flags = SCROLL_SHOW_DISABLED;
    // A dialog in this state gets output lines and gives the focus to its command window; the
    // display options of the profile are not loaded for it.
    if (d && (d->state & DS_NO_RECORD)) {
        b->outputLines = true;
        if (d->commandWindow) SetFocus(d->commandWindow);
    } else if (d) {
        // The dialog works on its own copy of the profile's options. The call after it brings the
        // check marks of menu and toolbar in line with that copy.
        d->dataOptions[0] = Profile.msgformat;
        d->dataOptions[1] = Profile.msgformat2;
        SetDisplayOptionMenu(&d->dataOptions[0], &d->dataOptions[1], 0, d);
    }
    // The line height must be set before WM_CREATE returns, because the WM_SIZE that follows
    // divides by it.
    SendMessageA(w, UM_NEW_DATA_FONT, 0, 0);
    return 0;
}

} // namespace

LRESULT CALLBACK PCFDataWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CREATE) return DpwCreate(w, lp);
    auto* b = reinterpret_cast<PCFDataBlock*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    // Messages that arrive before WM_CREATE has stored the block, or after WM_NCDESTROY has
    // cleared it, get the default handling.
    if (!b) return DefWindowProcA(w, m, wp, lp);
    switch (m) {
    case WM_GETFONT: // the font the pane draws its lines with
        return reinterpret_cast<LRESULT>(DpwFont());
    case UM_NEW_DATA_FONT:
        DpwNewFont(w, b);
        return 0;
    case WM_SIZE: {
        int width = LOWORD(lp), height = HIWORD(lp);
        // A new width can change the number of lines, so its bit stays set until DpwPaint has
        // recounted. A new height alone changes only the page, so updating the scroll bar is
        // enough and its bit is cleared below.
        if (width != b->width) b->repaint |= 0x1;
        if (height != b->height) b->repaint |= 0x2;
        b->width = width;
        b->height = height;
        b->scroll.page = static_cast<int16_t>(height / b->lineHeight);
        if (b->repaint & 0x1)
            InvalidateRect(w, nullptr, FALSE);
        else if (b->repaint & 0x2)
            UpdateScrollBars(w, nullptr, &b->scroll);
        b->repaint &= ~0x2u;
        return 0;
    }
    case WM_PAINT:
        DpwPaint(w, b);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased. DpwPaint covers the whole update rectangle itself, and
        // erasing before it would flicker.
        return 1;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        ProcessScrollMsg(w, nullptr, nullptr, &b->scroll, m, wp, lp);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(w);
        return 0;
    case UM_PCF_UPDATE_DIALOG:
        DpwUpdate(w, b);
        return 0;
    case WM_NCDESTROY:
        // The slot is cleared before the block is deleted, so a later message cannot reach freed
        // memory. The dialog's handle is reset only if it still names this window.
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        if (b->dialog && b->dialog->dataWindow == w) b->dialog->dataWindow = nullptr;
        delete b;
        return DefWindowProcA(w, m, wp, lp);
    default:
        return DefWindowProcA(w, m, wp, lp);
    }
}

HWND PCFCreateDataPane(DialogWords* dialog, HWND parent) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = PCFDataWndProc;
        wc.cbWndExtra = sizeof(void*);
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = PCF_DATA_CLASS;
        // A class that is already registered under this name counts as success.
        if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
        registered = true;
    }
    auto* block = new (std::nothrow) PCFDataBlock();
    if (!block) return nullptr;
    block->dialog = dialog;
    // Created with no size; the owner has to size it, and the WM_SIZE from that leads to the first
    // line count.
    HWND w =
        CreateWindowExA(WS_EX_CLIENTEDGE, PCF_DATA_CLASS, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0,
                        0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(PCF_ID_DATA)),
                        GetModuleHandleA(nullptr), block);
    if (!w) {
        delete block;
        return nullptr;
    }
    dialog->dataWindow = w;
    return w;
}

PCFDataBlock* PCFDataBlockOf(DialogWords* dialog) {
    return dialog ? DpwBlock(dialog->dataWindow) : nullptr;
}

void PCFDataRefresh(DialogWords* dialog) {
    if (PCFDataBlockOf(dialog)) SendMessageA(dialog->dataWindow, UM_PCF_UPDATE_DIALOG, 0, 0);
}

void PCFDataScrollTo(DialogWords* dialog, int top) {
    PCFDataBlock* b = PCFDataBlockOf(dialog);
    if (!b) return;
    // A negative top becomes 0; the upper end is not limited here.
    b->scroll.position = top > 0 ? top : 0;
    UpdateScrollBars(dialog->dataWindow, nullptr, &b->scroll);
    InvalidateRect(dialog->dataWindow, nullptr, FALSE);
}

void CopyTextToClipboard(DialogWords* dialog, int all) {
    if (!dialog || !dialog->dataWindow) return;
    PCFDataBlock* b = DpwBlock(dialog->dataWindow);
    if (!b) return;
    // The text is produced twice over the same line range: the first pass only adds up the size,
    // the second writes into a block allocated from it.
    PCFDataPass measure = {};
    measure.consumer = DPC_SIZE;
    measure.first = all ? 0 : b->scroll.position;
    measure.end = all ? DPW_ALL_LINES : b->scroll.position + b->scroll.page;
    PCFDataRun(b, &measure);
    // 51199 bytes are copied without a question, 51200 bring it up. Any answer other than 1
    // cancels before memory is allocated.
    if (measure.size > size_t(DPW_COPY_ASK_ABOVE)) {
        char text[200];
        snprintf(text, sizeof(text),
                 "!The data is quite large, are you sure you want to copy all %d bytes to the "
                 "clipboard ?",
                 static_cast<int>(measure.size));
        if (PCFDataConfirm(text) != 1) return;
    }
    // The extra 50 bytes leave space for the closing null even when the measured size is 0. The
    // block is movable because the clipboard requires that.
    size_t room = measure.size + 50;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, room);
    char* out = memory ? static_cast<char*>(GlobalLock(memory)) : nullptr;
    if (!out) {
        // Allocation may have succeeded and only the lock failed, so the block is released here.
        if (memory) GlobalFree(memory);
        char text[100];
        snprintf(text, sizeof(text), "Can't allocate %d byte global heap", static_cast<int>(room));
        PCFSetStatus(dialog, text, nullptr, 6);
        return;
    }
    out[0] = 0;
    PCFDataPass copy = {};
    copy.consumer = DPC_COPY;
    copy.first = measure.first;
    copy.end = measure.end;
    copy.out = out;
    copy.room = room;
    PCFDataRun(b, &copy);
    // The block has to be unlocked before it is handed to the clipboard.
    GlobalUnlock(memory);
    if (!PCFDataClipboardPut(dialog->window, memory)) {
        // Nothing was copied: the operator is told why, and the block is still ours.
        char text[300] = "Copy to clipboard failed: ";
        size_t n = strlen(text);
        FormatLastErrorText(GetLastError(), text + n, sizeof(text) - n);
        GlobalFree(memory);
        PCFSetStatus(dialog, text, nullptr, 6);
        return;
    }
    PCFSetStatus(dialog, "Copied to clipboard", nullptr, 2);
}

// Applies one menu choice to the two option words, then refreshes the check marks from the result.
// Without a dialog only the words change. The return value is that of PCFApplyDisplayMenu.
int SetDisplayOptionMenu(uint32_t* first, uint32_t* second, int menuId, DialogWords* dialog) {
    int known = PCFApplyDisplayMenu(first, second, menuId);
    if (!dialog) return known;
    for (const PCFDisplayOption& o : PCFDisplayOptions) {
        if (o.kind == DPK_DIALOG) continue;
        // Each item is recomputed from the words, not just the chosen one, so the marks stay right
        // when one choice affects several.
        UINT check = PCFDisplayOptionChecked(*first, *second, o.menuId) ? MF_CHECKED : MF_UNCHECKED;
        if (dialog->menu)
            CheckMenuItem(dialog->menu, static_cast<UINT>(o.menuId), MF_BYCOMMAND | check);
        if (dialog->toolbarWindow)
            TBCtlSetCheck(o.menuId, dialog->toolbarWindow, check == MF_CHECKED);
    }
    return known;
}

bool PCFDataCommand(DialogWords* d, int id) {
    // Both ids copy: 692 takes the whole text, 670 the lines in view.
    if (id == 670 || id == 692) {
        CopyTextToClipboard(d, id == 692);
        return true;
    }
    bool display = false;
    for (const PCFDisplayOption& o : PCFDisplayOptions)
        if (o.menuId == id && o.kind != DPK_DIALOG) display = true;
    if (!display) return false;
    SetDisplayOptionMenu(&d->dataOptions[0], &d->dataOptions[1], id, d);
    // Written back to the profile, so that the next pane starts with the same options in
    // DpwCreate.
    Profile.msgformat = d->dataOptions[0];
    Profile.msgformat2 = d->dataOptions[1];
    if (d->dataWindow) SendMessageA(d->dataWindow, UM_PCF_UPDATE_DIALOG, 1, 0);
    return true;
}

// Index -1 returns the option words in hex and works without a pane, -2 returns the scroll
// figures, and 0 upwards returns the text of that line. The result is a length, or -1 when there
// is nothing to report.
int PCFDataLineText(DialogWords* dialog, int index, char* buffer, int size) {
    if (!dialog || !buffer || size <= 0) return -1;
    if (index == -1)
        return snprintf(buffer, static_cast<size_t>(size), "%X %X",
                        static_cast<unsigned>(dialog->dataOptions[0]),
                        static_cast<unsigned>(dialog->dataOptions[1]));
    PCFDataBlock* b = dialog->dataWindow ? DpwBlock(dialog->dataWindow) : nullptr;
    if (b && index == -2)
        return snprintf(buffer, static_cast<size_t>(size), "%d %d %d %d",
                        static_cast<int>(b->scroll.position), static_cast<int>(b->scroll.extent),
                        static_cast<int>(b->scroll.page), b->found);
    if (!b || index < 0) return -1;
    buffer[0] = 0;
    PCFDataPass pass = {};
    pass.consumer = DPC_COPY;
    pass.first = index;
    pass.end = index + 1;
    pass.out = buffer;
    pass.room = static_cast<size_t>(size);
    PCFDataRun(b, &pass);
    if (pass.line <= index) return -1;
    size_t n = strlen(buffer);
    // The line ending is not part of the answer: "abc" followed by CR and LF returns 3.
    while (n && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r'))
        buffer[--n] = 0;
    return static_cast<int>(n);
}

void ShowTextPosition(DialogWords* d) {
    if (!d || !d->window) return;
    PCFTextPosition p = {};
    p.fields[0] = d->fieldsScrollPos;
    p.fields[1] = d->fieldsLineCount;
    p.fields[2] = d->fieldsVisibleRows;
    if (auto* b = d->dataWindow ? reinterpret_cast<PCFDataBlock*>(
                                      GetWindowLongPtrA(d->dataWindow, GWLP_USERDATA))
                                : nullptr) {
        p.data[0] = b->scroll.position;
        p.data[1] = b->scroll.extent;
        p.data[2] = b->scroll.page;
    }
    FieldEntry* f = d->activeFieldEntry;
    if (f && f->attribute) {
        p.label = f->attribute->label;
        p.element = d->activeFieldIndex;
        int type = f->attribute->fieldType;
        bool list = type == PCF_FT_NAME_LIST || type == PCF_FT_STRING_LIST;
        // The block is looked up only for list types, and only when there is a record and the
        // field has storage in it.
        auto* block = list && d->record && PCFFieldHasStorage(f)
                          ? static_cast<PCFNameList*>(PCFFieldBlock(d->record, f))
                          : nullptr;
        // 2 is a list whose block was found, 1 a list without one, 0 any other field. Count and
        // capacity are filled in only for 2.
        p.listKind = block ? 2 : list ? 1 : 0;
        if (block) {
            p.count = block->count;
            p.capacity = block->capacity;
        }
        // The active line as the fields pane counts it.
        char geometry[PCF_FIELD_LINE_ROOM] = "";
        int lines = 0, first = 0, row = 0;
        // Stays -1 unless the fields pane answers with at least three numbers; the third is the
        // line, so "40 10 12 2" gives 12.
        p.line = -1;
        if (d->fieldsWindow &&
            SendMessageA(d->fieldsWindow, UM_PCF_GET_FIELD_LINE, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(geometry)) > 0)
            sscanf(geometry, "%d %d %d %d", &lines, &first, &p.line, &row);
    }
    // The result replaces the title of the dialog window.
    SetWindowTextA(d->window, PCFTextPositionText(p).c_str());
}
