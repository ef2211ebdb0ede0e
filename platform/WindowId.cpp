/*
 * Reads window ids from decimal or 0x-prefixed hexadecimal text and writes them in the hexadecimal
 * form, which reads back as the same id unless it is zero.
 */
#include "HostWindow.h"

#include <cstdint>
#include <cstdio>

std::optional<TWindowId> ParseWindowId(const std::string& Text)
{
    int base = 10;
    size_t start = 0;
    // A bare "0x" is too short for the prefix and fails as decimal at the "x".
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    if (start >= Text.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (size_t i = start; i < Text.size(); ++i) {
        const char ch = Text[i];
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return std::nullopt;
        // "0x1f" gives 1, then 1 * 16 + 15 = 31.
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // Zero is refused like malformed text.
    if (value == 0)
        return std::nullopt;
    return static_cast<TWindowId>(value);
}

std::string WindowIdText(TWindowId Id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(Id));
    return text;
}
