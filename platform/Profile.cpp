// The text layer of the profile files. No Qt here: the fuzz target builds
// this file on its own.

#include "Profile.h"

#include "TextUtil.h"

namespace {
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
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool IsBlankText(std::string_view s) { return Trim(s).empty(); }

// One line of the content: its text runs from Begin to End, its line end
// (LF, CR LF, or a CR that ends the file) from End to Next.
struct TLine {
    size_t Begin = 0;
    size_t End = 0;
    size_t Next = 0;
};

class TLines {
public:
    explicit TLines(std::string_view Content) : FContent(Content) {}
    bool Next(TLine& Line)
    {
        if (FPos >= FContent.size())
            return false;
        Line.Begin = FPos;
        const size_t lf = FContent.find('\n', FPos);
        if (lf == std::string_view::npos) {
            Line.End = Line.Next = FContent.size();
        } else {
            Line.End = lf;
            Line.Next = lf + 1;
        }
        if (Line.End > Line.Begin && FContent[Line.End - 1] == '\r')
            --Line.End;
        FPos = Line.Next;
        return true;
    }

private:
    std::string_view FContent;
    size_t FPos = 0;
};

// A header is a line whose first non-blank character is "["; its name runs
// to the first "]" or the end of the line.
std::optional<std::string_view> HeaderName(std::string_view Text)
{
    size_t i = 0;
    while (i < Text.size() && IsBlank(Text[i]))
        ++i;
    if (i >= Text.size() || Text[i] != '[')
        return std::nullopt;
    std::string_view name = Text.substr(i + 1);
    const size_t close = name.find(']');
    if (close != std::string_view::npos)
        name = name.substr(0, close);
    return Trim(name);
}

// Any other line with an equals sign holds a key; the value is every
// character after the first one, blanks included.
bool SplitKey(std::string_view Text, std::string_view& Key, std::string_view& Value)
{
    const size_t eq = Text.find('=');
    if (eq == std::string_view::npos)
        return false;
    Key = Trim(Text.substr(0, eq));
    Value = Text.substr(eq + 1);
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
    size_t i = 0;
    while (i < out.size() && (IsBlank(out[i]) || out[i] == '['))
        ++i;
    return std::string(Trim(std::string_view(out).substr(i)));
}

struct TPlace {
    bool HasSection = false;
    TLine Last;                 // the section's last non-blank line (its header when none)
    bool HasKey = false;
    TLine KeyLine;
    std::string_view Value;
};

TPlace Locate(std::string_view Content, std::string_view Section, std::string_view Key)
{
    TPlace place;
    TLines lines(Content);
    TLine line;
    while (lines.Next(line)) {
        const std::string_view text = Content.substr(line.Begin, line.End - line.Begin);
        const auto header = HeaderName(text);
        if (place.HasSection) {
            if (header)
                break;
            std::string_view key, value;
            if (SplitKey(text, key, value) && SameName(key, Key)) {
                place.HasKey = true;
                place.KeyLine = line;
                place.Value = value;
                break;
            }
            if (!IsBlankText(text))
                place.Last = line;
        } else if (header && SameName(*header, Section)) {
            place.HasSection = true;
            place.Last = line;
        }
    }
    return place;
}

// New lines follow the file's own convention, taken from its first line end.
std::string_view LineEndOf(std::string_view Content)
{
    const size_t lf = Content.find('\n');
    return lf != std::string_view::npos && lf > 0 && Content[lf - 1] == '\r' ? "\r\n" : "\n";
}

std::string_view LastLineText(std::string_view Content)
{
    if (!Content.empty() && Content.back() == '\n')
        Content.remove_suffix(1);
    if (!Content.empty() && Content.back() == '\r')
        Content.remove_suffix(1);
    const size_t lf = Content.rfind('\n');
    return lf == std::string_view::npos ? Content : Content.substr(lf + 1);
}

// Ends an unterminated last line before anything is appended to it.
void Terminate(std::string& Out, std::string_view LineEnd)
{
    if (Out.empty() || Out.back() == '\n')
        return;
    if (Out.back() == '\r')
        Out += '\n';
    else
        Out += LineEnd;
}
}  // namespace

std::optional<std::string> ProfileRead(std::string_view Content, std::string_view Section, std::string_view Key)
{
    const TPlace place = Locate(Content, CleanSection(Section), CleanKey(Key));
    if (!place.HasKey)
        return std::nullopt;
    return Utf8Left(std::string(place.Value.substr(0, 4 * ProfileValueLimit)), ProfileValueLimit);
}

std::string ProfileWrite(std::string_view Content, std::string_view Section, std::string_view Key,
                         std::string_view Value)
{
    const std::string section = CleanSection(Section);
    const std::string key = CleanKey(Key);
    const std::string line = key + '=' + WithoutLineBreaks(std::string(Value));
    const std::string_view lineEnd = LineEndOf(Content);
    const TPlace place = Locate(Content, section, key);

    std::string out;
    out.reserve(Content.size() + line.size() + section.size() + 8);
    if (place.HasKey) {
        out.append(Content.substr(0, place.KeyLine.Begin));
        out += line;
        out.append(Content.substr(place.KeyLine.End));
    } else if (place.HasSection) {
        const size_t at = place.Last.Next;
        out.append(Content.substr(0, at));
        Terminate(out, lineEnd);
        out += line;
        out += lineEnd;
        out.append(Content.substr(at));
    } else {
        out.append(Content);
        Terminate(out, lineEnd);
        // A blank line between the last section and the new one, as a person would write it.
        if (!out.empty() && !IsBlankText(LastLineText(Content)))
            out += lineEnd;
        out += '[';
        out += section;
        out += ']';
        out += lineEnd;
        out += line;
        out += lineEnd;
    }
    return out;
}
