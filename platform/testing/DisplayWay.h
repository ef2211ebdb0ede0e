#pragma once
// Which way painted pixels take to the display, for the tests that check
// what the screen shows on each way.

class TBitmap;
class TControl;
class TForm;

// Whether pixels go to the display past Qt's flush (X11's own way).
bool PixelsGoStraightToDisplay();
// Whether the form's window keeps no backing store of Qt's: the display
// server alone holds its pixels (X11's way, a window of painted controls).
bool KeepsNoBackingStore(const TForm* Form);
// Repaints drawn on the display server from pictures kept there, so far.
long RepaintsFromPictures();
// Paints all of Control into Painted, and once more written down, as steps
// drawn from pictures on the server are, carrying the writing out in pixels
// into Carried; false when the paint could not be written down.
bool PaintAndRecord(TControl* Control, TBitmap& Painted, TBitmap& Carried);
// Keeps to Qt's flush on every window system; before anything is painted.
void KeepToToolkitFlush();
