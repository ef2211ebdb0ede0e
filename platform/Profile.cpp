// The text layer of the profile files. No Qt here: the fuzz target builds
// this file on its own.

#include "Profile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "TextUtil.h"

namespace {
// Bytes taken from the source at a time.
constexpr std::size_t ChunkSize = 256 * 1024;
// The part of a line that is looked at. A longer line is walked over (and
// copied on a write) but only its start is kept: a header or a key longer
// than this is never one the program names.
constexpr std::size_t LineTextLimit = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

enum TLineEnd { leNone, leLF, leCRLF, leCR };

std::string_view LineEndText(TLineEnd End)
{
    switch (End) {
    case leCRLF:
        return "\r\n";
    case leCR:
        return "\r";
    default:
        return "\n";
    }
}

// One line: its text runs from Begin to End, its line end from End to Next.
struct TLine {
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;
    std::uint64_t Next = 0;
    TLineEnd Ending = leNone;
    std::string Text;   // the first LineTextLimit bytes of the text
    bool Cut = false;   // the text goes on beyond Text
};

class TLineReader {
public:
    explicit TLineReader(const TProfileSource& Source) : FSource(Source), FBuffer(ChunkSize) {}

    bool Failed() const { return FFailed; }
    // Offset of the first byte not yet walked over.
    std::uint64_t Offset() const { return FBase + FPos; }

    bool Next(TLine& Line)
    {
        if (!FStarted) {
            FStarted = true;
            Fill();
            if (FLen >= 3 && std::memcmp(FBuffer.data(), "\xEF\xBB\xBF", 3) == 0)
                FPos = 3;
        }
        if (FPos == FLen && !Fill())
            return false;
        Line.Begin = Offset();
        Line.Text.clear();
        Line.Cut = false;
        for (;;) {
            const std::size_t stop = std::min(Find('\n', FLF, FLFKnown), Find('\r', FCR, FCRKnown));
            Append(Line, stop);
            if (stop < FLen) {
                Line.End = FBase + stop;
                FPos = stop + 1;
                Line.Ending = leLF;
                if (FBuffer[stop] == '\r') {
                    Line.Ending = leCR;
                    if (FPos == FLen)
                        Fill();
                    if (FPos < FLen && FBuffer[FPos] == '\n') {
                        ++FPos;
                        Line.Ending = leCRLF;
                    }
                }
                Line.Next = Offset();
                return true;
            }
            FPos = FLen;
            if (!Fill()) {
                Line.End = Line.Next = Offset();
                Line.Ending = leNone;
                return true;
            }
        }
    }

private:
    // The next chunk; false at the end of the source or when it failed.
    bool Fill()
    {
        if (FEnd)
            return false;
        FBase += FLen;
        FPos = FLen = 0;
        FLFKnown = FCRKnown = false;
        while (FLen < FBuffer.size()) {
            const std::int64_t n = FSource(FBase + FLen, FBuffer.data() + FLen, FBuffer.size() - FLen);
            if (n <= 0) {
                FFailed = n < 0;
                FEnd = true;
                break;
            }
            FLen += static_cast<std::size_t>(n);
        }
        return FLen > 0;
    }

    // Index of the next C at or after FPos in the chunk, FLen when none;
    // remembered, so that short lines do not search the chunk again each.
    std::size_t Find(char C, std::size_t& Cache, bool& Known)
    {
        if (!Known || Cache < FPos) {
            const void* p = std::memchr(FBuffer.data() + FPos, C, FLen - FPos);
            Cache = p ? static_cast<std::size_t>(static_cast<const char*>(p) - FBuffer.data()) : FLen;
            Known = true;
        }
        return Cache;
    }

    void Append(TLine& Line, std::size_t Stop)
    {
        std::size_t n = Stop - FPos;
        const std::size_t room = LineTextLimit - Line.Text.size();
        if (n > room) {
            n = room;
            Line.Cut = true;
        }
        Line.Text.append(FBuffer.data() + FPos, n);
    }

