// The routes by which a control's widget paints: its paint event, and the
// store's paint of an area that one windowless control alone shows. Both go
// through the control's Paint, then its Painted.

#include <QPaintEvent>
#include <QPainter>

#include "ControlPeer.h"
#include "Controls.h"
#include "Guarded.h"
#include "QtBridge.h"

void TControlPeer::paint(TControl* c, QWidget* w, QPaintEvent* e)
{
    QPainter p(w);
    paintOn(c, p, e->region(), w->rect());
}

bool TControlPeer::paintInto(QWidget* w, QPainter& p, const QPoint& At, const QRegion& Region)
{
    auto* painted = dynamic_cast<PaintedWidget*>(w);
    if (!painted || !painted->control)
        return false;
    for (const QObject* o : w->children())
        if (o->isWidgetType())
            return false;   // the toolkit's rendering draws what lies inside
    p.save();
    p.translate(At);
    paintOn(painted->control, p, Region, w->rect());
    p.restore();
    return true;
}

void TControlPeer::paintOn(TControl* c, QPainter& p, const QRegion& Region, const QRect& Bounds)
{
    p.setClipRegion(Region);
    CanvasBinding bind(&c->FCanvas, &p, Bounds);
    const TRect area = c->FCanvas.ClipRect();
    try {
        c->Paint();
        c->Painted(area);
    } catch (...) {
        if (c->FRepainting)
            c->FPaintError = std::current_exception();
        else
            CallGuarded([err = std::current_exception()] { std::rethrow_exception(err); });
    }
}
