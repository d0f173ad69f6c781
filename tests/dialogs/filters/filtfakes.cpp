#include "filtfakes.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct FakeField {
    const char* keyword;
    int32_t id;
    int16_t type;
};
const FakeField kFields[] = {{"NAME", 2016, 5},   {"DESCR", 2013, 4},  {"CURDEPTH", 3, 1},
                             {"CURSTATUS", 4, 1}, {"MAXDEPTH", 15, 1}, {"TYPE", 20, 2}};
struct FakeValue {
    const char* keyword;
    const char* label;
    int32_t value;
};
const FakeValue kTypes[] = {
    {"QLOCAL", "Local", 1}, {"QALIAS", "Alias", 3}, {"QREMOTE", "Remote", 6}};

} // namespace

// Returns 0 for a match, 1 for none and 2 for an ambiguous prefix. "D" finds only DESCR and gives
// 0, while "CUR" fits CURDEPTH and CURSTATUS and gives 2, with field left at the later one.
int FakeFields::Match(const char* name, FilterField* field) const {
    int found = 0;
    for (const FakeField& f : kFields) {
        // An exact keyword wins at once, even if earlier rows already matched as prefixes.
        if (strcmp(f.keyword, name) == 0) {
            *field = {f.id, f.type, &f};
            return 0;
        }
        if (strncmp(f.keyword, name, strlen(name)) == 0) {
            *field = {f.id, f.type, &f};
            found++;
        }
    }
    return found == 1 ? 0 : found > 1 ? 2 : 1;
}

bool FakeFields::ValueOf(const FilterField& field, const char* name, int32_t* value) const {
    if (field.paramId != 20) return false;
    for (const FakeValue& v : kTypes) {
        if (strcmp(v.keyword, name) == 0 || strcmp(v.label, name) == 0) {
            *value = v.value;
            return true;
        }
    }
    return false;
}

const char* FakeFields::LabelOf(const FilterField& field, int32_t value) const {
    if (field.paramId != 20) return nullptr;
    for (const FakeValue& v : kTypes)
        if (v.value == value) return v.label;
    return nullptr;
}

FakeEntry::FakeEntry() {
    SetText(2016, "SYSTEM.DEF.QUEUE");
    SetText(2013, "abcd");
    SetNumber(3, 5);
    SetNumber(4, 0);
    cells[15] = FilterCell(); // a column without a value
    SetNumber(20, 1);
}

// The cell's text points into the string kept in texts, so setting the same id again can
// invalidate cell copies taken earlier.
void FakeEntry::SetText(int32_t id, const std::string& text) {
    texts[id] = text;
    FilterCell& c = cells[id];
    c.set = true;
    c.text = texts[id].c_str();
    c.length = static_cast<uint16_t>(texts[id].size());
}

void FakeEntry::SetNumber(int32_t id, int32_t number) {
    FilterCell& c = cells[id];
    c.set = true;
    c.number = number;
}

// True means the column exists, not that it holds a value: id 15 is found although nothing was set
// in it.
bool FakeEntry::Cell(const FilterField& field, FilterCell* cell) {
    auto it = cells.find(field.paramId);
    if (it == cells.end()) return false;
    *cell = it->second;
    return true;
}

bool FakeEntry::MarkCell(int32_t paramId, uint16_t state, uint32_t colour) {
    if (!cells.count(paramId)) return false;
    // States accumulate over calls, 1 then 2 giving 3, whereas the colour is that of the last
    // call.
    marks[paramId] |= state;
    markColours[paramId] = colour;
    return true;
}

void FakeEntry::SetSortKey(int key, int32_t number, const char* text, int length) {
    sortNumber[key] = number;
    sortText[key] = text ? std::string(text, length) : std::string();
}

void FakeEntry::AssignCell(const FilterField& field, int32_t number, const char* text, int length) {
    if (text) {
        // The cell has room for 48 characters; a longer text is cut to it.
        SetText(field.paramId, std::string(text, length > 48 ? 48 : length));
    } else {
        SetNumber(field.paramId, number);
    }
}

void FakeSink::ConsoleAdd(const std::string& objectName, int mode, int32_t priority, int32_t type,
                          const std::string* typeText) {
    console.push_back(objectName + "," + std::to_string(mode) + "," + std::to_string(priority) +
                      "," + (typeText ? *typeText : std::to_string(type)));
}

// Null patterns are logged as "(own)", an empty list adds nothing after the prefix, and A and B by
// location give "loc:A;B;".
void FakeSink::SelectSides(const std::vector<std::string>* patterns, bool byLocation) {
    std::string s = byLocation ? "loc:" : "qm:";
    if (!patterns)
        s += "(own)";
    else
        for (const std::string& p : *patterns)
            s += p + ";";
    selections.push_back(s);
}

FakeFileDirectory::FakeFileDirectory(const std::string& prefix) {
    namespace fs = std::filesystem;
    // The object's address keeps directories of coexisting objects with the same prefix apart.
    fs::path dir =
        fs::temp_directory_path() / (prefix + std::to_string(reinterpret_cast<uintptr_t>(this)));
    // An address can recur in a later run, so leftovers are cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    path_ = dir.string();
}

FakeFileDirectory::~FakeFileDirectory() {
    // The error_code overload reports file system errors without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as an empty string.
std::string FakeFileDirectory::Read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// False covers both a missing file and a failed removal.
bool FakeFileDirectory::Remove(const std::string& name) const {
    std::error_code error;
    return std::filesystem::remove(std::filesystem::path(path_) / name, error);
}
