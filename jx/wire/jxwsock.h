// Blocking TCP sockets for the JX libraries, server and tools, over Winsock or BSD sockets,
// with the frame read and write that every party uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jxwire.h"

using JXWSock = intptr_t;
constexpr JXWSock JXW_NO_SOCK = -1;

// Results of the socket calls below.
enum JXWSockStatus : int {
    JXWS_OK = 0,
    JXWS_CLOSED = -1,   // the peer closed the connection
    JXWS_ERROR = -2,    // a socket error
    JXWS_TIMEOUT = -3,  // nothing (or not enough) arrived in time
    JXWS_PROTOCOL = -4, // the bytes are not frames of this protocol
    JXWS_REFUSED = -5,  // connect refused or unreachable
    JXWS_NO_ROOM = -6,  // a frame was refused the room to be read in
};

// Starts the socket library once per process (Winsock); harmless elsewhere.
void JXWSockStartup();

// Connects to host:port within timeoutMs; TCP_NODELAY is set.
int JXWConnect(const std::string& host, int port, int timeoutMs, JXWSock* sock);
// Listens on host:port (port 0: any free port) and returns the port bound.
int JXWListen(const std::string& host, int port, JXWSock* sock, int* boundPort);
// Waits up to timeoutMs (-1: for ever) for a connection; JXWS_TIMEOUT when none came.
int JXWAccept(JXWSock listener, int timeoutMs, JXWSock* sock, std::string* peerAddress);
void JXWClose(JXWSock sock);
// Ends both directions, waking a thread blocked in a receive on this socket.
void JXWShutdown(JXWSock sock);

int JXWSendAll(JXWSock sock, const void* data, size_t length);
// True when the peer has closed (or the socket failed); pending data counts as alive.
bool JXWPeerGone(JXWSock sock);
// Waits up to timeoutMs (-1: for ever) for a byte to read or the peer's close: JXWS_OK,
// JXWS_TIMEOUT or JXWS_ERROR.
int JXWAwaitData(JXWSock sock, int timeoutMs);

// Grants the room a frame longer than JXW_SMALL_FRAME needs before its body is read, called
// once its header is in with the frame's length; it may wait, and false refuses the frame.
using JXWFrameRoom = std::function<bool(uint32_t length)>;

// Reads one complete frame. firstByteMs bounds the wait for the frame to begin (-1: for ever);
// once it has begun, the rest must arrive within restMs (counted again from when room was
// granted). Returns JXWS_OK, JXWS_CLOSED, JXWS_TIMEOUT, JXWS_PROTOCOL, JXWS_NO_ROOM or
// JXWS_ERROR.
int JXWReadFrame(JXWSock sock, JXWAssembler* assembler, std::vector<uint8_t>* frame,
                 int firstByteMs, int restMs, const JXWFrameRoom* room = nullptr);
