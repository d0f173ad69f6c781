// The neighbours' data the dialog tables read, kept by the tests.
#pragma once

#include <cstdint>

#include "location.h"
#include "prf.h"
