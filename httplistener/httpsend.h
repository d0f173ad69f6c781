// Sending an answer of the web listener when storage may run out.
#pragma once

#include <functional>
#include <string>

#include "ccx.h"

// The answer of a request whose own answer could not be built for lack of storage.
extern const char HttpNoStorageHead[];

using HttpSender = int (*)(CcxClient* client, const char* bytes, size_t length);

// Builds an answer's bytes (head and body; empty: nothing to send) and sends them. When build
// runs out of storage the fixed head of a 500 goes out in their place; when that, or the
// answer itself, cannot be sent or kept for sending, the connection is closed after this
// event. Either way the request is done with: the client's later requests are answered.
void HttpSendAnswer(CcxClient* client, const std::function<std::string()>& build,
                    HttpSender send = ccxSend);
