/*
 * Opens the first idle source that works, in a fixed order, but gathers every hold that opens,
 * since any one of them may keep the saver back.
 */
#include "IdleWatch.h"

std::unique_ptr<TIdleSource> OpenFirstIdleSource(const std::vector<TIdleChoice>& Choices, std::string& WhyNone)
{
    WhyNone.clear();
    for (const TIdleChoice& choice : Choices) {
        std::string why;
        // On success WhyNone still carries the reasons of the choices that failed before this one.
        if (auto source = choice.Open(why))
            return source;
        if (!WhyNone.empty())
            WhyNone += "; ";
        // If A fails silently and B reports "no bus", the text becomes "A: not offered; B: no
        // bus".
        WhyNone += std::string(choice.Name) + ": " + (why.empty() ? "not offered" : why);
    }
    return nullptr;
}

std::unique_ptr<TIdleSource> OpenIdleSource(std::string& WhyNone)
{
    static const std::vector<TIdleChoice> choices = {
        {"GNOME", OpenGnomeIdle},
        {"ext-idle-notify", OpenExtIdle},
        {"org_kde_kwin_idle", OpenKdeIdle},
        {"X11", OpenX11Idle},
    };
    return OpenFirstIdleSource(choices, WhyNone);
}

std::vector<std::unique_ptr<TIdleHold>> OpenIdleHolds(std::vector<std::string>& Notes)
{
    std::vector<std::unique_ptr<TIdleHold>> holds;
    for (const THoldOpener open :
         {OpenScreenSaverService, OpenLogindLock, OpenGnomeInhibit, OpenGnomeLock, OpenPlasmaInhibit}) {
        std::string why;
        if (auto hold = open(why))
            holds.push_back(std::move(hold));
        else if (!why.empty())
            Notes.push_back(why);
    }
    return holds;
}

std::string HeldBy(const std::vector<std::unique_ptr<TIdleHold>>& Holds)
{
    // The order decides which reason is given: holds after the first that answers are not asked.
    for (const auto& hold : Holds)
        if (std::string why = hold->Holding(); !why.empty())
            return why;
    return {};
}
