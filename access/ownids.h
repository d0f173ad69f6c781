// The system's own command codes and parameter ids as constants (MYCMD_, MYPCFA_, MYIA_,
// MYCA_), from the same data files as their names in the code-to-name tables.
#pragma once

#include <cstdint>

#define LKOWN(value, name, text) constexpr int32_t name = value;
#include "lookup_own_commands.def"
#include "lookup_own_parameters.def"
#undef LKOWN
