#include "About.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(TComponent* AOwner) : TForm(AOwner)
{
    CreateDesigned();
}

void TAboutBox::OKButtonClick(TObject*)
{
    // The box is never the main form, so closing only hides it.
    Close();
}
