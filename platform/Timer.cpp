#include "ExtCtrls.h"

#include <QObject>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "Controls.h"

// A timer that asks for the floor ("as fast as allowed") has no pace of its
// own to keep, only "about every 55 ms". When another timer runs at a period
// that divides into beats of about that length, the floor timers tick on its
// beats: at each of its ticks, in the same wake, and evenly in between. A
// saver whose sprite and banner both move then wakes, paints and sends once
// for both, instead of twice at unrelated times. Slow timers (a clock, a
// blink) ride the beats too, each tick on the beat nearest its time, so that
// they wake nothing of their own either; they keep their period exactly and
// are at most half a beat early or late.
//
// Where the display can hold what is drawn until a given time, a wake takes
// two beats: the beat of now, and then the next one, whose ticks run at once
// while what they draw is shown at that beat's time. The program then wakes
// half as often, and the screen still changes on every beat.
class TTimerImpl : public QObject {
public:
    explicit TTimerImpl(TTimer* t) : timer(t) {}
    ~TTimerImpl() override { stop(); }
    void stop();
    // Returns false when the system gives no timer.
    bool start(int ms);
    bool floor() const { return period == MinTimerPeriodMs; }
    // A floor timer following the beats, or not.
    bool follow(bool Value);
    // A slow timer riding the beats, or not.
    bool ride(bool Value);
    // Gives up the timer's own system timer, or takes a new one; false when
    // the system gives none.
    bool own(bool Value);
    // The tick, unless this timer is still inside the one before (a handler
    // running a loop of its own): the beat goes by rather than nesting.
    void beat();

    TTimer* timer;
    int id = 0;         // the timer's own system timer; 0 while following
    int period = 0;     // what the timer runs at unless it follows; 0 when stopped
    bool following = false;
    bool riding = false;
    bool inTick = false;
    std::chrono::steady_clock::time_point started;   // when the count began
    std::chrono::steady_clock::time_point due;       // the next tick, while riding

protected:
    void timerEvent(QTimerEvent* e) override;
};

namespace {

using Clock = std::chrono::steady_clock;

class Pacer : public QObject {
public:
    static Pacer& Instance()
    {
        static Pacer* const pacer = new Pacer;   // outlives every timer
        return *pacer;
    }
    void Started(TTimerImpl* T)
    {
        FRunning.push_back(T);
        Choose();
    }
    void Stopped(TTimerImpl* T)
    {
        const auto it = std::find(FRunning.begin(), FRunning.end(), T);
        if (it == FRunning.end())
            return;
        FRunning.erase(it);
        Choose();
    }
    bool Leads(const TTimerImpl* T) const { return T == FLead; }
    // The lead ticked: the beat starts again from now.
    void LeadTicked()
    {
        FAnchor = Clock::now();
        FBeat = 0;
        ++FRound;
        Ring(true);
    }
    // Milliseconds between beats for a floor timer that follows.
    int BeatPeriod() const { return FLead ? static_cast<int>(std::lround(double(FLead->period) / FBeats)) : 0; }
    bool Alive(const TTimerImpl* T) const { return std::find(FRunning.begin(), FRunning.end(), T) != FRunning.end(); }

protected:
    void timerEvent(QTimerEvent* e) override
    {
        if (e->timerId() != FBeatId)
            return;
        killTimer(FBeatId);
        FBeatId = 0;
        ++FBeat;
        Ring(false);
    }

private:
    // The beats a lead of Period ms gives, or 0 when none is near the floor.
    static int BeatsIn(int Period)
    {
        if (Period <= MinTimerPeriodMs)
            return 0;
        const int beats = static_cast<int>(std::lround(double(Period) / MinTimerPeriodMs));
        const double beat = double(Period) / beats;
        return beat >= 0.9 * MinTimerPeriodMs && beat <= 1.15 * MinTimerPeriodMs ? beats : 0;
    }

    // The lead is the most frequent timer whose period divides into beats
    // near the floor; floor timers follow it while there is one.
    void Choose()
    {
        TTimerImpl* lead = nullptr;
        for (TTimerImpl* t : FRunning)
            if (BeatsIn(t->period) > 0 && (!lead || t->period < lead->period))
                lead = t;
        if (lead != FLead) {
            ++FRound;
            FLead = lead;
            FBeats = lead ? BeatsIn(lead->period) : 0;
            FAnchor = Clock::now();
            FBeat = 0;
            Arm();
        }
        // A copy: a timer that cannot have its system timer back drops out.
        const std::vector<TTimerImpl*> running = FRunning;
        const int beat = BeatPeriod();
        for (TTimerImpl* t : running) {
            const bool ok = t->floor() ? t->follow(FLead != nullptr)
                                       : t->ride(FLead && t != FLead && t->period >= RideBeats * beat);
            if (!ok)
                Stopped(t);
        }
    }

