// Timers, the error guard and component ownership.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "Forms.h"
#include "SysUtils.h"
#include "TestSupport.h"

TEST(Timer, IntervalRulesAndFloor)
{
    TTimer t(nullptr);
    EXPECT_EQ(t.Interval(), 1000);
    EXPECT_TRUE(t.Enabled());
    EXPECT_EQ(TTestAccess<TTimer>::Period(&t), 1000);

    struct Case {
        std::uint16_t interval;
        int period;
    };
    // Nothing ticks more often than the old desktop's clock tick; 0 means no ticks.
    const Case cases[] = {{1, 55}, {54, 55}, {55, 55}, {56, 56}, {0, 0}, {65535, 65535}};
    for (const Case& c : cases) {
        t.SetInterval(c.interval);
        EXPECT_EQ(TTestAccess<TTimer>::Period(&t), c.period) << c.interval;
    }
    t.SetInterval(100);
    t.SetEnabled(false);
    EXPECT_EQ(TTestAccess<TTimer>::Period(&t), 0);
}

namespace {
using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point Since)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Since).count());
}
}  // namespace

TEST(Timer, TicksOnlyWhileEnabledWithAnInterval)
{
    TTimer t(nullptr);
    int ticks = 0;
    t.OnTimer = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &t);
        ++ticks;
    };
    const auto start = Clock::now();
    t.SetInterval(60);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    EXPECT_LE(ticks, ElapsedMs(start) / 60 + 1) << "never more ticks than its interval allows";

    // Stopped, it misses the ticks that a timer of its interval begun with
    // it gets.
    t.SetEnabled(false);
    const int stopped = ticks;
    {
        WitnessTimer same(60);
        ASSERT_TRUE(same.WaitTicks(3));
    }
    EXPECT_EQ(ticks, stopped);

    t.SetEnabled(true);
    t.SetInterval(0);
    {
        WitnessTimer same(60);
        ASSERT_TRUE(same.WaitTicks(3));
    }
    EXPECT_EQ(ticks, stopped);
}

// Where the system gives no timer (here: a thread without an event loop of
// its own), enabling raises the platform's error and keeps the new value;
// the timer ticks once a timer can be had again.
TEST(Timer, NoSystemTimerRaisesAndKeepsTheValue)
{
    TTimer t(nullptr);
    t.SetEnabled(false);
    int ticks = 0;
    t.OnTimer = [&](TObject*) { ++ticks; };
    std::string message;
    std::thread([&] {
        try {
            t.SetEnabled(true);
        } catch (const Exception& e) {
            message = e.Message();
        }
    }).join();
    EXPECT_EQ(message, "Not enough timers available");
    EXPECT_TRUE(t.Enabled());
    EXPECT_EQ(TTestAccess<TTimer>::Period(&t), 0);
    t.SetInterval(60);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 1; }));
}

// The real loop's pace, which the wake-sharing tests check on a clock of
// their own: a timer at the floor ticks at the floor's pace, alone and
// beside timers of nearby periods, never faster than its schedule. A machine
// that holds the loop up takes ticks away, never adds them, so a window
// short of ticks is tried again; one right window in three is enough.
TEST(Timer, SmokeTheFloorKeepsItsPaceInTheRealLoop)
{
    struct Case {
        std::vector<int> others;   // intervals of the timers beside it
    } cases[] = {{{}}, {{101, 150, 1000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.others));
        std::vector<std::unique_ptr<TTimer>> others;
        for (const int interval : c.others) {
            others.push_back(std::make_unique<TTimer>(nullptr));
            others.back()->OnTimer = [](TObject*) {};
            others.back()->SetInterval(static_cast<std::uint16_t>(interval));
        }
        bool paced = false;
        for (int attempt = 0; attempt < 3 && !paced; ++attempt) {
            TTimer floor(nullptr);
            int ticks = 0;
            floor.OnTimer = [&](TObject*) { ++ticks; };
            const auto start = Clock::now();
            floor.SetInterval(1);
            PumpEvents(1100);
            floor.SetEnabled(false);
            const double scheduled = double(ElapsedMs(start)) / MinTimerPeriodMs;
            EXPECT_LE(ticks, scheduled + 1);
            paced = ticks >= 0.8 * scheduled;
        }
        EXPECT_TRUE(paced) << "three windows in a row short of ticks";
    }
}

// Timers that tick in one wake may stop, restart or free one another, or
// themselves, in their ticks.
TEST(Timer, TicksInOneWakeMayStopOrFreeTheOthers)
{
    std::string log;
    auto a = std::make_unique<TTimer>(nullptr);
    auto b = std::make_unique<TTimer>(nullptr);
    auto c = std::make_unique<TTimer>(nullptr);
    auto d = std::make_unique<TTimer>(nullptr);
    for (auto* t : {a.get(), b.get(), c.get(), d.get()})
        t->SetInterval(60);   // begun together: due together, in this order
    int aTicks = 0, cTicks = 0;
    a->OnTimer = [&](TObject*) {
        log += 'a';
        if (++aTicks == 2)
            b.reset();   // before its turn in this wake
    };
    b->OnTimer = [&](TObject*) { log += 'b'; };
    c->OnTimer = [&](TObject*) {
        log += 'c';
        if (++cTicks == 3)
            a.reset();   // after its turn
        if (cTicks == 4)
            c->SetEnabled(false);
    };
    d->OnTimer = [&](TObject*) {
        log += 'd';
        if (cTicks == 3)
            d.reset();   // itself
    };
    ASSERT_TRUE(PumpUntil([&] { return !c->Enabled(); }));
    FinishPass();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_FALSE(d);
    ASSERT_TRUE(c);
    EXPECT_EQ(log, "abcdacdacdc");
    c->SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return cTicks >= 5; })) << "a timer stopped in its own tick ticks again once restarted";
}

