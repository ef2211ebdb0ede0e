#pragma once
// Repainting a part of a window straight to the X server.

#include <functional>

class QPainter;
class QRect;
class QWidget;

// Paints Rect (in W's coordinates) of the widget W into its window's backing
// store and sends those pixels to the window in one request, without the
// toolkit's flush and its wait for the server. When W is opaque and nothing
// lies over Rect, PaintSelf paints it on a painter set up in W's coordinates
// and clipped to Rect; otherwise the window is composed there, children in
// their stacking order. False when the window system or the window does not
// allow it; the caller then repaints through the toolkit.
bool PaintDirect(QWidget* W, const QRect& Rect, const std::function<void(QPainter&)>& PaintSelf);

// Returns once the window system shows everything painted directly so far,
// for whoever reads the screen back through another route.
void SyncDirectPaint();
