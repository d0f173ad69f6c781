// Compiled filters in the trace file: with tracing on, each program the compiler lays out is
// written there node by node.
#include "cstrace.h"
#include "filtint.h"

void FilterTraceProgram(const FilterProgram* program, const char* caller) {
    if (!CSTraceOn || !program) return;
    std::string dump = FilterDumpProgram(program, caller);
    CSTraceLock(0, 0); // the program's lines stay together
    CSTrace(0, "%s", dump.c_str());
    CSTraceUnlock();
}
