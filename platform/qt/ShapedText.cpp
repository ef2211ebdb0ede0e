#include "ShapedText.h"

#include <QFontMetrics>
#include <QTextLayout>

#include "KeptValues.h"

namespace {
struct LineKey {
    QFont Font;
    QString Text;
    bool operator==(const LineKey& o) const { return Text == o.Text && Font == o.Font; }
};

// A handful of lines is all the screen animates at one time.
TKeptValues<LineKey, ShapedLine, 16>& KeptLines()
{
    static auto* lines = new TKeptValues<LineKey, ShapedLine, 16>;   // emptied before the toolkit ends
    return *lines;
}

ShapedLine Shape(const QFont& Font, const QString& Text)
{
    ShapedLine shaped;
    const QFontMetrics fm(Font);
    shaped.Width = fm.horizontalAdvance(Text);
    shaped.Ascent = fm.ascent();
    shaped.Height = fm.height();
    QTextLayout layout(Text, Font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    // Fallback fonts can raise the line; the baseline stays the font's own.
    shaped.RunsTop = line.isValid() ? fm.ascent() - line.ascent() : 0;
    shaped.Runs = layout.glyphRuns();
    return shaped;
}
}  // namespace

void ForgetShapedLines() { KeptLines().Clear(); }

const ShapedLine& ShapeLine(const QFont& Font, const QString& Text)
{
    LineKey key{Font, Text};
    if (const ShapedLine* kept = KeptLines().Find(key))
        return *kept;
    return KeptLines().Put(std::move(key), Shape(Font, Text));
}
