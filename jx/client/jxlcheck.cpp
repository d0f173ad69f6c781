// Structure checks: identifier, version and the memory each version covers.
#include "jxlcheck.h"

#include <cstring>

#include "jxlprobe.h"

namespace {

// Reads identifier and version when the first 8 bytes are readable; 0 when they are not.
JXLONG JXLHead(const void* p, const char* id, JXLONG* version) {
    // Identifier and version take four bytes each, so one 8-byte probe covers both reads below. On
    // either failure version is left untouched, which is why callers test the result before they
    // look at it.
    if (!JXLCanRead(p, 8)) return 0;
    if (std::memcmp(p, id, 4) != 0) return 0;
    std::memcpy(version, static_cast<const char*>(p) + 4, 4);
    return 1;
}

// Shared check for the structures whose length grows with their version. lengths holds one entry
// per version, oldest first, and must have maxVersion entries. Any failure gives the caller's
// reason and leaves version and length unset; length may be null, version may not.
JXLONG JXLVersioned(void* p, const char* id, const JXLONG* lengths, JXLONG maxVersion, bool write,
                    JXLONG reason, JXLONG* version, size_t* length) {
    JXLONG v = 0;
    // The range test has to come before the table lookup, since the version is whatever the
    // caller's memory holds: 0 would index lengths[-1].
    if (!JXLHead(p, id, &v) || v < 1 || v > maxVersion) return reason;
    size_t n = size_t(lengths[v - 1]);
    // Only the stated version's bytes are probed, so a program built with an older, shorter
    // structure passes: version 1 needs lengths[0] bytes and no more.
    if (!JXLCanRead(p, n) || (write && !JXLCanWrite(p, n))) return reason;
    *version = v;
    if (length) *length = n;
    return 0;
}

} // namespace

// write is false when the call only reads the descriptor, which lets one in read-only memory pass.
JXLONG JXLCheckMd(JXMD* md, bool write, JXLONG* version, size_t* length) {
    static const JXLONG lengths[] = {JXMD_LENGTH_1, JXMD_LENGTH_2};
    return JXLVersioned(md, JXMD_STRUC_ID, lengths, 2, write, JXRC_MD_ERROR, version, length);
}

// Both version and length must be given, and they are set only on success.
JXLONG JXLCheckOd(JXOD* od, JXLONG* version, size_t* length) {
    static const JXLONG lengths[] = {JXOD_LENGTH_1, JXOD_LENGTH_2, JXOD_LENGTH_3, JXOD_LENGTH_4};
    size_t n = 0;
    JXLONG v = 0;
    JXLONG rc = JXLVersioned(od, JXOD_STRUC_ID, lengths, 4, true, JXRC_OD_ERROR, &v, &n);
    if (rc) return rc;
    // Structures laid out for 4-byte pointers are longer in a 64-bit build.
    if (sizeof(void*) != 4 && v == 4) n = sizeof(JXOD);
    // This second probe matters when n has grown to sizeof(JXOD), because the bytes past the
    // table's length have not been checked yet.
    if (!JXLCanWrite(od, n)) return JXRC_OD_ERROR;
    *version = v;
    *length = n;
    return 0;
}

JXLONG JXLCheckGmo(JXGMO* gmo, JXLONG* version, size_t* length) {
    static const JXLONG lengths[] = {JXGMO_LENGTH_1, JXGMO_LENGTH_2, JXGMO_LENGTH_3,
                                     JXGMO_LENGTH_4};
    return JXLVersioned(gmo, JXGMO_STRUC_ID, lengths, 4, true, JXRC_GMO_ERROR, version, length);
}

// Here length must not be null, although the shared check allows it: the 64-bit branch writes
// through it.
JXLONG JXLCheckPmo(JXPMO* pmo, JXLONG* version, size_t* length) {
    static const JXLONG lengths[] = {JXPMO_LENGTH_1, JXPMO_LENGTH_2, JXPMO_LENGTH_3};
    JXLONG rc =
        JXLVersioned(pmo, JXPMO_STRUC_ID, lengths, 3, true, JXRC_PMO_ERROR, version, length);
    // By this point version and length are already filled in, so a failure of the wider probe
    // leaves them set; they count only when the result is 0.
    if (!rc && sizeof(void*) != 4 && *version >= 2) {
        *length = *version == 2 ? offsetof(JXPMO, OriginalMsgHandle) : sizeof(JXPMO);
        if (!JXLCanWrite(pmo, *length)) return JXRC_PMO_ERROR;
    }
    return rc;
}

