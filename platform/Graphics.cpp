/*
 * Converts between the program's values and Qt's, and does the rounding and rectangle arithmetic
 * that goes with them. Strings cross as UTF-8. A colour below zero stands for a system colour and
 * is looked up in the palette at each call, while other values carry their red, green and blue
 * directly.
 */
#include "Graphics.h"

#include <QGuiApplication>
#include <QPalette>

#include "QtBridge.h"

// ---------------------------------------------------------------- helpers

QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string FromQ(const QString& s) { return s.toUtf8().toStdString(); }

// Computes a * b / c in 64 bits, so the product cannot overflow, though the result is cut to int.
// For -5, 3, 2 the product is -15, the quotient -7 and the remainder -1; twice that reaches the
// divisor, and the signs differ, so the result is -8.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    long long q = p / c;
    const long long r = p % c;
    // Halves round away from zero.
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c)))
        q += ((p < 0) == (c < 0)) ? 1 : -1;
    return static_cast<int>(q);
}

TRect UnionRect(const TRect& a, const TRect& b)
{
    // An empty rectangle adds nothing, so its position cannot stretch the union.
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

TRect IntersectRect(const TRect& a, const TRect& b)
{
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    // Rectangles that lie apart give crossed edges: spans 0 to 10 and 20 to 30 yield Left 20,
    // Right 10. Callers get a default rectangle instead.
    if (r.IsEmpty())
        return TRect{};
    return r;
}

static QColor SystemColor(int index)
{
    // Index as the old desktop numbered its system colours (clXxx = -(index + 1)).
    const QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::palette()
        : QPalette(QColor(0xC0, 0xC0, 0xC0));
    switch (index) {
    case 0: return pal.color(QPalette::Mid);                          // scroll bar
    case 1: return pal.color(QPalette::Shadow);                       // desktop
    case 2: return pal.color(QPalette::Active, QPalette::Highlight);  // active caption
    case 3: return pal.color(QPalette::Mid);                          // inactive caption
    case 4: return pal.color(QPalette::Window);                       // menu
    case 5: return pal.color(QPalette::Base);                         // window
    case 6: return pal.color(QPalette::Shadow);                       // window frame
    case 7: return pal.color(QPalette::WindowText);                   // menu text
    case 8: return pal.color(QPalette::Text);                         // window text
    case 9: return pal.color(QPalette::HighlightedText);              // caption text
    case 10: case 11: return pal.color(QPalette::Window);             // borders
    case 12: return pal.color(QPalette::Mid);                         // workspace
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);                      // button face
    case 16: return pal.color(QPalette::Dark);                        // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);    // grey text
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Disabled, QPalette::WindowText);
    case 20: return pal.color(QPalette::Light);                       // button highlight
    default: return QColor(Qt::black);
    }
}

QColor ToQColor(TColor c)
{
    // Undoes the numbering, where -1 is index 0: -16 becomes index 15, the button face.
    if (c < 0)
        return SystemColor(-c - 1);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// A system colour is fixed to what the palette holds now; for others the mask drops the bits above
// the three colour bytes, so 0x02FF0000 becomes 0xFF0000.
TColor ColorToRGB(TColor c) { return c < 0 ? FromQColor(ToQColor(c)) : (c & 0xFFFFFF); }
