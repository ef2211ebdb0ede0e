#pragma once
// Platform-private: one place decides whether the pointer is hidden.

void SetPointerHiddenByScreen(bool Hidden);
// Puts the pointer back as the program found it (at exit).
void ResetPointer();
