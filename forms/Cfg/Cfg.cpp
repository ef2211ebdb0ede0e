#include "Cfg.h"

#include <cstdlib>

#include "About.h"
#include "IniFiles.h"
#include "Scrn.h"
#include "Settings.h"
#include "TextUtil.h"

TCfgFrm* CfgFrm = nullptr;

namespace {
// The longest text the program takes out of a control.
constexpr size_t MaxText = 255;

int Brightness(TColor Color)
{
    const TColor c = ColorToRGB(Color);
    return ((c & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + ((c >> 16) & 0xFF) * 114) / 1000;
}

// The message shows in the banner's colour, white unless the user picks
// another, and it is drawn on the black saver screen: in a white field it
// would vanish, so a field too close to it in brightness turns dark (or
// light) behind it.
void KeepMessageReadable(TEdit* Edit)
{
    const int text = Brightness(Edit->Font()->Color());
    if (std::abs(text - Brightness(clWindow)) >= 125)
        Edit->SetColor(clWindow);
    else
        Edit->SetColor(text >= 128 ? clBlack : clWhite);
}
}  // namespace

TCfgFrm::TCfgFrm(TComponent* AOwner) : TForm(AOwner)
{
    CreateDesigned();
}

void TCfgFrm::FormCreate(TObject*)
{
    LoadSettings();
}

void TCfgFrm::BitBtn1Click(TObject*)
{
    ScrnFrm->Show();
}

void TCfgFrm::BitBtn2Click(TObject*)
{
    Close();
}

void TCfgFrm::btnOKClick(TObject*)
{
    // A failed save raises before the close: the dialog stays, edits and all.
    SaveSettings();
    Close();
}

void TCfgFrm::FontBtnClick(TObject*)
{
    // The dialog opens with its own font, not the message's.
    if (FontDialog1->Execute()) {
        Edit1->SetFont(FontDialog1->Font());
        KeepMessageReadable(Edit1);
    }
}

void TCfgFrm::FontBtnMouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    FontBtn->SetDogEarColor(clRed);
}

void TCfgFrm::FontBtnMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    FontBtn->SetDogEarColor(clYellow);
}

void TCfgFrm::BitBtn3Click(TObject*)
{
    AboutBox->Show();
}

void TCfgFrm::LoadSettings()
{
    const TIniFile ini(SettingsFileName);
    const TSettingsValues v = LoadSettingsValues(ini);
    Edit1->SetText(v.Edit1);
    spnBanner->SetValue(v.Banner);
    BounceEdit1->SetValue(v.Bounce);
    clock->SetText(v.Clock);
    // One attribute after the other; the designed style stays.
    Edit1->Font()->SetColor(v.FCol);
    Edit1->Font()->SetSize(v.FSize);
    Edit1->Font()->SetName(v.FName);
    KeepMessageReadable(Edit1);
}

void TCfgFrm::SaveSettings()
{
    TSettingsValues v;
    v.Edit1 = Utf8Left(Edit1->Text(), MaxText);
    // As read: a number out of range is stored as it stands.
    v.Banner = spnBanner->Value();
    v.Bounce = BounceEdit1->Value();
    v.Clock = Utf8Left(clock->Text(), MaxText);
    v.FCol = Edit1->Font()->Color();
    v.FSize = Edit1->Font()->Size();
    v.FName = Edit1->Font()->Name();
    TIniFile ini(SettingsFileName);
    SaveSettingsValues(ini, v);
}
