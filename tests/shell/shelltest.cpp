// Helpers of the program's tests.
#include "shelltest.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "datapane.h"
#include "dlgwin.h"
#include "jxthread.h"
#include "pcftab.h"
#include "scratchdir.h"
#include "shell.h"
#include "winharness.h"

namespace {
std::vector<std::string> Errors;

// The living box closers, newest last: the title each answers, how, and how often it did.
HHOOK CloserHook = nullptr;
struct Closer {
    std::string title;
    int count;
    int answer;
    int item; // a control that gets text first, or 0
    std::string text;
    std::string shown; // the text of the last box answered
};
std::vector<Closer> Closers;

LRESULT CALLBACK ShtCloseBox(int code, WPARAM wParam, LPARAM lParam) {
    // After the box has set itself up: a message box takes its title while it initialises.
    auto* call = reinterpret_cast<CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG) {
        char title[128] = "";
        GetWindowTextA(call->hwnd, title, sizeof(title));
        for (auto& closer : Closers)
            if (closer.title == title) {
                closer.count++;
                char shown[4096] = "";
                GetDlgItemTextA(call->hwnd, 0xFFFF, shown, sizeof(shown));
                closer.shown = shown;
                if (closer.item) SetDlgItemTextA(call->hwnd, closer.item, closer.text.c_str());
                PostMessageA(call->hwnd, WM_COMMAND, static_cast<WPARAM>(closer.answer), 0);
                break;
            }
    }
    return CallNextHookEx(CloserHook, code, wParam, lParam);
}

LRESULT CALLBACK ShtErrorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_OPERATIONAL_ERROR) {
        auto* block = reinterpret_cast<OperationalErrorBlock*>(lParam);
        Errors.push_back(block->text);
        if (block->location) InterlockedDecrement(&block->location->requestsElsewhere);
        CSFreeMem(block);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
HWND ErrorWindow = nullptr; // the test thread's

// What a test's locations leave behind goes before their records are freed: the threads they
// started (a refresh starts the put thread of a location that is not connected) are asked to
// end and waited for, and the messages posted naming a location are taken as the program's loop
// would take them. A location of a later test may get the same address, and a late end message
// or operational error would otherwise count against it.
void ShtEndLocationTraffic() {
    auto threadsGone = [] {
        bool gone = true;
        for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
            auto* l = reinterpret_cast<Location*>(n);
            if (!((l->putState | l->getState) & (LT_RUNNING | LT_START_ASKED))) continue;
            gone = false;
            EndPutThread(l); // asks again once the reader, asked first, has gone
        }
        return gone;
    };
    if (!threadsGone()) {
        size_t shown = Errors.size(); // what the going locations' threads report is not shown
        EXPECT_TRUE(winharness::PumpUntil(threadsGone)) << "a location thread did not end";
        Errors.resize(shown);
    }
    const UINT namingALocation[] = {UM_OPERATIONAL_ERROR, UM_LOCATION_CONNECTED,
                                    UM_PUT_THREAD_ENDED,  UM_GET_THREAD_ENDED,
                                    UM_LOCATION_CHANGED,  UM_USERID_PROMPT};
    for (HWND window : {ErrorWindow, MainWindow}) {
        if (!window) continue;
        for (UINT id : namingALocation) {
            MSG m;
            while (PeekMessageA(&m, window, id, id, PM_REMOVE)) {
                if (m.message == WM_QUIT) { // handed out whatever the filter: kept for the loop
                    PostQuitMessage(static_cast<int>(m.wParam));
                    break;
                }
                if (id == UM_OPERATIONAL_ERROR) { // an error of a location going: not shown
                    auto* block = reinterpret_cast<OperationalErrorBlock*>(m.lParam);
                    if (block->location) InterlockedDecrement(&block->location->requestsElsewhere);
                    CSFreeMem(block);
                } else if (id == UM_PUT_THREAD_ENDED || id == UM_GET_THREAD_ENDED) {
                    LocationEndMessageTaken(reinterpret_cast<Location*>(m.lParam));
                }
            }
        }
    }
}
} // namespace

std::string ShellTempDir(const char* name) {
    return TestScratchDir(std::string("shell_") + name);
}

void ShellWriteFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

