#include "TestSupport.h"

#include "Forms.h"
#include "Desktop.h"
#include "Painting.h"

std::vector<std::string>& ShownErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

void PaintControl(TControl* Control, TBitmap& Target) { RenderControl(Control, &Target); }

void Pump(int Milliseconds) { PumpEvents(Milliseconds); }

std::string ShownDiffersFromComposed(TControl* Control)
{
    TBitmap shown, composed;
    if (!GrabShownPixels(Control, shown))
        return "nothing shown";
    PaintControl(Control, composed);
    if (shown.Width() != composed.Width() || shown.Height() != composed.Height())
        return "shown " + std::to_string(shown.Width()) + " x " + std::to_string(shown.Height()) + ", composed " +
               std::to_string(composed.Width()) + " x " + std::to_string(composed.Height());
    int count = 0;
    std::string first;
    for (int y = 0; y < composed.Height(); ++y)
        for (int x = 0; x < composed.Width(); ++x)
            if (shown.Pixel(x, y) != composed.Pixel(x, y) && count++ == 0)
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ," + first;
}
