#pragma once
// A timer's system side: its start and stop, and the ticks it delivers.
// Platform-private.

#include "ExtCtrls.h"
#include "WakeSharing.h"

class TTimerImpl {
public:
    explicit TTimerImpl(TTimer* t) : timer(t) {}
    ~TTimerImpl();
    // False when the system gives no timer.
    bool start(int ms);
    void stop();
    // The tick, unless this timer is still inside the one before (a handler
    // running a loop of its own): that tick goes by rather than nesting.
    void deliver();

    TTimer* timer;
    TWakeSharing::Key key = 0;
    int period = 0;   // 0 while stopped
    bool inTick = false;
    bool* gone = nullptr;   // set when the timer is freed inside its own tick
};
