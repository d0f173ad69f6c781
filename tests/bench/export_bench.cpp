// Measures exporting a queue list of 10,000 queues (10 columns, descriptions, 20 set attributes
// each) through ExportSelected to a file, as CSV, as script commands and as XML; each against
// storing the same 10,000 inquiry replies into a list area, as the list's refresh does.
// Goal: at most 2 times the storing for each form.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchutil.h"
#include "cs.h"
#include "cssettings.h"
#include "export.h"
#include "listarea.h"
#include "listcols.h"
#include "location.h"
#include "pcftab.h"

namespace {

constexpr int kQueues = 10000;
constexpr int kRounds = 5;

// One queue's reply: its name, type and description, and 20 more attributes of the queue
// template set.
std::vector<uint8_t> QueueReply(const std::vector<int32_t>& attributes, int index, bool last) {
    std::vector<uint8_t> m(36, 0);
    int32_t count = 0;
    char name[49];
    snprintf(name, sizeof(name), "APP.QUEUE.%05d", index);
    PutString(m, 2016, name, 48);
    PutString(m, 2013, "The application's queue number " + std::to_string(index), 64);
    for (int32_t v : {3, 16, 20, 1})
        Put32(m, v);
    count += 3;
    for (int32_t id : attributes) {
        for (int32_t v : {3, 16, id, (index + id) % 7})
            Put32(m, v);
        ++count;
    }
    int32_t head[9] = {2, 36, 1, 13, index + 1, last ? 1 : 0, 0, 0, count};
    std::memcpy(m.data(), head, sizeof(head));
    return m;
}

struct Bench {
    DialogWords dialog{};
    Location location{};
    HWND list = nullptr;
};

// Storing the replies into a list area as a refresh does; the area is the list's.
double Store(Bench& b, const std::vector<std::vector<uint8_t>>& replies, HWND host) {
    auto start = std::chrono::steady_clock::now();
    b.dialog.sideA.requestSequence++;
    for (const auto& r : replies)
        PCFAddToListArea(&b.dialog, &b.dialog.sideA, nullptr, r.data(),
                         static_cast<int32_t>(r.size()));
    double seconds = Seconds(start);
    MSG msg;
    ListArea* area = nullptr;
    while (PeekMessageA(&msg, host, UM_PCF_UPDATE_LIST, UM_PCF_UPDATE_LIST, PM_REMOVE)) {
        if (area) CSFreeMem(area);
        area = reinterpret_cast<ListArea*>(msg.lParam);
    }
    if (area) {
        if (b.dialog.sideA.currentArea) CSFreeMem(b.dialog.sideA.currentArea);
        b.dialog.sideA.currentArea = area;
    }
    return seconds;
}

void ShowItems(Bench& b) {
    ListArea* area = b.dialog.sideA.currentArea;
    SendMessageA(b.list, LB_RESETCONTENT, 0, 0);
    ListColumnCopy* copy = PCFAreaColumns(area);
    for (int c = 0; c < area->columns; ++c) {
        copy[c].columnWord |= COL_DISPLAYED;
        PCFAreaSizes(area)[c].chars = 12;
    }
    for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e)) {
        LRESULT at = SendMessageA(b.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
        SendMessageA(b.list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(e));
    }
}

double ExportTo(Bench& b, int32_t type, const char* path, int* written) {
    auto start = std::chrono::steady_clock::now();
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    ExportTarget out = ExportFileTarget(f, nullptr);
    char error[300] = "";
    ExportWriteHeader(out, &b.location, type, 0);
    *written = ExportSelected(&b.dialog, out, type, 0, 1, error);
    ExportWriteTrailer(out, type, &b.location);
    fclose(f);
    return Seconds(start);
}

} // namespace

int main() {
    GuiThreadId = GetCurrentThreadId();
    PCFInitAllDataSizes();
    DialogTemplate* templ = PCFFindDefByTitle("Queue List");
    DialogTemplate* detail = PCFFindDefByTitle("Queue");
    if (!templ || !templ->listLayout || !detail) {
        std::printf("no queue list template\n");
        return 1;
    }
    // Ten columns of the list, and 20 integer attributes of the queue the replies set.
    std::vector<ListColumn> columns;
    for (ListColumn* c = templ->listLayout->defaultColumns; c->attribute && columns.size() < 10; ++c)
        columns.push_back(*c);
    columns.push_back({nullptr, 0});
    std::vector<int32_t> attributes;
    for (FieldEntry* f = detail->fields; f->attribute && attributes.size() < 20; ++f) {
        int32_t id = f->attribute->parameterId;
        if (f->attribute->fieldType == PCF_FT_INTEGER && id != 20 &&
            std::find(attributes.begin(), attributes.end(), id) == attributes.end())
            attributes.push_back(id);
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ExportBenchHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowA("ExportBenchHost", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
    Bench b;
    b.list = CreateWindowA("LISTBOX", "", LBS_EXTENDEDSEL, 0, 0, 100, 100, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
    strcpy(b.location.qmName, "QM1");
    b.location.levelMask[0] = PCF_MASK_UNKNOWN_LOW;
    b.dialog.templ = templ;
    b.dialog.window = host;
    b.dialog.listWindow = b.list;
    b.dialog.sideA.location = &b.location;
    b.dialog.sideA.mask[0] = PCF_MASK_UNKNOWN_LOW;
    b.dialog.sideA.sideFlags = 0x1;
    b.dialog.sideA.columns = columns.data();
    b.dialog.sides = &b.dialog.sideA;
    std::vector<std::vector<uint8_t>> replies;
    for (int i = 0; i < kQueues; ++i)
        replies.push_back(QueueReply(attributes, i, i + 1 == kQueues));

    double store = 1e9;
    for (int r = 0; r < kRounds; ++r)
        store = std::min(store, Store(b, replies, host));
    ShowItems(b);
    char dir[MAX_PATH];
    GetTempPathA(sizeof(dir), dir);
    std::string path = std::string(dir) + "export_bench.out";
    std::printf("export of a queue list: %d queues, %d columns, %d attributes set each\n", kQueues,
                static_cast<int>(columns.size() - 1), static_cast<int>(attributes.size() + 3));
    std::printf("  storing the replies into a list area:  %8.1f ms\n", store * 1000);
    struct Form {
        const char* name;
        int32_t type;
    } forms[] = {{"CSV", EXPORT_CSV}, {"script", EXPORT_SCRIPT}, {"XML", EXPORT_XML}};
    for (const Form& f : forms) {
        double best = 1e9;
        int written = 0;
        for (int r = 0; r < kRounds; ++r)
            best = std::min(best, ExportTo(b, f.type, path.c_str(), &written));
        std::printf("  export as %-7s (%d objects):       %8.1f ms  ratio %.2f (goal at most 2)\n",
                    f.name, written, best * 1000, best / store);
    }
    DeleteFileA(path.c_str());
    PCFFreeListAreas(&b.dialog);
    DestroyWindow(b.list);
    DestroyWindow(host);
    return 0;
}
