// The client channel definition of a location: its "Client Channel Definition" record turned
// into the middleware's channel definition, with the SSL configuration and authentication
// record the connect options can carry, at the lowest version that holds what it sets.
#pragma once

#include "jxapi.h"

struct Location;

// Fills the channel definition (preset by the caller with the middleware's defaults) from the
// location's clientChannel; *ssl receives a new SSL configuration or null. The caller frees
// the exit arrays, the SSL configuration and its authentication record after the connect.
// Returns 0 or 2071 (nothing is left allocated then).
int ConvertDataJXCD(JXSCO** ssl, Location* location, JXCD* definition);

// Sets the definition's version and structure length: the lowest version from 4 up whose
// added fields hold every value that differs from the defaults.
void SetJXCDVersion(JXCD* definition);
