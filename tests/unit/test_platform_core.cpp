// Timers, the error guard and component ownership.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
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
    EXPECT_EQ(t.EffectivePeriod(), 1000);

    struct Case {
        std::uint16_t interval;
        int period;
    };
    // Nothing ticks more often than the old clock tick; 0 means no ticks.
    const Case cases[] = {{1, 55}, {54, 55}, {55, 55}, {56, 56}, {0, 0}, {65535, 65535}};
    for (const Case& c : cases) {
        t.SetInterval(c.interval);
        EXPECT_EQ(t.EffectivePeriod(), c.period) << c.interval;
    }
    t.SetInterval(100);
    t.SetEnabled(false);
    EXPECT_EQ(t.EffectivePeriod(), 0);
}

TEST(Timer, TicksOnlyWhileEnabledWithAnInterval)
{
    TTimer t(nullptr);
    int ticks = 0;
    t.OnTimer = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &t);
        ++ticks;
    };
    t.SetInterval(60);
    Pump(400);
    EXPECT_GE(ticks, 3);
    EXPECT_LE(ticks, 7);

    t.SetEnabled(false);
    const int stopped = ticks;
    Pump(200);
    EXPECT_EQ(ticks, stopped);

    t.SetEnabled(true);
    t.SetInterval(0);
    Pump(200);
    EXPECT_EQ(ticks, stopped);
}

namespace {
using Clock = std::chrono::steady_clock;
struct TickLog {
    std::vector<std::pair<char, Clock::time_point>> ticks;
    void Add(char Who) { ticks.emplace_back(Who, Clock::now()); }
    int Count(char Who) const
    {
        return static_cast<int>(std::count_if(ticks.begin(), ticks.end(), [&](const auto& t) { return t.first == Who; }));
    }
};
}  // namespace

// A timer at the floor has no pace of its own to keep; near a timer whose
// period divides into beats of about the floor, it ticks on those beats, one
// of them in the same wake as the other timer.
TEST(Timer, FloorTimersTickOnTheBeatsOfANearbyPeriod)
{
    TickLog log;
    TTimer lead(nullptr), sprite(nullptr), clock(nullptr);
    lead.OnTimer = [&](TObject*) { log.Add('L'); };
    sprite.OnTimer = [&](TObject*) { log.Add('s'); };
    clock.OnTimer = [&](TObject*) { log.Add('c'); };
    clock.SetInterval(1000);   // beats of 55.6 ms too, but the banner's come more often
    const auto clockStart = Clock::now();
    lead.SetInterval(101);
    sprite.SetInterval(1);
    EXPECT_EQ(sprite.EffectivePeriod(), 51) << "two beats to each tick of the lead";
    EXPECT_EQ(lead.EffectivePeriod(), 101);
    EXPECT_EQ(clock.EffectivePeriod(), 1000);
    Pump(2100);
    const int leads = log.Count('L'), sprites = log.Count('s');
    EXPECT_GE(leads, 17);
    EXPECT_NEAR(sprites, 2 * leads, 3);
    EXPECT_EQ(log.Count('c'), 2);
    int clockTick = 0;
    for (std::size_t i = 0; i < log.ticks.size(); ++i) {
        const auto [who, at] = log.ticks[i];
        if (who == 'L') {
            ASSERT_LT(i + 1, log.ticks.size());
            EXPECT_EQ(log.ticks[i + 1].first, 's') << "the sprite ticks right after the lead, in the same wake";
            EXPECT_LT(log.ticks[i + 1].second - at, std::chrono::milliseconds(3));
        } else if (who == 'c') {
            // The clock rides a beat: right after the sprite's tick, within
            // half a beat of its own time, and without drifting.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(log.ticks[i - 1].first, 's');
            EXPECT_LT(at - log.ticks[i - 1].second, std::chrono::milliseconds(3));
            const auto late = at - (clockStart + std::chrono::milliseconds(1000 * ++clockTick));
            EXPECT_LT(std::chrono::abs(late), std::chrono::milliseconds(35)) << "clock tick " << clockTick;
        }
    }

    // Without a lead nearby the floor timer keeps its own pace again.
    lead.SetInterval(140);   // 70 or 46.7 ms beats: too far from the floor
    EXPECT_EQ(sprite.EffectivePeriod(), 56) << "the clock leads now, with 18 beats a second";
    clock.SetEnabled(false);
    EXPECT_EQ(sprite.EffectivePeriod(), MinTimerPeriodMs);
    log.ticks.clear();
    Pump(600);
    EXPECT_GE(log.Count('s'), 8);
    EXPECT_LE(log.Count('s'), 12);
    lead.SetInterval(101);
    sprite.SetEnabled(false);
    EXPECT_EQ(sprite.EffectivePeriod(), 0);
    log.ticks.clear();
    Pump(250);
    EXPECT_EQ(log.Count('s'), 0);
    EXPECT_GE(log.Count('L'), 1);
}

