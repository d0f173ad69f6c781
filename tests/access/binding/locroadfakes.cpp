// Recording stand-ins for the location threads, the pending requests and the command
// templates, for the tests of the location code that run without the road of a request.
#include "locfakes.h"

#include "cs.h"

#include <cstring>

namespace {

void Record(const char* name, const Location* location, const std::string& detail = "") {
    FakeRecord(name, location, detail);
}

} // namespace

int StartPutThread(Location* location) {
    Record("StartPutThread", location);
    location->putState = LT_RUNNING | LT_START_ASKED;
    return 0;
}
int EndPutThread(Location* location) {
    Record("EndPutThread", location);
    if (Fakes.endPutStopsThread) location->putState = 0;
    return 0;
}
int EndGetThread(Location* location) {
    Record("EndGetThread", location);
    return 0;
}
int FormatObjectTemplate(char** result, DialogWords*, Location* location, int,
                         const char* commandTemplate) {
    Record("FormatObjectTemplate", location, commandTemplate);
    *result = static_cast<char*>(CSGetMem(16));
    if (*result) strcpy(*result, "started");
    return 1;
}
namespace {

int PCFInquireDefaults(Location* location, int restart) {
    Record("PCFInquireDefaults", location, std::to_string(restart));
    return 0;
}

// The fake is in force for the whole test program.
const bool InquireInstalled = (AccessDialogCommands.inquireDefaults = PCFInquireDefaults, true);

} // namespace
void ExpireScriptReplies(int32_t now) {
    Record("ExpireScriptReplies", nullptr, std::to_string(now));
}
void FreeLocationRequests(Location* location) {
    Record("FreeLocationRequests", location, std::to_string(CSLockDepth(CS_LOCK_REPLIES)));
}
