#include "ScaledView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "Frames.h"

ScaledView::ScaledView(QWidget* Source) : source(Source)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    SetFrameSink(Source, [this](const QRegion& r) {
        for (const QRect& part : r)
            AddDamage(this, inView(part));
    });
}

ScaledView::~ScaledView()
{
    if (source)
        SetFrameSink(source, {});
}

void ScaledView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    for (const QRect& r : e->region())
        paintArea(p, r);
}

// Area of this window: black, with the form's store over it through the scale.
void ScaledView::paintArea(QPainter& p, const QRect& Area) const
{
    p.fillRect(Area, Qt::black);
    const QRect target = targetRect();
    const QRect part = Area & target;
    if (part.isEmpty())
        return;
    const auto [sx, sy] = scaleTo(target);
    // All of the store through the clip, not the part under it: the scale
    // then samples every pixel as a paint of the whole view does. In bands
    // of rows few enough that the toolkit scales each in this thread: handing
    // a larger one to its threads costs more than the scaling.
    UseStoreUpToDate(source, [&](const QImage& store) {
        for (int y = part.top(); y <= part.bottom(); y += BandRows) {
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setClipRect(QRect(part.left(), y, part.width(), std::min(BandRows, part.bottom() + 1 - y)));
            p.translate(target.topLeft());
            p.scale(sx, sy);
            p.drawImage(QPoint(0, 0), store);
            p.restore();
        }
    });
}

QRect ScaledView::targetRect() const
{
    if (!source || source->width() <= 0 || source->height() <= 0)
        return QRect();
    const QSize fit = source->size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
}

// How much smaller the form is drawn in Target, across and down.
std::pair<double, double> ScaledView::scaleTo(const QRect& Target) const
{
    return {double(Target.width()) / source->width(), double(Target.height()) / source->height()};
}

// The pixels of this window that R of the form touches, and one around them
// for the smoothing.
QRect ScaledView::inView(const QRect& R) const
{
    const QRect target = targetRect();
    if (target.isEmpty())
        return QRect();
    const auto [sx, sy] = scaleTo(target);
    const QRectF scaled(target.left() + R.left() * sx, target.top() + R.top() * sy, R.width() * sx, R.height() * sy);
    return scaled.toAlignedRect().adjusted(-1, -1, 1, 1) & target;
}
