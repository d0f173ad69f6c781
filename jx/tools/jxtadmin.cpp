// Administration requests over the wire protocol, authenticated by the token file that only
// the queue manager's owner can read.
#include "jxtadmin.h"

#include <cstdio>

#include "jxwire.h"
#include "jxwproto.h"
#include "jxwsock.h"

// True means only that the file could be opened. The limit is tested before a chunk is appended,
// not inside it, so it stops further reading rather than cutting the result: with a limit of 64, a
// 5000-byte file still yields its first 4096 bytes. Callers that need an exact size must check it
// themselves.
bool JXTReadFile(const std::string& path, std::string* out, size_t limit) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[4096];
    size_t n;
    out->clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && out->size() < limit)
        out->append(buffer, n);
    std::fclose(f);
    return true;
}

namespace {

// Sends a request and reads its reply frame; false when the link failed.
bool JXTExchange(JXWSock sock, JXWAssembler& assembler, JXWBuilder& request,
                 std::vector<uint8_t>* frame) {
    const std::vector<uint8_t>& out = request.Finish();
    if (JXWSendAll(sock, out.data(), out.size()) != JXWS_OK) return false;
    return JXWReadFrame(sock, &assembler, frame, 60000, 30000) == JXWS_OK;
}

} // namespace

std::string JXTJoin(const std::string& dir, const std::string& name) {
#ifdef _WIN32
    return dir + "\\" + name;
#else
    return dir + "/" + name;
#endif
}

bool JXTFindQm(const std::string& dataDir, const std::string& qm, JXWDirEntry* entry) {
    // The directory is read again on each call, and the first entry with this exact name wins. On
    // no match the caller's entry is left untouched.
    for (const JXWDirEntry& e : JXWReadDirectory(JXTJoin(dataDir, JXW_DIR_FILE))) {
        if (e.qmName == qm) {
            *entry = e;
            return true;
        }
    }
    return false;
}

// The reason is preset to "not available", so an unknown manager, a failed connect or a broken
// link can just return or fall through. Text is emptied first so no old message survives.
JXLONG JXTAdmin(const std::string& dataDir, const std::string& qm, const std::string& cmd,
                const std::vector<std::string>& args, std::string* text, JXLONG* reason) {
    text->clear();
    *reason = JXRC_Q_MGR_NOT_AVAILABLE;
    JXWDirEntry entry;
    if (!JXTFindQm(dataDir, qm, &entry)) return JXCC_FAILED;
    std::string token;
    std::string keyPath = JXTJoin(JXTJoin(dataDir, JXWDiskName(qm)), "admin.key");
    // The length must match exactly; a token file with even a trailing newline is refused before
    // any connection is made.
    if (!JXTReadFile(keyPath, &token, 64) || token.size() != JXW_ADMIN_TOKEN_SIZE) {
        *reason = JXRC_NOT_AUTHORIZED;
        *text = "cannot read " + keyPath;
        return JXCC_FAILED;
    }
    JXWSockStartup();
    JXWSock sock = JXW_NO_SOCK;
    if (JXWConnect(entry.host, entry.port, 5000, &sock) != JXWS_OK) return JXCC_FAILED;
    JXWAssembler assembler;
    std::vector<uint8_t> frame;
    JXWBuilder hello(JXWOP_HELLO, 1);
    hello.AddI32(JXWT_VERSION, int32_t(JXW_VERSION));
    hello.AddI32(JXWT_BINDING, JXWB_TOOL);
    hello.AddString(JXWT_APPL_NAME, "jxqmctl");
    hello.AddI32(JXWT_APPL_TYPE, JXAT_UNIX);
    hello.AddBytes(JXWT_ADMIN_TOKEN, token.data(), token.size());
    JXLONG cc = JXCC_FAILED;
    // The hello carries the token and must be answered before the command goes out on the same
    // socket.
    if (JXTExchange(sock, assembler, hello, &frame)) {
        JXWBuilder admin(JXWOP_ADMIN, 2);
        admin.AddString(JXWT_ADMIN_CMD, cmd);
        for (const std::string& a : args)
            admin.AddString(JXWT_ARG, a);
        if (JXTExchange(sock, assembler, admin, &frame)) {
            JXWReader r(frame.data(), frame.size());
            int32_t code = JXCC_FAILED, why = JXRC_PROTOCOL_ERROR;
            // Both codes must be read before either is stored, so a reply lacking one leaves the
            // call failed with the preset reason.
            if (r.Status() == JXW_OK && !r.GetI32(JXWT_CC, &code) && !r.GetI32(JXWT_REASON, &why)) {
                cc = code;
                *reason = why;
                r.GetStringOr(JXWT_TEXT, "", text, 1u << 24);
            }
        }
    }
    // Nothing returns between the connect and here, so the socket is closed on failed exchanges
    // too.
    JXWClose(sock);
    return cc;
}

// The table is built by including the constant list with JXC defined to emit rows. The family test
// matters because rows of other families may share a number. An unlisted reason comes back as
// decimal digits.
std::string JXTReasonName(JXLONG reason) {
    static const JXConstRow rows[] = {
#define JXC JXC_AS_ROW
#include "jxconst.def"
#undef JXC
    };
    for (const JXConstRow& row : rows)
        if ((row.family == JXFAM_RC || row.family == JXFAM_RCCF) && row.value == reason)
            return row.name;
    return std::to_string(reason);
}
