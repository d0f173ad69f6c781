// The colour table of the display colours, set to the default scheme "Grey" at start-up; the
// colours window and the other schemes come with their own part.
#include "cfgdeps.h"

ColourEntry ColourTable[COLOUR_COUNT] = {
#define GREY(r, g, b)                                                                              \
    { RGB(r, g, b), nullptr }
    GREY(192, 192, 192), GREY(0, 0, 0),       GREY(128, 128, 128), GREY(0, 0, 255),
    GREY(192, 192, 192), GREY(192, 192, 192), GREY(0, 0, 255),     GREY(192, 192, 192),
    GREY(0, 0, 0),       GREY(255, 255, 255), GREY(0, 0, 255),     GREY(192, 192, 192),
    GREY(0, 0, 255),     GREY(128, 128, 128), GREY(0, 0, 0),       GREY(192, 192, 192),
    GREY(0, 0, 255),     GREY(192, 192, 192), GREY(0, 0, 255),     GREY(255, 255, 255),
    GREY(0, 0, 0),       GREY(255, 255, 255), GREY(0, 0, 0),       GREY(255, 255, 255),
    GREY(0, 0, 255),     GREY(0, 0, 0),       GREY(0, 0, 255),     GREY(192, 192, 192),
    GREY(0, 0, 0),       GREY(192, 192, 192), GREY(128, 128, 128), GREY(221, 221, 221),
    GREY(0, 0, 0),       GREY(200, 200, 200), GREY(200, 200, 200), GREY(128, 128, 128),
    GREY(200, 200, 200), GREY(128, 128, 128), GREY(128, 128, 128), GREY(0, 0, 255),
    GREY(128, 128, 128), GREY(0, 0, 255),
#undef GREY
};

ColourScheme ColourSchemes[] = {{"Grey", {}}};
const int ColourSchemeCount = 1;

namespace {
// The scheme "Grey" is the table as it starts.
struct ColxInit {
    ColxInit() {
        for (int i = 0; i < COLOUR_COUNT; ++i)
            ColourSchemes[0].colours[i] = ColourTable[i].colour;
    }
} ColxInitOnce;
} // namespace
