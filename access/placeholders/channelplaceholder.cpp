// Placeholder of the client channel conversion until that part is built: a location that
// connects through the client library is refused with a plain reason instead of connecting
// with a made-up channel.
#include "roaddeps.h"

int ConvertDataJXCD(JXSCO** ssl, Location*, JXCD*) {
    *ssl = nullptr;
    return 2071;
}
