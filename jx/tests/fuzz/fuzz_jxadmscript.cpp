// Script commands as an operator (or TARVO) may write them: read into a command, run by the
// command server, and answered in pieces that end in a completion or failure line.
#include "jxadmscript.h"
#include "jxatstore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JXAdmScript script;
    std::string error;
    JXAdmParseScript(text, &script, &error);
    static const JXATStore pristine("QMZ1", JXPL_XRS);
    JXATStore store = pristine;
    JXAdmServer server(store);
    JXAdmOrigin origin;
    origin.applName = "fuzz";
    JXAdmScriptStyle style;
    style.qmName = "QMZ1";
    std::vector<std::string> pieces;
    JXAdmRunScript(server, text, origin, style, &pieces);
    if (pieces.empty()) std::abort();
    const std::string& end = pieces.back();
    if (end.rfind("VKR9022I", 0) != 0 && end.rfind("VKR9023E", 0) != 0) std::abort();
    return 0;
}