std::string ShellReadFile(const std::string& path) {
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

bool ShellFileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void ShellUseErrorWindow() {
    static HWND window = nullptr;
    if (!window) window = winharness::MessageWindow("ShellTestErrors", ShtErrorProc);
    ErrorWindow = window;
    MainWindow = window;
    GuiThreadId = GetCurrentThreadId();
    Errors.clear();
}

std::vector<std::string> ShellTakeErrors() {
    winharness::PumpMessages();
    std::vector<std::string> taken;
    taken.swap(Errors);
    return taken;
}

void ShellResetLocations(const std::vector<std::string>& qmNames) {
    int keep = 1;
    ShtEndLocationTraffic();
    for (CSTreeNode *n = CSTreeFirst(LocationTree), *next; n; n = next) {
        next = n->next;
        DeleteLocation(reinterpret_cast<Location*>(n), &keep);
    }
    CSTreeNode* tree = LocationTree;
    LocationTree = nullptr;
    for (CSTreeNode *n = CSTreeFirst(tree), *next; n; n = next) {
        next = n->next;
        CSFreeMem(n);
    }
    for (const std::string& qm : qmNames) {
        static Location tmpl;
        memset(&tmpl, 0, sizeof(tmpl));
        snprintf(tmpl.qmName, sizeof(tmpl.qmName), "%s", qm.c_str());
        snprintf(tmpl.monitorQueue, sizeof(tmpl.monitorQueue), "TARVO");
        AddLocation(&tmpl);
    }
}

Location* ShellLocation(const char* qmName) {
    return FindLocation(qmName, "TARVO");
}

DialogWords* ShellOpenDialog(const char* title, const char* qmName) {
    DialogWords image;
    memset(&image, 0, sizeof(image));
    image.templ = PCFFindDefByTitle(title);
    image.sideA.location = ShellLocation(qmName);
    DialogWords* d = PCFCommandDialog(nullptr, nullptr, &image, nullptr);
    if (!d) return nullptr;
    MSG m;
    while (PeekMessageA(&m, d->window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
    winharness::PumpMessages();
    return d;
}

std::string ShellDataPaneText(DialogWords* dialog) {
    std::string text;
    char line[PCF_LINE_ROOM];
    for (int i = 0; PCFDataLineText(dialog, i, line, sizeof(line)) >= 0; ++i)
        text += (i ? "\r\n" : "") + std::string(line);
    return text;
}

ShellBoxCloser::ShellBoxCloser(const char* title, int answer, int item, const char* text)
    : index_(Closers.size()) {
    Closers.push_back({title, 0, answer, item, text ? text : "", ""});
    if (!CloserHook)
        CloserHook =
            SetWindowsHookExA(WH_CALLWNDPROCRET, ShtCloseBox, nullptr, GetCurrentThreadId());
}

ShellBoxCloser::~ShellBoxCloser() {
    Closers.resize(index_);
    if (Closers.empty() && CloserHook) {
        UnhookWindowsHookEx(CloserHook);
        CloserHook = nullptr;
    }
}

int ShellBoxCloser::Count() const {
    return Closers[index_].count;
}

std::string ShellBoxCloser::Text() const {
    return Closers[index_].shown;
}

namespace {

// What the display shows in the rectangle of width and height info gives, from (x, y) on the
// screen, in info's pixel format.
std::vector<char> ShtScreenBits(int x, int y, BITMAPINFOHEADER* info) {
    int w = info->biWidth, h = info->biHeight < 0 ? -info->biHeight : info->biHeight;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, x, y, SRCCOPY);
    SelectObject(memory, old);
    int stride = (w * info->biBitCount + 31) / 32 * 4;
    std::vector<char> pixels(static_cast<size_t>(stride) * static_cast<size_t>(h));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

BOOL CALLBACK ShtCountUnpainted(HWND child, LPARAM count) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE))
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// Whether the window and every visible window in it have painted what they were asked to.
// The window may be another process's: once nothing waits to be painted, a message sent to it
// returns only after its thread has finished the painting it had begun.
bool ShtPainted(HWND window) {
    int unpainted = GetUpdateRect(window, nullptr, FALSE) ? 1 : 0;
    EnumChildWindows(window, ShtCountUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    if (unpainted) return false;
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    return true;
}

} // namespace

void ShellShotWhen(HWND window, const char* name, const std::function<bool()>& ready, DWORD ms) {
    char dir[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("TARVO_SHOT_DIR", dir, sizeof(dir)) || !dir[0]) return;
    SetForegroundWindow(window);
    BringWindowToTop(window);
    winharness::PumpUntil(ready, ms);
    ShellShot(window, name);
}

bool ShowsMoreThanOneColour(HWND window, RECT part) {
    if (!window || part.right <= part.left || part.bottom <= part.top) return false;
    POINT at = {part.left, part.top};
    ClientToScreen(window, &at);
    BITMAPINFOHEADER info = {
        sizeof(info), part.right - part.left, part.top - part.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<char> bytes = ShtScreenBits(at.x, at.y, &info);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    for (uint32_t p : pixels)
        if (p != pixels[0]) return true;
    return false;
}

std::vector<bool> InkColumns(HWND window) {
    RECT r;
    if (!GetClientRect(window, &r) || r.right <= 0 || r.bottom <= 0) return {};
    POINT at = {0, 0};
    ClientToScreen(window, &at);
    BITMAPINFOHEADER info = {sizeof(info), r.right, -r.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<char> bytes = ShtScreenBits(at.x, at.y, &info);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    uint32_t background = pixels[static_cast<size_t>(r.right - 1)];
    std::vector<bool> ink(static_cast<size_t>(r.right), false);
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != background) ink[i % static_cast<size_t>(r.right)] = true;
    return ink;
}

namespace {
// The part of the screen as NAME.bmp in the directory.
void ShtWriteShot(const char* dir, const RECT& r, const char* name) {
    BITMAPINFOHEADER info = {
        sizeof(info), r.right - r.left, r.bottom - r.top, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<char> pixels = ShtScreenBits(r.left, r.top, &info);
    BITMAPFILEHEADER file = {0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof(info)};
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    std::string path = std::string(dir) + "\\" + name + ".bmp";
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    bytes.append(pixels.data(), pixels.size());
    ShellWriteFile(path, bytes);
}
} // namespace

void ShellShot(HWND window, const char* name) {
    char dir[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("TARVO_SHOT_DIR", dir, sizeof(dir)) || !dir[0]) return;
    SetForegroundWindow(window);
    BringWindowToTop(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // A window of the program paints on its own thread: the picture is taken once it has.
    winharness::PumpUntil([&] { return ShtPainted(window); }, 10000);
    RECT r;
    GetWindowRect(window, &r);
    ShtWriteShot(dir, r, name);
}

void ShellShotScreen(const char* name) {
    char dir[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("TARVO_SHOT_DIR", dir, sizeof(dir)) || !dir[0]) return;
    RECT r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    ShtWriteShot(dir, r, name);
}

namespace {

int CALLBACK ShtReadRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
    auto* sheets = reinterpret_cast<ShellSheets*>(data);
    if (record->iType == EMR_GDICOMMENT) {
        const auto* c = reinterpret_cast<const EMRGDICOMMENT*>(record);
        if (c->cbData >= 4 && memcmp(c->Data, "PAGE", 4) == 0) sheets->emplace_back();
    } else if (record->iType == EMR_EXTTEXTOUTW && !sheets->empty()) {
        const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        const auto* chars = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(record) +
                                                           t->emrtext.offString);
        std::string text;
        for (DWORD i = 0; i < t->emrtext.nChars; i++)
            text += static_cast<char>(chars[i]);
        if (!text.empty())
            sheets->back().push_back(
                ShellSheetText{text, {t->emrtext.ptlReference.x, t->emrtext.ptlReference.y}});
    } else if (record->iType == EMR_EXTTEXTOUTA && !sheets->empty()) {
        const auto* t = reinterpret_cast<const EMREXTTEXTOUTA*>(record);
        const char* chars = reinterpret_cast<const char*>(record) + t->emrtext.offString;
        std::string text(chars, t->emrtext.nChars);
        if (!text.empty())
            sheets->back().push_back(
                ShellSheetText{text, {t->emrtext.ptlReference.x, t->emrtext.ptlReference.y}});
    }
    return 1;
}

} // namespace

ShellSheets ShellReadSheets(HENHMETAFILE file) {
    ShellSheets sheets;
    if (file) EnumEnhMetaFile(nullptr, file, ShtReadRecord, &sheets, nullptr);
    return sheets;
}
