#pragma once
// Repainting a part of a window straight to the X server.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <functional>
#include <vector>

class QPainter;
class QWidget;

// Paints Rect (in W's coordinates) of the widget W into its window's backing
// store and sends those pixels to the window in one request, without the
// toolkit's flush and its wait for the server. When W is opaque and nothing
// lies over Rect, PaintSelf paints it on a painter set up in W's coordinates
// and clipped to Rect; otherwise the window is composed there, children in
// their stacking order. False when the window system or the window does not
// allow it; the caller then repaints through the toolkit.
bool PaintDirect(QWidget* W, const QRect& Rect, const std::function<void(QPainter&)>& PaintSelf);

// PaintDirect's repaint of Rect (all of W when Rect is null), done when the
// event loop next sends what was painted rather than at once; repaints of W
// asked for meanwhile join it. Where the window turns out not to allow it
// then, the toolkit repaints instead. False when the window system never
// allows it: the caller then has the toolkit repaint.
bool PaintDirectLater(QWidget* W, const QRect& Rect, std::function<void(QPainter&)> PaintSelf);

// Returns once the window system shows everything painted directly so far,
// for whoever reads the screen back through another route.
void SyncDirectPaint();

// Whether the display can hold what is painted directly until a given time.
bool CanDisplayLater();

// Has the display draw what is painted directly from now on in this pass of
// the event loop (PaintDirect, PaintDirectLater, ShowDirect) no sooner than
// At, at most a second away; what was painted before is drawn as it
// arrives. False when it cannot (see CanDisplayLater).
bool DisplayFrom(std::chrono::steady_clock::time_point At);

// A part of a window that the display can draw by itself: a backdrop of one
// colour, a picture on it, and a sprite over both whose pixels of one colour
// let what lies under them show; picture and sprite may be left out. The
// pictures are RGB32; a key names each one's contents, so that the display is
// sent a picture only once for as long as it stays the same.
struct DirectScene {
    QRgb Color = 0;   // 0xRRGGBB
    const QImage* Picture = nullptr;
    qint64 PictureKey = 0;
    QPoint PictureAt;
    const QImage* Sprite = nullptr;
    qint64 SpriteKey = 0;
    QRgb Transparent = 0;   // 0xRRGGBB
    QPoint SpriteAt;
};

// Has the display draw Scene in Rects (in W's coordinates, all within W)
// from the pictures it keeps: moving the sprite sends a few small requests
// and no pixels. False when the window system or the window does not allow
// it, or something lies over W there; the caller then paints.
bool ShowDirect(QWidget* W, const std::vector<QRect>& Rects, const DirectScene& Scene);
