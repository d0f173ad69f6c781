// The middleware's 24 entry points and JXApiTable, the table through which a program that
// loads a middleware library at run time calls them. Every call ends with its completion
// code and reason.
#ifndef JXAPI_H
#define JXAPI_H

#include "jxpcf.h"

// The libraries export undecorated __stdcall names; whoever stands in for an entry point
// must use JXENTRY too, since the callee removes the arguments.
#ifdef _WIN32
#define JXENTRY __stdcall
#else
#define JXENTRY
#endif

// The parameter lists, one per entry point: JXBACK_PARMS(JXBACK) and so on; name is the
// declarator (a function name or a pointer).
#define JXBACK_PARMS(name) name(JXHCONN Hconn, JXLONG* CompCode, JXLONG* Reason)
// The three arguments ahead of CompCode are one 32-bit word each, which is the 3 in this entry's
// row of JX_API_ENTRIES. Changing a list here means changing that number too.
#define JXCLOSE_PARMS(name)                                                                        \
    name(JXHCONN Hconn, JXHOBJ* Hobj, JXLONG Options, JXLONG* CompCode, JXLONG* Reason)
#define JXCMIT_PARMS(name) name(JXHCONN Hconn, JXLONG* CompCode, JXLONG* Reason)
#define JXCONN_PARMS(name)                                                                         \
    name(const char* QMgrName, JXHCONN* Hconn, JXLONG* CompCode, JXLONG* Reason)
// Has one pointer more than JXCONN, hence 3 words against 2.
#define JXCONNX_PARMS(name)                                                                        \
    name(const char* QMgrName, JXCNO* ConnectOpts, JXHCONN* Hconn, JXLONG* CompCode, JXLONG* Reason)
#define JXDISC_PARMS(name) name(JXHCONN* Hconn, JXLONG* CompCode, JXLONG* Reason)
#define JXGET_PARMS(name)                                                                          \
    name(JXHCONN Hconn, JXHOBJ Hobj, JXMD* MsgDesc, JXGMO* GetMsgOpts, JXLONG BufferLength,        \
         void* Buffer, JXLONG* DataLength, JXLONG* CompCode, JXLONG* Reason)
// IntAttrs and CharAttrs are outputs here and so not const, while JXSET below takes both as const.
// Otherwise the two lists agree, and both count 8 words.
#define JXINQ_PARMS(name)                                                                          \
    name(JXHCONN Hconn, JXHOBJ Hobj, JXLONG SelectorCount, const JXLONG* Selectors,                \
         JXLONG IntAttrCount, JXLONG* IntAttrs, JXLONG CharAttrLength, char* CharAttrs,            \
         JXLONG* CompCode, JXLONG* Reason)
#define JXOPEN_PARMS(name)                                                                         \
    name(JXHCONN Hconn, JXOD* ObjDesc, JXLONG Options, JXHOBJ* Hobj, JXLONG* CompCode,             \
         JXLONG* Reason)
#define JXPUT_PARMS(name)                                                                          \
    name(JXHCONN Hconn, JXHOBJ Hobj, JXMD* MsgDesc, JXPMO* PutMsgOpts, JXLONG BufferLength,        \
         const void* Buffer, JXLONG* CompCode, JXLONG* Reason)
// ObjDesc replaces the Hobj of JXPUT, a pointer for a 32-bit handle, so on a 32-bit build both
// lists come to 6 words. The word check therefore cannot tell the two apart; only the types do.
#define JXPUT1_PARMS(name)                                                                         \
    name(JXHCONN Hconn, JXOD* ObjDesc, JXMD* MsgDesc, JXPMO* PutMsgOpts, JXLONG BufferLength,      \
         const void* Buffer, JXLONG* CompCode, JXLONG* Reason)
#define JXSET_PARMS(name)                                                                          \
    name(JXHCONN Hconn, JXHOBJ Hobj, JXLONG SelectorCount, const JXLONG* Selectors,                \
         JXLONG IntAttrCount, const JXLONG* IntAttrs, JXLONG CharAttrLength,                       \
         const char* CharAttrs, JXLONG* CompCode, JXLONG* Reason)
// Two JXHOBJ addresses stand side by side, and neither the types nor the word count would show
// them swapped.
#define JXSUB_PARMS(name)                                                                          \
    name(JXHCONN Hconn, JXSD* SubDesc, JXHOBJ* Hobj, JXHOBJ* Hsub, JXLONG* CompCode, JXLONG* Reason)
// Hsub is passed by value here, whereas JXSUB takes its address.
#define JXSUBRQ_PARMS(name)                                                                        \
    name(JXHCONN Hconn, JXHOBJ Hsub, JXLONG Action, JXSRO* SubRqOpts, JXLONG* CompCode,            \
         JXLONG* Reason)
