#include "ShapedText.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <array>

namespace {
struct Entry {
    QFont Font;
    QString Text;
    ShapedLine Line;
    bool Used = false;
};

std::array<Entry, 16>& Entries()
{
    // A handful of lines is all the screen animates at one time.
    static auto* entries = new std::array<Entry, 16>;   // emptied before the toolkit ends
    return *entries;
}
std::size_t next = 0;
}  // namespace

void ForgetShapedLines() { Entries().fill(Entry{}); }

const ShapedLine& ShapeLine(const QFont& Font, const QString& Text)
{
    std::array<Entry, 16>& entries = Entries();
    for (const Entry& e : entries)
        if (e.Used && e.Text == Text && e.Font == Font)
            return e.Line;

    Entry& e = entries[next];
    next = (next + 1) % entries.size();
    e.Font = Font;
    e.Text = Text;
    e.Used = true;
    const QFontMetrics fm(Font);
    e.Line.Width = fm.horizontalAdvance(Text);
    e.Line.Ascent = fm.ascent();
    e.Line.Height = fm.height();
    QTextLayout layout(Text, Font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    // Fallback fonts can raise the line; the baseline stays the font's own.
    e.Line.RunsTop = line.isValid() ? fm.ascent() - line.ascent() : 0;
    e.Line.Runs = layout.glyphRuns();
    return e.Line;
}
