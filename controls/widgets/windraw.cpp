// Colour shading, 3-D lines and arrow glyphs for owner-drawn controls, fonts built from a
// FontSpec, and text measuring.
#include "winutil.h"

#include <commdlg.h>
#include <cstring>

// Font and drawing helpers that owner-drawn controls and dialogs share. Each drawing or measuring
// call that selects an object into a device context puts the former one back before it returns.
// The font slots own their fonts: WUxCreateFont turns a FontSpec into a GDI font, and the public
// functions delete what a slot held before storing the result. DialogFont is one such slot, filled
// by SetWindowFontAll when empty and then used by GetWindowCharSize, so sizes measured before and
// after that call can differ. GetDCCharSize supplies the line height by which fonts are compared.
HFONT DialogFont = nullptr;

namespace {

// "po": create fonts with the OEM character set.
constexpr uint32_t WUxPoOemCharset = 0x20;

inline int WUxClampByte(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Factors 1, -1 and -2 are fixed steps; other values are percentages, of the way to 255 when
// positive and of the way to 0 when negative. Factor 50 turns 100 into 100 + 155 * 50 / 100 = 177,
// and -25 turns 200 into 150. The fixed steps can leave 0..255, so the caller has to clamp.
int WUxShadeComponent(int c, int factor, bool dark) {
    switch (factor) {
    case 1:
        return c + 150;
    case -1:
        return c - 80;
    case -2:
        return dark ? c + 150 : c - 80;
    default:
        break;
    }
    if (factor > 0) return c + (255 - c) * factor / 100;
    return c - c * -factor / 100;
}

// Copies a fixed-size text field, which need not hold a NUL, into a terminated buffer.
void WUxCopyField(char* out, size_t outSize, const char* field, size_t fieldSize) {
    size_t n = strnlen(field, fieldSize);
    // One byte is kept for the NUL, so outSize must be at least 1.
    if (n >= outSize) n = outSize - 1;
    memcpy(out, field, n);
    out[n] = '\0';
}

// Passed by address through EnumChildWindows to WUxSetChildFont.
struct WUxFontWalk {
    HFONT font;
    int itemHeight;
};

BOOL CALLBACK WUxSetChildFont(HWND child, LPARAM lParam) {
    auto* walk = reinterpret_cast<WUxFontWalk*>(lParam);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(walk->font), TRUE);
    char cls[16] = {};
    GetClassNameA(child, cls, sizeof(cls));
    // The item height is set separately from the font, and left alone when the font could not be
    // measured.
    if (lstrcmpiA(cls, "ListBox") == 0 && walk->itemHeight > 0)
        SendMessageA(child, LB_SETITEMHEIGHT, 0, walk->itemHeight);
    return TRUE;
}

} // namespace

COLORREF ShadeColour(COLORREF colour, int factor) {
    int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // Judged once for the whole colour, so that factor -2 moves all three components the same way.
    // Grey 128 sums to 384 and is lightened to 255; 129, 128, 128 sums to 385 and is darkened to
    // 49, 48, 48.
    bool dark = r + g + b <= 384;
    return RGB(WUxClampByte(WUxShadeComponent(r, factor, dark)),
               WUxClampByte(WUxShadeComponent(g, factor, dark)),
               WUxClampByte(WUxShadeComponent(b, factor, dark)));
}

// The first pen draws the top and left sides, the second the right and bottom. Swapping the pens
// turns a raised look into a sunken one.
void Draw3DFrame(HPEN firstPen, const RECT* rect, HDC dc, HPEN secondPen) {
    HGDIOBJ old = SelectObject(dc, firstPen);
    MoveToEx(dc, rect->right - 1, rect->top, nullptr);
    LineTo(dc, rect->left, rect->top);
    LineTo(dc, rect->left, rect->bottom - 1);
    SelectObject(dc, secondPen);
    MoveToEx(dc, rect->right - 1, rect->top, nullptr);
    LineTo(dc, rect->right - 1, rect->bottom - 1);
    // LineTo leaves out its end pixel, hence the target one past the left edge: the bottom left
    // corner gets the second pen too. So does the top right corner, which is drawn twice.
    LineTo(dc, rect->left - 1, rect->bottom - 1);
    SelectObject(dc, old);
}

