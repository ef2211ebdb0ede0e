#pragma once
// The configuration dialog: edits the settings and holds their live copy.

#include "Forms.h"
#include "StdCtrls.h"

class TCfgFrm : public TForm {
public:
    explicit TCfgFrm(TComponent* AOwner);
    std::string ClassName() const override { return "TCfgFrm"; }

    void FormCreate(TObject* Sender);

private:
    void CreateDesigned();
};

extern TCfgFrm* CfgFrm;
