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
    static Wakes& instance()
    {
        static Wakes* const wakes = new Wakes;   // outlives every timer
        return *wakes;
    }
    // Returns 0 when the system gives no timer.
    TWakeSharing::Key start(TTimerImpl* T, int Ms)
    {
        const auto key = sharing.Add(std::chrono::milliseconds(Ms), Clock::now());
        timers.emplace(key, T);
        if (arm())
            return key;
        stop(key);
        return 0;
    }
    void stop(TWakeSharing::Key K)
    {
        sharing.Remove(K);
        timers.erase(K);
        arm();
    }

protected:
    void timerEvent(QTimerEvent* e) override
    {
        if (e->timerId() != id)
            return;
        // The system timer repeats: it comes again one interval on, and is
        // kept when that is where the next wake falls. One whose next time
        // has already passed (held up, or of no interval, which would come
        // at every pass) is not.
        const auto now = Clock::now();
        armedFor += interval;
        if (armedFor <= now)
            disarm();
        const auto due = sharing.Wake(now);
        arm();
        // The toolkit never delivers a system timer's event again while its
        // handler runs. A tick that runs a loop of its own (an error box)
        // must not stop the others: that loop's first pass moves the wakes
        // to a system timer of their own.
        const int outer = delivering;
        delivering = e->timerId();
        for (const auto key : due) {
            const auto it = timers.find(key);
            if (it != timers.end())   // a tick before may have stopped or freed it
                it->second->deliver();
        }
        delivering = outer;
    }

private:
    Wakes()
    {
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
            connect(loop, &QAbstractEventDispatcher::awake, this, [this] {
                if (delivering && id == delivering) {
                    delivering = 0;
                    disarm();
                    arm();
                }
            });
    }

    void disarm()
    {
        if (id)
            killTimer(id);
        id = 0;
    }

    bool arm()
    {
        if (sharing.Empty()) {
            disarm();
            return true;
        }
        const auto at = sharing.NextWake();
        if (id && at == armedFor)
            return true;
        disarm();
        interval = std::max(std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()), std::chrono::milliseconds(0));
        id = startTimer(interval, Qt::PreciseTimer);
        armedFor = at;
        return id != 0;
    }

    TWakeSharing sharing;
    std::unordered_map<TWakeSharing::Key, TTimerImpl*> timers;
    int id = 0;
    std::chrono::milliseconds interval{0};   // the system timer's
    Clock::time_point armedFor;              // the wake it comes for next
    int delivering = 0;                      // the system timer whose wake's ticks are being delivered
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
    key = Wakes::instance().start(this, ms);
    period = key ? ms : 0;
    return key != 0;
}

void TTimerImpl::stop()
{
    if (key)
        Wakes::instance().stop(key);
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
