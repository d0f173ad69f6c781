// Measures exporting a queue list of 10,000 queues (10 columns, descriptions, 20 set attributes
// each) through ExportSelected to a file, as CSV, as script commands and as XML; each against
// storing the same 10,000 inquiry replies into a list area, as the list's refresh does.
// Goal: at most 2 times the storing for each form.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchratio.h"
#include "benchutil.h"
#include "cs.h"
#include "cssettings.h"
#include "export.h"
#include "listarea.h"
#include "listcols.h"
#include "listctl.h"
#include "location.h"
#include "pcftab.h"
#include "pcftables.h"

namespace {

constexpr int kQueues = 10000;
constexpr int kRounds = 10; // the fastest round counts

// One attribute a reply sets: its parameter, whether it is a text (of that width) or an
// integer, and the values an integer takes.
struct SetAttribute {
    int32_t id;
    int32_t width; // 0: an integer
    std::vector<int32_t> values;
};

// One queue's reply: its name, type and description, and the further attributes (the list's
// columns among them).
std::vector<uint8_t> QueueReply(const std::vector<SetAttribute>& attributes, int index,
                                bool last) {
    std::vector<uint8_t> m(36, 0);
    int32_t count = 0;
    char name[49];
    snprintf(name, sizeof(name), "APP.QUEUE.%05d", index);
    PutString(m, 2016, name, 48);
    PutString(m, 2013, "The application's queue number " + std::to_string(index), 64);
    for (int32_t v : {3, 16, 20, 1})
        Put32(m, v);
    count += 3;
    for (const SetAttribute& a : attributes) {
        if (a.width) {
            PutString(m, a.id, "APP.TEXT." + std::to_string(index % 97), a.width);
        } else {
            int32_t v = a.values.empty() ? (index + a.id) % 7
                                         : a.values[static_cast<size_t>(index) % a.values.size()];
            for (int32_t w : {3, 16, a.id, v})
                Put32(m, w);
        }
        ++count;
    }
    int32_t head[9] = {2, 36, 1, 13, index + 1, last ? 1 : 0, 0, 0, count};
    std::memcpy(m.data(), head, sizeof(head));
    return m;
}

// What a reply sets of an attribute: texts by their width, integers and enumerations by the
// values of their table; nothing for the other types.
bool SetAttributeOf(const AttributeDef* a, SetAttribute* out) {
    out->id = a->parameterId;
    out->width = 0;
    out->values.clear();
    switch (a->fieldType) {
    case PCF_FT_STRING:
    case PCF_FT_NAME:
        out->width = a->maximum > 0 ? a->maximum : 48;
        return true;
    case PCF_FT_INTEGER:
        return true;
    case PCF_FT_ENUM:
    case PCF_FT_NAMED_INTEGER:
        for (ValueEntry* v = a->values; v && v->label[0]; ++v)
            if (!v->keyword || v->keyword[0] != '!') out->values.push_back(v->value);
        return true;
    default:
        return false;
    }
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
    int n = 0;
    for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e)) {
        char key[16];
        snprintf(key, sizeof(key), "%05d", n++); // the list's order is the area's
        LRESULT at = SendMessageA(b.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key));
        SendMessageA(b.list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(e));
    }
}

