// The Wine prefix the Windows tests run in: the build's one prefix, whether the tests run from
// scripts/test.sh or by hand with ctest, made ready once with Wine's own fonts (the symbol font
// of caption buttons and check marks, the dialog and menu font).
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

namespace {

TEST(WinePrefix, EveryTestRunsInTheBuildsOnePrefix) {
    char prefix[MAX_PATH] = "";
    ASSERT_GT(GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof(prefix)), 0u);
    EXPECT_STREQ(prefix, TARVO_BUILD_WINEPREFIX)
        << "a prefix of the test's own directory is made and filled for every test directory";
}

int CALLBACK CollectFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM faces) {
    reinterpret_cast<std::set<std::string>*>(faces)->insert(font->lfFaceName);
    return 1;
}

TEST(WinePrefix, WinesOwnSymbolAndDialogFontsAreThere) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    LOGFONTA all = {};
    all.lfCharSet = DEFAULT_CHARSET;
    std::set<std::string> faces;
    EnumFontFamiliesExA(dc, &all, CollectFace, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, dc);
    // Without the symbol font caption buttons read "0 1 r"; without Tahoma, which the dialog
    // font stands for, the menu bar cuts the ends of its items.
    for (const char* face : {"Marlett", "Tahoma"})
        EXPECT_TRUE(faces.count(face)) << face;
}

} // namespace
