#include "ExtCtrls.h"

#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "Controls.h"   // the error guard
#include "WakeSharing.h"

using Clock = std::chrono::steady_clock;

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

namespace {

// The one system timer that wakes the loop for every running timer.
class Wakes : public QObject {
public:
    static Wakes& Instance()
    {
        static Wakes* const wakes = new Wakes;   // outlives every timer
        return *wakes;
    }
    // Returns 0 when the system gives no timer.
    TWakeSharing::Key Start(TTimerImpl* T, int Ms)
    {
        const auto key = FSharing.Add(std::chrono::milliseconds(Ms), Clock::now());
        FTimers.emplace(key, T);
        if (Arm())
            return key;
        Stop(key);
        return 0;
    }
    void Stop(TWakeSharing::Key K)
    {
        FSharing.Remove(K);
        FTimers.erase(K);
        Arm();
    }

protected:
    void timerEvent(QTimerEvent* e) override
    {
        if (e->timerId() != FId)
            return;
        killTimer(FId);
        FId = 0;
        const auto due = FSharing.Wake(Clock::now());
        // Armed first, on a system timer of its own: the toolkit never
        // delivers a timer's event again while its handler runs, and a tick
        // that runs a loop of its own (an error box) must not stop the others.
        Arm();
        for (const auto key : due) {
            const auto it = FTimers.find(key);
            if (it != FTimers.end())   // a tick before may have stopped or freed it
                it->second->deliver();
        }
    }

private:
    bool Arm()
    {
        if (FSharing.Empty()) {
            if (FId)
                killTimer(FId);
            FId = 0;
            return true;
        }
        const auto at = FSharing.NextWake();
        if (FId && at == FArmedFor)
            return true;
        if (FId)
            killTimer(FId);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
        FId = startTimer(std::max(wait, std::chrono::milliseconds(0)), Qt::PreciseTimer);
        FArmedFor = at;
        return FId != 0;
    }

    TWakeSharing FSharing;
    std::unordered_map<TWakeSharing::Key, TTimerImpl*> FTimers;
    int FId = 0;
    Clock::time_point FArmedFor;
};

}  // namespace

TTimerImpl::~TTimerImpl()
{
    if (gone)
        *gone = true;
    stop();
}

bool TTimerImpl::start(int ms)
{
    stop();
    key = Wakes::Instance().Start(this, ms);
    period = key ? ms : 0;
    return key != 0;
}

void TTimerImpl::stop()
{
    if (key)
        Wakes::Instance().Stop(key);
    key = 0;
    period = 0;
}

void TTimerImpl::deliver()
{
    if (inTick)
        return;
    bool freed = false;
    inTick = true;
    gone = &freed;
    timer->Tick();
    if (freed)
        return;
    inTick = false;
    gone = nullptr;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<TTimerImpl>(this))
{
    UpdateTimer();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(std::uint16_t Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

int TTimer::EffectivePeriod() const { return FImpl->period; }

// Every change restarts the count, as the old timer did.
void TTimer::UpdateTimer()
{
    FImpl->stop();
    if (FEnabled && FInterval != 0 && !Designing()) {
        if (!FImpl->start(std::max<int>(FInterval, MinTimerPeriodMs)))
            throw Exception("Not enough timers available");
    }
}

void TTimer::Tick()
{
    if (!FEnabled || !OnTimer)
        return;
    CallGuarded([this] { OnTimer(this); });
}
