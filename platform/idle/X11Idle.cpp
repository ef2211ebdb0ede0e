#include "IdleWatch.h"

std::unique_ptr<TIdleSource> OpenX11Idle(std::string& Why)
{
    Why = "not built yet";
    return nullptr;
}
