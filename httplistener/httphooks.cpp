// What the shell sets for the listener: its default location and its line to the debug window.
#include "httpserve.h"

Location* HttpDefaultLocation = nullptr;
void (*HttpDebugLine)(const char* text) = [](const char*) {};
