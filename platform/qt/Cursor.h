#pragma once
// Platform-private: one place decides whether the pointer is hidden.

void SetPointerHiddenByScreen(bool Hidden);
// Whether the window system tells the pointer's place on the desktop at any
// time (GetCursorPos), or only through events over the program's windows.
bool PointerPlaceKnown();
// Puts the pointer back as the program found it (at exit).
void ResetPointer();
