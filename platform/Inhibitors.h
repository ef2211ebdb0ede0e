#pragma once
// The inhibitions that programs hold on the screen saver through the session
// bus, by the connection that holds each: a connection may lift only its own,
// and all of a connection's end when it leaves the bus.

#include <cstdint>
#include <map>
#include <string>

class TInhibitors {
public:
    // The most one connection may hold at once: a program that inhibits in
    // a loop and never lets go cannot grow the list without end.
    static constexpr std::size_t MaxPerOwner = 64;

    // A new inhibition of Owner's (its unique bus name); its cookie, never
    // 0 and never one in use. 0 when Owner already holds MaxPerOwner.
    std::uint32_t Add(const std::string& Owner, const std::string& Application, const std::string& Reason);
    // Lifts the inhibition of that cookie when Owner holds it; false when
    // it does not (an unknown cookie, or another connection's).
    bool Remove(std::uint32_t Cookie, const std::string& Owner);
    // Lifts every inhibition of Owner's; false when it held none.
    bool OwnerGone(const std::string& Owner);
    bool Owns(const std::string& Owner) const;
    bool Empty() const { return FHolds.empty(); }
    // "inhibited by APPLICATION (REASON)" for the oldest inhibition held,
    // on one line; empty when there is none.
    std::string Holding() const;

private:
    struct THold {
        std::string Owner, Application, Reason;
    };
    std::map<std::uint32_t, THold> FHolds;
    std::uint32_t FLast = 0;
};