void DrawArrow(POINT centre, SIZE size, HDC dc, HPEN firstPen, HPEN secondPen, bool fill,
               COLORREF colour, int kind) {
    // Halves are rounded down, so widths 8 and 9 both reach 4 pixels either side of the centre.
    int x = centre.x, y = centre.y, w = size.cx / 2, h = size.cy / 2;
    POINT p[4];
    int n = 3, firstEdges = 2; // edges p[i] -> p[i+1]; the first ones take the first pen
    switch (kind) {
    case ARROW_LEFT:
        p[0] = {x + w, y - h}, p[1] = {x + w, y + h}, p[2] = {x - w, y};
        break;
    case ARROW_UP:
        p[0] = {x, y - h}, p[1] = {x + w, y + h}, p[2] = {x - w, y + h};
        break;
    case ARROW_DOWN:
        p[0] = {x + w, y - h}, p[1] = {x, y + h}, p[2] = {x - w, y - h};
        // Here only the right-hand slope takes the first pen; the left slope and the flat top take
        // the second.
        firstEdges = 1;
        break;
    case ARROW_SQUARE:
        p[0] = {x + w, y - h}, p[1] = {x + w, y + h}, p[2] = {x - w, y + h}, p[3] = {x - w, y - h};
        n = 4;
        break;
    default:
        p[0] = {x - w, y - h}, p[1] = {x + w, y}, p[2] = {x - w, y + h};
        break;
    }
    // With the null pen Polygon fills without an outline, and the edges are drawn afterwards with
    // their own pens. The pen saved here is the one restored at the end.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    if (fill) {
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Polygon(dc, p, n);
        // The brush must be out of the device context before it is deleted.
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
    for (int i = 0; i < n; i++) {
        SelectObject(dc, i < firstEdges ? firstPen : secondPen);
        MoveToEx(dc, p[i].x, p[i].y, nullptr);
        // The modulo closes the figure. Each line omits its last pixel, which the next edge then
        // draws as its first.
        LineTo(dc, p[(i + 1) % n].x, p[(i + 1) % n].y);
    }
    SelectObject(dc, oldPen);
}

// Measured on the screen's device context, so the result is in screen pixels; 0 when there is
// none.
int FontLineHeight(HFONT font) {
    HDC dc = GetDC(nullptr);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, font);
    int width = 0, height = 0;
    GetDCCharSize(dc, &width, &height);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return height;
}

namespace {

HFONT WUxCreateFont(const FontSpec* fontSpec, int32_t height, BYTE pitchAndFamily) {
    // One byte longer than the fields, so that a field filled to its end without a NUL is still
    // copied whole.
    char face[sizeof(fontSpec->faceName) + 1], style[sizeof(fontSpec->style) + 1];
    WUxCopyField(face, sizeof(face), fontSpec->faceName, sizeof(fontSpec->faceName));
    WUxCopyField(style, sizeof(style), fontSpec->style, sizeof(fontSpec->style));
    BYTE charSet =
        (AppOptions.po & WUxPoOemCharset) ? OEM_CHARSET : static_cast<BYTE>(fontSpec->charSet);
    // Weight and slant come from words in the style text: "Bold Italic" sets both, and the search
    // is case-sensitive.
    return CreateFontA(height, 0, 0, 0, strstr(style, "Bold") ? FW_BOLD : FW_NORMAL,
                       strstr(style, "Italic") != nullptr, fontSpec->underline, fontSpec->strikeout,
                       charSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       pitchAndFamily, face);
}

} // namespace

// The slot must hold null or a font it owns, since that font is deleted first. Windows still using
// the old font need the new one sent to them. The slot is null if creation fails.
void CreateFontFromSpec(HFONT* slot, const FontSpec* fontSpec) {
    if (*slot) DeleteObject(*slot);
    *slot = WUxCreateFont(fontSpec, fontSpec->height, DEFAULT_PITCH | FF_DONTCARE);
}

void CreateDataFont(HFONT* slot, const FontSpec* fontSpec, HFONT windowFont) {
    if (*slot) DeleteObject(*slot);
    // Fixed pitch, so that a face the system lacks gives a fixed-pitch one (columns of hex
    // digits and formatted fields stay in line), never shorter than the window font: a data
    // font of a few pixels cannot be read.
    constexpr BYTE fixed = FIXED_PITCH | FF_MODERN;
    *slot = WUxCreateFont(fontSpec, fontSpec->height, fixed);
    int wanted = windowFont ? FontLineHeight(windowFont) : 0;
    // A positive height asks for a cell height, the same measure FontLineHeight returns, so wanted
    // can be passed on directly. With a window font of 16 and a data font of 12, the data font is
    // made again at 16.
    if (*slot && wanted > FontLineHeight(*slot)) {
        DeleteObject(*slot);
        *slot = WUxCreateFont(fontSpec, wanted, fixed);
    }
}