#define JXCB_PARMS(name)                                                                           \
    name(JXHCONN Hconn, JXLONG Operation, JXCBD* CallbackDesc, JXHOBJ Hobj, JXMD* MsgDesc,         \
         JXGMO* GetMsgOpts, JXLONG* CompCode, JXLONG* Reason)
// ControlOpts is an untyped pointer, so the compiler accepts any object pointer in that place.
#define JXCTL_PARMS(name)                                                                          \
    name(JXHCONN Hconn, JXLONG Operation, void* ControlOpts, JXLONG* CompCode, JXLONG* Reason)
// Hmsg is an address here and takes one word; the calls below that take the 64-bit handle by value
// need two for it.
#define JXCRTMH_PARMS(name)                                                                        \
    name(JXHCONN Hconn, JXCMHO* CrtMsgHOpts, JXHMSG* Hmsg, JXLONG* CompCode, JXLONG* Reason)
// The handle comes before the options, the reverse of JXCRTMH. Both are pointers, so the word
// count is 3 either way and would not reveal a mix-up.
#define JXDLTMH_PARMS(name)                                                                        \
    name(JXHCONN Hconn, JXHMSG* Hmsg, JXDMHO* DltMsgHOpts, JXLONG* CompCode, JXLONG* Reason)
// Counting for a 32-bit build: Hconn 1, Hmsg 2, then seven arguments of 1 each, which makes the 10
// words in the entry list.
#define JXINQMP_PARMS(name)                                                                        \
    name(JXHCONN Hconn, JXHMSG Hmsg, JXIMPO* InqPropOpts, JXCHARV* Name, JXPD* PropDesc,           \
         JXLONG* Type, JXLONG ValueLength, void* Value, JXLONG* DataLength, JXLONG* CompCode,      \
         JXLONG* Reason)
// Type is a value here, not an address as in JXINQMP, and there is no DataLength, so the count is
// 9 and not 10.
#define JXSETMP_PARMS(name)                                                                        \
    name(JXHCONN Hconn, JXHMSG Hmsg, JXSMPO* SetPropOpts, JXCHARV* Name, JXPD* PropDesc,           \
         JXLONG Type, JXLONG ValueLength, const void* Value, JXLONG* CompCode, JXLONG* Reason)
#define JXDLTMP_PARMS(name)                                                                        \
    name(JXHCONN Hconn, JXHMSG Hmsg, JXDMPO* DltPropOpts, JXCHARV* Name, JXLONG* CompCode,         \
         JXLONG* Reason)
#define JXBUFMH_PARMS(name)                                                                        \
    name(JXHCONN Hconn, JXHMSG Hmsg, JXBMHO* BufMsgHOpts, JXMD* MsgDesc, JXLONG BufferLength,      \
         void* Buffer, JXLONG* DataLength, JXLONG* CompCode, JXLONG* Reason)
// Name is the one argument this list has beyond those of JXBUFMH, which raises the count from 8 to
// 9.
#define JXMHBUF_PARMS(name)                                                                        \
    name(JXHCONN Hconn, JXHMSG Hmsg, JXMHBO* MsgHBufOpts, JXCHARV* Name, JXMD* MsgDesc,            \
         JXLONG BufferLength, void* Buffer, JXLONG* DataLength, JXLONG* CompCode, JXLONG* Reason)
#define JXSTAT_PARMS(name)                                                                         \
    name(JXHCONN Hconn, JXLONG Type, JXSTS* Status, JXLONG* CompCode, JXLONG* Reason)

// The entry points in JXApiTable slot order: X(name, required, 32-bit words before the
// completion code). A library may lack an optional one; the loader then puts a stub there
// that answers JXCC_FAILED and JXRC_FUNCTION_NOT_SUPPORTED.
#define JX_API_ENTRIES(X)                                                                          \
    X(JXBACK, 1, 1)                                                                                \
    X(JXCLOSE, 1, 3)                                                                               \
    X(JXCMIT, 1, 1)                                                                                \
    X(JXCONN, 1, 2)                                                                                \
    X(JXCONNX, 0, 3)                                                                               \
    X(JXDISC, 1, 1)                                                                                \
    X(JXGET, 1, 7)                                                                                 \
    X(JXINQ, 1, 8)                                                                                 \
    X(JXOPEN, 1, 4)                                                                                \
    X(JXPUT, 1, 6)                                                                                 \
    X(JXPUT1, 1, 6)                                                                                \
    X(JXSET, 1, 8)                                                                                 \
    X(JXSUB, 0, 4)                                                                                 \
    X(JXSUBRQ, 0, 4)                                                                               \
    X(JXCB, 0, 6)                                                                                  \
    X(JXCTL, 0, 3)                                                                                 \
    X(JXCRTMH, 0, 3)                                                                               \
    X(JXDLTMH, 0, 3)                                                                               \
    X(JXINQMP, 0, 10)                                                                              \
    X(JXSETMP, 0, 9)                                                                               \
    X(JXDLTMP, 0, 5)                                                                               \
    X(JXBUFMH, 0, 8)                                                                               \
    X(JXMHBUF, 0, 9)                                                                               \
    X(JXSTAT, 0, 3)

