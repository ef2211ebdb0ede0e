#include "TextLayout.h"

#include <QFontMetrics>


#include "Graphics.h"
#include "KeptValues.h"

// Appends one flag per character kept, so flags and result share indexes if the vector starts
// empty; underlined may be null. "a&&b&c" gives "a&bc" with the flag set for c alone.
QString StripPrefixes(const QString& text, std::vector<bool>* underlined)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'&') {
            if (i + 1 >= text.size())
                break;                       // a trailing "&" shows nothing
            ++i;
            out += text[i];
            if (underlined)
                underlined->push_back(text[i] != u'&');
            continue;
        }
        out += c;
        if (underlined)
            underlined->push_back(false);
    }
    return out;
}

namespace {

struct Measurer {
    QFontMetrics fm;
    int tabWidth;
    bool expandTabs;

    // Advance of text[from, to) when it starts at pen position x0.
    int advance(const QString& s, qsizetype from, qsizetype to, int x0) const
    {
        int x = x0;
        qsizetype chunk = from;
        for (qsizetype i = from; i < to; ++i) {
            if (s[i] == u'\t' && expandTabs) {
                x += fm.horizontalAdvance(s.mid(chunk, i - chunk));
                // The next stop strictly past x, counted from the line's start: with stops 48
                // apart, 48 and 50 both go to 96.
                x = (x / tabWidth + 1) * tabWidth;
                chunk = i + 1;
            }
        }
        x += fm.horizontalAdvance(s.mid(chunk, to - chunk));
        return x - x0;
    }
};

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Whether lines break at the width; otherwise the width plays no part.
bool Wraps(unsigned format) { return (format & DT_WORDBREAK) && !(format & DT_SINGLELINE); }

// Appends text[from, to) to the line, split at tabs into runs.
void AppendRuns(TextLine& line, const QString& s, const std::vector<bool>& ul, qsizetype offset, qsizetype from,
                qsizetype to, const Measurer& m)
{
    qsizetype chunk = from;
    // Continues where the line ends so far, so the wrapping loop can build a line word by word.
    int x = line.width;
    auto flush = [&](qsizetype end) {
        if (end > chunk) {
            TextRun run{s.mid(chunk, end - chunk), x};
            for (qsizetype k = chunk; k < end; ++k) {
                const size_t idx = static_cast<size_t>(offset + k);
                // With DT_NOPREFIX the flags are empty, and the bounds test then leaves the line
                // without underlines.
                if (idx < ul.size() && ul[idx]) {
                    const int ux = x + m.fm.horizontalAdvance(s.mid(chunk, k - chunk));
                    line.underlines.emplace_back(ux, m.fm.horizontalAdvance(s[k]));
                }
            }
            x += m.fm.horizontalAdvance(run.text);
            line.runs.push_back(std::move(run));
        }
    };
    for (qsizetype i = from; i < to; ++i) {
        if (s[i] == u'\t' && m.expandTabs) {
            flush(i);
            x = (x / m.tabWidth + 1) * m.tabWidth;
            chunk = i + 1;
        }
    }
    flush(to);
    line.width = x;
}

TextLayout ComputeLayout(const QString& text, const QFont& font, int width, unsigned format)
{
    std::vector<bool> ul;
    const QString shown = (format & DT_NOPREFIX) ? text : StripPrefixes(text, &ul);
    Measurer m{QFontMetrics(font), 0, (format & DT_EXPANDTABS) != 0};
    // At least 1, because tab stops are found by dividing by it.
    m.tabWidth = std::max(1, 8 * m.fm.averageCharWidth());

    TextLayout out;
    out.lineHeight = m.fm.height();
    out.ascent = m.fm.ascent();

    // Paragraphs end at line breaks, unless the text is one line.
    std::vector<std::pair<qsizetype, qsizetype>> paragraphs;
    if (format & DT_SINGLELINE) {
        paragraphs.emplace_back(0, shown.size());
    } else {
        // CR, LF and CR LF each end one line.
        qsizetype start = 0;
        // Running up to size() itself closes the last paragraph: empty text gives one empty line,
        // and a final line break adds one.
        for (qsizetype i = 0; i <= shown.size(); ++i) {
            if (i == shown.size() || shown[i] == u'\n' || shown[i] == u'\r') {
                paragraphs.emplace_back(start, i);
                if (i + 1 < shown.size() && shown[i] == u'\r' && shown[i + 1] == u'\n')
                    ++i;
                start = i + 1;
            }
        }
    }

    const bool wrap = Wraps(format);
    for (auto [pstart, pend] : paragraphs) {
        if (!wrap) {
            TextLine line;
            AppendRuns(line, shown, ul, 0, pstart, pend, m);
            out.lines.push_back(std::move(line));
            continue;
        }
        // Words are runs of non-blanks; a line breaks before a word that would
        // pass the right edge, and a word wider than the line stands alone.
        qsizetype i = pstart;
        TextLine line;
        qsizetype lineStart = pstart;
        bool lineHasWord = false;
        while (i < pend) {
            qsizetype blanksEnd = i;
            while (blanksEnd < pend && IsBlank(shown[blanksEnd]))
                ++blanksEnd;
            qsizetype wordEnd = blanksEnd;
            while (wordEnd < pend && !IsBlank(shown[wordEnd]))
                ++wordEnd;
            // Measured anew from the line's start, since a tab's width depends on where it falls.
            const int candidate = m.advance(shown, lineStart, wordEnd, 0);
            if (lineHasWord && candidate > width && wordEnd == blanksEnd)
                break;   // blanks that end the paragraph past the edge are dropped, not a line of their own
            // A word ending exactly at the edge still fits. With a width of 60, words of 30 and a
            // blank of 5, the second word would end at 65, so it opens a new line and the blank is
            // dropped.
            if (lineHasWord && candidate > width) {
                out.lines.push_back(std::move(line));
                // Moving the line out leaves its width as it was, and AppendRuns would start from
                // there.
                line = TextLine();
                lineStart = blanksEnd;
                AppendRuns(line, shown, ul, 0, blanksEnd, wordEnd, m);
            } else {
                AppendRuns(line, shown, ul, 0, i, wordEnd, m);
            }
            lineHasWord = lineHasWord || wordEnd > blanksEnd;
            i = wordEnd;
        }
        // Also reached for an empty paragraph, which thus keeps its height as a blank line.
        out.lines.push_back(std::move(line));
    }
    for (const TextLine& l : out.lines)
        out.width = std::max(out.width, l.width);
    out.height = static_cast<int>(out.lines.size()) * out.lineHeight;
    return out;
}

struct LayoutKey {
    int width = 0;
    unsigned format = 0;
    QString text;
    QFont font;
    bool operator==(const LayoutKey& o) const
    {
        return width == o.width && format == o.format && text == o.text && font == o.font;
    }
};

// The last few layouts: a label that changes its text is measured, then
// drawn (a caption and its shadow), all with the same text and font.
TKeptValues<LayoutKey, TextLayout, 8>& KeptLayouts()
{
    static auto* layouts = new TKeptValues<LayoutKey, TextLayout, 8>;   // emptied before the toolkit ends
    return *layouts;
}

}  // namespace

