// The neighbours' data the dialog tables read, which the tests set themselves: the union of the
// locations' platform/level masks (the location records') and the profile.
#pragma once

#include <cstdint>

#include "csprofile.h"
#include "location.h"
