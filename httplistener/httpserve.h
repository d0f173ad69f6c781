// The web listener as the rest of the program sees it.
#pragma once

struct Location;

// The location the listener uses when a request names none (the last one, in key order,
// with LO_HTTP_DEFAULT), or null. The configuration reader sets it (SetHttpDefaultLocation).
// Owner: the GUI thread.
extern Location* HttpDefaultLocation;
