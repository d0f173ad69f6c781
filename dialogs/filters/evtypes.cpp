// The event types' table (evtypes.h): looked up by the start of a label, grown by the types
// filters name. A grown table replaces the old one in every attribute of event types; the old
// one is kept, since another thread may be reading it. Both are read and grown under
// EventDefLock (lock 6), which the event readers hold while their filters run.
#include "evtypes.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "csmem.h"
#include "pcftab.h"

namespace {

constexpr int32_t kEventTypeField = 10064;

// Owner of everything below: EventDefLock (lock 6).
class EtxHold {
  public:
    EtxHold() { CSLock(CS_LOCK_EVENT_DEFS); }
    ~EtxHold() { CSUnlock(CS_LOCK_EVENT_DEFS); }
    EtxHold(const EtxHold&) = delete;
    EtxHold& operator=(const EtxHold&) = delete;
};
const ValueEntry* EtxTable = nullptr;
std::deque<std::vector<ValueEntry>> EtxGrown; // every table made here, the last in use
std::deque<std::string> EtxTexts;             // labels of the added types
std::string EtxLastText;                      // the last text looked up, and its number
int32_t EtxLastNumber = 0;
int32_t EtxNextOwn = EVENT_TYPE_FIRST_OWN;

const ValueEntry* EtxCurrent() {
    if (EtxTable) return EtxTable;
    size_t count = 0;
    AttributeDef* attributes = PCFAttributes(&count, nullptr);
    for (size_t i = 0; attributes && i < count; ++i)
        if (attributes[i].parameterId == kEventTypeField && attributes[i].values)
            return EtxTable = attributes[i].values;
    return nullptr;
}

void EtxPublish(const ValueEntry* table) {
    const ValueEntry* old = EtxTable;
    size_t count = 0;
    AttributeDef* attributes = PCFAttributes(&count, nullptr);
    for (size_t i = 0; attributes && i < count; ++i)
        if (attributes[i].parameterId == kEventTypeField && attributes[i].values == old)
            attributes[i].values = const_cast<ValueEntry*>(table);
    EtxTable = table;
}

} // namespace

const ValueEntry* EventTypeTable() {
    EtxHold hold;
    return EtxCurrent();
}

int32_t EventTypeNumber(const char* text) {
    EtxHold hold;
    if (!EtxLastText.empty() && EtxLastText == text) return EtxLastNumber;
    const ValueEntry* table = EtxCurrent();
    size_t n = std::strlen(text);
    size_t rows = 0;
    for (const ValueEntry* row = table; row && row->label && row->label[0]; ++row, ++rows) {
        if (std::strncmp(row->label, text, n) != 0) continue;
        EtxLastText = text;
        return EtxLastNumber = row->value;
    }
    // Every table made is kept (a reader may hold it), so the types added are bounded.
    if (EtxNextOwn - EVENT_TYPE_FIRST_OWN >= EVENT_TYPE_OWN_MAX) return 0;
    std::vector<ValueEntry> grown(table, table + rows);
    EtxTexts.emplace_back(text);
    const char* label = EtxTexts.back().c_str();
    int32_t number = EtxNextOwn++;
    grown.push_back(ValueEntry{{0, 0}, {0, 0}, number, label, label, 0});
    grown.push_back(ValueEntry{{0, 0}, {0, 0}, 0, "", "", 0});
    EtxGrown.push_back(std::move(grown));
    EtxPublish(EtxGrown.back().data());
    EtxLastText = text;
    return EtxLastNumber = number;
}
