// Wakes shared between timers, on a clock the test keeps.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <vector>

#include "WakeSharing.h"

namespace {
using namespace std::chrono_literals;
using Clock = TWakeSharing::Clock;
using Key = TWakeSharing::Key;

struct Wakes {
    std::map<Key, std::vector<Clock::time_point>> ticks;
    int wakes = 0;
};

// Wakes as asked, each Late after the moment asked for, until End.
Wakes Simulate(TWakeSharing& Sharing, Clock::time_point End, Clock::duration Late = 0ms)
{
    Wakes run;
    for (;;) {
        const auto at = Sharing.NextWake() + Late;
        if (at > End)
            return run;
        ++run.wakes;
        for (const Key k : Sharing.Wake(at))
            run.ticks[k].push_back(at);
    }
}
}  // namespace

// Each tick stays within a tenth of its period of its own time, counted from
// where its schedule began, however the periods meet; no tick is lost, so the
// average period is the timer's own; and ticks that fall near each other
// share a wake.
TEST(WakeSharing, TicksKeepTheirOwnScheduleWithinTheSlack)
{
    struct Case {
        std::vector<int> periods;   // ms; the schedules begin 7 ms apart
        Clock::duration late;       // how late the system wakes each time
        double sharedAtLeast;       // wakes saved, as a share of all ticks
    } cases[] = {
        {{55}, 0ms, 0},
        {{55, 101}, 0ms, 0.15},
        {{55, 151}, 1ms, 0.15},
        {{55, 200}, 1ms, 0.15},
        {{55, 150, 1000}, 1ms, 0.15},
        {{55, 200, 900}, 1ms, 0.15},
        {{55, 1000, 900, 10000}, 1ms, 0.1},
        {{1000, 1000, 300}, 0ms, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.periods));
        TWakeSharing sharing;
        const Clock::time_point t0{};
        std::map<Key, std::pair<Clock::duration, Clock::time_point>> schedules;
        for (std::size_t i = 0; i < c.periods.size(); ++i) {
            const auto start = t0 + 7ms * int(i);
            const Clock::duration period = std::chrono::milliseconds(c.periods[i]);
            schedules[sharing.Add(period, start)] = {period, start};
        }
        const auto end = t0 + 120s;
        const Wakes run = Simulate(sharing, end, c.late);
        int ticks = 0;
        for (const auto& [key, schedule] : schedules) {
            const auto [period, start] = schedule;
            const auto& at = run.ticks.at(key);
            ticks += static_cast<int>(at.size());
            EXPECT_NEAR(static_cast<double>(at.size()), (end - start) / period, 1.0) << "period " << period.count();
            for (std::size_t k = 0; k < at.size(); ++k) {
                const auto own = start + period * int(k + 1);
                EXPECT_LE(std::chrono::abs(at[k] - own), period / 10 + c.late) << "tick " << k + 1;
            }
        }
        EXPECT_GE(ticks - run.wakes, c.sharedAtLeast * ticks);
    }
}

// A slow timer beside a fast one never wakes the loop by itself: its slack
// always reaches one of the fast timer's ticks.
TEST(WakeSharing, ASlowTimerRidesTheWakesOfAFastOne)
{
    TWakeSharing sharing;
    const Clock::time_point t0{};
    sharing.Add(55ms, t0);
    sharing.Add(1000ms, t0 + 3ms);
    const Wakes run = Simulate(sharing, t0 + 60s);
    EXPECT_EQ(run.wakes, 60000 / 55);
}

TEST(WakeSharing, WakeOrderRemovalAndAHeldUpLoop)
{
    TWakeSharing sharing;
    const Clock::time_point t0{};
    const Key slow = sharing.Add(200ms, t0);
    const Key fast = sharing.Add(190ms, t0 + 5ms);
    // Due at 195 and 200: one wake, on the earlier's time, the earlier first.
    EXPECT_EQ(sharing.NextWake(), t0 + 195ms);
    EXPECT_EQ(sharing.Wake(t0 + 195ms), (std::vector<Key>{fast, slow}));

    // A loop held up for a second: one tick each, not a burst, and then
    // back on the schedule's own times.
    EXPECT_EQ(sharing.Wake(t0 + 1300ms), (std::vector<Key>{fast, slow}));
    EXPECT_EQ(sharing.NextWake(), t0 + 1335ms);   // 5 + 7 x 190
    EXPECT_TRUE(sharing.Wake(t0 + 1310ms).empty()) << "both still outside their slack";

    // A removed schedule ticks no more; a new one counts from its start.
    sharing.Remove(fast);
    const Key again = sharing.Add(190ms, t0 + 1320ms);
    EXPECT_NE(again, fast);
    EXPECT_EQ(sharing.NextWake(), t0 + 1400ms);
    EXPECT_EQ(sharing.Wake(t0 + 1400ms), std::vector<Key>{slow});
    EXPECT_EQ(sharing.Wake(t0 + 1510ms), std::vector<Key>{again});
    sharing.Remove(slow);
    sharing.Remove(again);
    EXPECT_TRUE(sharing.Empty());
}
