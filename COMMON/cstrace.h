// The trace file "rt58.trc" with per-thread indentation, the assertion record, and the
// symbolic names of window messages for the message trace.
#pragma once

#include <windows.h>
#include <cstdint>

// 1 while the trace file is open; every call site tests it before tracing.
extern volatile int CSTraceOn;

// Opens the trace file in the configuration directory: 0 (also when already open) or 99.
int CSTraceOpen();
// Closes the trace file (program end); CSTraceOn becomes 0.
void CSTraceClose();

void CSTraceEntry(const char* name);
void CSTraceExit(const char* name, uint32_t result);
void CSTrace(int prefix, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Takes the trace lock, changes the thread's depth, optionally writes the line prefix;
// returns the thread's indentation slot (0 to 19). Release with CSTraceUnlock.
int CSTraceLock(int depthChange, int prefix);
void CSTraceUnlock();
// The calling thread's current indentation depth (for tests and diagnostics).
int CSTraceDepth();

void CSTraceMsgIn(const char* procName, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void CSTraceMsgOut(const char* procName, HWND window, UINT message, LRESULT result);

// The platform's symbolic name of a window message, or null.
const char* MsgName(UINT message);

// Writes the assertion record "cstrap line %d file %s (%s) value %d" to the assertion file,
// replacing its earlier content. Checks call it through CSTRAP.
void cstrap(const char* sourceFile, const char* timeStamp, int line, int value);
#define CSTRAP(value) cstrap(__FILE__, __TIMESTAMP__, __LINE__, (value))

// The assertion file, "c:\temp\cstrap.txt" unless the profile names another.
extern char CSTrapFile[MAX_PATH];
