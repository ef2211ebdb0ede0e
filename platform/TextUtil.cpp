/*
 * Measures and filters UTF-8 text byte by byte, so that a malformed byte counts as one character
 * and stays in place.
 */
#include "TextUtil.h"

namespace {
// Length of the UTF-8 sequence that starts at s[i], or 1 for a stray byte.
size_t SeqLen(const std::string& s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end counts as stray, which also keeps s[i + k] below in range.
    if (i + n > s.size())
        return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}
}  // namespace

std::string Utf8Left(const std::string& s, size_t n)
{
    size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        i += SeqLen(s, i);
        ++count;
    }
    // For "aéb" and n = 2, i is 3 here, because é takes two bytes.
    return s.substr(0, i);
}

std::string WithoutLineBreaks(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}
