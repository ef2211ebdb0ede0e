#include "Cfg.h"

TCfgFrm* CfgFrm = nullptr;

TCfgFrm::TCfgFrm(TComponent* AOwner) : TForm(AOwner)
{
    CreateDesigned();
}

void TCfgFrm::FormCreate(TObject*)
{
}
