// The sources and holds of the desktops that this build does not reach yet.

#include "IdleWatch.h"

std::unique_ptr<TIdleSource> OpenGnomeIdle(std::string& Why)
{
    Why = "not built";
    return nullptr;
}

std::unique_ptr<TIdleSource> OpenExtIdle(std::string& Why)
{
    Why = "not built";
    return nullptr;
}

std::unique_ptr<TIdleSource> OpenKdeIdle(std::string& Why)
{
    Why = "not built";
    return nullptr;
}

std::unique_ptr<TIdleHold> OpenGnomeInhibit(std::string&) { return nullptr; }

std::unique_ptr<TIdleHold> OpenGnomeLock(std::string&) { return nullptr; }