    const TProfileSource& FSource;
    std::vector<char> FBuffer;
    std::uint64_t FBase = 0;   // offset of FBuffer[0]
    std::size_t FPos = 0;
    std::size_t FLen = 0;
    std::size_t FLF = 0, FCR = 0;
    bool FLFKnown = false, FCRKnown = false;
    bool FStarted = false, FEnd = false, FFailed = false;
};

bool IsBlankLine(const TLine& Line) { return !Line.Cut && Trim(Line.Text).empty(); }

// A header is a line whose first non-blank character is "["; its name runs
// to the first "]" or the end of the line. Named is false when the name runs
// on beyond the part of the line that was kept: such a header matches no name.
bool IsHeader(const TLine& Line, std::string_view& Name, bool& Named)
{
    const std::string_view text = Line.Text;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i >= text.size() || text[i] != '[')
        return false;
    Name = text.substr(i + 1);
    const std::size_t close = Name.find(']');
    Named = close != std::string_view::npos || !Line.Cut;
    if (close != std::string_view::npos)
        Name = Name.substr(0, close);
    Name = Trim(Name);
    return true;
}

// Any other line with an equals sign holds a key; the value is every
// character after the first one, blanks included.
bool SplitKey(const TLine& Line, std::string_view& Key, std::string_view& Value)
{
    const std::string_view text = Line.Text;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return false;
    Key = Trim(text.substr(0, eq));
    Value = text.substr(eq + 1);
    return true;
}

// Names as they are written, so that reading the same name finds the line.
std::string CleanSection(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (c != '\r' && c != '\n' && c != ']')
            out += c;
    return std::string(Trim(out));
}

std::string CleanKey(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (c != '\r' && c != '\n' && c != '=')
            out += c;
    // A key that began with "[" would turn its line into a section header.
    std::size_t i = 0;
    while (i < out.size() && (IsBlank(out[i]) || out[i] == '['))
        ++i;
    return std::string(Trim(std::string_view(out).substr(i)));
}

struct TKeyPlace {
    bool Found = false;
    std::uint64_t Begin = 0;   // the key line's text
    std::uint64_t End = 0;
    std::string Stored;        // the bytes after "="
    bool Whole = false;        // Stored is the whole of them
};

// What one pass over a file found out about a section and its keys.
struct TPlan {
    std::vector<TKeyPlace> Keys;
    bool HasSection = false;
    std::uint64_t InsertAt = 0;   // after the section's last non-blank line
    bool InsertAtOpenLine = false;   // that line has no line end
    TLineEnd LineEnd = leNone;    // the file's first line end
    // The file's last line, for a section added at the end.
    bool HasLines = false;
    bool LastBlank = false;
    bool LastOpen = false;
};

// Walks the file up to the end of the first matching section (or to the end
// of the file when there is none), finding the first line of each key.
bool Scan(const TProfileSource& Source, std::string_view Section, std::span<const std::string> Keys, TPlan& Plan)
{
    Plan.Keys.assign(Keys.size(), {});
    std::size_t missing = Keys.size();
    TLineReader reader(Source);
    TLine line;
    while (reader.Next(line)) {
        if (Plan.LineEnd == leNone)
            Plan.LineEnd = line.Ending;
        Plan.HasLines = true;
        Plan.LastBlank = IsBlankLine(line);
        Plan.LastOpen = line.Ending == leNone;
        std::string_view name;
        bool named = false;
        const bool header = IsHeader(line, name, named);
        if (Plan.HasSection) {
            if (header)
                break;
            std::string_view key, value;
            if (SplitKey(line, key, value)) {
                for (std::size_t i = 0; i < Keys.size(); ++i) {
                    if (!SameName(key, Keys[i]))
                        continue;
                    TKeyPlace& place = Plan.Keys[i];
                    if (!place.Found) {
                        place = {true, line.Begin, line.End, std::string(value), !line.Cut};
                        --missing;
                    }
                    break;
                }
            }
        } else if (header && named && SameName(name, Section)) {
            Plan.HasSection = true;
        } else {
            continue;
        }
        if (!Plan.LastBlank) {
            Plan.InsertAt = line.Next;
            Plan.InsertAtOpenLine = line.Ending == leNone;
        }
        if (missing == 0)
            break;
    }
    return !reader.Failed();
}

