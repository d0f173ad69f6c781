// The built-in schemes of the display colours (the colour table, colourtab.h, starts as the
// default scheme "Grey"). "Grey" draws the selected entry of a list in the system's highlight
// colours (read from the system like the "Windows Scheme") and its stripes clearly lighter than
// the list, so that the selection and the stripes are told apart at a glance; a profile that
// stores its own colours keeps them. Each scheme but "Grey", "Monochrome" and "Windows Scheme"
// is drawn from seven role colours (face, text, shadow, accent, window, selection, stripe) laid
// over the 42 colours the way "Grey" lays out its own.
#include "colours.h"

#include <cstdio>
#include <cstring>

#include "prf.h"
#include "shell.h"

namespace {

// The roles of the derived schemes.
enum ColxRole { FACE, TEXT, SHADOW, ACCENT, WINDOW, SELECT, STRIPE, ROLE_COUNT };
constexpr ColxRole ColxRoleOf[COLOUR_COUNT] = {
    FACE,   TEXT,   SHADOW, ACCENT, FACE,   FACE,   ACCENT, FACE,   TEXT,   WINDOW, ACCENT,
    FACE,   ACCENT, SHADOW, TEXT,   FACE,   ACCENT, FACE,   ACCENT, WINDOW, TEXT,   WINDOW,
    TEXT,   WINDOW, ACCENT, TEXT,   ACCENT, FACE,   TEXT,   FACE,   SHADOW, SELECT, TEXT,
    STRIPE, STRIPE, SHADOW, STRIPE, SHADOW, SHADOW, ACCENT, SHADOW, ACCENT,
};

// The system colour each colour of the "Windows Scheme" takes.
constexpr int ColxSystemColour[COLOUR_COUNT] = {
    COLOR_BTNFACE,    COLOR_WINDOWTEXT,    COLOR_BTNSHADOW,     COLOR_WINDOWTEXT,
    COLOR_BTNFACE,    COLOR_BTNFACE,       COLOR_WINDOWTEXT,    COLOR_BTNFACE,
    COLOR_WINDOWTEXT, COLOR_BTNFACE,       COLOR_WINDOWTEXT,    COLOR_BTNFACE,
    COLOR_WINDOWTEXT, COLOR_HIGHLIGHT,     COLOR_HIGHLIGHTTEXT, COLOR_BTNFACE,
    COLOR_BTNTEXT,    COLOR_MENU,          COLOR_MENUTEXT,      COLOR_WINDOW,
    COLOR_WINDOWTEXT, COLOR_BTNFACE,       COLOR_WINDOWTEXT,    COLOR_APPWORKSPACE,
    COLOR_WINDOWTEXT, COLOR_WINDOWTEXT,    COLOR_WINDOWTEXT,    COLOR_BTNFACE,
    COLOR_WINDOWTEXT, COLOR_BTNFACE,       COLOR_HIGHLIGHTTEXT, COLOR_WINDOWTEXT,
    COLOR_BTNFACE,    COLOR_3DLIGHT,       COLOR_BTNFACE,       COLOR_GRAYTEXT,
    COLOR_BTNFACE,    COLOR_GRAYTEXT,      COLOR_BTNSHADOW,     COLOR_WINDOWTEXT,
    COLOR_GRAYTEXT,   COLOR_HIGHLIGHTTEXT,
};

// The colours of "Grey" that are the system's own: the selection of a list. The table above
// holds the fixed values "Monochrome" keeps for them.
struct ColxSystemEntry {
    int index, systemColour;
};
constexpr ColxSystemEntry ColxGreySystem[] = {
    {31, COLOR_HIGHLIGHT},     // "List Select Background"
    {32, COLOR_HIGHLIGHTTEXT}, // "List Select Foreground"
};

struct ColxRoles {
    const char* name;
    COLORREF role[ROLE_COUNT];
};
// The derived schemes; a null name marks the place of a scheme built otherwise.
const ColxRoles ColxDerived[] = {
    {"Blue and Green",
     {RGB(183, 183, 255), RGB(0, 0, 0), RGB(96, 96, 200), RGB(0, 128, 0), RGB(235, 255, 235),
      RGB(200, 255, 200), RGB(205, 205, 255)}},
    {nullptr, {}}, // "Grey"
    {nullptr, {}}, // "Monochrome"
    {nullptr, {}}, // "Windows Scheme"
    {"Emerald Sea",
     {RGB(184, 254, 227), RGB(0, 48, 32), RGB(64, 160, 128), RGB(0, 96, 128), RGB(240, 255, 250),
      RGB(150, 230, 200), RGB(205, 255, 236)}},
    {"Coffee & Green",
     {RGB(243, 219, 197), RGB(64, 32, 0), RGB(160, 112, 72), RGB(0, 112, 0), RGB(255, 248, 240),
      RGB(220, 190, 160), RGB(248, 230, 214)}},
    {"Ice Pink",
     {RGB(250, 218, 249), RGB(64, 0, 64), RGB(180, 120, 180), RGB(160, 0, 120), RGB(255, 245, 255),
      RGB(240, 190, 238), RGB(252, 230, 251)}},
    {"Spring",
     {RGB(255, 255, 170), RGB(0, 64, 0), RGB(160, 160, 64), RGB(0, 128, 64), RGB(255, 255, 230),
      RGB(220, 240, 140), RGB(255, 255, 200)}},
    {"Autumn",
     {RGB(219, 211, 181), RGB(80, 40, 0), RGB(150, 120, 80), RGB(176, 64, 0), RGB(250, 245, 230),
      RGB(230, 190, 140), RGB(230, 222, 196)}},
    {"Winter",
     {RGB(226, 251, 252), RGB(0, 0, 64), RGB(120, 160, 180), RGB(0, 64, 160), RGB(250, 255, 255),
      RGB(190, 225, 240), RGB(236, 252, 253)}},
    {"Summer",
     {RGB(255, 255, 204), RGB(64, 32, 0), RGB(200, 160, 80), RGB(200, 80, 0), RGB(255, 255, 240),
      RGB(255, 225, 150), RGB(255, 250, 215)}},
    {"Sugar Plum",
     {RGB(234, 219, 253), RGB(48, 0, 64), RGB(140, 100, 180), RGB(112, 0, 160), RGB(250, 245, 255),
      RGB(210, 180, 245), RGB(240, 230, 254)}},
    {"Mint Chocolate Chip",
     {RGB(225, 255, 206), RGB(72, 40, 16), RGB(120, 170, 100), RGB(96, 56, 24), RGB(245, 255, 238),
      RGB(190, 235, 165), RGB(235, 255, 222)}},
    {"Inspire",
     {RGB(230, 247, 255), RGB(0, 32, 64), RGB(110, 150, 190), RGB(0, 96, 192), RGB(255, 255, 255),
      RGB(180, 220, 250), RGB(240, 250, 255)}},
    {"Colour Pot",
     {RGB(183, 183, 255), RGB(0, 0, 0), RGB(255, 128, 0), RGB(200, 0, 0), RGB(255, 255, 200),
      RGB(255, 200, 120), RGB(200, 255, 200)}},
    {"Explorer",
     {RGB(255, 255, 255), RGB(0, 0, 0), RGB(160, 160, 160), RGB(0, 0, 160), RGB(255, 255, 255),
      RGB(204, 232, 255), RGB(240, 240, 240)}},
};
constexpr int SCHEME_COUNT = sizeof(ColxDerived) / sizeof(ColxDerived[0]);
static_assert(SCHEME_COUNT == 16, "sixteen schemes");
constexpr int GREY_SCHEME = 1; // the default

void ColxFill(ColourScheme* schemes) {
    for (int s = 0; s < SCHEME_COUNT; s++) {
        if (!ColxDerived[s].name) continue;
        schemes[s].name = ColxDerived[s].name;
        for (int i = 0; i < COLOUR_COUNT; i++)
            schemes[s].colours[i] = ColxDerived[s].role[ColxRoleOf[i]];
    }
    ColourScheme& grey = schemes[GREY_SCHEME];
    ColourScheme& mono = schemes[2];
    grey.name = "Grey";
    mono.name = "Monochrome";
    schemes[WINDOWS_SCHEME].name = "Windows Scheme";
    for (int i = 0; i < COLOUR_COUNT; i++) {
        grey.colours[i] = ColourTable[i].colour;
        bool blue = grey.colours[i] == RGB(0, 0, 255) && i != 10; // "Status Foreground" stays
        mono.colours[i] = blue ? RGB(0, 0, 0) : grey.colours[i];
    }
    mono.colours[13] = RGB(164, 164, 164);
    mono.colours[31] = RGB(229, 229, 229);
    mono.colours[33] = RGB(210, 210, 210);
}

} // namespace

