#pragma once
// Process signals as events of the message loop: a handler runs on the
// loop's thread after the signal, never inside it.

#include <memory>

#include "Classes.h"

class TSignalWatchImpl;

// While it exists, SIGTERM and SIGINT call OnTerminate, and SIGUSR1 calls
// OnReset; without a handler a stop signal ends the application. The signals'
// former dispositions come back when it goes. One at a time per process.
class TSignalWatch : public TComponent {
public:
    explicit TSignalWatch(TComponent* AOwner);
    ~TSignalWatch() override;
    std::string ClassName() const override { return "TSignalWatch"; }

    TNotifyEvent OnTerminate;
    TNotifyEvent OnReset;

private:
    std::unique_ptr<TSignalWatchImpl> FImpl;
};