void ForgetTextLayouts() { KeptLayouts().Clear(); }

TextLayout LayoutText(const QString& text, const QFont& font, int width, unsigned format)
{
    LayoutKey key{Wraps(format) ? width : 0, format, text, font};
    if (const TextLayout* kept = KeptLayouts().Find(key))
        return *kept;
    return KeptLayouts().Put(std::move(key), ComputeLayout(text, font, width, format));
}

void PaintLayout(QPainter& p, const TextLayout& layout, const QFont& font, int left, int top, int width,
                 unsigned format, std::optional<QColor> background)
{
    p.setFont(font);
    int y = top;
    const QColor pen = p.pen().color();
    for (const TextLine& line : layout.lines) {
        // DT_CENTER wins over DT_RIGHT when both are set. A line wider than the rectangle gets a
        // negative shift: 140 centred in 100 starts 20 to the left of it.
        int x = left;
        if (format & DT_CENTER)
            x = left + (width - line.width) / 2;
        else if (format & DT_RIGHT)
            x = left + width - line.width;
        if (background && line.width > 0)
            p.fillRect(QRect(x, y, line.width, layout.lineHeight), *background);
        for (const TextRun& run : line.runs)
            p.drawText(QPoint(x + run.x, y + layout.ascent), run.text);
        for (auto [ux, uw] : line.underlines)
            p.fillRect(QRect(x + ux, y + layout.ascent + 1, uw, 1), pen);
        y += layout.lineHeight;
    }
}
