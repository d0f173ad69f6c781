// The window test main's own desktop (see testdesktop.cpp).
#pragma once

// Moves the process onto the desktop TARVO_TEST_DESKTOP describes ("name,widthxheight"),
// when it is set; false when the desktop could not be made.
bool EnterTestDesktop();
// Ends the desktop's window process before the process ends.
void LeaveTestDesktop();
