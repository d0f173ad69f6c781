// The exports of "jxm.dll" and "jxic32.dll": each entry point hands its arguments to the client
// core with this library's binding (JXDLL_BINDING). The .def file names what is exported.
#include "jxlapi.h"

#ifndef JXDLL_BINDING
#error "JXDLL_BINDING must be JXL_SERVER or JXL_CLIENT"
#endif

extern "C" {

// Both result pointers go to the core as they came: nothing here reads, writes or tests them, so a
// null or bad one is the core's to handle. The binding is a macro fixed when the library is built,
// so the same source serves either binding and a caller cannot choose it per call.
void JXENTRY JXBACK(JXHCONN Hconn, JXLONG* CompCode, JXLONG* Reason) {
    JXLBack(JXDLL_BINDING, Hconn, CompCode, Reason);
}

// The object handle travels by address, unlike in JXGET or JXPUT, so the core is able to change
// the caller's variable and not just read it.
void JXENTRY JXCLOSE(JXHCONN Hconn, JXHOBJ* Hobj, JXLONG Options, JXLONG* CompCode,
                     JXLONG* Reason) {
    JXLClose(JXDLL_BINDING, Hconn, Hobj, Options, CompCode, Reason);
}

void JXENTRY JXCMIT(JXHCONN Hconn, JXLONG* CompCode, JXLONG* Reason) {
    JXLCmit(JXDLL_BINDING, Hconn, CompCode, Reason);
}

// The name is passed as a bare pointer, with no copy and no length; how far it may be read is
// decided behind this call.
void JXENTRY JXCONN(const char* QMgrName, JXHCONN* Hconn, JXLONG* CompCode, JXLONG* Reason) {
    JXLConn(JXDLL_BINDING, QMgrName, Hconn, CompCode, Reason);
}

// JXCONN with one more argument: ConnectOpts sits between the name and the handle address, and the
// core has a separate function for this form.
void JXENTRY JXCONNX(const char* QMgrName, JXCNO* ConnectOpts, JXHCONN* Hconn, JXLONG* CompCode,
                     JXLONG* Reason) {
    JXLConnx(JXDLL_BINDING, QMgrName, ConnectOpts, Hconn, CompCode, Reason);
}

// Takes the address of the connection handle, where JXBACK and JXCMIT take its value.
void JXENTRY JXDISC(JXHCONN* Hconn, JXLONG* CompCode, JXLONG* Reason) {
    JXLDisc(JXDLL_BINDING, Hconn, CompCode, Reason);
}

// BufferLength and Buffer are handed on as a pair and are not checked against each other here.
// DataLength is a separate output, apart from the completion code and reason.
void JXENTRY JXGET(JXHCONN Hconn, JXHOBJ Hobj, JXMD* MsgDesc, JXGMO* GetMsgOpts,
                   JXLONG BufferLength, void* Buffer, JXLONG* DataLength, JXLONG* CompCode,
                   JXLONG* Reason) {
    JXLGet(JXDLL_BINDING, Hconn, Hobj, MsgDesc, GetMsgOpts, BufferLength, Buffer, DataLength,
           CompCode, Reason);
}

void JXENTRY JXINQ(JXHCONN Hconn, JXHOBJ Hobj, JXLONG SelectorCount, const JXLONG* Selectors,
                   JXLONG IntAttrCount, JXLONG* IntAttrs, JXLONG CharAttrLength, char* CharAttrs,
                   JXLONG* CompCode, JXLONG* Reason) {
    JXLInq(JXDLL_BINDING, Hconn, Hobj, SelectorCount, Selectors, IntAttrCount, IntAttrs,
           CharAttrLength, CharAttrs, CompCode, Reason);
}

void JXENTRY JXOPEN(JXHCONN Hconn, JXOD* ObjDesc, JXLONG Options, JXHOBJ* Hobj, JXLONG* CompCode,
                    JXLONG* Reason) {
    JXLOpen(JXDLL_BINDING, Hconn, ObjDesc, Options, Hobj, CompCode, Reason);
}

void JXENTRY JXPUT(JXHCONN Hconn, JXHOBJ Hobj, JXMD* MsgDesc, JXPMO* PutMsgOpts,
                   JXLONG BufferLength, const void* Buffer, JXLONG* CompCode, JXLONG* Reason) {
    JXLPut(JXDLL_BINDING, Hconn, Hobj, MsgDesc, PutMsgOpts, BufferLength, Buffer, CompCode, Reason);
}

// Takes an object descriptor where JXPUT takes an open handle; the other arguments keep their
// places.
void JXENTRY JXPUT1(JXHCONN Hconn, JXOD* ObjDesc, JXMD* MsgDesc, JXPMO* PutMsgOpts,
                    JXLONG BufferLength, const void* Buffer, JXLONG* CompCode, JXLONG* Reason) {
    JXLPut1(JXDLL_BINDING, Hconn, ObjDesc, MsgDesc, PutMsgOpts, BufferLength, Buffer, CompCode,
            Reason);
}

void JXENTRY JXSET(JXHCONN Hconn, JXHOBJ Hobj, JXLONG SelectorCount, const JXLONG* Selectors,
                   JXLONG IntAttrCount, const JXLONG* IntAttrs, JXLONG CharAttrLength,
                   const char* CharAttrs, JXLONG* CompCode, JXLONG* Reason) {
    JXLSet(JXDLL_BINDING, Hconn, Hobj, SelectorCount, Selectors, IntAttrCount, IntAttrs,
           CharAttrLength, CharAttrs, CompCode, Reason);
}

// Hobj and Hsub have the same pointer type, so the compiler would not notice if they were swapped
// in this call. Keep them in the order of the parameter list.
void JXENTRY JXSUB(JXHCONN Hconn, JXSD* SubDesc, JXHOBJ* Hobj, JXHOBJ* Hsub, JXLONG* CompCode,
                   JXLONG* Reason) {
    JXLSub(JXDLL_BINDING, Hconn, SubDesc, Hobj, Hsub, CompCode, Reason);
}

void JXENTRY JXSUBRQ(JXHCONN Hconn, JXHOBJ Hsub, JXLONG Action, JXSRO* SubRqOpts, JXLONG* CompCode,
                     JXLONG* Reason) {
    JXLSubrq(JXDLL_BINDING, Hconn, Hsub, Action, SubRqOpts, CompCode, Reason);
}

// The arguments left unnamed are ignored but must stay in the signature. Under __stdcall the
// callee removes them: on a 32-bit build that is 8 words, 32 bytes, and a shorter list would leave
// the caller's stack pointer wrong.
void JXENTRY JXCB(JXHCONN Hconn, JXLONG, JXCBD*, JXHOBJ, JXMD*, JXGMO*, JXLONG* CompCode,
                  JXLONG* Reason) {
    JXLNotSupported(JXDLL_BINDING, "JXCB", Hconn, CompCode, Reason);
}

void JXENTRY JXCTL(JXHCONN Hconn, JXLONG, void*, JXLONG* CompCode, JXLONG* Reason) {
    JXLNotSupported(JXDLL_BINDING, "JXCTL", Hconn, CompCode, Reason);
}

// The address for the new message handle is not passed on, so the caller's variable keeps whatever
// it held.
void JXENTRY JXCRTMH(JXHCONN Hconn, JXCMHO*, JXHMSG*, JXLONG* CompCode, JXLONG* Reason) {
    JXLNotSupported(JXDLL_BINDING, "JXCRTMH", Hconn, CompCode, Reason);
}

void JXENTRY JXDLTMH(JXHCONN Hconn, JXHMSG*, JXDMHO*, JXLONG* CompCode, JXLONG* Reason) {
    JXLNotSupported(JXDLL_BINDING, "JXDLTMH", Hconn, CompCode, Reason);
}

// The message handle is 64 bits wide and passed by value, so a 32-bit caller pushes 12 words for
// these 11 parameters. None of the output addresses but the last two reach the core.
void JXENTRY JXINQMP(JXHCONN Hconn, JXHMSG, JXIMPO*, JXCHARV*, JXPD*, JXLONG*, JXLONG, void*,
                     JXLONG*, JXLONG* CompCode, JXLONG* Reason) {
    JXLNotSupported(JXDLL_BINDING, "JXINQMP", Hconn, CompCode, Reason);
}

void JXENTRY JXSETMP(JXHCONN Hconn, JXHMSG, JXSMPO*, JXCHARV*, JXPD*, JXLONG, JXLONG, const void*,
                     JXLONG* CompCode, JXLONG* Reason) {
    JXLNotSupported(JXDLL_BINDING, "JXSETMP", Hconn, CompCode, Reason);
}

void JXENTRY JXDLTMP(JXHCONN Hconn, JXHMSG, JXDMPO*, JXCHARV*, JXLONG* CompCode, JXLONG* Reason) {
    JXLNotSupported(JXDLL_BINDING, "JXDLTMP", Hconn, CompCode, Reason);
}

// As in the other unsupported calls, the text names the entry point to the core; it has to be
// changed by hand when a body is copied for another export.
void JXENTRY JXBUFMH(JXHCONN Hconn, JXHMSG, JXBMHO*, JXMD*, JXLONG, void*, JXLONG*,
                     JXLONG* CompCode, JXLONG* Reason) {
    JXLNotSupported(JXDLL_BINDING, "JXBUFMH", Hconn, CompCode, Reason);
}

void JXENTRY JXMHBUF(JXHCONN Hconn, JXHMSG, JXMHBO*, JXCHARV*, JXMD*, JXLONG, void*, JXLONG*,
                     JXLONG* CompCode, JXLONG* Reason) {
    JXLNotSupported(JXDLL_BINDING, "JXMHBUF", Hconn, CompCode, Reason);
}

// Unlike its neighbours above, this call is passed on with all its arguments, so the core decides
// what happens to Status.
void JXENTRY JXSTAT(JXHCONN Hconn, JXLONG Type, JXSTS* Status, JXLONG* CompCode, JXLONG* Reason) {
    JXLStat(JXDLL_BINDING, Hconn, Type, Status, CompCode, Reason);
}

} // extern "C"
