// The export types: their names as the type lists offer them and the file extension each
// writes, shared by every window that lets the operator choose one.
#include <cstdio>
#include <cstring>

#include "autoexport.h"

namespace {

struct ExportTypeRow {
    int32_t code;
    const char* name;
    const char* extension;
};
// Ended by an empty row; the codes are the rows' positions.
const ExportTypeRow ExportTypes[] = {
    {0, "Text", ".txt"}, {1, "JXSC", ".jxs"},   {2, "CSV", ".csv"},
    {3, "XML", ".xml"},  {0, nullptr, nullptr},
};
constexpr int32_t EXPORT_TYPE_COUNT = 4;
static_assert(sizeof(ExportTypes) / sizeof(ExportTypes[0]) == EXPORT_TYPE_COUNT + 1,
              "one row per export type and the end row");
constexpr int32_t EXPORT_TYPE_SCRIPT = 1;

} // namespace

void ExportFillTypes(HWND comboBox, bool scriptAllowed, int32_t type) {
    if (!comboBox) return;
    SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
    for (const ExportTypeRow* row = ExportTypes; row->name; ++row) {
        if (row->code == EXPORT_TYPE_SCRIPT && !scriptAllowed) continue;
        LRESULT at = SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row->name));
        if (at >= 0 && row->code == type) SendMessageA(comboBox, CB_SETCURSEL, at, 0);
    }
}

bool ExportGetType(int32_t* type, HWND comboBox) {
    char text[10] = "";
    if (!comboBox) return false;
    GetWindowTextA(comboBox, text, sizeof(text));
    for (const ExportTypeRow* row = ExportTypes; row->name; ++row)
        if (strcmp(text, row->name) == 0) {
            *type = row->code;
            return true;
        }
    return false;
}

void ExportSetExtension(HWND edit, int32_t type) {
    if (!edit || type < 0 || type >= EXPORT_TYPE_COUNT) return;
    char name[MAX_PATH + 8] = "";
    GetWindowTextA(edit, name, MAX_PATH);
    // The extension is the file's, not a '.' of a directory on the way to it.
    char* file = name;
    for (char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') file = p + 1;
    char* dot = strrchr(file, '.');
    if (!dot) return;
    snprintf(dot, sizeof(name) - static_cast<size_t>(dot - name), "%s",
             ExportTypes[type].extension);
    SetWindowTextA(edit, name);
}
