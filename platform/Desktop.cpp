/*
 * Copies the primary screen into an image the canvas owns and draws from, and detaches it on
 * destruction.
 */
#include "Desktop.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "QtBridge.h"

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

// The base part outlives the FImage member, so its pointer is cleared before the image is freed.
TDesktopCanvas::~TDesktopCanvas() { Impl()->image = nullptr; }
