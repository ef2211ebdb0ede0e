#include "IdleWatch.h"

std::unique_ptr<TIdleHold> OpenLogindLock(std::string& Why)
{
    Why = "not built yet";
    return nullptr;
}
