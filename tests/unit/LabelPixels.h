#pragma once
// Pixel helpers for text tests. Antialiased glyph edges have no exact colour,
// so text is found by the pixels that are close to its colour.

#include <algorithm>
#include <limits>
#include <string>

#include "Graphics.h"

// Inclusive bounds of a set of pixels; empty when nothing matched.
struct PixelBox {
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = -1;
    int bottom = -1;
    int count = 0;
    bool empty() const { return count == 0; }
    void add(int x, int y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        ++count;
    }
};

inline int ColorDistance(TColor a, TColor b)
{
    const TColor p = ColorToRGB(a), q = ColorToRGB(b);
    const int dr = GetRValue(p) - GetRValue(q), dg = GetGValue(p) - GetGValue(q), db = GetBValue(p) - GetBValue(q);
    return dr * dr + dg * dg + db * db;
}

// Pixels within a small distance of a colour: the solid cores of glyphs,
// not the blended edges between two colours.
inline PixelBox NearBox(const TBitmap& b, TColor target, int tolerance = 60)
{
    PixelBox box;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (ColorDistance(b.Pixel(x, y), target) < tolerance * tolerance)
                box.add(x, y);
    return box;
}

// Pixels of any colour other than the background.
inline PixelBox InkBox(const TBitmap& b, TColor background)
{
    const TColor bg = ColorToRGB(background);
    PixelBox box;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != bg)
                box.add(x, y);
    return box;
}

// Pixels in which two pictures of one size differ.
inline PixelBox DiffBox(const TBitmap& a, const TBitmap& b)
{
    PixelBox box;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                box.add(x, y);
    return box;
}
