// Compiles every header of the interface as C++17 (the target sets the standard).
#include "jxapi.h"

static_assert(__cplusplus >= 201703L && __cplusplus < 202002L, "built as C++17");