TEST(Timer, TicksOnOneBeatMayStopOrFreeTheOthers)
{
    TickLog log;
    auto lead = std::make_unique<TTimer>(nullptr);
    auto a = std::make_unique<TTimer>(nullptr);
    auto b = std::make_unique<TTimer>(nullptr);
    lead->SetInterval(110);
    a->SetInterval(1);
    b->SetInterval(1);
    int leadTicks = 0;
    lead->OnTimer = [&](TObject*) {
        log.Add('L');
        if (++leadTicks == 2)
            a.reset();   // a follower, before its turn on this beat
    };
    a->OnTimer = [&](TObject*) { log.Add('a'); };
    b->OnTimer = [&](TObject*) {
        log.Add('b');
        if (leadTicks == 3)
            lead.reset();   // the lead itself, from a follower's tick
    };
    Pump(800);
    EXPECT_FALSE(a);
    EXPECT_FALSE(lead);
    EXPECT_EQ(log.Count('L'), 3);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->EffectivePeriod(), MinTimerPeriodMs) << "on its own once the lead is gone";
    const int before = log.Count('b');
    Pump(300);
    EXPECT_GE(log.Count('b') - before, 3) << "and still ticking";

    // A follower that stops itself in its tick ticks again once restarted.
    TTimer lead3(nullptr), c(nullptr);
    lead3.SetInterval(101);
    c.SetInterval(1);
    c.OnTimer = [&](TObject*) {
        log.Add('c');
        c.SetEnabled(false);
    };
    Pump(200);
    EXPECT_EQ(log.Count('c'), 1);
    c.SetEnabled(true);
    Pump(200);
    EXPECT_EQ(log.Count('c'), 2) << "the beats reach it again";
    lead3.SetEnabled(false);

    // A handler that runs a loop of its own is not entered again by the beats.
    int depth = 0, deepest = 0;
    TTimer lead2(nullptr);
    lead2.SetInterval(101);
    b->OnTimer = [&](TObject*) {
        deepest = std::max(deepest, ++depth);
        if (depth == 1)
            Pump(250);
        --depth;
    };
    Pump(400);
    EXPECT_EQ(deepest, 1);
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
    Pump(400);
    EXPECT_GE(ticks, 2) << "the timer keeps running after an error";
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
        EXPECT_EQ(root.ComponentCount(), 3);
        EXPECT_EQ(root.FindComponent(""), root.Components(0));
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
    EXPECT_EQ(root.ComponentCount(), 0);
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

// Uncleared pictures may take the memory of ones freed before them; two that
// live at the same time never share it, and each has the size it was asked for.
TEST(Bitmap, UnclearedPicturesLivingTogetherAreApart)
{
    const auto filled = [](TBitmap& b, TColor c) {
        b.Canvas()->Brush()->SetColor(c);
        b.Canvas()->FillRect(Rect(0, 0, b.Width(), b.Height()));
    };
    TBitmap copy;   // a copy of an uncleared picture, kept while later ones are drawn
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            TBitmap gone(64, 48, TBitmap::Uncleared);
            filled(gone, clRed);
        }
        TBitmap a(64, 48, TBitmap::Uncleared), b(64, 48, TBitmap::Uncleared), other(30, 20, TBitmap::Uncleared);
        EXPECT_EQ(a.Width(), 64);
        EXPECT_EQ(b.Height(), 48);
        EXPECT_EQ(other.Width(), 30);
        filled(a, clBlue);
        filled(b, clLime);
        filled(other, clYellow);
        EXPECT_EQ(a.Pixel(63, 47), clBlue);
        EXPECT_EQ(b.Pixel(0, 0), clLime);
        EXPECT_EQ(other.Pixel(29, 19), clYellow);
        if (round == 0)
            copy.Assign(&a);
    }
    EXPECT_EQ(copy.Width(), 64);
    EXPECT_EQ(copy.Pixel(10, 10), clBlue);
}
