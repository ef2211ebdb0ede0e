#pragma once
// Line layout of the old text-drawing call: prefixes, tabs, word breaks and
// alignment. Private to the platform.

#include <QFont>
#include <QPainter>
#include <QString>

#include <optional>
#include <vector>

struct TextRun {
    QString text;
    int x = 0;          // from the line's start
};

struct TextLine {
    std::vector<TextRun> runs;
    std::vector<std::pair<int, int>> underlines;   // x and width, from the line's start
    int width = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    int lineHeight = 0;
    int ascent = 0;
    int width = 0;
    int height = 0;
};

// The caption without its prefixes: "&&" gives "&", "&x" gives an underlined x.
QString StripPrefixes(const QString& text, std::vector<bool>* underlined);

TextLayout LayoutText(const QString& text, const QFont& font, int width, unsigned format);
// Lets go of the layouts kept for reuse (part of ReleaseKeptGraphics).
void ForgetTextLayouts();

// Draws the layout into the rectangle at (left, top) of the given width; a
// background colour fills each line's text cells first.
void PaintLayout(QPainter& p, const TextLayout& layout, const QFont& font, int left, int top, int width,
                 unsigned format, std::optional<QColor> background);
