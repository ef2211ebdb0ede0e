/*
 * Starts the saver program as a child process once the user has been idle for the delay. RunWatch
 * checks the lock and the saver's path, opens the idle source and its holds, and wires them to a
 * TIdleWatcher through a set of callbacks. From then on the message loop drives everything: idle,
 * active, release and alarm events lead the watcher to start the saver, wait or start a fresh
 * delay. A loss reported by the source or a hold ends the loop with a failure status.
 */
#include "WatchShell.h"

#include <cstdio>
#include <unistd.h>

#include "Application.h"
#include "Forms.h"
#include "HostShell.h"
#include "IniFiles.h"
#include "Settings.h"
#include "Shell.h"
#include "Signals.h"
#include "WinApi.h"

// The handlers capture this, so the watcher must stay where it was built, and Source must outlive
// it. Watch comes last, when the handlers are already in place.
TIdleWatcher::TIdleWatcher(TIdleSource& Source, std::vector<std::unique_ptr<TIdleHold>> Holds, unsigned DelayMs,
                           TActions Actions)
    : FSource(Source), FHolds(std::move(Holds)), FDelayMs(DelayMs), FActions(std::move(Actions))
{
    FSource.OnIdle = [this] { BecameIdle(); };
    FSource.OnActive = [this] { BecameActive(); };
    FSource.OnLost = [this](const std::string& Why) { FActions.Lost(Why); };
    for (auto& hold : FHolds) {
        hold->OnReleased = [this] { Released(); };
        hold->OnLost = [this](const std::string& Why) { FActions.Lost(Why); };
        hold->OnSay = [this](const std::string& Line) { FActions.Say(Line); };
    }
    FAgain.OnAlarm = [this] { Again(); };
    FSource.Watch(FDelayMs);
}

void TIdleWatcher::BecameIdle()
{
    FIdle = true;
    TryStart();
}

void TIdleWatcher::BecameActive()
{
    FIdle = false;
    // Forgetting the hold lets the same one be reported again in the next idle spell.
    FHeldSaid.clear();
    FAgain.Stop();
}

// With a delay of 600 seconds, a hold released after 900 seconds of idleness leads to the next try
// at 1500, if no input comes before.
void TIdleWatcher::Released()
{
    // The user is still away: the delay starts over from the hold's end,
    // as it would from the last input.
    if (FIdle && !FActions.SaverRunning())
        FAgain.Start(FDelayMs);
}

void TIdleWatcher::Again()
{
    // Stopped first, so that one release gives one try.
    FAgain.Stop();
    if (FIdle)
        TryStart();
}

void TIdleWatcher::TryStart()
{
    if (FActions.SaverRunning())
        return;
    // A held start is not retried by polling; Released starts the alarm for the next try.
    if (const std::string held = HeldBy(FHolds); !held.empty()) {
        if (held != FHeldSaid)
            FActions.Say("the saver waits: " + held);
        FHeldSaid = held;
        return;
    }
    FHeldSaid.clear();
    FActions.StartSaver();
}

namespace {
void Say(const std::string& Line)
{
    std::fprintf(stderr, "%s: %s\n", HostProgramName, Line.c_str());
    std::fflush(stderr);
}

unsigned DelaySeconds(std::optional<int> IdleSeconds)
{
    // A delay given by option leaves the settings file unread.
    if (IdleSeconds)
        return static_cast<unsigned>(*IdleSeconds);
    std::string note;
    const int seconds = LoadIdleDelay(TIniFile(SettingsFileName), note);
    if (!note.empty())
        Say(note);
    return static_cast<unsigned>(seconds);
}
}  // namespace

int RunWatch(std::optional<int> IdleSeconds)
{
    try {
        if (PreviousInstanceRunning(WatchLockName)) {
            Say("the idle watch already runs in this session");
            return 0;
        }
    } catch (const Exception& e) {
        // Two watches would start two savers: none rather than that.
        return SayFailed(e.Message());
    }
    // The saver beside this program, as it was installed or built.
    const std::string saver = ProgramFolder() + "/" + ModuleName;
    if (access(saver.c_str(), X_OK) != 0)
        return SayFailed("cannot find the saver's program " + saver);
    const unsigned seconds = DelaySeconds(IdleSeconds);

    std::string whyNone;
    std::unique_ptr<TIdleSource> source = OpenIdleSource(whyNone);
    if (!source)
        return SayFailed("this session offers no idle interface (" + whyNone + ")");
    std::vector<std::string> notes;
    auto holds = OpenIdleHolds(notes);
    for (const std::string& note : notes)
        Say(note);

    auto code = std::make_shared<int>(0);
    // Declared before the watcher and so destroyed after it, since the actions hold references to
    // it.
    TChildProcess child;
    child.OnEnded = [](int Status) {
        if (Status != 0)
            Say("the saver ended with status " + std::to_string(Status));
    };
    TIdleWatcher::TActions actions;
    actions.SaverRunning = [&child] { return child.Running(); };
    actions.StartSaver = [&child, saver] {
        std::string why;
        if (!child.Start(saver, {"/S"}, why))
            Say("cannot start " + saver + ": " + why);
    };
    actions.Say = Say;
    actions.Lost = [code](const std::string& Why) {
        // The first loss sets the status; later ones add no further line.
        if (!*code)
            *code = SayFailed(Why);
        Application->Terminate();
    };
    // The longest -idle, 14400 seconds, makes 14,400,000 ms, which fits an unsigned int.
    TIdleWatcher watcher(*source, std::move(holds), seconds * 1000, actions);
    Say("watching through " + source->Name() + ": the saver starts after " + std::to_string(seconds) +
        " seconds idle");

    auto* signals = new TSignalWatch(Application);
    signals->OnTerminate = [](TObject*) { Application->Terminate(); };
    Application->SetShowMainForm(false);
    Application->Run();
    return *code ? *code : Application->ExitCode();
}
