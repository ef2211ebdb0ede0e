// The configuration dialog's designed data.

#include "Cfg.h"

void TCfgFrm::CreateDesigned()
{
    SetName("CfgFrm");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetCaption("Velmora Screensaver - Configuration");
    SetColor(clSilver);
    Font()->SetName("System");
    Font()->SetHeight(-13);
    Font()->SetColor(clWindowText);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 353, 324);
    SetDesignedVisible(true);

    OnCreate = [this](TObject* s) { FormCreate(s); };
}
