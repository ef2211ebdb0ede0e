#include "ExtCtrls.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "Guarded.h"
#include "TimerImpl.h"
#include "WakeSharing.h"

using Clock = std::chrono::steady_clock;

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
        // The system timer repeats: it comes again one interval on, and is
        // kept when that is where the next wake falls. One whose next time
        // has already passed (held up, or of no interval, which would come
        // at every pass) is not.
        const auto now = Clock::now();
        FArmedFor += FInterval;
        if (FArmedFor <= now)
            Disarm();
        const auto due = FSharing.Wake(now);
        Arm();
        // The toolkit never delivers a system timer's event again while its
        // handler runs. A tick that runs a loop of its own (an error box)
        // must not stop the others: that loop's first pass moves the wakes
        // to a system timer of their own.
        const int outer = FDelivering;
        FDelivering = e->timerId();
        for (const auto key : due) {
            const auto it = FTimers.find(key);
            if (it != FTimers.end())   // a tick before may have stopped or freed it
                it->second->deliver();
        }
        FDelivering = outer;
    }

private:
    Wakes()
    {
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
            connect(loop, &QAbstractEventDispatcher::awake, this, [this] {
                if (FDelivering && FId == FDelivering) {
                    FDelivering = 0;
                    Disarm();
                    Arm();
                }
            });
    }

    void Disarm()
    {
        if (FId)
            killTimer(FId);
        FId = 0;
    }

    bool Arm()
    {
        if (FSharing.Empty()) {
            Disarm();
            return true;
        }
        const auto at = FSharing.NextWake();
        if (FId && at == FArmedFor)
            return true;
        Disarm();
        FInterval = std::max(std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()), std::chrono::milliseconds(0));
        FId = startTimer(FInterval, Qt::PreciseTimer);
        FArmedFor = at;
        return FId != 0;
    }

    TWakeSharing FSharing;
    std::unordered_map<TWakeSharing::Key, TTimerImpl*> FTimers;
    int FId = 0;
    std::chrono::milliseconds FInterval{0};   // the system timer's
    Clock::time_point FArmedFor;              // the wake it comes for next
    int FDelivering = 0;                      // the system timer whose wake's ticks are being delivered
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

// Every change restarts the count, as the old desktop's timer did.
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
