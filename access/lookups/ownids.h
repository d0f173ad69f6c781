// The system's own command codes, parameter ids and reason codes as constants (MYCMD_,
// MYPCFA_, MYIA_, MYCA_, MYRC_), from the same data files as their names in the code-to-name
// tables.
#pragma once

#include <cstdint>

#define LKOWN(value, name, text) constexpr int32_t name = value;
#include "lookup_own_commands.def"
#include "lookup_own_parameters.def"
#include "lookup_own_reasons.def"
#undef LKOWN
