// Checks of the structures a caller passes: readable (and writable where the call writes back)
// for the length of the version it states, with the right identifier and a known version.
#pragma once

#include <string>

#include "jxapi.h"
#include "jxwtext.h"

// 0, or the reason for the structure when the check fails. version receives the stated
// version; length the bytes that version covers.
JXLONG JXLCheckMd(JXMD* md, bool write, JXLONG* version, size_t* length);
JXLONG JXLCheckOd(JXOD* od, JXLONG* version, size_t* length);
JXLONG JXLCheckGmo(JXGMO* gmo, JXLONG* version, size_t* length);
JXLONG JXLCheckPmo(JXPMO* pmo, JXLONG* version, size_t* length);
JXLONG JXLCheckSd(JXSD* sd);
JXLONG JXLCheckSro(JXSRO* sro);
JXLONG JXLCheckCno(const JXCNO* cno, JXLONG* version);
JXLONG JXLCheckCd(const JXCD* cd, JXLONG* version);
JXLONG JXLCheckCsp(const JXCSP* csp);
JXLONG JXLCheckSco(const JXSCO* sco);
JXLONG JXLCheckSts(JXSTS* sts);

// An input string described by a JXCHARV inside the structure at base (for offsets).
JXLONG JXLReadCharv(const JXCHARV& cv, const void* base, std::string* out);
// An output string: checks the buffer (when VSBufSize > 0) is writable.
JXLONG JXLCheckCharvOut(const JXCHARV& cv, void* base);
// Writes text into an output JXCHARV (as much as fits) and sets VSLength to its full length.
void JXLWriteCharv(JXCHARV* cv, void* base, const std::string& text);

// A pointer or, when it is null and the offset is not, base + offset.
const void* JXLPointer(const void* ptr, JXLONG offset, const void* base);
