// Loopback sockets of the web listener's tests: a free port, and a connection to one whose
// reads give up after 20 seconds.
#pragma once

#include <winsock2.h>

#include <cstdint>

// A free loopback port, found by binding port 0 (Windows Sockets started on first use).
uint16_t LoopbackFreePort();
// A connection to the port on 127.0.0.1 (from another loopback address when one is given, as
// a client of another computer would come), or INVALID_SOCKET when none is made.
SOCKET LoopbackConnect(uint16_t port, const char* from = nullptr);
