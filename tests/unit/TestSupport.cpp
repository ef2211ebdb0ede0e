#include "TestSupport.h"

#include "Forms.h"
#include "Painting.h"

std::vector<std::string>& ShownErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

void PaintControl(TControl* Control, TBitmap& Target) { RenderControl(Control, &Target); }

void Pump(int Milliseconds) { PumpEvents(Milliseconds); }
