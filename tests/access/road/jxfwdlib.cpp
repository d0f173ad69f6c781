// A middleware library for the tests that only forwards: every entry point calls the one of
// the table the test installs with JXFakeInstall (the recording fake in the test program), so
// that the program's own binding loads it like any library. An entry the table lacks answers
// JXCC_FAILED, JXRC_FUNCTION_NOT_SUPPORTED.
#include "jxapi.h"

namespace {
// Turns the middleware's entry list into one forwarding function for each name, all sharing this
// single table pointer. A call checks the pointer, then the slot of its own name, and passes its
// parameters on untouched, so results and reason codes come straight from the installed table.
// Until JXFakeInstall has run, the pointer is null and a call ends in the failure branch. The
// pointer has no lock, so install the table before other threads start calling.
const JXApiTable* Target = nullptr;
}

// Keeps the address and copies nothing, so the table must outlive the calls made through it, and a
// slot changed later takes effect at the next call. Passing null puts the entries back to failing.
// C linkage keeps the exported name free of C++ decoration, so it can be looked up by its plain
// name.
extern "C" __declspec(dllexport) void JXFakeInstall(const JXApiTable* table) {
    Target = table;
}

// Only the name is used of the three arguments the list supplies. The parameter names come from
// the entry's _PARMS macro, and each parameter list must include CompCode and Reason for the
// failure branch to compile.
#define JXFWD_FORWARD(name, required, words)                                                       \
    extern "C" void JXENTRY name##_PARMS(name) {                                                   \
        if (Target && Target->name) {                                                              \
            JXFWD_CALL_##name;                                                                     \
            return;                                                                                \
        }                                                                                          \
        *CompCode = JXCC_FAILED;                                                                   \
        *Reason = JXRC_FUNCTION_NOT_SUPPORTED;                                                     \
    }

// One call macro for each entry, because the preprocessor cannot derive an argument list from a
// parameter list. They carry no closing semicolon, since JXFWD_FORWARD adds it. A name added to
// the entry list needs its macro here too, or the expansion below does not compile.
#define JXFWD_CALL_JXBACK  Target->JXBACK(Hconn, CompCode, Reason)
#define JXFWD_CALL_JXCLOSE Target->JXCLOSE(Hconn, Hobj, Options, CompCode, Reason)
#define JXFWD_CALL_JXCMIT  Target->JXCMIT(Hconn, CompCode, Reason)
#define JXFWD_CALL_JXCONN  Target->JXCONN(QMgrName, Hconn, CompCode, Reason)
#define JXFWD_CALL_JXCONNX Target->JXCONNX(QMgrName, ConnectOpts, Hconn, CompCode, Reason)
#define JXFWD_CALL_JXDISC  Target->JXDISC(Hconn, CompCode, Reason)
#define JXFWD_CALL_JXGET                                                                           \
    Target->JXGET(Hconn, Hobj, MsgDesc, GetMsgOpts, BufferLength, Buffer, DataLength, CompCode,    \
                  Reason)
#define JXFWD_CALL_JXINQ                                                                           \
    Target->JXINQ(Hconn, Hobj, SelectorCount, Selectors, IntAttrCount, IntAttrs, CharAttrLength,   \
                  CharAttrs, CompCode, Reason)
#define JXFWD_CALL_JXOPEN Target->JXOPEN(Hconn, ObjDesc, Options, Hobj, CompCode, Reason)
#define JXFWD_CALL_JXPUT                                                                           \
    Target->JXPUT(Hconn, Hobj, MsgDesc, PutMsgOpts, BufferLength, Buffer, CompCode, Reason)
#define JXFWD_CALL_JXPUT1                                                                          \
    Target->JXPUT1(Hconn, ObjDesc, MsgDesc, PutMsgOpts, BufferLength, Buffer, CompCode, Reason)
#define JXFWD_CALL_JXSET                                                                           \
    Target->JXSET(Hconn, Hobj, SelectorCount, Selectors, IntAttrCount, IntAttrs, CharAttrLength,   \
                  CharAttrs, CompCode, Reason)
#define JXFWD_CALL_JXSUB   Target->JXSUB(Hconn, SubDesc, Hobj, Hsub, CompCode, Reason)
#define JXFWD_CALL_JXSUBRQ Target->JXSUBRQ(Hconn, Hsub, Action, SubRqOpts, CompCode, Reason)
#define JXFWD_CALL_JXCB                                                                            \
    Target->JXCB(Hconn, Operation, CallbackDesc, Hobj, MsgDesc, GetMsgOpts, CompCode, Reason)
#define JXFWD_CALL_JXCTL   Target->JXCTL(Hconn, Operation, ControlOpts, CompCode, Reason)
#define JXFWD_CALL_JXCRTMH Target->JXCRTMH(Hconn, CrtMsgHOpts, Hmsg, CompCode, Reason)
#define JXFWD_CALL_JXDLTMH Target->JXDLTMH(Hconn, Hmsg, DltMsgHOpts, CompCode, Reason)
#define JXFWD_CALL_JXINQMP                                                                         \
    Target->JXINQMP(Hconn, Hmsg, InqPropOpts, Name, PropDesc, Type, ValueLength, Value,            \
                    DataLength, CompCode, Reason)
#define JXFWD_CALL_JXSETMP                                                                         \
    Target->JXSETMP(Hconn, Hmsg, SetPropOpts, Name, PropDesc, Type, ValueLength, Value, CompCode,  \
                    Reason)
#define JXFWD_CALL_JXDLTMP Target->JXDLTMP(Hconn, Hmsg, DltPropOpts, Name, CompCode, Reason)
#define JXFWD_CALL_JXBUFMH                                                                         \
    Target->JXBUFMH(Hconn, Hmsg, BufMsgHOpts, MsgDesc, BufferLength, Buffer, DataLength, CompCode, \
                    Reason)
#define JXFWD_CALL_JXMHBUF                                                                         \
    Target->JXMHBUF(Hconn, Hmsg, MsgHBufOpts, Name, MsgDesc, BufferLength, Buffer, DataLength,     \
                    CompCode, Reason)
#define JXFWD_CALL_JXSTAT Target->JXSTAT(Hconn, Type, Status, CompCode, Reason)

// Expanded outside the unnamed namespace so that the functions keep external linkage. The call
// macros may follow JXFWD_FORWARD because they are looked up only here, where all of them are
// defined.
JX_API_ENTRIES(JXFWD_FORWARD)
