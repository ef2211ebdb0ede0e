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

// The pixels the window system shows of Control, into Target sized to the
// control, once everything painted so far has been sent to it. Nothing is
// painted for it. False when the window system cannot give them.
bool GrabShownPixels(const TControl* Control, TBitmap& Target);
