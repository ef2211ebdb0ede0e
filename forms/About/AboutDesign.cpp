// The about box's designed data.

#include "About.h"

void TAboutBox::CreateDesigned()
{
    SetName("AboutBox");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetCaption("AboutBox");
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 298, 213);
    Font()->SetName("System");
    Font()->SetHeight(-13);
    Font()->SetColor(clWindowText);
    SetDesignedVisible(false);
}