// The seconds of one export, or -1 (the reason printed) when it did not write every queue.
double ExportTo(Bench& b, int32_t type, const char* path, int* written, size_t* bytes) {
    // Every round writes a new file, as an export writes its temporary file beside the target:
    // opening the last round's file would time its truncation (2 to 4 ms for its 1 to 2 MB),
    // which no export does.
    DeleteFileA(path);
    auto start = std::chrono::steady_clock::now();
    FILE* f = fopen(path, "wb");
    if (!f) {
        std::printf("  %s cannot be written\n", path);
        return -1;
    }
    ExportTarget out = ExportFileTarget(f, nullptr);
    char error[300] = "";
    ExportWriteHeader(out, &b.location, type, 0);
    *written = ExportSelected(&b.dialog, out, type, 0, 1, error);
    ExportWriteTrailer(out, type, &b.location);
    *bytes = static_cast<size_t>(ftell(f));
    fclose(f);
    double seconds = Seconds(start);
    if (*written != kQueues) {
        std::printf("  the export wrote %d objects of %d: %s\n", *written, kQueues, error);
        return -1;
    }
    return seconds;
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
    // Ten columns of the list.
    std::vector<ListColumn> columns;
    for (ListColumn* c = templ->listLayout->defaultColumns; c->attribute && columns.size() < 10; ++c)
        columns.push_back(*c);
    columns.push_back({nullptr, 0});
    // The replies set 20 attributes besides name, type and description: the columns' first,
    // then integers of the queue.
    std::vector<SetAttribute> attributes;
    auto taken = [&](int32_t id) {
        if (id == 2016 || id == 2013 || id == 20) return true;
        for (const SetAttribute& a : attributes)
            if (a.id == id) return true;
        return false;
    };
    for (size_t c = 0; c + 1 < columns.size(); ++c) {
        SetAttribute a;
        if (!taken(columns[c].attribute->parameterId) && SetAttributeOf(columns[c].attribute, &a))
            attributes.push_back(a);
    }
    for (FieldEntry* f = detail->fields; f->attribute && attributes.size() < 20; ++f) {
        SetAttribute a;
        if (f->attribute->fieldType == PCF_FT_INTEGER && !taken(f->attribute->parameterId) &&
            SetAttributeOf(f->attribute, &a))
            attributes.push_back(a);
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ExportBenchHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowA("ExportBenchHost", "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 600, nullptr,
                              nullptr, wc.hInstance, nullptr);
    Bench b;
    // The list control of the object dialogs, sorted as they are.
    RegisterListControls(wc.hInstance);
    b.list = CreateWindowA(MYSPLITLIST_CLASS, "",
                           WS_CHILD | WS_VSCROLL | WS_HSCROLL | LBS_SORT | LBS_EXTENDEDSEL |
                               LBS_OWNERDRAWFIXED,
                           0, 0, 880, 560, host, nullptr, wc.hInstance, nullptr);
    if (!host || !b.list) {
        std::printf("no windows\n");
        return 1;
    }
    strcpy(b.location.qmName, "QM1");
    b.location.levelMask[0] = PCF_MASK_UNKNOWN_LOW;
    b.dialog.templ = templ;
    b.dialog.state = PCF_TITLES_AUTO; // the column titles as a list shows them by default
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
    std::printf("  columns:");
    for (size_t c = 0; c + 1 < columns.size(); ++c)
        std::printf(" %s", columns[c].attribute->label);
    std::printf("\n");
    std::printf("  storing the replies into a list area:  %8.1f ms\n", store * 1000);
    struct Form {
        const char* name;
        int32_t type;
    } forms[] = {{"CSV", EXPORT_CSV}, {"script", EXPORT_SCRIPT}, {"XML", EXPORT_XML}};
    size_t scriptBytes = 0;
    // With EXPORT_BENCH_KEEP naming a directory, each form's file is kept there (to compare the
    // files of two builds).
    const char* keep = getenv("EXPORT_BENCH_KEEP");
    // EXPORT_BENCH_FORMS ("CSV,XML" and the like) limits the forms measured (to profile one).
    const char* only = getenv("EXPORT_BENCH_FORMS");
    for (const Form& f : forms) {
        if (only && *only && !strstr(only, f.name)) continue;
        double best = 1e9;
        int written = 0;
        size_t bytes = 0;
        for (int r = 0; r < kRounds && best >= 0; ++r) {
            double seconds = ExportTo(b, f.type, path.c_str(), &written, &bytes);
            best = seconds < 0 ? seconds : std::min(best, seconds);
        }
        if (best < 0) {
            std::printf("  the export as %s failed\n", f.name);
            return 1;
        }
        if (f.type == EXPORT_SCRIPT) scriptBytes = bytes;
        std::printf("  export as %-7s (%d objects):       %8.1f ms  ratio %.2f (goal at most 2)\n",
                    f.name, written, best * 1000, best / store);
        char name[160];
        std::snprintf(name, sizeof(name),
                      "export of a queue list of 10,000 queues as %s, against storing its replies",
                      f.name);
        PrintRatio(name, best / store, BenchGoal::AtMost, 2);
        if (keep && *keep) {
            std::string kept = std::string(keep) + "\\export_bench." + f.name;
            if (!MoveFileExA(path.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING))
                std::printf("  could not keep %s\n", kept.c_str());
        }
    }
    // What the file alone costs: as many bytes as the script export wrote, in large pieces.
    std::string bytes(scriptBytes, 'x');
    double alone = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        DeleteFileA(path.c_str()); // a new file, as each export's
        auto start = std::chrono::steady_clock::now();
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) break;
        for (size_t at = 0; at < bytes.size(); at += 65536)
            fwrite(bytes.data() + at, 1, std::min<size_t>(65536, bytes.size() - at), f);
        fclose(f);
        alone = std::min(alone, Seconds(start));
    }
    std::printf("  writing the script's %zu bytes alone:  %8.1f ms  ratio %.2f\n", bytes.size(),
                alone * 1000, alone / store);
    if (scriptBytes)
        PrintRatio("writing the script export's bytes alone, against storing the replies",
                   alone / store);
    DeleteFileA(path.c_str());
    PCFFreeListAreas(&b.dialog);
    DestroyWindow(b.list);
    DestroyWindow(host);
    return 0;
}
