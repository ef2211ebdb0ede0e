#pragma once
// The about box: the product, its version and its makers.

#include "Forms.h"
#include "StdCtrls.h"

class TAboutBox : public TForm {
public:
    explicit TAboutBox(TComponent* AOwner);
    std::string ClassName() const override { return "TAboutBox"; }

private:
    void CreateDesigned();
};

extern TAboutBox* AboutBox;
