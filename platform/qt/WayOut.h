#pragma once
// How painted pixels reach the display. Qt's backing store of each window
// always holds the frame as the controls' Paint made it; one way out per
// window system, chosen at the first repaint, takes its pixels from there:
// on X11 a send over the toolkit's own connection to the server that does
// not wait for it, once per pass of the event loop; elsewhere Qt's flush.
// Platform-private.

#include <QRect>

#include <functional>

class QImage;
class QPainter;
class QWidget;
class QWindow;

// A control's Paint on a painter set up in the control's widget coordinates.
using TPaintSelf = std::function<void(QPainter&)>;

// A way to the display other than Qt's flush.
class TWayOut {
public:
    virtual ~TWayOut() = default;
    // Whether Window can take pixels this way now.
    virtual bool Takes(QWindow* Window) = 0;
    // Queues R of Image, the window's backing store, for Window.
    virtual void Put(QWindow* Window, const QImage& Image, const QRect& R) = 0;
    // Sends everything queued, in one write.
    virtual void Flush() = 0;
};

// Paints Rect of W (in W's coordinates) into its window's backing store at
// once and has it sent when the loop's pass ends. False when the way out is
// Qt's flush or cannot serve W's window now: the caller has Qt repaint.
bool RepaintNow(QWidget* W, const QRect& Rect, const TPaintSelf& PaintSelf);
// The same, painted when the loop's pass ends; repaints of W asked for
// meanwhile join it. False when the way out is Qt's flush: the caller asks
// Qt for an update.
bool RepaintLater(QWidget* W, const QRect& Rect, TPaintSelf PaintSelf);
// Paints and sends now what waits for the pass's end.
void SendPainted();
// Passes of the loop that sent pixels of Top's window this way.
long FramesSent(const QWidget* Top);

// A window shown only through another one (a scaled view): its repaints do
// not go to the display but to Changed, with the area in Top's coordinates,
// and the other window paints that area anew through the controls' Paint.
void SendRepaintsTo(const QWidget* Top, std::function<void(const QRect&)> Changed);
void StopSendingRepaints(const QWidget* Top);

// Whether the way out is other than Qt's flush.
bool WayOutIsDirect();
// Keeps to Qt's flush; only before the first repaint.
void UseToolkitFlush();

// The X11 way, or none when the display does not allow it (or the program
// is built without X11).
TWayOut* NewX11WayOut();