std::vector<std::string> CleanKeys(std::span<const std::string> Keys)
{
    std::vector<std::string> keys;
    keys.reserve(Keys.size());
    for (const std::string& k : Keys)
        keys.push_back(CleanKey(k));
    return keys;
}

// Copies the source into the sink up to given offsets, with new text put in between.
class TSplicer {
public:
    TSplicer(const TProfileSource& Source, const TProfileSink& Sink)
        : FSource(Source), FSink(Sink), FBuffer(ChunkSize)
    {
    }
    // Everything put so far handed to the sink; false when something failed.
    bool Finish()
    {
        Flush();
        return FOk;
    }
    void Put(std::string_view Text)
    {
        // Gathered, so that a small file goes out in one write.
        if (FPending.size() + Text.size() > ChunkSize)
            Flush();
        if (Text.size() >= ChunkSize) {
            if (FOk)
                FOk = FSink(Text);
        } else {
            FPending.append(Text);
        }
    }
    // The old bytes up to End (to the end of the source when unset).
    void CopyTo(std::optional<std::uint64_t> End)
    {
        while (FOk && (!End || FPos < *End)) {
            const std::size_t want =
                End ? static_cast<std::size_t>(std::min<std::uint64_t>(FBuffer.size(), *End - FPos)) : FBuffer.size();
            const std::int64_t n = FSource(FPos, FBuffer.data(), want);
            if (n < 0 || (n == 0 && End)) {
                FOk = false;   // failed, or the file shrank under us
                return;
            }
            if (n == 0)
                return;
            Put(std::string_view(FBuffer.data(), static_cast<std::size_t>(n)));
            FPos += static_cast<std::uint64_t>(n);
        }
    }
    void SkipTo(std::uint64_t Offset) { FPos = Offset; }

private:
    void Flush()
    {
        if (FOk && !FPending.empty())
            FOk = FSink(FPending);
        FPending.clear();
    }

    const TProfileSource& FSource;
    const TProfileSink& FSink;
    std::vector<char> FBuffer;
    std::string FPending;
    std::uint64_t FPos = 0;
    bool FOk = true;
};

TProfileSource MemorySource(std::string_view Content)
{
    return [Content](std::uint64_t Offset, char* Buffer, std::size_t Size) -> std::int64_t {
        if (Offset >= Content.size())
            return 0;
        const std::size_t n = std::min<std::size_t>(Size, Content.size() - Offset);
        std::memcpy(Buffer, Content.data() + Offset, n);
        return static_cast<std::int64_t>(n);
    };
}

// The characters of the old desktop's Western code page from 0x80 to 0x9F;
// the five it leaves unassigned stand for the control characters of the
// same number. From 0xA0 on the code page is Latin-1.
constexpr char32_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& Out, char32_t c)
{
    if (c < 0x80) {
        Out += static_cast<char>(c);
    } else if (c < 0x800) {
        Out += static_cast<char>(0xC0 | (c >> 6));
        Out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (c >> 12));
        Out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at s[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
std::size_t Utf8Sequence(std::string_view s, std::size_t i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;   // range of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (i + n > s.size() || b(1) < lo || b(1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((b(k) & 0xC0) != 0x80)
            return 0;
    return n;
}
}  // namespace

namespace {
// The characters that stored bytes mean, at most Limit of them.
std::string StoredMeaning(std::string_view Stored, std::size_t Limit)
{
    std::size_t i = 0, count = 0;
    while (i < Stored.size() && count < Limit) {
        const std::size_t n = Utf8Sequence(Stored, i);
        if (n == 0)
            break;
        i += n;
        ++count;
    }
    if (i == Stored.size() || count == Limit)
        return std::string(Stored.substr(0, i));
    std::string out;
    for (std::size_t k = 0; k < Stored.size() && k < Limit; ++k) {
        const auto c = static_cast<unsigned char>(Stored[k]);
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : c);
    }
    return out;
}
}  // namespace

std::string ProfileValueText(std::string_view Stored) { return StoredMeaning(Stored, ProfileValueLimit); }

