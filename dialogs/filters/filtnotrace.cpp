// The native build of the filter engine has no trace file.
#include "filtint.h"

void FilterTraceProgram(const FilterProgram* program, const char* caller) {
    (void)program, (void)caller;
}
