// The client core behind "jxm.dll" and "jxic32.dll": the 24 calls of the API, each checking
// every argument before any I/O, then carried to the queue manager over the wire protocol.
// binding is JXL_SERVER (a queue manager on this machine, found in the directory file) or
// JXL_CLIENT (through a client channel definition's connection names).
#pragma once

#include "jxapi.h"

enum JXLBinding : int { JXL_SERVER = 0, JXL_CLIENT = 1 };

// Connection handles carry their library's tag: 0x4A4D0001 and up for the server binding,
// 0x4A430001 and up for the client binding.
constexpr JXHCONN JXL_SERVER_TAG = 0x4A4D0000;
constexpr JXHCONN JXL_CLIENT_TAG = 0x4A430000;

void JXLBack(int b, JXHCONN Hconn, JXLONG* CompCode, JXLONG* Reason);
void JXLClose(int b, JXHCONN Hconn, JXHOBJ* Hobj, JXLONG Options, JXLONG* CompCode, JXLONG* Reason);
void JXLCmit(int b, JXHCONN Hconn, JXLONG* CompCode, JXLONG* Reason);
void JXLConn(int b, const char* QMgrName, JXHCONN* Hconn, JXLONG* CompCode, JXLONG* Reason);
void JXLConnx(int b, const char* QMgrName, JXCNO* ConnectOpts, JXHCONN* Hconn, JXLONG* CompCode,
              JXLONG* Reason);
void JXLDisc(int b, JXHCONN* Hconn, JXLONG* CompCode, JXLONG* Reason);
void JXLGet(int b, JXHCONN Hconn, JXHOBJ Hobj, JXMD* MsgDesc, JXGMO* GetMsgOpts,
            JXLONG BufferLength, void* Buffer, JXLONG* DataLength, JXLONG* CompCode,
            JXLONG* Reason);
void JXLInq(int b, JXHCONN Hconn, JXHOBJ Hobj, JXLONG SelectorCount, const JXLONG* Selectors,
            JXLONG IntAttrCount, JXLONG* IntAttrs, JXLONG CharAttrLength, char* CharAttrs,
            JXLONG* CompCode, JXLONG* Reason);
void JXLOpen(int b, JXHCONN Hconn, JXOD* ObjDesc, JXLONG Options, JXHOBJ* Hobj, JXLONG* CompCode,
             JXLONG* Reason);
void JXLPut(int b, JXHCONN Hconn, JXHOBJ Hobj, JXMD* MsgDesc, JXPMO* PutMsgOpts,
            JXLONG BufferLength, const void* Buffer, JXLONG* CompCode, JXLONG* Reason);
void JXLPut1(int b, JXHCONN Hconn, JXOD* ObjDesc, JXMD* MsgDesc, JXPMO* PutMsgOpts,
             JXLONG BufferLength, const void* Buffer, JXLONG* CompCode, JXLONG* Reason);
void JXLSet(int b, JXHCONN Hconn, JXHOBJ Hobj, JXLONG SelectorCount, const JXLONG* Selectors,
            JXLONG IntAttrCount, const JXLONG* IntAttrs, JXLONG CharAttrLength,
            const char* CharAttrs, JXLONG* CompCode, JXLONG* Reason);
void JXLSub(int b, JXHCONN Hconn, JXSD* SubDesc, JXHOBJ* Hobj, JXHOBJ* Hsub, JXLONG* CompCode,
            JXLONG* Reason);
void JXLSubrq(int b, JXHCONN Hconn, JXHOBJ Hsub, JXLONG Action, JXSRO* SubRqOpts, JXLONG* CompCode,
              JXLONG* Reason);
void JXLStat(int b, JXHCONN Hconn, JXLONG Type, JXSTS* Status, JXLONG* CompCode, JXLONG* Reason);
// Asynchronous consumers, call control, message handles and properties: not offered by this
// queue manager; they check the connection and answer JXRC_FUNCTION_NOT_SUPPORTED.
void JXLNotSupported(int b, const char* name, JXHCONN Hconn, JXLONG* CompCode, JXLONG* Reason);