std::optional<std::vector<std::optional<std::string>>> ProfileReadKeys(const TProfileSource& Source,
                                                                       std::string_view Section,
                                                                       std::span<const std::string> Keys)
{
    TPlan plan;
    if (!Scan(Source, CleanSection(Section), CleanKeys(Keys), plan))
        return std::nullopt;
    std::vector<std::optional<std::string>> values;
    values.reserve(Keys.size());
    for (const TKeyPlace& place : plan.Keys)
        values.push_back(place.Found ? std::optional(ProfileValueText(place.Stored)) : std::nullopt);
    return values;
}

bool ProfileWriteKeys(const TProfileSource& Source, const TProfileSink& Sink, std::string_view Section,
                      std::span<const TProfileEntry> Entries)
{
    const std::string section = CleanSection(Section);
    // Entries for the same key act as writes one after the other: the line
    // stands where the first would put it, with the last one's name and value.
    std::vector<std::string> keys, values;
    for (const auto& [key, value] : Entries) {
        std::string k = CleanKey(key);
        const auto same = std::find_if(keys.begin(), keys.end(), [&](const std::string& o) { return SameName(o, k); });
        if (same == keys.end()) {
            keys.push_back(std::move(k));
            values.push_back(WithoutLineBreaks(value));
        } else {
            values[static_cast<std::size_t>(same - keys.begin())] = WithoutLineBreaks(value);
            *same = std::move(k);
        }
    }
    TPlan plan;
    if (!Scan(Source, section, keys, plan))
        return false;
    const std::string_view lineEnd = LineEndText(plan.LineEnd);
    const auto line = [&](std::size_t i) {
        // Bytes that already mean the value stay as they are (a value of the
        // old code page that the user did not change). All of them must: a
        // long value read back cut short is written as the cut value.
        const TKeyPlace& place = plan.Keys[i];
        const bool keep = place.Found && place.Whole && StoredMeaning(place.Stored, SIZE_MAX) == values[i];
        return keys[i] + '=' + (keep ? place.Stored : values[i]);
    };

    TSplicer out(Source, Sink);
    if (plan.HasSection) {
        std::vector<std::size_t> found, missing;
        for (std::size_t i = 0; i < keys.size(); ++i)
            (plan.Keys[i].Found ? found : missing).push_back(i);
        std::sort(found.begin(), found.end(),
                  [&](std::size_t a, std::size_t b) { return plan.Keys[a].Begin < plan.Keys[b].Begin; });
        for (const std::size_t i : found) {
            out.CopyTo(plan.Keys[i].Begin);
            out.Put(line(i));
            out.SkipTo(plan.Keys[i].End);
        }
        if (!missing.empty()) {
            out.CopyTo(plan.InsertAt);
            if (plan.InsertAtOpenLine)
                out.Put(lineEnd);
            for (const std::size_t i : missing) {
                out.Put(line(i));
                out.Put(lineEnd);
            }
        }
        out.CopyTo(std::nullopt);
    } else {
        out.CopyTo(std::nullopt);
        if (plan.HasLines && plan.LastOpen)
            out.Put(lineEnd);
        // A blank line between the last section and the new one, as a person would write it.
        if (plan.HasLines && !plan.LastBlank)
            out.Put(lineEnd);
        out.Put("[" + section + "]");
        out.Put(lineEnd);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            out.Put(line(i));
            out.Put(lineEnd);
        }
    }
    return out.Finish();
}

std::optional<std::string> ProfileRead(std::string_view Content, std::string_view Section, std::string_view Key)
{
    const std::string key(Key);
    const auto values = ProfileReadKeys(MemorySource(Content), Section, std::span(&key, 1));
    return values ? values->front() : std::nullopt;
}

std::string ProfileWrite(std::string_view Content, std::string_view Section, std::string_view Key,
                         std::string_view Value)
{
    std::string out;
    out.reserve(Content.size() + Key.size() + Value.size() + Section.size() + 8);
    const TProfileEntry entry{std::string(Key), std::string(Value)};
    ProfileWriteKeys(
        MemorySource(Content),
        [&](std::string_view Bytes) {
            out.append(Bytes);
            return true;
        },
        Section, std::span(&entry, 1));
    return out;
}
