#pragma once
// A handful of values kept by key, for work that is asked for again and
// again with the same few keys. A new value takes the place of the oldest.
// Platform-private.

#include <array>
#include <cstddef>
#include <utility>

template <class Key, class Value, std::size_t N>
class TKeptValues {
public:
    // The value kept for K, or none. It stays valid until N more are put.
    const Value* Find(const Key& K) const
    {
        for (const Slot& s : FSlots)
            if (s.Used && s.K == K)
                return &s.V;
        return nullptr;
    }
    const Value& Put(Key K, Value V)
    {
        Slot& s = FSlots[FNext];
        FNext = (FNext + 1) % N;
        s = Slot{std::move(K), std::move(V), true};
        return s.V;
    }
    void Clear()
    {
        FSlots.fill(Slot{});
        FNext = 0;
    }

private:
    struct Slot {
        Key K{};
        Value V{};
        bool Used = false;
    };
    std::array<Slot, N> FSlots{};
    std::size_t FNext = 0;
};
