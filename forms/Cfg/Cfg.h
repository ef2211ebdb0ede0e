/*
 * Declares the form whose controls are the working store of the settings. The constructor builds
 * them through CreateDesigned; FormCreate then fills them from the ini file, and SaveSettings
 * writes them back. The saver screen reads the message, its font, both speeds and the clock choice
 * straight from these controls whenever it is shown, so a test run uses edits that have not been
 * saved.
 */
#pragma once
// The configuration dialog: edits the settings and holds their live copy.

#include "Buttons.h"
#include "Dialogs.h"
#include "DrLabel.h"
#include "Forms.h"
#include "Panels.h"
#include "Spin.h"
#include "StdCtrls.h"

class TCfgFrm : public TForm {
public:
    explicit TCfgFrm(TComponent* AOwner);
    std::string ClassName() const override { return "TCfgFrm"; }

    // Controls, back to front.
    TDRLabel* DRLabel1 = nullptr;
    TBevel* Bevel1 = nullptr;
    TLabel* Label3 = nullptr;
    TBevel* Bevel2 = nullptr;
    TLabel* Label5 = nullptr;
    TPanel* Panel3 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label4 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TBitBtn* BitBtn2 = nullptr;
    TBitBtn* btnOK = nullptr;
    TSpinEdit* spnBanner = nullptr;
    TEdit* Edit1 = nullptr;
    TComboBox* clock = nullptr;
    TWin95SpeedButton* FontBtn = nullptr;
    TBitBtn* BitBtn3 = nullptr;
    TSpinEdit* BounceEdit1 = nullptr;
    TFontDialog* FontDialog1 = nullptr;

    void FormCreate(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void btnOKClick(TObject* Sender);
    void FontBtnClick(TObject* Sender);
    void FontBtnMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FontBtnMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void BitBtn3Click(TObject* Sender);

    void LoadSettings();
    void SaveSettings();

private:
    void CreateDesigned();
};

// The saver screen reads its controls through this pointer, so it must be set before that screen
// is shown.
extern TCfgFrm* CfgFrm;
