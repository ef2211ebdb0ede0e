#pragma once
// What tests and benchmarks see of the display and the loop: a control
// rendered afresh, what the window system shows of it, the loop run for a
// while, a timer's tick delivered by hand.

#include "Controls.h"
#include "ExtCtrls.h"
#include "Graphics.h"

#include <functional>
#include <string>

// Paints Control (and the controls on it) into Target, sized to the control.
void RenderControl(TControl* Control, TBitmap* Target);
// The pixels the window system shows of Control, into Target sized to the
// control, once every frame due has been sent. Nothing is painted for it.
// False when the window system cannot give them.
bool GrabShownPixels(const TControl* Control, TBitmap& Target);
// Processes events for the given number of milliseconds.
void PumpEvents(int Milliseconds);
// Processes events until Done() holds, or at most TimeoutMs; whether it holds.
bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs = 10000);
// Ends the pass of the loop: handles every event that is waiting, and every
// event that handling posts in turn, then sends the frames due, as the loop
// does before it sleeps. Waits for nothing still to come (a timer not yet
// due, the window system's answers); after it, what has not happened was
// not asked for.
void FinishPass();
// Delivers one tick of Timer now, as the system timer would.
void TickNow(TTimer* Timer);
// The presenter frames go through: "x11" or "toolkit".
std::string PresenterName();

// Pictures that tests make and look at.
// Sets one pixel of Bitmap; a point outside the picture changes nothing.
void SetPixel(TBitmap& Bitmap, int X, int Y, TColor Color);
// The colour depth of the file that Bitmap was loaded from.
TPixelFormat PixelFormatOf(const TBitmap& Bitmap);
// Bitmap as a picture file, of the type the name's ending gives; false
// when it is empty or cannot be written.
bool SavePicture(const TBitmap& Bitmap, const std::string& FileName);