// Written by hand, not counted from the list, so adding an entry means raising it as well; the
// size check on JXApiTable fails until both agree.
enum { JX_API_ENTRY_COUNT = 24 };

extern "C" {
// Pasting name and _PARMS gives the entry's own list macro, which then expands with the name as
// declarator: JXBACK becomes void JXENTRY JXBACK(JXHCONN Hconn, JXLONG* CompCode, JXLONG* Reason).
// The other two columns are ignored here.
#define JX_API_PROTOTYPE(name, required, words) void JXENTRY name##_PARMS(name);
JX_API_ENTRIES(JX_API_PROTOTYPE)
#undef JX_API_PROTOTYPE
}

// The pointer type of each entry point: JXBACK_FN and so on.
#define JX_API_POINTER(name, required, words) typedef void JXENTRY name##_PARMS((*name##_FN));
// The declarator handed to the list macro is (*JXBACK_FN), so the typedef gets the very parameters
// of the prototype and the two cannot drift apart. The parentheses are needed: without them the
// line would declare a function type returning a pointer.
JX_API_ENTRIES(JX_API_POINTER)
#undef JX_API_POINTER

// One slot per entry point, in the order above; an unloaded table is all zero.
struct JXApiTable {
// A member may share its name with the global function, since it lives in the scope of the struct.
// A call through the table thus reads like a direct one, as in table.JXBACK(...).
#define JX_API_SLOT(name, required, words) name##_FN name;
    JX_API_ENTRIES(JX_API_SLOT)
#undef JX_API_SLOT
};

// Holds only if there is exactly one pointer per entry and no padding: 24 slots make 96 bytes with
// 4-byte pointers and 192 with 8-byte ones.
static_assert(sizeof(JXApiTable) == JX_API_ENTRY_COUNT * sizeof(void*), "JXApiTable size");

// The slot number (0-based) of each entry point, and its number of 32-bit argument words ahead
// of the completion code on the 32-bit build, checked against the parameter lists.
namespace jxapi {
// Rounds the size of each parameter type up to whole 32-bit words and adds them: a JXLONG or a
// 4-byte pointer gives 1, a JXHMSG of 8 bytes gives 2. The leading 0 lets an empty list yield 0.
template <class... A> constexpr int Words() {
    return (0 + ... + int((sizeof(A) + 3) / 4));
}
// The parameter has no name because its value is not used; it is there so that the compiler
// deduces the argument types from the pointer's type. That is why the check below can pass a null
// pointer.
template <class... A> constexpr int WordsBeforeResults(void(JXENTRY*)(A...)) {
    // Takes off CompCode and Reason, which end every list and are one word each on a 32-bit build.
    // JXGET has nine one-word parameters, so 9 - 2 = 7; JXINQMP has eleven, one of them two words
    // wide, so 12 - 2 = 10.
    return Words<A...>() - 2;
}
// Numbers come from the order of the entry list, from JXBACK_SLOT at 0 to JXSTAT_SLOT at 23.
// Inserting or moving a row renumbers the slots after it, and moves the members of JXApiTable in
// step.
enum Slot {
#define JX_API_SLOT_NUMBER(name, required, words) name##_SLOT,
    JX_API_ENTRIES(JX_API_SLOT_NUMBER)
#undef JX_API_SLOT_NUMBER
};
} // namespace jxapi

// Two checks per entry. The offset of its member must be its slot number times the pointer size:
// JXCONN is slot 3, so 12 bytes in with 4-byte pointers and 24 with 8-byte ones. The word count is
// compared only where pointers have 4 bytes; on other builds the first half of the condition is
// true and a wrong number in the list goes unnoticed.
#define JX_API_CHECK(name, required, words)                                                        \
    static_assert(offsetof(JXApiTable, name) == jxapi::name##_SLOT * sizeof(void*),                \
                  #name " slot");                                                                  \
    static_assert(sizeof(void*) != 4 ||                                                            \
                      jxapi::WordsBeforeResults(static_cast<name##_FN>(nullptr)) == (words),       \
                  #name " argument words");
// Expands at namespace scope into declarations that produce no code, so a mismatch stops the build
// and costs nothing at run time.
JX_API_ENTRIES(JX_API_CHECK)
#undef JX_API_CHECK

#endif