// Returns 0 with the spec and the slot untouched when the dialog is cancelled or fails. The slot
// gets a new font only if recreate is set.
int ChooseFontSpec(HWND owner, FontSpec* fontSpec, bool withEffects, bool recreate, HFONT* slot) {
    LOGFONTA lf = {};
    char style[LF_FACESIZE * 2];
    WUxCopyField(lf.lfFaceName, sizeof(lf.lfFaceName), fontSpec->faceName, sizeof(fontSpec->faceName));
    WUxCopyField(style, sizeof(style), fontSpec->style, sizeof(fontSpec->style));
    lf.lfHeight = fontSpec->height;
    lf.lfWeight = strstr(style, "Bold") ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = strstr(style, "Italic") != nullptr;
    lf.lfUnderline = fontSpec->underline;
    lf.lfStrikeOut = fontSpec->strikeout;
    lf.lfCharSet = static_cast<BYTE>(fontSpec->charSet);

    CHOOSEFONTA cf = {};
    cf.lStructSize = sizeof(cf);
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_FORCEFONTEXIST | CF_USESTYLE | CF_INITTOLOGFONTSTRUCT;
    if (withEffects) cf.Flags |= CF_EFFECTS;
    cf.rgbColors = fontSpec->colour;
    // The dialog reads the style from this buffer and writes the chosen one back into it.
    cf.lpszStyle = style;
    if (!ChooseFontA(&cf)) return 0;

    fontSpec->height = lf.lfHeight;
    // In tenths of a point, which is what CreatePrinterFont divides by 720 for.
    fontSpec->pointSize = cf.iPointSize;
    WUxCopyField(fontSpec->faceName, sizeof(fontSpec->faceName), lf.lfFaceName, sizeof(lf.lfFaceName));
    WUxCopyField(fontSpec->style, sizeof(fontSpec->style), style, sizeof(style));
    fontSpec->charSet = lf.lfCharSet;
    fontSpec->underline = lf.lfUnderline;
    fontSpec->strikeout = lf.lfStrikeOut;
    if (withEffects) fontSpec->colour = cf.rgbColors;
    if (recreate && slot) CreateFontFromSpec(slot, fontSpec);
    return 1;
}

// Works on a copy, so the height meant for the screen stays in the caller's spec. The negative
// height asks for a character height, without internal leading: 100 tenths of a point at 600 dots
// per inch give -(100 * 600 / 720) = -83.
bool CreatePrinterFont(const FontSpec* fontSpec, HDC printer, HFONT* slot) {
    FontSpec sized = *fontSpec;
    sized.height = -MulDiv(fontSpec->pointSize, GetDeviceCaps(printer, LOGPIXELSY), 720);
    CreateFontFromSpec(slot, &sized);
    return *slot != nullptr;
}

void GetWindowFontSpec(HWND window, FontSpec* fontSpec) {
    // Stands if the device context or its metrics cannot be had. Fields other than height and face
    // name keep what the caller put there.
    fontSpec->height = 10;
    HDC dc = GetDC(window);
    if (!dc) return;
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof(face), face);
    WUxCopyField(fontSpec->faceName, sizeof(fontSpec->faceName), face, sizeof(face));
    TEXTMETRICA tm;
    if (GetTextMetricsA(dc, &tm)) fontSpec->height = tm.tmHeight;
    ReleaseDC(window, dc);
}

// The spec counts only while DialogFont is null; afterwards the existing font is sent out again,
// whatever the spec says.
void SetWindowFontAll(const FontSpec* fontSpec, HWND window) {
    if (!DialogFont) CreateFontFromSpec(&DialogFont, fontSpec);
    if (!DialogFont) return;
    WUxFontWalk walk = {DialogFont, FontLineHeight(DialogFont)};
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont), TRUE);
    // The enumeration also reaches children of children, and ends before walk goes out of scope.
    EnumChildWindows(window, WUxSetChildFont, reinterpret_cast<LPARAM>(&walk));
}

void GetDCCharSize(HDC dc, int* width, int* height) {
    TEXTMETRICA tm;
    if (!dc || !GetTextMetricsA(dc, &tm)) {
        *width = *height = 0;
        return;
    }
    *width = tm.tmAveCharWidth;
    *height = tm.tmAscent + tm.tmDescent;
}

void GetWindowCharSize(HWND window, int* width, int* height) {
    HDC dc = GetDC(window);
    if (!dc) {
        *width = *height = 0;
        return;
    }
    // Without a DialogFont the font already in the device context is measured, and there is
    // nothing to put back.
    HGDIOBJ old = DialogFont ? SelectObject(dc, DialogFont) : nullptr;
    GetDCCharSize(dc, width, height);
    if (old) SelectObject(dc, old);
    ReleaseDC(window, dc);
}

// A negative length means the text ends with a NUL.
int GetTextWidth(int length, const char* text, HDC dc) {
    if (!text) return 0;
    int n = length < 0 ? static_cast<int>(strlen(text)) : length;
    // DrawText could return 0 for empty text, which would be taken for a failure below and raise a
    // message box.
    if (n == 0) return 0;
    RECT r = {0, 0, 50000, 50000};
    // Only calculates the rectangle and draws nothing; '&' counts as an ordinary character.
    if (!DrawTextA(dc, text, n, &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE)) {
        ShowLastError("WinDrawText failed");
        return 0;
    }
    return r.right - r.left;
}
