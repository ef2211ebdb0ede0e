#pragma once
// The desktop's pixels: a picture of the whole screen, and what the window
// system shows of a control.

#include <memory>

#include "Controls.h"
#include "Graphics.h"

class TDesktopImage;

// The primary screen as it looks when this canvas is made, to copy from.
// Where the window system gives no pixels (some desktops refuse), it reads
// black. The pixels are released with the canvas.
class TDesktopCanvas : public TCanvas {
public:
    TDesktopCanvas();
    ~TDesktopCanvas() override;
    std::string ClassName() const override { return "TDesktopCanvas"; }

private:
    std::unique_ptr<TDesktopImage> FImage;
};

// The pixels the window system shows of Control (what was last flushed to
// its window), into Target sized to the control, once the display has drawn
// everything sent to it; with Settled false, what it shows this moment.
// Nothing is painted for it. False when the window system cannot give them.
bool GrabShownPixels(const TControl* Control, TBitmap& Target, bool Settled = true);

// Whether the display can hold what the program draws until a given time:
// a wake of the event loop then takes two beats of the floor timers, and
// what the second one draws is shown at its own time.
bool DisplayHoldsBeats();

// How many repaints have gone to the window system straight from the
// program, past the toolkit's flush (only X11 takes them so).
long DirectRepaintsSent();
// How many scenes the display has drawn by itself from the pictures it keeps.
long DirectScenesShown();