JXLONG JXLCheckSd(JXSD* sd) {
    JXLONG v = 0;
    if (!JXLHead(sd, JXSD_STRUC_ID, &v) || v != JXSD_VERSION_1) return JXRC_SD_ERROR;
    if (!JXLCanRead(sd, sizeof(JXSD)) || !JXLCanWrite(sd, sizeof(JXSD))) return JXRC_SD_ERROR;
    return 0;
}

JXLONG JXLCheckSro(JXSRO* sro) {
    JXLONG v = 0;
    if (!JXLHead(sro, JXSRO_STRUC_ID, &v) || v != JXSRO_VERSION_1) return JXRC_SRO_ERROR;
    if (!JXLCanWrite(sro, sizeof(JXSRO))) return JXRC_SRO_ERROR;
    return 0;
}

// Checks readability only, as the structure is const; pointers and offsets inside it are not
// followed here.
JXLONG JXLCheckCno(const JXCNO* cno, JXLONG* version) {
    JXLONG v = 0;
    if (!JXLHead(cno, JXCNO_STRUC_ID, &v) || v < 1 || v > 5) return JXRC_CNO_ERROR;
    // Each version ends where the first field of the next one begins, so the offsets follow the
    // build's own pointer size. Version 3, for example, is readable up to SSLConfigPtr.
    static const size_t lengths[] = {offsetof(JXCNO, ClientConnOffset), offsetof(JXCNO, ConnTag),
                                     offsetof(JXCNO, SSLConfigPtr), offsetof(JXCNO, ConnectionId),
                                     sizeof(JXCNO)};
    if (!JXLCanRead(cno, lengths[v - 1])) return JXRC_CNO_ERROR;
    *version = v;
    return 0;
}

JXLONG JXLCheckCd(const JXCD* cd, JXLONG* version) {
    JXLONG v = 0;
    if (!JXLHead(cd, JXCD_STRUC_ID, &v) || v < 1 || v > 8) return JXRC_CD_ERROR;
    // The whole structure of its version must be there, and from version 3 on it says its
    // length itself, which must be its version's.
    static const size_t lengths[] = {JXCD_LENGTH_1, JXCD_LENGTH_2, JXCD_LENGTH_3, JXCD_LENGTH_4,
                                     JXCD_LENGTH_5, JXCD_LENGTH_6, JXCD_LENGTH_7, JXCD_LENGTH_8};
    if (!JXLCanRead(cd, lengths[v - 1])) return JXRC_CD_ERROR;
    // StrucLength may be read only after the probe above. A negative value turns into a huge
    // size_t and so fails the comparison too.
    if (v >= 3 && size_t(cd->StrucLength) != lengths[v - 1]) return JXRC_CD_ERROR;
    *version = v;
    return 0;
}

JXLONG JXLCheckCsp(const JXCSP* csp) {
    JXLONG v = 0;
    if (!JXLHead(csp, JXCSP_STRUC_ID, &v) || v != JXCSP_VERSION_1) return JXRC_CSP_ERROR;
    if (!JXLCanRead(csp, sizeof(JXCSP))) return JXRC_CSP_ERROR;
    if (csp->AuthenticationType != JXCSP_AUTH_NONE &&
        csp->AuthenticationType != JXCSP_AUTH_USER_ID_AND_PWD)
        return JXRC_CSP_ERROR;
    return 0;
}

