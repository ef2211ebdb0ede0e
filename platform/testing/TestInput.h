#pragma once
// Input for tests, delivered as the window system would deliver it (it passes
// the message hook), or posted by the program itself (it must not).

#include <cstdint>

#include "Controls.h"
#include "Forms.h"

namespace TestInput {
// Window-system input to the form's window, in the form's client coordinates.
void MouseMove(TForm* Form, int X, int Y);
void MousePress(TForm* Form, TMouseButton Button, int X, int Y);
void MouseRelease(TForm* Form, TMouseButton Button, int X, int Y);
void KeyPress(TForm* Form, std::uint16_t VirtualKey);
void KeyRelease(TForm* Form, std::uint16_t VirtualKey);
// A key event that the program posts to itself: never window-system input.
void PostSyntheticKey(TForm* Form, std::uint16_t VirtualKey);
// Moves the pointer to a screen position.
void SetCursorPos(int X, int Y);
// Clicks a control with the left button, as the user would.
void Click(TControl* Control);
// Types text into the widget that has the focus in Form.
void TypeText(TForm* Form, const char* Utf8);
}  // namespace TestInput
