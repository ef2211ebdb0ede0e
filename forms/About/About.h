#pragma once
// The about box: the product, its version and its makers.

#include "Buttons.h"
#include "DrLabel.h"
#include "Forms.h"
#include "Panels.h"
#include "StdCtrls.h"

class TAboutBox : public TForm {
public:
    explicit TAboutBox(TComponent* AOwner);
    std::string ClassName() const override { return "TAboutBox"; }

    // Controls, back to front.
    TPanel* Panel1 = nullptr;
    TImage* ProgramIcon = nullptr;
    TLabel* ProductName = nullptr;
    TLabel* Version = nullptr;
    TLabel* Copyright = nullptr;
    TLabel* Comments = nullptr;
    TLabel* Label1 = nullptr;
    TDRLabel* DRLabel3 = nullptr;
    TBitBtn* OKButton = nullptr;

    void OKButtonClick(TObject* Sender);

private:
    void CreateDesigned();
};

extern TAboutBox* AboutBox;
