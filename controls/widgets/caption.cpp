// Caption texts in title bars and bitmaps drawn with a transparent colour.
#include "caption.h"

#include <cstring>
#include <ctime>

namespace {

// The caption font shared by every window, made from the system's non-client metrics.
struct CapxShared {
    // Null before the first draw, and again from a metric change until the next draw.
    // CaptionTextDraw makes it on demand, and since CaptionTextHook may delete it, no window
    // should hold on to the handle.
    HFONT font;
    int64_t created; // seconds since 1970
    // The frame sizes are read together with the font, so they stay as they are until the font is
    // made again.
    int frameWidth;
    int frameHeight;
};
CapxShared Capx = {};

int64_t CapxSystemClock() {
    return static_cast<int64_t>(time(nullptr));
}
CaptionClock CapxClock = CapxSystemClock; // GUI thread

constexpr int CapxTitleChars = 99;
constexpr int64_t CapxFontMinAge = 2; // seconds a new font is kept through metric changes

// Deletes the old font before asking for the new metrics. If the metrics or the font cannot be
// had, the font stays null, CaptionTextDraw answers -1, and the next draw tries again.
void CapxMakeFont() {
    if (Capx.font) DeleteObject(Capx.font);
    Capx.font = nullptr;
    Capx.frameWidth = GetSystemMetrics(SM_CXFRAME);
    Capx.frameHeight = GetSystemMetrics(SM_CYFRAME);
    NONCLIENTMETRICSA ncm = {};
    ncm.cbSize = sizeof(ncm);
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) return;
    Capx.font = CreateFontIndirectA(&ncm.lfCaptionFont);
    Capx.created = CapxClock();
}

// Returns 0 for empty text and for a failed measurement alike; callers read 0 as "nothing to draw"
// for a slot and as "measure again" for the title.
int CapxTextWidth(HDC dc, const char* text, int length) {
    SIZE size = {};
    if (length <= 0 || !GetTextExtentPoint32A(dc, text, length, &size)) return 0;
    return size.cx;
}

// The caption font must already be selected into dc, because the widths are those of the DC's
// current font. A longer title counts with its first 99 characters. The stamp ties the widths to
// this font, so a font made later causes a new measurement.
void CapxMeasure(HDC dc, HWND window, CaptionTexts* record) {
    char title[CapxTitleChars + 1] = {};
    int n = GetWindowTextA(window, title, sizeof(title));
    record->titleWidth = CapxTextWidth(dc, title, n);
    for (CaptionSlot& slot : record->slots) {
        // The bound of 49 keeps the scan inside the slot even when its text has no NUL.
        int len = static_cast<int>(strnlen(slot.text, CAPTION_TEXT_SIZE - 1));
        slot.width = CapxTextWidth(dc, slot.text, len);
    }
    record->fontStamp = Capx.created;
}

// The title bar in screen coordinates; computed from the frame when the system cannot say.
void CapxTitleBar(HWND window, RECT* bar) {
    TITLEBARINFO info = {};
    info.cbSize = sizeof(info);
    if (GetTitleBarInfo(window, &info)) {
        *bar = info.rcTitleBar;
        return;
    }
    GetWindowRect(window, bar);
    bar->left += Capx.frameWidth;
    bar->right -= Capx.frameWidth;
    bar->top += Capx.frameHeight;
    bar->bottom = bar->top + GetSystemMetrics(SM_CYCAPTION);
}

// WM_SETTEXT carries a string in the window's own character set, so the default procedure has to
// be of the same kind, or it would misread the text.
LRESULT CapxDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return IsWindowUnicode(window) ? DefWindowProcW(window, message, wParam, lParam)
                                   : DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

void CaptionSetClock(CaptionClock clock) {
    CapxClock = clock ? clock : CapxSystemClock;
}

int64_t CaptionFontStamp() {
    return Capx.font ? Capx.created : 0;
}

