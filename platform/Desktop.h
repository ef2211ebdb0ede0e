#pragma once
// The desktop's pixels: a picture of the whole screen.

#include <memory>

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
