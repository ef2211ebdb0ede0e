/*
 * Copies pixels from the screen. One part wraps a snapshot of the primary screen in a canvas,
 * which owns the image and lends its address to the drawing side. The other reads one control's
 * pixels back into the caller's bitmap.
 */
#include "Desktop.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "QtBridge.h"
#include "WayOut.h"

class TDesktopImage {
public:
    QImage image;
};

TDesktopCanvas::TDesktopCanvas() : FImage(std::make_unique<TDesktopImage>())
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect g = screen->geometry();
        FImage->image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (FImage->image.isNull() && !g.isEmpty()) {
            FImage->image = QImage(g.size(), QImage::Format_RGB32);
            FImage->image.fill(Qt::black);
        }
    }
    Impl()->image = &FImage->image;
}

// FImage is destroyed before the base class part, so the lent pointer is cleared first.
TDesktopCanvas::~TDesktopCanvas() { Impl()->image = nullptr; }

bool GrabShownPixels(const TControl* Control, TBitmap& Target)
{
    QWidget* w = WidgetOf(Control);
    if (!w || !w->isVisible() || w->width() <= 0 || w->height() <= 0)
        return false;
    QWidget* top = w->window();
    QScreen* screen = top->screen();
    if (!screen)
        return false;
    // The grab names the top-level window, since a child widget need not have a native one; the
    // control is cut out by its offset.
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    // Read back over the connection the pixels went on, so after them.
    SendPainted();
    const QImage shown = screen->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height()).toImage();
    if (shown.isNull())
        return false;
    ImageOf(Target) = shown.convertToFormat(QImage::Format_RGB32);
    return true;
}
