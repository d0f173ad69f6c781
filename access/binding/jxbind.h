// Run-time binding of the middleware: the server library "jxm.dll" or the client library
// "jxic32.dll" is loaded by file name and its entry points fill a JXApiTable.
#pragma once

#include <cstddef>

#include "jxapi.h"

struct Location;

// The program-wide tables that serve the locations, each loaded once by the first connect
// that needs it. An unloaded table is all zero.
extern JXApiTable ServerApi;
extern JXApiTable ClientApi;

// The result of LoadJXLibrary when the library lacks a required entry point.
constexpr int JXBIND_ENTRY_MISSING = 11;

// Loads a library (a file name, a path, a short name, or null for the server library and
// then the client library) and fills the table. Returns 0, JXBIND_ENTRY_MISSING, or the
// system error code of the failed load. On failure the table is left all zero and the
// library is not kept.
int LoadJXLibrary(const char* name, JXApiTable* table);

// The binding step of a location's connect: the table of the location's library (ClientApi
// with LO_CLIENT, else ServerApi), loaded first when it is not yet. A failed load marks the
// location LS_CONN_FAILED and answers JXCC_FAILED, JXRC_ENVIRONMENT_ERROR with its text in
// errorText (at most errorSize bytes); the next connect tries again.
void LoadLocationApi(Location* location, JXApiTable** table, JXLONG* compCode, JXLONG* reason,
                     char* errorText, size_t errorSize);