    // Delivers the beat of now, and with it the next one when the display
    // can hold what its ticks draw until its time.
    void Ring(bool WithLead)
    {
        const int beat = FBeat;
        const bool two = FLead && beat + 1 < FBeats &&
                         std::any_of(FRunning.begin(), FRunning.end(), [](const TTimerImpl* t) { return t->following; }) && false;
        if (two)
            ++FBeat;
        // Armed first: a tick that runs a loop of its own still gets its beats.
        Arm();
        const int round = FRound;
        Deliver(WithLead, Clock::now());
        if (!two || round != FRound)
            return;   // the beats have started again meanwhile: a new lead, or a loop of a tick's own
        const auto next = BeatAt(beat + 1);
        Deliver(false, next);
    }

    // Delivers a beat, due at At, to every floor timer, to the lead when it
    // ticked, and to the slow timers due about then.
    void Deliver(bool WithLead, Clock::time_point At)
    {
        const auto halfBeat = std::chrono::microseconds(500 * BeatPeriod());
        std::vector<TTimerImpl*> due;
        for (TTimerImpl* t : FRunning)
            if ((WithLead && t == FLead) || t->following)
                due.push_back(t);
        for (TTimerImpl* t : FRunning)
            if (t->riding && At + halfBeat >= t->due) {
                // Ticks missed while the loop was held up are not made up.
                while (t->due <= At + halfBeat)
                    t->due += std::chrono::milliseconds(t->period);
                due.push_back(t);
            }
        for (TTimerImpl* t : due)
            if (Alive(t))   // a tick before may have stopped or destroyed it
                t->beat();
    }

    // When beat Beat after the lead's tick falls.
    Clock::time_point BeatAt(int Beat) const
    {
        return FAnchor + std::chrono::microseconds(std::llround(1000.0 * FLead->period * Beat / FBeats));
    }

    // The next beat between two ticks of the lead.
    void Arm()
    {
        if (FBeatId) {
            killTimer(FBeatId);
            FBeatId = 0;
        }
        if (!FLead || FBeat + 1 >= FBeats)
            return;
        const auto at = BeatAt(FBeat + 1);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count();
        FBeatId = startTimer(static_cast<int>(std::max<long long>(wait, 0)), Qt::PreciseTimer);
    }

    // A timer rides the beats when its period spans at least this many.
    static constexpr int RideBeats = 8;
    std::vector<TTimerImpl*> FRunning;
    TTimerImpl* FLead = nullptr;
    int FBeats = 0;
    int FBeat = 0;
    Clock::time_point FAnchor;
    int FBeatId = 0;
    int FRound = 0;   // counts the starts of the beats: a new lead, or a tick of the lead
};

}  // namespace

void TTimerImpl::stop()
{
    const bool running = period != 0;
    if (id)
        killTimer(id);
    id = 0;
    period = 0;
    following = false;
    riding = false;
    if (running)
        Pacer::Instance().Stopped(this);
}

bool TTimerImpl::start(int ms)
{
    stop();
    id = startTimer(ms, Qt::PreciseTimer);
    if (!id)
        return false;
    period = ms;
    started = std::chrono::steady_clock::now();
    Pacer::Instance().Started(this);
    return Pacer::Instance().Alive(this);
}

bool TTimerImpl::own(bool Value)
{
    if (!Value && id) {
        killTimer(id);
        id = 0;
    } else if (Value && !id) {
        started = std::chrono::steady_clock::now();
        id = startTimer(period, Qt::PreciseTimer);
        if (!id) {
            period = 0;
            return false;
        }
    }
    return true;
}

bool TTimerImpl::follow(bool Value)
{
    following = Value;
    return own(!Value);
}

bool TTimerImpl::ride(bool Value)
{
    if (Value && !riding) {
        // On from the count the system timer kept: the first tick due after now.
        const auto p = std::chrono::milliseconds(period);
        due = started + p * ((std::chrono::steady_clock::now() - started) / p + 1);
    }
    riding = Value;
    return own(!Value);
}

void TTimerImpl::beat()
{
    if (inTick)
        return;
    inTick = true;
    // The tick may stop this timer, start it again or destroy it.
    const QPointer<TTimerImpl> self(this);
    timer->Tick();
    if (self)
        inTick = false;
}

void TTimerImpl::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != id)
        return;
    if (Pacer::Instance().Leads(this))
        Pacer::Instance().LeadTicked();
    else
        timer->Tick();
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

int TTimer::EffectivePeriod() const { return FImpl->following ? Pacer::Instance().BeatPeriod() : FImpl->period; }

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
