// The saver screen's designed data: form settings and controls, back to
// front, each with its inherited properties first and then its own.

#include "Scrn.h"

void TScrnFrm::CreateDesigned()
{
    SetName("ScrnFrm");
    SetBorderStyle(bsNone);
    SetBorderIcons(0);
    SetFormStyle(fsStayOnTop);
    SetWindowState(wsMaximized);
    SetColor(clBlack);
    SetCaption("ScrnFrm");
    SetBounds(239, 153, 464, 319);
    Font()->SetName("System");
    Font()->SetHeight(-13);
    Font()->SetColor(clWindowText);
    SetDesignedVisible(false);

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetBounds(200, 151, 44, 16);
    Label1->SetCaption("Label1");
    Label1->Font()->SetName("System");
    Label1->Font()->SetHeight(-13);
    Label1->Font()->SetStyle(fsBold);
    Label1->Font()->SetColor(clRed);
    Label1->SetParentFont(false);

    tmrTick = new TTimer(this);
    tmrTick->SetName("tmrTick");
    tmrTick->SetInterval(10000);
    tmrTick->OnTimer = [this](TObject* s) { tmrTickTimer(s); };

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnHide = [this](TObject* s) { FormHide(s); };
}
