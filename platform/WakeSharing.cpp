#include "WakeSharing.h"

#include <algorithm>

TWakeSharing::Key TWakeSharing::Add(Clock::duration Period, Clock::time_point Now)
{
    FSchedules.push_back({++FLastKey, Period, Now + Period});
    return FLastKey;
}

void TWakeSharing::Remove(Key K)
{
    std::erase_if(FSchedules, [K](const Schedule& s) { return s.key == K; });
}

TWakeSharing::Clock::time_point TWakeSharing::NextWake() const
{
    // No wake may come later than the tick that must come first allows...
    Clock::time_point latest = Clock::time_point::max();
    for (const Schedule& s : FSchedules)
        latest = std::min(latest, s.Latest());
    // ...nor earlier than any tick that shares it allows.
    Clock::time_point earliest = Clock::time_point::min(), firstDue = Clock::time_point::max();
    for (const Schedule& s : FSchedules)
        if (s.Earliest() <= latest) {
            earliest = std::max(earliest, s.Earliest());
            firstDue = std::min(firstDue, s.due);
        }
    return std::clamp(firstDue, earliest, latest);
}

std::vector<TWakeSharing::Key> TWakeSharing::Wake(Clock::time_point Now)
{
    // Earliest due first; of ticks due together, the timer started first.
    struct Due {
        Clock::time_point due;
        Key key;
        bool operator<(const Due& o) const { return due != o.due ? due < o.due : key < o.key; }
    };
    std::vector<Key> keys;
    keys.reserve(FSchedules.size());
    for (const Schedule& s : FSchedules)
        if (s.Earliest() <= Now)
            keys.push_back(s.key);
    const auto dueOf = [this](Key K) {
        return Due{std::find_if(FSchedules.begin(), FSchedules.end(), [K](const Schedule& s) { return s.key == K; })->due, K};
    };
    std::sort(keys.begin(), keys.end(), [&](Key a, Key b) { return dueOf(a) < dueOf(b); });
    for (Schedule& s : FSchedules)
        if (s.Earliest() <= Now)
            do
                s.due += s.period;
            while (s.Latest() < Now);
    return keys;
}
