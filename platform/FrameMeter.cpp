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
#include "QtBridge.h"

namespace {
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Yellow figures on a black box, in the form's bottom-left corner, where
// the hosts' own savers put theirs: clear of the banner at the top.
class MeterWidget : public QWidget {
public:
    explicit MeterWidget(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        QFont f("DejaVu Sans Mono");
        f.setPixelSize(12);
        f.setBold(true);
        setFont(f);
        parent->installEventFilter(this);
    }

    void setText(const QString& t)
    {
        text = t;
        place();
        raise();
        AddDamage(this, rect());
    }
    void setAbove(QWidget* l)
    {
        if (line)
            line->removeEventFilter(this);
        line = l;
        if (line)
            line->installEventFilter(this);
        place();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setPen(QColor(255, 255, 0));
        p.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const bool moved = e->type() == QEvent::Resize || e->type() == QEvent::Move;
        if ((watched == parent() || watched == line) && moved)
            place();
        return false;
    }

private:
    // As wide as the widest usual figures, so that the box keeps its size
    // and nothing beneath it is repainted when they change.
    void place()
    {
        const QFontMetrics m(font());
        const int w = std::max(m.horizontalAdvance(QStringLiteral("FPS: 000.0  Load: 100.0%")), m.horizontalAdvance(text)) + 8;
        const int h = m.height() + 4;
        const int bottom = line ? line->y() - 2 : parentWidget()->height() - 4;
        const QRect to(4, std::max(0, bottom - h), w, h);
        if (to == geometry())
            return;
        AddDamage(parentWidget(), geometry());   // what it leaves shows again
        setGeometry(to);
        AddDamage(this, rect());
    }

    QString text;
    QPointer<QWidget> line;   // kept clear of; none: the form's bottom
};
}  // namespace

class TFrameMeterImpl {
public:
    QPointer<QWidget> form;
    MeterWidget* meter = nullptr;   // a child of the form's widget
    QElapsedTimer wall;
    double cpu = 0;
    long frames = 0;   // the form's frames, but for the meter's own renewals
    long shown = 0;    // of those, the ones before the last renewal
    std::string caption;

    int Count() const { return static_cast<int>(frames - shown); }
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

int TFrameMeter::Frames() const { return FImpl->Count(); }
const std::string& TFrameMeter::Caption() const { return FImpl->caption; }
void TFrameMeter::SetAbove(TControl* Line) { FImpl->meter->setAbove(Line ? WidgetOf(Line) : nullptr); }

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
