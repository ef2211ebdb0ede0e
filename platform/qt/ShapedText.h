#pragma once
// One line of text shaped once and kept for a while: animated controls
// measure and draw the same line in the same font frame after frame.
// Platform-private.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>

struct ShapedLine {
    int Width = 0;       // the advance of the whole line in the font
    int Ascent = 0;      // of the font: where the baseline lies below the top
    int Height = 0;      // of the font
    qreal RunsTop = 0;   // where the glyph runs' own top lies below the line's top
    QList<QGlyphRun> Runs;
};

// The line Text in Font, from the last few lines shaped.
const ShapedLine& ShapeLine(const QFont& Font, const QString& Text);

// Lets go of every line kept.
void ForgetShapedLines();
