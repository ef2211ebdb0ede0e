#include "Inhibitors.h"

#include <algorithm>

#include "TextUtil.h"

namespace {
// A program's text as one short line of a message: control characters
// become blanks, and the text ends at 80 characters.
std::string MessageText(const std::string& Text)
{
    std::string line = Utf8Left(Text, 80);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return line;
}
}  // namespace

std::uint32_t TInhibitors::Add(const std::string& Owner, const std::string& Application, const std::string& Reason)
{
    const auto held = std::count_if(FHolds.begin(), FHolds.end(), [&](const auto& h) { return h.second.Owner == Owner; });
    if (static_cast<std::size_t>(held) >= MaxPerOwner)
        return 0;
    do
        ++FLast;
    while (FLast == 0 || FHolds.count(FLast));
    FHolds[FLast] = THold{Owner, MessageText(Application), MessageText(Reason)};
    return FLast;
}

bool TInhibitors::Remove(std::uint32_t Cookie, const std::string& Owner)
{
    const auto it = FHolds.find(Cookie);
    if (it == FHolds.end() || it->second.Owner != Owner)
        return false;
    FHolds.erase(it);
    return true;
}

bool TInhibitors::OwnerGone(const std::string& Owner)
{
    return std::erase_if(FHolds, [&](const auto& h) { return h.second.Owner == Owner; }) > 0;
}

bool TInhibitors::Owns(const std::string& Owner) const
{
    return std::any_of(FHolds.begin(), FHolds.end(), [&](const auto& h) { return h.second.Owner == Owner; });
}

std::string TInhibitors::Holding() const
{
    if (FHolds.empty())
        return {};
    // The cookies grow, so the first is the oldest unless the count wrapped.
    const THold& h = FHolds.begin()->second;
    std::string line = "inhibited by " + (h.Application.empty() ? h.Owner : h.Application);
    if (!h.Reason.empty())
        line += " (" + h.Reason + ")";
    return line;
}
