#include "FrameMeter.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "ExtCtrls.h"
#include "Forms.h"
#include "Frames.h"
#include "FrameMeterImpl.h"
#include "QtBridge.h"
#include "testing/TestAccess.h"

namespace {
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

// Yellow figures on a black box, in the form's bottom-left corner, where
// the hosts' own savers put theirs: clear of the banner at the top.
class MeterWidget : public QWidget {
public:
    explicit MeterWidget(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFont(FontOf(LetterPixels));
        parent->installEventFilter(this);
    }

    void setText(const QString& t)
    {
        text = t;
        place();
        raise();
        AddDamage(this, rect());
    }
    void setAbove(QWidget* l, QWidget* a)
    {
        for (QWidget* old : {line.data(), area.data()})
            if (old)
                old->removeEventFilter(this);
        line = l;
        area = a;
        for (QWidget* w : {l, a})
            if (w)
                w->installEventFilter(this);
        place();
    }
    void setShownScale(double s)
    {
        scale = s > 0 && s < 1 ? s : 1.0;
        place();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setPen(QColor(255, 255, 0));
        p.drawText(rect().adjusted(margin, 0, -margin, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const bool moved = e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::Show ||
                           e->type() == QEvent::Hide;
        if ((watched == parent() || watched == line || watched == area) && moved)
            place();
        return false;
    }

private:
    // The letters' size on the screen, and the least they shrink to where
    // the room is short.
    static constexpr int LetterPixels = 12, FewestPixels = 10;

    static QFont FontOf(int Pixels)
    {
        QFont f("DejaVu Sans Mono");
        f.setPixelSize(std::max(1, Pixels));
        f.setBold(true);
        return f;
    }

    // The box for the figures in the font F: as wide as the widest usual
    // figures, so that it keeps its size and nothing beneath it is
    // repainted when they change.
    QSize boxFor(const QFont& f) const
    {
        const QFontMetrics m(f);
        const int w = std::max(m.horizontalAdvance(QStringLiteral("FPS: 000.0  Load: 100.0%")), m.horizontalAdvance(text));
        return {w + 2 * margin, m.height() + 2};
    }

    bool clear(const QRect& r) const
    {
        const QWidget* form = parentWidget();
        if (!form->rect().contains(r))
            return false;
        if (area && area->isVisibleTo(form) && area->geometry().intersects(r))
            return false;
        if (line && line->isVisibleTo(form) && line->geometry().intersects(r))
            return false;
        return true;
    }

    // Just above the line, or else on its row after it: the first place of
    // those with room for the letters at their size, or somewhat smaller.
    QRect placeFor(const QSize& box) const
    {
        const QWidget* form = parentWidget();
        const int bottom = line ? line->y() - 2 : form->height() - 4;
        const QRect above(4, bottom - box.height(), box.width(), box.height());
        if (!line || !line->isVisibleTo(form) || clear(above))
            return above;
        // On the row: after the line, up to the next control that shares it.
        const QRect row = line->geometry();
        int end = form->width();
        for (QObject* o : form->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (c && c != this && c != line && c->isVisibleTo(form) && c->x() >= row.right() &&
                c->y() < row.bottom() && c->geometry().bottom() > row.top())
                end = std::min(end, c->x());
        }
        const int gap = box.height();
        const int top = std::min(form->height() - box.height(), row.y() + (row.height() - box.height()) / 2);
        const QRect beside(row.right() + 1 + gap, top, box.width(), box.height());
        if (beside.right() < end - gap && clear(beside))
            return beside;
        return {};
    }

    void place()
    {
        margin = std::max(4, static_cast<int>(4 / scale + 0.5));
        QFont f = font();
        QRect to;
        for (int pixels = LetterPixels; pixels >= FewestPixels && to.isNull(); --pixels) {
            f = FontOf(static_cast<int>(pixels / scale + 0.5));
            to = placeFor(boxFor(f));
        }
        // A very small preview: the largest letters that have room.
        for (int size = static_cast<int>(FewestPixels / scale + 0.5) - 1; size >= FewestPixels && to.isNull(); --size) {
            f = FontOf(size);
            to = placeFor(boxFor(f));
        }
        if (to.isNull()) {
            // No room anywhere: above the line, at the letters' size.
            f = FontOf(static_cast<int>(LetterPixels / scale + 0.5));
            const QSize box = boxFor(f);
            const int bottom = line ? line->y() - 2 : parentWidget()->height() - 4;
            to = QRect(4, bottom - box.height(), box.width(), box.height());
        }
        to.moveTop(std::max(0, to.top()));
        if (f != font())
            setFont(f);
        if (to == geometry())
            return;
        AddDamage(parentWidget(), geometry());   // what it leaves shows again
        setGeometry(to);
        AddDamage(this, rect());
    }

    QString text;
    QPointer<QWidget> line;   // kept clear of; none: the form's bottom
    QPointer<QWidget> area;   // kept clear of where there is room
    double scale = 1.0;
    int margin = 4;
};
TFrameMeter::TFrameMeter(TForm* AForm)
    : TComponent(AForm), FImpl(std::make_unique<TFrameMeterImpl>()), FTimer(new TTimer(this))
{
    QWidget* f = WidgetOf(AForm);
    FImpl->form = f;
    FImpl->meter = new MeterWidget(f);
    FImpl->wall.start();
    FImpl->cpu = ProcessSeconds();
    // A frame that shows nothing but the meter's box is its own renewal.
    WatchFrames(f, [impl = FImpl.get()](const QRegion& Region) {
        if (!impl->meter || !impl->meter->geometry().contains(Region.boundingRect()))
            ++impl->frames;
    });
    FImpl->caption = "FPS: -";
    FImpl->meter->setText(ToQ(FImpl->caption));
    FImpl->meter->show();
    FTimer->SetInterval(1000);
    FTimer->OnTimer = [this](TObject*) { Renew(); };
}

TFrameMeter::~TFrameMeter()
{
    if (FImpl->form) {
        WatchFrames(FImpl->form, {});
        delete FImpl->meter;
    }
}

void TFrameMeter::SetAbove(TControl* Line, TControl* Area)
{
    FImpl->meter->setAbove(Line ? WidgetOf(Line) : nullptr, Area ? WidgetOf(Area) : nullptr);
}

void TFrameMeter::SetShownScale(double Scale) { FImpl->meter->setShownScale(Scale); }

// Beside the meter's widget, which only this file knows.
TRect TTestAccess<TFrameMeter>::Bounds(const TFrameMeter* Meter)
{
    const QRect r = Meter->FImpl->meter->geometry();
    return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

void TFrameMeter::Renew()
{
    const double seconds = static_cast<double>(FImpl->wall.restart()) / 1000.0;
    const double cpu = ProcessSeconds();
    if (seconds <= 0)
        return;
    const double fps = FImpl->Count() / seconds;
    const double load = 100.0 * (cpu - FImpl->cpu) / seconds;
    FImpl->cpu = cpu;
    FImpl->shown = FImpl->frames;
    char text[64];
    std::snprintf(text, sizeof text, "FPS: %.1f  Load: %.1f%%", fps, load);
    FImpl->caption = text;
    FImpl->meter->setText(ToQ(FImpl->caption));
}