// Draws over a title bar that is already painted, so the hook calls it after the default
// processing. The font is made first if needed, then selected, then used for measuring, and the DC
// gets its old font back before release.
int CaptionTextDraw(HWND window, CaptionTexts* record) {
    HDC dc = GetWindowDC(window);
    if (!dc) return -1;
    if (!Capx.font) CapxMakeFont();
    if (!Capx.font) {
        ReleaseDC(window, dc);
        return -1;
    }
    HGDIOBJ oldFont = SelectObject(dc, Capx.font);
    // Widths are reused from draw to draw. They go stale when the shared font was made again, or
    // when the hook or the owner has set titleWidth to 0.
    if (record->fontStamp != Capx.created || record->titleWidth == 0)
        CapxMeasure(dc, window, record);

    int button = GetSystemMetrics(SM_CXSIZE);
    RECT bar;
    CapxTitleBar(window, &bar);
    // Room for title and text together. With a bar 400 wide, buttons of 30 and a frame of 4, 400 -
    // 90 - 4 leaves 306. Beside a title of 200, a slot of 110 fails (310) and one of 100 fits
    // (300).
    int available = bar.right - 3 * button - bar.left - Capx.frameWidth;
    int drawn = -1;
    for (int i = 0; i < CAPTION_SLOTS; i++) {
        const CaptionSlot& slot = record->slots[i];
        // The first slot that fits wins, which is why the order of the slots matters. Width 0
        // means an empty text or one that could not be measured.
        if (slot.width == 0 || slot.width + record->titleWidth >= available) continue;
        RECT r;
        r.right = available + 2 * Capx.frameWidth + button;
        r.left = r.right - slot.width;
        // The window DC counts from the window's own corner while bar is in screen coordinates, so
        // just the bar's height is taken from it.
        r.top = Capx.frameHeight;
        r.bottom = bar.bottom - bar.top + Capx.frameHeight;
        int oldMode = SetBkMode(dc, TRANSPARENT);
        COLORREF oldColour = SetTextColor(
            dc, GetSysColor(record->active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawTextA(dc, slot.text, static_cast<int>(strnlen(slot.text, CAPTION_TEXT_SIZE - 1)), &r,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
        drawn = i;
        break;
    }
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
    return drawn;
}

int CaptionTextHook(HWND window, CaptionTexts* record, UINT message, WPARAM wParam, LPARAM lParam,
                    LRESULT* result) {
    switch (message) {
    case WM_SETTEXT:
        // The default processing stores the new title, and the draw after it measures that title
        // because the width is now 0.
        record->titleWidth = 0;
        *result = CapxDefault(window, message, wParam, lParam);
        CaptionTextDraw(window, record);
        return 1;
    case WM_NCPAINT:
        *result = CapxDefault(window, message, wParam, lParam);
        CaptionTextDraw(window, record);
        return 1;
    case WM_NCACTIVATE:
        // Stored before the draw below, which picks the active or inactive text colour from it.
        record->active = wParam;
        *result = CapxDefault(window, message, wParam, lParam);
        CaptionTextDraw(window, record);
        return 1;
    case WM_SETTINGCHANGE:
        // Each window using this hook may get the same notice. The first one drops the font, and a
        // redraw may make a new one before the next window is told; the age test keeps that new
        // font. A font made at second 1000 is kept at 1002 and dropped at 1003. The answer 0 lets
        // the window handle the message too.
        if (wParam == SPI_SETNONCLIENTMETRICS && Capx.font &&
            CapxClock() - Capx.created > CapxFontMinAge) {
            DeleteObject(Capx.font);
            Capx.font = nullptr;
        }
        return 0;
    default:
        return 0;
    }
}

// Works with a one-bit mask. Say red is transparent: a red pixel gives mask white and copy black,
// so the target ANDed with white and ORed with black is unchanged. A blue pixel gives mask black
// and copy blue, so the target is blacked out and then becomes blue.
bool DrawTransparentBitmap(HDC target, int x, int y, int width, int height, HDC source,
                           int sourceWidth, int sourceHeight, COLORREF transparent) {
    if (width < 1 || height < 1 || sourceWidth < 1 || sourceHeight < 1) return false;
    HDC copyDC = CreateCompatibleDC(target), maskDC = CreateCompatibleDC(target);
    HDC bigMaskDC = CreateCompatibleDC(target), bigCopyDC = CreateCompatibleDC(target);
    HBITMAP copy = CreateCompatibleBitmap(target, sourceWidth, sourceHeight);
    HBITMAP mask = CreateBitmap(sourceWidth, sourceHeight, 1, 1, nullptr);
    HBITMAP bigMask = CreateCompatibleBitmap(target, width, height);
    HBITMAP bigCopy = CreateCompatibleBitmap(target, width, height);
    bool ok = copyDC && maskDC && bigMaskDC && bigCopyDC && copy && mask && bigMask && bigCopy;
    if (ok) {
        HGDIOBJ old1 = SelectObject(copyDC, copy), old2 = SelectObject(maskDC, mask);
        HGDIOBJ old3 = SelectObject(bigMaskDC, bigMask), old4 = SelectObject(bigCopyDC, bigCopy);
        ok = BitBlt(copyDC, 0, 0, sourceWidth, sourceHeight, source, 0, 0, SRCCOPY);
        // Mask: white where the copy has the transparent colour, black elsewhere.
        PatBlt(maskDC, 0, 0, sourceWidth, sourceHeight, BLACKNESS);
        // In a blit from colour to monochrome, pixels equal to the source DC's background colour
        // become white and the others black.
        SetBkColor(copyDC, transparent);
        ok = ok && BitBlt(maskDC, 0, 0, sourceWidth, sourceHeight, copyDC, 0, 0, SRCCOPY);
        // Black out the transparent pixels of the copy.
        SetBkColor(copyDC, RGB(0, 0, 0));
        // Going from monochrome to colour, white takes the background colour and black the text
        // colour. With black and white set this way round, the mask acts inverted in the AND.
        SetTextColor(copyDC, RGB(255, 255, 255));
        ok = ok && BitBlt(copyDC, 0, 0, sourceWidth, sourceHeight, maskDC, 0, 0, SRCAND);
        // This mode drops or repeats whole pixels without mixing them. Mask and copy are stretched
        // alike, so their edges still match.
        SetStretchBltMode(bigMaskDC, COLORONCOLOR);
        SetStretchBltMode(bigCopyDC, COLORONCOLOR);
        ok = ok && StretchBlt(bigMaskDC, 0, 0, width, height, maskDC, 0, 0, sourceWidth,
                              sourceHeight, SRCCOPY);
        ok = ok && StretchBlt(bigCopyDC, 0, 0, width, height, copyDC, 0, 0, sourceWidth,
                              sourceHeight, SRCCOPY);
        ok = ok && BitBlt(target, x, y, width, height, bigMaskDC, 0, 0, SRCAND);
        ok = ok && BitBlt(target, x, y, width, height, bigCopyDC, 0, 0, SRCPAINT);
        SelectObject(copyDC, old1);
        SelectObject(maskDC, old2);
        SelectObject(bigMaskDC, old3);
        SelectObject(bigCopyDC, old4);
    }
    // Reached on failure too, when some of the handles may be null. The bitmaps were deselected
    // above, so they can be deleted.
    HDC dcs[4] = {copyDC, maskDC, bigMaskDC, bigCopyDC};
    for (HDC dc : dcs)
        if (dc) DeleteDC(dc);
    HBITMAP bitmaps[4] = {copy, mask, bigMask, bigCopy};
    for (HBITMAP b : bitmaps)
        if (b) DeleteObject(b);
    return ok;
}
