#include "ExtCtrls.h"

#include <QObject>
#include <QTimerEvent>

#include <algorithm>

#include "Controls.h"

class TTimerImpl : public QObject {
public:
    explicit TTimerImpl(TTimer* t) : timer(t) {}
    ~TTimerImpl() override { stop(); }
    void stop()
    {
        if (id) {
            killTimer(id);
            id = 0;
            period = 0;
        }
    }
    // Returns false when the system gives no timer.
    bool start(int ms)
    {
        stop();
        id = startTimer(ms, Qt::PreciseTimer);
        period = id ? ms : 0;
        return id != 0;
    }
    TTimer* timer;
    int id = 0;
    int period = 0;

protected:
    void timerEvent(QTimerEvent* e) override
    {
        if (e->timerId() == id)
            timer->Tick();
    }
};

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
