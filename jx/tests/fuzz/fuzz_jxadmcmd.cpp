// The command server as any application may reach it: every request, however malformed, gets
// replies that are themselves well-formed command messages, the last one marked last.
#include "jxadm.h"
#include "jxatstore.h"
#include "jxwpcf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of one store made from the tables: making it costs more than the request.
    static const JXATStore pristine;
    JXATStore store = pristine;
    JXAdmServer server(store);
    JXAdmOrigin origin;
    origin.applName = "fuzz";
    origin.user = "fuzz";
    JXAdmReplies replies;
    server.Handle(data, size, origin, &replies);
    for (size_t i = 0; i < replies.messages.size(); ++i) {
        JXWPcfMessage m;
        size_t at = 0;
        const std::vector<uint8_t>& r = replies.messages[i];
        if (JXWPcfParse(r.data(), r.size(), &m, &at) != 0) std::abort();
        bool last = i + 1 == replies.messages.size();
        if ((m.header.Control == JXCFC_LAST) != last) std::abort();
    }
    return 0;
}
