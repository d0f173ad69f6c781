// Recording stand-ins for the dialog tables' lookups and command building and for the script
// conversion, for the road's tests that run without the real tables. A test that links the
// real tables and the real conversion leaves this file out.
#include "roadfakes.h"

#include "fakejx.h"

#include "cs.h"
#include "pcfmsg.h"
#include "accesshooks.h"

#include <cstring>
#include <ctime>
#include <string>

namespace {
void Record(const char* name, const Location* location, const std::string& detail = "") {
    FakeRecord(name, location, detail);
}

void PCFInitAllDataSizes() {}

// Logs the command looked up and finds no template for it.
DialogTemplate* PCFFindDefByCommand(int32_t command, int) {
    Record("PCFFindDefByCommand", nullptr, std::to_string(command));
    return nullptr;
}

// A null message asks for the length alone, yet the call is still logged and the cursor in count
// still moves on. With commandsPerAction 3, a cursor of -1 becomes 0, then 1, then -1 again, which
// tells the caller that the third command was the last; with 1 it is -1 after the first call.
int PCFBuildCommand(void* message, Location* location, void*, uint32_t, uint32_t, DialogTemplate*,
                    ListColumn*, DialogAction* action, ObjectRecord*, int32_t* count,
                    int32_t* length, char* errorText, char* objectName) {
    Record("PCFBuildCommand", location, std::to_string(action->command));
    // A failed build leaves count, length and objectName as the caller had them.
    if (RoadFakes.buildResult) {
        strcpy(errorText, "build failed");
        return RoadFakes.buildResult;
    }
    strcpy(objectName, "OBJ.NAME");
    auto extra = RoadFakes.parameters.find(action->command);
    bool hasExtra = extra != RoadFakes.parameters.end();
    if (message) {
        PCFHeader h = MakeCommandHeader(JXCFT_COMMAND, action->command, JXCFC_LAST);
        // The parameter count comes from the test and is not worked out from the bytes, so the two
        // must be kept in step in RoadFakes.parameters.
        if (hasExtra) h.ParameterCount = extra->second.second;
        memcpy(message, &h, sizeof(h));
        if (hasExtra)
            memcpy(static_cast<char*>(message) + sizeof(h), extra->second.first.data(),
                   extra->second.first.size());
    }
    *length = PCF_HEADER_LENGTH + (hasExtra ? static_cast<int32_t>(extra->second.first.size()) : 0);
    // The element cursor as the real builder walks it: -1 before the first command, left
    // below 0 by the last one.
    int index = *count + 1;
    *count = index + 1 >= RoadFakes.commandsPerAction ? -1 : index;
    return 0;
}

void PCFStoreReplyInt(DialogWords*, int32_t value) {
    Record("PCFStoreReplyInt", nullptr, std::to_string(value));
}

// Finds no field for any id, so callers take their path for an unknown one.
FieldEntry* PCFFindFieldDef(uint32_t, uint32_t, FieldEntry*, int32_t) {
    return nullptr;
}

const char* PCFFieldText(FieldEntry*, ObjectRecord*, int, char* buffer) {
    strcpy(buffer, "FIELD");
    return buffer;
}

// Every id other than 10119 gets compareB, not just 10120. The copy is unbounded: the buffer must
// hold the test's text and its terminator.
const char* PCFGetFieldText(int32_t parameterId, DialogWords*, char* buffer) {
    strcpy(buffer, parameterId == 10119 ? RoadFakes.compareA.c_str() : RoadFakes.compareB.c_str());
    return buffer;
}

} // namespace

// Swaps the caller's message for a new block, which the caller then owns; the old one must come
// from the same allocator, since CSFreeMem releases it. The length is 12, the characters of
// "DISPLAY QMGR" without a terminator.
int PCFBuildScriptCommand(ScriptReplyState* state, const uint32_t*, DialogTemplate*, void** message,
                          int32_t* length) {
    Record("PCFBuildScriptCommand", nullptr, std::to_string(state->command));
    if (RoadFakes.scriptBuildResult) return RoadFakes.scriptBuildResult;
    const char text[] = "DISPLAY QMGR";
    auto* block = static_cast<char*>(CSGetMem(sizeof(text) - 1));
    // Leaves before the old message is freed, so on failure the caller still holds it.
    if (!block) return 2071;
    memcpy(block, text, sizeof(text) - 1);
    CSFreeMem(*message);
    *message = block;
    *length = sizeof(text) - 1;
    return 0;
}

int ParseScriptReply(ScriptReplyState* state, const uint32_t*, char** data, int32_t* length,
                     int* replaced) {
    // Logged before the conversion, because the test's function may change both the pointer and
    // the length. The piece is taken by length and needs no terminator.
    Record("ParseScriptReply", nullptr, std::string(*data, static_cast<size_t>(*length)));
    *replaced = 0;
    if (RoadFakes.parseScript) return RoadFakes.parseScript(state, data, length, replaced);
    state->done = 1;
    return 0;
}

namespace {

// Answers 1 for allowed and 0 for refused. A null action is allowed and logged with an empty
// detail.
int PCFActionAllowed(Location* location, DialogAction* action) {
    Record("PCFActionAllowed", location, action ? std::to_string(action->command) : "");
    return !(action && RoadFakes.refusedCommand && action->command == RoadFakes.refusedCommand);
}

} // namespace

void RoadTableFakesInstall() {
    AccessDialogTables.initAllDataSizes = PCFInitAllDataSizes;
    AccessDialogTables.findDefByCommand = PCFFindDefByCommand;
    AccessDialogTables.findFieldDef = PCFFindFieldDef;
    AccessDialogTables.fieldText = PCFFieldText;
    AccessDialogTables.getFieldText = PCFGetFieldText;
    AccessDialogCommands.buildCommand = PCFBuildCommand;
    AccessDialogCommands.actionAllowed = PCFActionAllowed;
    AccessDialogReplies.storeReplyInt = PCFStoreReplyInt;
    // Reads RoadFakes.clock at each call, so a test can move the time after the fakes are
    // installed.
    PCFTickClock = [] {
        return RoadFakes.clock ? RoadFakes.clock : static_cast<int32_t>(time(nullptr));
    };
}

namespace {

// The fakes are in force for the whole test program, as the tables they stand for are.
const bool RoadTableFakesInstalled = (RoadTableFakesInstall(), true);

} // namespace