ColourScheme ColourSchemes[SCHEME_COUNT];
const int ColourSchemeCount = SCHEME_COUNT;

namespace {
// The schemes are complete before any code of the program runs.
struct ColxInit {
    ColxInit() {
        ColxFill(ColourSchemes);
        ColourReadSystemScheme();
        for (const ColxSystemEntry& e : ColxGreySystem)
            ColourTable[e.index].colour = ColourSchemes[GREY_SCHEME].colours[e.index];
    }
} ColxInitOnce;
} // namespace

const ColourScheme* FindColourScheme(const char* name) {
    for (int i = 0; i < ColourSchemeCount; i++)
        if (strcmp(ColourSchemes[i].name, name) == 0) return &ColourSchemes[i];
    return nullptr;
}

void ColourReadSystemScheme() {
    for (int i = 0; i < COLOUR_COUNT; i++)
        ColourSchemes[WINDOWS_SCHEME].colours[i] = GetSysColor(ColxSystemColour[i]);
    for (const ColxSystemEntry& e : ColxGreySystem)
        ColourSchemes[GREY_SCHEME].colours[e.index] = GetSysColor(e.systemColour);
}

void ColourMakeBrushes() {
    for (ColourEntry& c : ColourTable) {
        if (c.brush) DeleteObject(c.brush);
        c.brush = CreateSolidBrush(c.colour);
    }
}

const char* ColourSchemeFile = "c:\\temp\\schemes.txt";

bool ColourWriteScheme(const char* path, const COLORREF* colours) {
    FILE* out = fopen(path, "ab"); // every line ends with a line feed alone
    if (!out) return false;
    fputs("MYCOLOURS SchemeName[CLR_LAST+1] =\n{\n", out);
    for (int i = 0; i < COLOUR_COUNT; i++)
        fprintf(out, " {MAKERGB(%3d,%3d,%3d), 0 },%11s/*%-29s*/\n", GetRValue(colours[i]),
                GetGValue(colours[i]), GetBValue(colours[i]), " ", ColourNames[i]);
    fputs(" {MAKERGB(  0,  0,  0), (HBRUSH)-1},\n};\n", out);
    fclose(out);
    return true;
}
