#include "IdleWatch.h"

std::unique_ptr<TIdleHold> OpenScreenSaverService(std::string& Why)
{
    Why = "not built yet";
    return nullptr;
}
