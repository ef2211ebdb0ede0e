#pragma once
// When the loop wakes for the timers. Each timer keeps a schedule of its own,
// anchored where its count began: tick k falls at start + k periods, whatever
// the other timers do, so its pace never drifts. A tick may come up to a
// tenth of its period before or after its own time, and one wake serves every
// timer whose tick falls within that slack: timers whose ticks come near each
// other move in one wake rather than in two close together.
//
// No clock is read here: the caller says what time it is.

#include <chrono>
#include <cstdint>
#include <vector>

class TWakeSharing {
public:
    using Clock = std::chrono::steady_clock;
    using Key = std::uint64_t;

    // A schedule of the given period (more than 0), counted from Now: its first tick is one
    // period later. Keys are never used twice.
    Key Add(Clock::duration Period, Clock::time_point Now);
    void Remove(Key K);
    bool Empty() const { return FSchedules.empty(); }

    // The next wake: within the slack of the tick that must come first, and
    // of every other tick that can come in the same wake; as near the
    // earliest of those ticks' own times as that allows. Not while Empty.
    Clock::time_point NextWake() const;

    // The schedules that tick in a wake at Now, earliest due first; each
    // moves on to its next tick. Ticks that a held-up loop missed by more
    // than their slack are not made up.
    std::vector<Key> Wake(Clock::time_point Now);

    static Clock::duration Slack(Clock::duration Period) { return Period / 10; }

private:
    struct Schedule {
        Key key;
        Clock::duration period;
        Clock::time_point due;
        Clock::time_point Earliest() const { return due - Slack(period); }
        Clock::time_point Latest() const { return due + Slack(period); }
    };
    std::vector<Schedule> FSchedules;
    Key FLastKey = 0;
};
