#include "WakeSharing.h"

#include <algorithm>
#include <tuple>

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
    std::vector<Schedule*> due;
    due.reserve(FSchedules.size());
    for (Schedule& s : FSchedules)
        if (s.Earliest() <= Now)
            due.push_back(&s);
    // Earliest due first; of ticks due together, the timer started first.
    std::sort(due.begin(), due.end(),
              [](const Schedule* a, const Schedule* b) { return std::tie(a->due, a->key) < std::tie(b->due, b->key); });
    std::vector<Key> keys;
    keys.reserve(due.size());
    for (Schedule* s : due) {
        keys.push_back(s->key);
        do
            s->due += s->period;
        while (s->Latest() < Now);
    }
    return keys;
}
