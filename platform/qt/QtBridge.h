#pragma once
// The platform's own view of the toolkit: how the component model's objects
// hold their Qt counterparts. Included only by platform/*.cpp.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "Graphics.h"

class TControl;

QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
QFont ToQFont(const TFont& f);
QString ToQ(const std::string& s);
std::string FromQ(const QString& s);
class QScreen;
// Where a screen stands on the desktop now, in desktop pixels: the window
// server's word where the toolkit may have missed a change.
QRect ScreenGeometry(const QScreen* S);
// Whether the program talks to a Wayland compositor.
bool OnWayland();
// Installs the substitutions of the old desktop's face names once per process.
void EnsureFontSubstitutions();
// Lets go of the fonts, shaped lines and text layouts kept for reuse, while
// the toolkit that made them still runs.
void ReleaseKeptGraphics();

class TBitmapImpl {
public:
    QImage image;                 // always Format_RGB32 (or null when empty)
    TPixelFormat format = pfDevice;
};

// A canvas draws either on a bitmap's image (a painter per operation, so the
// pixels can be read back at any time) or through a painter that a control's
// paint has bound for its duration.
class TCanvasImpl {
public:
    QImage* image = nullptr;
    QPainter* painter = nullptr;
    QRect bounds;                 // the surface's area, for ClipRect
    std::optional<QRect> clip;    // SetClipRect's limit
};

// The painter for one canvas operation.
class CanvasPainter {
public:
    explicit CanvasPainter(TCanvasImpl* c);
    ~CanvasPainter();
    CanvasPainter(const CanvasPainter&) = delete;
    CanvasPainter& operator=(const CanvasPainter&) = delete;
    bool ok() const { return p != nullptr; }
    QPainter* operator->() const { return p; }
    QPainter& operator*() const { return *p; }

private:
    QPainter* p = nullptr;
    std::optional<QPainter> own;
};

// Binds a canvas to a painter for the duration of a control's paint.
class CanvasBinding {
public:
    CanvasBinding(TCanvas* canvas, QPainter* painter, const QRect& bounds);
    ~CanvasBinding();

private:
    TCanvasImpl* c;
    QPainter* oldPainter;
    QImage* oldImage;
    QRect oldBounds;
};

inline QImage& ImageOf(TBitmap& b) { return b.Impl()->image; }
inline const QImage& ImageOf(const TBitmap& b) { return b.Impl()->image; }

// The Qt widget that stands for a control.
QWidget* WidgetOf(const TControl* c);
