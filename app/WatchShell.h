#pragma once
// velmora -watch: the idle watch, which starts the saver whenever the user
// has been idle for the delay, and watches again once it has ended.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Child.h"
#include "Classes.h"
#include "IdleWatch.h"

// The watch's own name for its single-instance lock.
constexpr const char* WatchLockName = "velmora-watch";

// What the watch decides, apart from how the desktop tells it and how the
// saver is started. When the user has been idle for the delay it starts the
// saver, unless the saver runs already or a hold holds it back; a hold that
// ends while the user is still idle gives a fresh delay from then on.
class TIdleWatcher {
public:
    struct TActions {
        std::function<bool()> SaverRunning;
        std::function<void()> StartSaver;
        std::function<void(const std::string& Line)> Say;   // one line for the log
        std::function<void(const std::string& Why)> Lost;
    };
    TIdleWatcher(TIdleSource& Source, std::vector<std::unique_ptr<TIdleHold>> Holds, unsigned DelayMs,
                 TActions Actions);

    // The end of the fresh delay after a hold's end (the alarm calls it).
    void Again();

private:
    friend struct TTestAccess<TIdleWatcher>;

    void BecameIdle();
    void BecameActive();
    void Released();
    void TryStart();

    TIdleSource& FSource;
    std::vector<std::unique_ptr<TIdleHold>> FHolds;
    unsigned FDelayMs;
    TActions FActions;
    bool FIdle = false;
    std::string FHeldSaid;   // the hold last said, so that it is said once
    TAlarm FAgain;
};

// Runs the watch until a stop signal or the loss of the desktop. The
// application object must exist. Returns the exit status: 0 on a stop
// signal, and also when a watch already runs in this session; 1 with a line
// on standard error when the session offers no idle interface, the saver's
// program is missing, or the desktop's connection went.
int RunWatch(std::optional<int> IdleSeconds);
