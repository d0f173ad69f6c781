// The window test main's own desktop (see testdesktop.cpp).
#pragma once

// Moves the process onto the desktop TARVO_TEST_DESKTOP names, when it is set: "name,WxH"
// makes it (with its window process), a bare name joins one that exists; false when the
// desktop could not be made or joined.
bool EnterTestDesktop();
// Ends the desktop's window process before the process ends.
void LeaveTestDesktop();
