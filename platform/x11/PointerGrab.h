#pragma once
// The pointer grab of a window of the program's own, on the toolkit's X11
// connection. The toolkit's own grab reports success while another client
// holds the pointer, so it cannot tell when to try again.

#include <cstdint>

// Grabs the pointer for the window, events still going to the program's
// windows as they would without the grab. False when another client holds
// it, the window is not viewable, or there is no X11 connection.
bool GrabPointerFor(std::uint32_t Window);
// Gives back a grab that GrabPointerFor took.
void UngrabPointer();