// Every failure, including one in an authentication record, is reported as a connect options
// error.
JXLONG JXLCheckSco(const JXSCO* sco) {
    JXLONG v = 0;
    if (!JXLHead(sco, JXSCO_STRUC_ID, &v) || v != JXSCO_VERSION_1) return JXRC_CNO_ERROR;
    if (!JXLCanRead(sco, sizeof(JXSCO))) return JXRC_CNO_ERROR;
    // The count is bounded before the loop, which limits how much memory a bad value can make it
    // walk.
    if (sco->AuthInfoRecCount < 0 || sco->AuthInfoRecCount > 64) return JXRC_CNO_ERROR;
    const JXAIR* air =
        static_cast<const JXAIR*>(JXLPointer(sco->AuthInfoRecPtr, sco->AuthInfoRecOffset, sco));
    // A count of 0 needs no array, so a null address is refused only when records are announced.
    if (sco->AuthInfoRecCount > 0 && !air) return JXRC_CNO_ERROR;
    for (JXLONG i = 0; i < sco->AuthInfoRecCount; ++i) {
        JXLONG av = 0;
        // Records are checked one at a time, head first, so a count larger than the real array
        // stops at the first entry that is unreadable or lacks the identifier.
        if (!JXLHead(air + i, JXAIR_STRUC_ID, &av) || av != JXAIR_VERSION_1 ||
            !JXLCanRead(air + i, sizeof(JXAIR)))
            return JXRC_CNO_ERROR;
    }
    return 0;
}

JXLONG JXLCheckSts(JXSTS* sts) {
    JXLONG v = 0;
    if (!JXLHead(sts, JXSTS_STRUC_ID, &v) || v != JXSTS_VERSION_1) return JXRC_STS_ERROR;
    if (!JXLCanWrite(sts, sizeof(JXSTS))) return JXRC_STS_ERROR;
    return 0;
}

const void* JXLPointer(const void* ptr, JXLONG offset, const void* base) {
    // The pointer wins when both are given. An offset of 0 or less counts as absent and yields
    // null, so callers must test the result.
    if (ptr) return ptr;
    if (offset > 0) return static_cast<const char*>(base) + offset;
    return nullptr;
}

// out is emptied first, so it is an empty string after any failure. Zero length is a valid empty
// string whatever the pointer holds; negative lengths are refused, so no terminator is ever
// searched for.
JXLONG JXLReadCharv(const JXCHARV& cv, const void* base, std::string* out) {
    out->clear();
    if (cv.VSLength == 0) return 0;
    if (cv.VSLength < 0 || cv.VSLength > JXCHARV_MAX_VSLENGTH) return JXRC_CHARV_ERROR;
    // A VSBufSize of 0 skips this test: length 10 with size 0 passes, with size 8 it fails.
    if (cv.VSBufSize > 0 && cv.VSLength > cv.VSBufSize) return JXRC_CHARV_ERROR;
    if (cv.VSOffset < 0) return JXRC_CHARV_ERROR;
    const char* p = static_cast<const char*>(JXLPointer(cv.VSPtr, cv.VSOffset, base));
    if (!p || !JXLCanRead(p, size_t(cv.VSLength))) return JXRC_CHARV_ERROR;
    out->assign(p, size_t(cv.VSLength));
    return 0;
}

JXLONG JXLCheckCharvOut(const JXCHARV& cv, void* base) {
    // Size 0 means the caller wants no text back and is accepted without looking at the address.
    if (cv.VSBufSize <= 0) return cv.VSBufSize < 0 ? JXRC_CHARV_ERROR : 0;
    if (cv.VSOffset < 0) return JXRC_CHARV_ERROR;
    void* p = const_cast<void*>(JXLPointer(cv.VSPtr, cv.VSOffset, base));
    if (!p || !JXLCanWrite(p, size_t(cv.VSBufSize))) return JXRC_CHARV_ERROR;
    return 0;
}

// Does no probing of its own, so JXLCheckCharvOut must have accepted the same cv and base
// beforehand.
void JXLWriteCharv(JXCHARV* cv, void* base, const std::string& text) {
    if (cv->VSBufSize > 0) {
        char* p = static_cast<char*>(const_cast<void*>(JXLPointer(cv->VSPtr, cv->VSOffset, base)));
        // Copies the smaller of the two sizes and adds no terminator: 10 characters into a 4-byte
        // buffer store 4.
        size_t n = text.size() < size_t(cv->VSBufSize) ? text.size() : size_t(cv->VSBufSize);
        if (p) std::memcpy(p, text.data(), n);
    }
    // Set even when nothing was copied. A VSLength above VSBufSize, 10 against 4 in that case,
    // tells the caller the text was cut and how large a buffer it needs.
    cv->VSLength = JXLONG(text.size());
}
