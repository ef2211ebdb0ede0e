#pragma once
// Which way painted pixels take to the display, for the tests that check
// what the screen shows on each way.

// Whether pixels go to the display past Qt's flush (X11's own way).
bool PixelsGoStraightToDisplay();
// Keeps to Qt's flush on every window system; before anything is painted.
void KeepToToolkitFlush();
