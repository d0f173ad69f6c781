// Placeholder of the location information refresh and the object caches until that part is
// built: nothing is asked of the queue manager and the caches stay empty.
#include "locdeps.h"

int RefreshLocationInfo(Location*, int, int) {
    return 0;
}
void NetQueueDelete(NetQueue*, int) {}
void NetChannelDelete(NetChannel*, int) {}
void NetNamelistDelete(NetNamelist*, int) {}
void NetProcessDelete(NetProcess*, int) {}
void NetTopicDelete(NetTopic*) {}
