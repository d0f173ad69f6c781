// Listeners started by command: each has a listening socket of its own whose connections are
// served like those of the queue manager's main port.
#include "jxsxstate.h"

namespace {

void JXSXListenLoop(JXSEngineState* s, JXSXListener* l) {
    while (!l->stop) {
        JXWSock sock = JXW_NO_SOCK;
        std::string peer;
        // The wait is cut into 250 ms pieces so that the loop returns to its stop test even if
        // nobody connects.
        int rc = JXWAccept(l->sock, 250, &sock, &peer);
        if (rc == JXWS_TIMEOUT) continue;
        if (rc != JXWS_OK) {
            if (l->stop) break;
            // A short pause keeps an accept that fails again and again from taking a whole
            // processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        ++l->accepted;
        // The acceptor takes over the socket. Until one has been set with SetAcceptor, the
        // connection is closed so that it does not leak.
        if (s->x->accept)
            s->x->accept(sock, peer);
        else
            JXWClose(sock);
    }
}

} // namespace

JXLONG JXSXStartListener(JXSEngineState& s, const JXSObject& obj) {
    if (s.x->listeners.count(obj.name)) return JXRCCF_OBJECT_OPEN;
    if (obj.Int(1501, JXXPT_TCP) != JXXPT_TCP) return JXRCCF_TRANSPORT_NOT_SUPPORTED;
    auto l = std::make_unique<JXSXListener>();
    l->name = obj.name;
    std::string host = obj.Str(3552);
    if (host.empty()) host = s.config.host;
    if (JXWListen(host, int(obj.Int(1522, 0)), &l->sock, &l->port) != JXWS_OK)
        return JXRC_RESOURCE_PROBLEM;
    JXAdmFormatNow(&l->date, &l->time);
    // The thread gets the raw pointer. Moving the unique_ptr into the map below leaves the
    // listener at the same address, so the pointer holds until the entry is erased.
    l->thread = std::thread(JXSXListenLoop, &s, l.get());
    s.x->listeners[obj.name] = std::move(l);
    return 0;
}

JXLONG JXSXStopListener(JXSEngineState& s, const std::string& name) {
    auto it = s.x->listeners.find(name);
    if (it == s.x->listeners.end()) {
        return JXSFindObject(s, JXSK_LISTENER, name) ? JXRCCF_CHANNEL_NOT_ACTIVE
                                                     : JXRC_UNKNOWN_OBJECT_NAME;
    }
    JXSXListener& l = *it->second;
    l.stop = true;
    // The order matters: the thread must have ended before its socket is closed and before the
    // erase destroys the listener it reads.
    if (l.thread.joinable()) l.thread.join();
    JXWClose(l.sock);
    s.x->listeners.erase(it);
    return 0;
}
