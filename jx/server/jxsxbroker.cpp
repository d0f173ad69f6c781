// The queued publish/subscribe broker.
#include "jxsxstate.h"

void JXSXBrokerMain(JXSEngine* engine, JXSEngineState* s) {
    (void)engine;
    (void)s;
}
