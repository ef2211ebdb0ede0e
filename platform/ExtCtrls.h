#pragma once
// The timer component.

#include <cstdint>
#include <memory>

#include "Classes.h"

// A timer asked to tick more often ticks this often: "as fast as allowed" is
// the old desktop's clock tick, the pace that a 1 ms interval was designed
// for, whatever other timers do.
constexpr int MinTimerPeriodMs = 55;

class TTimerImpl;

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    std::string ClassName() const override { return "TTimer"; }

    // Milliseconds as a 16-bit unsigned count; 0 means no ticks.
    std::uint16_t Interval() const { return FInterval; }
    void SetInterval(std::uint16_t Value);
    bool Enabled() const { return FEnabled; }
    // Throws "Not enough timers available" when the system gives no timer;
    // the new value is kept.
    void SetEnabled(bool Value);

    // Ticks call it while the timer is enabled with a non-zero interval.
    TNotifyEvent OnTimer;

private:
    friend class TTimerImpl;
    friend struct TTestAccess<TTimer>;
    void Tick();
    void UpdateTimer();
    std::uint16_t FInterval = 1000;
    bool FEnabled = true;
    std::unique_ptr<TTimerImpl> FImpl;
};
