/*
 * Lets tests ask for or fix the way out, and paints one control by two routes for comparison:
 * straight through a painter, and as a recorded list of operations carried out here pixel by
 * pixel.
 */
#include "DisplayWay.h"

#include <QPainter>
#include <QWidget>

#include "Forms.h"
#include "PaintRecord.h"
#include "ControlPeer.h"
#include "QtBridge.h"
#include "WayOut.h"

bool PixelsGoStraightToDisplay() { return WayOutIsDirect(); }

bool KeepsNoBackingStore(const TForm* Form) { return PaintsWithoutStore(WidgetOf(Form)); }

void KeepToToolkitFlush() { UseToolkitFlush(); }

bool PaintAndRecord(TControl* Control, TBitmap& Painted, TBitmap& Carried)
{
    QWidget* w = WidgetOf(Control);
    const QRect all = w->rect();
    QImage& painted = ImageOf(Painted);
    painted = QImage(all.size(), QImage::Format_RGB32);
    // Both pictures start from the same gray, so pixels that the paint leaves alone match.
    painted.fill(Qt::gray);
    {
        QPainter p(&painted);
        TControlPeer::paintWith(Control, &p, all);
    }
    TDrawList list;
    {
        TPaintRecord record(QPoint(0, 0));
        // With no painter the control paints into the open record, which the block closes before
        // the list is carried out.
        TControlPeer::paintWith(Control, nullptr, all);
        if (record.Spoilt())
            return false;
        list = record.List();
    }
    // Each written operation as the server carries it out.
    QImage& carried = ImageOf(Carried);
    carried = QImage(all.size(), QImage::Format_RGB32);
    carried.fill(Qt::gray);
    for (const TDrawOp& op : list)
        for (int y = 0; y < op.To.height(); ++y)
            for (int x = 0; x < op.To.width(); ++x) {
                const QPoint to = op.To.topLeft() + QPoint(x, y);
                if (!carried.rect().contains(to))
                    continue;
                if (op.Kind == TDrawOp::Fill) {
                    carried.setPixel(to, op.Colour | 0xFF000000u);
                    continue;
                }
                const QRgb pixel = op.Picture.pixel(op.From + QPoint(x, y));
                // A Copy writes every pixel; otherwise only fully opaque ones count, so one with
                // alpha 254 leaves what was there.
                if (op.Kind == TDrawOp::Copy || qAlpha(pixel) == 255)
                    carried.setPixel(to, pixel | 0xFF000000u);
            }
    return true;
}
