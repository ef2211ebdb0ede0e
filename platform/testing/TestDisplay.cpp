/*
 * Paints controls into pictures, reads back what the screen shows of them, and runs the event loop
 * by hand in bounded steps. Pictures are reached as the QImage behind a TBitmap, through ImageOf.
 * RenderControl has the widget paint afresh, while GrabShownPixels sends the frames due and copies
 * the window's pixels, so a test can compare the two.
 */
#include "TestDisplay.h"
#include "TestAccess.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "Frames.h"
#include "QtBridge.h"

void RenderControl(TControl* Control, TBitmap* Target)
{
    QWidget* w = WidgetOf(Control);
    Target->SetSize(Control->Width(), Control->Height());
    QImage& img = ImageOf(*Target);
    if (img.isNull())
        return;
    // DrawChildren alone leaves out DrawWindowBackground, so render does not first fill the
    // picture with the window's background.
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
}

bool GrabShownPixels(const TControl* Control, TBitmap& Target)
{
    QWidget* w = WidgetOf(Control);
    if (!w || !w->isVisible() || w->width() <= 0 || w->height() <= 0)
        return false;
    QWidget* top = w->window();
    QScreen* screen = top->screen();
    if (!screen)
        return false;
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    // Read back over the connection the frames went on, so after them.
    SendFrames();
    const QImage shown = screen->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height()).toImage();
    if (shown.isNull())
        return false;
    ImageOf(Target) = shown.convertToFormat(QImage::Format_RGB32);
    return true;
}

void PumpEvents(int Milliseconds)
{
    QDeadlineTimer deadline(Milliseconds);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!deadline.hasExpired());
}

bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs)
{
    QDeadlineTimer deadline(TimeoutMs);
    // The loop sleeps until something comes, and looks again at least this often.
    QTimer look;
    look.start(10);
    // Done is asked before the deadline is looked at, so a condition met in the last round still
    // counts, and a timeout of 0 asks once without handling events.
    while (!Done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void FinishPass()
{
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    // Bounded: a loop that always has more to do (a timer of no interval)
    // still ends the pass.
    for (int pass = 0; pass < 100; ++pass) {
        QCoreApplication::sendPostedEvents();
        const bool handled = loop && loop->processEvents(QEventLoop::AllEvents);
        SendFrames();
        // Tested only after SendFrames, so a round that found no events still sends its frames.
        // Without a dispatcher there is just one round.
        if (!handled)
            return;
    }
}

void TickNow(TTimer* Timer) { TTestAccess<TTimer>::Tick(Timer); }

void SetPixel(TBitmap& Bitmap, int X, int Y, TColor Color)
{
    QImage& image = ImageOf(Bitmap);
    if (image.rect().contains(X, Y))
        image.setPixel(X, Y, ToQColor(Color).rgb());
}

TPixelFormat PixelFormatOf(const TBitmap& Bitmap) { return Bitmap.Impl()->format; }

bool SavePicture(const TBitmap& Bitmap, const std::string& FileName)
{
    const QImage& image = ImageOf(Bitmap);
    return !image.isNull() && image.save(ToQ(FileName));
}
