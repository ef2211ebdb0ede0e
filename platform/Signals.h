#pragma once
// Process signals as events of the message loop: a handler runs on the
// loop's thread after the signal, never inside it.

#include <memory>

#include "Classes.h"

class TSignalWatchImpl;

// While it exists, SIGTERM, SIGINT, SIGHUP and SIGQUIT call OnTerminate;
// without a handler they end the application. SIGPIPE does nothing: a
// write to a closed pipe fails as a write. The signals' former dispositions
// come back when it goes. One at a time per process.
class TSignalWatch : public TComponent {
public:
    explicit TSignalWatch(TComponent* AOwner);
    ~TSignalWatch() override;
    std::string ClassName() const override { return "TSignalWatch"; }

    TNotifyEvent OnTerminate;

private:
    std::unique_ptr<TSignalWatchImpl> FImpl;
};


// Once the program has cleaned up after a stop signal, ends the process by
// that signal with its default action, so that whoever started it sees it
// end by the signal; returns at once when no stop signal came.
void RaiseStopSignalAgain();
