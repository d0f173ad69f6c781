// Data protection is declared with the other calls in the shim's windows.h.
#pragma once

#include <windows.h>
