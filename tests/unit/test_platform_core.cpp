// Timers, the error guard and component ownership.

#include <gtest/gtest.h>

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
