// Small stand-ins for what a filter is bound to: the fields of a queue list, one list entry
// and a sink that records what the filter did.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "filtlang.h"

// Fields: NAME (text, 2016), DESCR (text, 2013), CURDEPTH (3), CURSTATUS (4), MAXDEPTH (15),
// TYPE (named values: QLOCAL 1 "Local", QALIAS 3 "Alias", QREMOTE 6 "Remote", 20).
class FakeFields : public FilterFields {
  public:
    int Match(const char* name, FilterField* field) const override;
    bool ValueOf(const FilterField& field, const char* name, int32_t* value) const override;
    const char* LabelOf(const FilterField& field, int32_t value) const override;
};

struct FakeEntry : FilterEntry {
    std::map<int32_t, FilterCell> cells;
    std::map<int32_t, std::string> texts;
    std::map<int32_t, uint16_t> marks;
    std::map<int32_t, uint32_t> markColours;
    std::string object = "SYSTEM.DEF.QUEUE";
    uint32_t flags = 0;
    uint32_t fg = 0, bg = 0;
    int32_t sortNumber[2] = {0, 0};
    std::string sortText[2];

    FakeEntry();
    void SetText(int32_t id, const std::string& text);
    void SetNumber(int32_t id, int32_t number);
    bool Cell(const FilterField& field, FilterCell* cell) override;
    std::string ObjectName() override { return object; }
    std::string QueueManagerName() override { return "QM1"; }
    std::string LocationName() override { return "Loc1"; }
    void SetFlags(uint32_t f) override { flags |= f; }
    void ClearFlags(uint32_t f) override { flags &= ~f; }
    void SetColour(bool background, uint32_t colour) override { (background ? bg : fg) = colour; }
    bool MarkCell(int32_t paramId, uint16_t state, uint32_t colour) override;
    void ClearCellMarks() override { marks.clear(); }
    void SetSortKey(int key, int32_t number, const char* text, int length) override;
    void AssignCell(const FilterField& field, int32_t number, const char* text,
                    int length) override;
};

struct FakeSink : FilterSink {
    int alarms = 0, beeps = 0;
    std::vector<std::string> sounds, statuses, errors;
    std::vector<std::vector<std::string>> programs;
    std::vector<std::string> console;
    std::vector<std::string> selections;
    std::vector<std::string> presets;
    int64_t now = 1299067200; // 2 March 2011, 12:00 UTC
    int startResult = 0;

    void Alarm() override { alarms++; }
    void Beep() override { beeps++; }
    void Sound(const std::string& s) override { sounds.push_back(s); }
    int RunProgram(const std::vector<std::string>& argv) override {
        programs.push_back(argv);
        return startResult;
    }
    void OperationError(const std::string& text) override { errors.push_back(text); }
    void Status(const std::string& text, int severity) override {
        statuses.push_back(text + "@" + std::to_string(severity));
    }
    void ConsoleAdd(const std::string& objectName, int mode, int32_t priority, int32_t type,
                    const std::string* typeText) override;
    void SelectSides(const std::vector<std::string>* patterns, bool byLocation) override;
    void PresetField(int32_t paramId, const std::string& text) override {
        presets.push_back(std::to_string(paramId) + "=" + text);
    }
    int64_t Now() override { return now; }
};

// The named filters of a test.
struct FakeLibrary : FilterLibrary {
    std::map<std::string, std::string> filters;
    bool Find(const std::string& name, std::string* text) const override {
        auto it = filters.find(name);
        if (it == filters.end()) return false;
        *text = it->second;
        return true;
    }
};

// A directory of its own for the files a test's filters write, emptied when made and removed
// with the object.
class FakeFileDirectory {
  public:
    explicit FakeFileDirectory(const std::string& prefix);
    ~FakeFileDirectory();
    FakeFileDirectory(const FakeFileDirectory&) = delete;
    FakeFileDirectory& operator=(const FakeFileDirectory&) = delete;
    const std::string& Path() const { return path_; }
    // The bytes of a file in it; empty when there is none.
    std::string Read(const std::string& name) const;
    // Removes a file in it: false when that fails (as it does while a file is open).
    bool Remove(const std::string& name) const;

  private:
    std::string path_;
};
