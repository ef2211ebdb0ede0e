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

std::string RecordedDiffersFromPainted(TControl* Control)
{
    QWidget* w = WidgetOf(Control);
    const QRect all = w->rect();
    QImage painted(all.size(), QImage::Format_RGB32);
    painted.fill(Qt::gray);
    {
        QPainter p(&painted);
        TControlPeer::paintWith(Control, p, all);
    }
    QImage carried(all.size(), QImage::Format_RGB32);
    carried.fill(Qt::gray);
    TDrawList list;
    {
        QImage nowhere(1, 1, QImage::Format_RGB32);
        QPainter p(&nowhere);
        p.setClipRect(all);
        TPaintRecord record(QPoint(0, 0));
        TControlPeer::paintWith(Control, p, all);
        if (record.Spoilt())
            return "spoilt";
        list = record.List();
    }
    // Each written operation as the server carries it out.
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
                if (op.Kind == TDrawOp::Copy || qAlpha(pixel) == 255)
                    carried.setPixel(to, pixel | 0xFF000000u);
            }
    int count = 0;
    std::string first;
    for (int y = 0; y < all.height(); ++y)
        for (int x = 0; x < all.width(); ++x)
            if (painted.pixel(x, y) != carried.pixel(x, y) && count++ == 0)
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ," + first;
}