// A handler that runs a loop of its own is not entered again by its timer,
// while the other timers go on ticking inside that loop; afterwards it ticks
// on its own schedule again.
TEST(Timer, AHandlerRunningALoopIsNotEnteredAgain)
{
    // Beside a timer of another pace, and beside one of the same pace, whose
    // ticks come in the same wakes.
    for (const int otherInterval : {60, 1}) {
        SCOPED_TRACE(otherInterval);
        TTimer nested(nullptr), other(nullptr);
        int depth = 0, deepest = 0, nestedTicks = 0, otherTicks = 0, otherInside = 0;
        long insideMs = 0;
        nested.OnTimer = [&](TObject*) {
            deepest = std::max(deepest, ++depth);
            if (++nestedTicks == 1) {
                const int before = otherTicks;
                const auto entered = Clock::now();
                // Long enough for several of its own ticks to fall due.
                PumpUntil([&] { return otherTicks - before >= 3 && ElapsedMs(entered) >= 4 * MinTimerPeriodMs; });
                insideMs = ElapsedMs(entered);
                otherInside = otherTicks - before;
            }
            --depth;
        };
        other.OnTimer = [&](TObject*) { ++otherTicks; };
        const auto start = Clock::now();
        nested.SetInterval(1);
        other.SetInterval(static_cast<std::uint16_t>(otherInterval));
        ASSERT_TRUE(PumpUntil([&] { return nestedTicks >= 3; }));
        const long outsideMs = ElapsedMs(start) - insideMs;
        EXPECT_EQ(deepest, 1);
        EXPECT_GE(otherInside, 3);
        EXPECT_LE(nestedTicks, outsideMs / MinTimerPeriodMs + 2) << "the ticks it missed are not made up";
    }
}

TEST(ErrorGuard, AnErrorInAHandlerIsShownAndTheLoopGoesOn)
{
    ShownErrors().clear();
    TTimer t(nullptr);
    int ticks = 0;
    t.OnTimer = [&](TObject*) {
        ++ticks;
        throw Exception("Tick failed");
    };
    t.SetInterval(55);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; })) << "the timer keeps running after an error";
    ASSERT_FALSE(ShownErrors().empty());
    EXPECT_EQ(ShownErrors().front(), "Tick failed");
    EXPECT_EQ(ShownErrors().size(), static_cast<size_t>(ticks));

    ShownErrors().clear();
    EXPECT_FALSE(CallGuarded([] { throw std::runtime_error("plain"); }));
    EXPECT_TRUE(CallGuarded([] {}));
    ASSERT_EQ(ShownErrors().size(), 1u);
    EXPECT_EQ(ShownErrors()[0], "plain");
}

namespace {
struct Probe : TComponent {
    Probe(TComponent* Owner, std::vector<std::string>& Log, std::string Id)
        : TComponent(Owner), log(Log), id(std::move(Id))
    {
    }
    ~Probe() override { log.push_back(id); }
    void Loaded() override { log.push_back("loaded " + id); }
    std::vector<std::string>& log;
    std::string id;
};
}  // namespace

TEST(Components, OwnerFreesNewestFirstAndLoadsOwnerLast)
{
    std::vector<std::string> log;
    {
        Probe root(nullptr, log, "root");
        new Probe(&root, log, "a");
        auto* b = new Probe(&root, log, "b");
        new Probe(b, log, "b1");
        new Probe(&root, log, "c");
        root.BeginLoad();
        EXPECT_TRUE(b->Loading());
        root.EndLoad();
        EXPECT_FALSE(b->Loading());
        EXPECT_EQ(TTestAccess<TComponent>::Owned(&root).size(), 3u);
        EXPECT_EQ(TTestAccess<TComponent>::Find(&root, ""), TTestAccess<TComponent>::Owned(&root).front());
    }
    const std::vector<std::string> expected = {"loaded a", "loaded b1", "loaded b", "loaded c", "loaded root",
                                               "root", "c", "b", "b1", "a"};
    EXPECT_EQ(log, expected);
}

TEST(Components, FreeingAChildTakesItOffItsOwner)
{
    std::vector<std::string> log;
    Probe root(nullptr, log, "root");
    auto* a = new Probe(&root, log, "a");
    delete a;
    EXPECT_TRUE(TTestAccess<TComponent>::Owned(&root).empty());
}

TEST(Components, GenericCopyRefuses)
{
    TComponent a(nullptr), b(nullptr);
    try {
        a.Assign(&b);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TComponent");
    }
}

TEST(TimeText, HoursMinutesSecondsWithoutTimeZone)
{
    const std::string t = FormatTimeOfDay(13, 5, 9);
    EXPECT_NE(t.find("05"), std::string::npos) << t;
    EXPECT_NE(t.find("09"), std::string::npos) << t;
    for (const char* zone : {"UTC", "GMT", "CET", "+0", "-0"})
        EXPECT_EQ(t.find(zone), std::string::npos) << t;
    // A 24-hour clock shows 13; a 12-hour one shows its afternoon designator.
    EXPECT_TRUE(t.find("13") != std::string::npos || t.find("PM") != std::string::npos ||
                t.find("pm") != std::string::npos)
        << t;
    EXPECT_FALSE(FormatDate(1998, 4, 30).empty());
    EXPECT_NE(FormatDate(1998, 4, 30).find("98"), std::string::npos);
}

