#pragma once
// How painted pixels reach the display. One way out per window system,
// chosen at the first repaint: on X11 a send over the toolkit's own
// connection to the server that does not wait for it, once per pass of the
// event loop; elsewhere Qt's flush.
//
// Who holds what a window shows: on Qt's flush, and for X11 windows with
// widgets of Qt's own (a dialog's edit boxes and buttons), Qt's backing
// store, from which the X11 way takes the pixels it sends. A window of the
// program's painted widgets alone (a saver screen) keeps no backing store
// on X11: the server holds its pixels, and every paint of it, an expose
// included, is painted through the controls' Paint into a picture of just
// the area and sent. Platform-private.

#include <QRect>
#include <QWidget>

#include <functional>

#include "PaintRecord.h"

class QImage;
class QPainter;
class QWidget;
class QWindow;

// A control's Paint of Area of its widget, on a painter set up in the
// widget's coordinates and clipped to Area or, with none, into the paint
// record open.
using TPaintSelf = std::function<void(QPainter* P, const QRect& Area)>;

// A way to the display other than Qt's flush.
class TWayOut {
public:
    virtual ~TWayOut() = default;
    // Whether Window can take pixels this way now.
    virtual bool Takes(QWindow* Window) = 0;
    // Queues the part From of Image for Window, with its top-left corner at To.
    virtual void Put(QWindow* Window, const QImage& Image, const QRect& From, const QPoint& To) = 0;
    // Queues the drawing of List in Window from pictures kept on the
    // display server; false, with nothing queued, where it cannot.
    virtual bool Draw(QWindow* Window, const TDrawList& List) = 0;
    // Sends everything queued, in one write.
    virtual void Flush() = 0;
};

// Paints Rect of W (in W's coordinates) at once, into its window's backing
// store or, for a window without one, into a picture of the area, and has
// it sent when the loop's pass ends. False when the way out is Qt's flush or
// cannot serve W's window now: the caller has Qt repaint.
bool RepaintNow(QWidget* W, const QRect& Rect, const TPaintSelf& PaintSelf);
// The same, painted when the loop's pass ends; repaints of W asked for
// meanwhile join it. False when the way out is Qt's flush: the caller asks
// Qt for an update.
bool RepaintLater(QWidget* W, const QRect& Rect, TPaintSelf PaintSelf);
// Paints and sends now what waits for the pass's end.
void SendPainted();
// Passes of the loop that sent pixels of Top's window this way.
long FramesSent(const QWidget* Top);
// Repaints drawn on the server from pictures kept there, since the start.
long RepaintsFromPictures();

// A window shown only through another one (a scaled view): its repaints do
// not go to the display but to Changed, with the area in Top's coordinates,
// and the other window paints that area anew through the controls' Paint.
void SendRepaintsTo(const QWidget* Top, std::function<void(const QRect&)> Changed);
void StopSendingRepaints(const QWidget* Top);

// A widget that may live in a window without a backing store: there the
// toolkit finds no paint engine of its own, and its paints go this way out.
class TServerPaintedWidget : public QWidget {
public:
    using QWidget::QWidget;
    QPaintEngine* paintEngine() const override;
    // Whether the paint under way goes into a picture (a render), not to
    // the window itself.
    bool Rendered() const { return redirected(nullptr) != nullptr; }
};

// Has Top's window keep no backing store, when the way out is X11's and
// every widget in it is a TServerPaintedWidget; before it is first shown.
void PaintWithoutStore(QWidget* Top);
// Whether Top's window keeps no backing store.
bool PaintsWithoutStore(const QWidget* Top);

// Whether the way out is other than Qt's flush.
bool WayOutIsDirect();
// Keeps to Qt's flush; only before the first repaint.
void UseToolkitFlush();

// The X11 way, or none when the display does not allow it (or the program
// is built without X11).
TWayOut* NewX11WayOut();
