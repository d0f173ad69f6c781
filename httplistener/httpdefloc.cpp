// The listener's default location.
#include "httpserve.h"

Location* HttpDefaultLocation = nullptr;
