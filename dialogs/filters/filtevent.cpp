// An event definition's filter against one event message: the program's fields bound to the
// parameters of the same ids in the command-format message, evaluated in a context of its own
// that ends with the evaluation (its files closed, its variables gone). The event monitoring
// calls it on the reader threads; nothing here touches a window.
#include "filter.h"

#include <cstring>

#include "pcfmsg.h"

namespace {

// The message as the entry the filter reads. Only its cells are read: an event filter has no
// list entry to colour, sort or assign to.
class FEvMessageEntry : public FilterReadOnlyEntry {
  public:
    FEvMessageEntry(const void* message, int32_t length) : message_(message), length_(length) {}
    bool Cell(const FilterField& field, FilterCell* cell) override {
        *cell = {};
        int32_t* lengthField = nullptr;
        int32_t valueLength = 0;
        auto* value = static_cast<const char*>(
            PCFMsgFind(message_, &lengthField, field.paramId, length_, &valueLength));
        if (!value) return true; // an absent parameter leaves the name unset
        if (lengthField) {
            // Texts, with the trailing blanks, tabs, line ends and zeros of a fixed-width
            // field left out; byte strings as they are.
            bool trim = field.fieldType == 4 || field.fieldType == 5;
            while (trim && valueLength > 0 &&
                   (value[valueLength - 1] == '\0' ||
                    std::strchr(" \t\r\n", value[valueLength - 1]) != nullptr))
                --valueLength;
            cell->set = true;
            cell->text = value;
            cell->length = static_cast<uint16_t>(valueLength > 0xFFFF ? 0xFFFF : valueLength);
            return true;
        }
        if (valueLength < 4) return true;
        cell->set = true;
        std::memcpy(&cell->number, value, 4);
        return true;
    }
    std::string ObjectName() override { return {}; }

  private:
    const void* message_;
    int32_t length_;
};

} // namespace

int FilterEvaluateEvent(const FilterProgram* program, const void* message, int32_t length,
                        FilterSink* sink, const char* fileDirectory, int32_t* result) {
    *result = 1;
    if (!program) return 0;
    FilterContext context;
    context.sink = sink;
    if (fileDirectory) context.fileDirectory = fileDirectory;
    FilterResetContext(&context, program, 0);
    FEvMessageEntry entry(message, length);
    context.entry = &entry;
    std::string error;
    FilterBindEntry(&context, &error); // the entry answers every field, set or not
    context.entry = nullptr;
    FilterEvaluate(program, &context, result);
    return 0;
}
