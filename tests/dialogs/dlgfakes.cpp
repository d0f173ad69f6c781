// The data of the dialog tables' neighbours that these tests set themselves: the union of the
// locations' platform/level masks (the location code's).
#include "dlgfakes.h"

uint32_t AllLevelMask[2] = {0, 0};
