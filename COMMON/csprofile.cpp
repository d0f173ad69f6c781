// The profile record and the view options, with their values before the profile is read.
#include "csprofile.h"

ProfileValues Profile;
uint16_t ViewOptions = VIEW_DEFAULT;
