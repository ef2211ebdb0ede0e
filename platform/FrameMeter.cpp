#include "FrameMeter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "Forms.h"
#include "QtBridge.h"
#include "WayOut.h"

namespace {
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class MeterWidget : public TServerPaintedWidget {
public:
    explicit MeterWidget(QWidget* parent) : TServerPaintedWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        QFont f("DejaVu Sans Mono");
        f.setPixelSize(12);
        f.setBold(true);
        setFont(f);
    }
    QString text;

    void setText(const QString& t)
    {
        text = t;
        // As wide as the widest usual figures, so that the box keeps its size
        // and nothing beneath it is repainted when they change.
        const QFontMetrics m(font());
        const int width = std::max(m.horizontalAdvance(QStringLiteral("FPS: 000.0  Load: 100.0%")), m.horizontalAdvance(text));
        if (width + 8 != this->width())
            setGeometry(4, 4, width + 8, m.height() + 4);
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setPen(QColor(255, 255, 0));
        p.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
};
}  // namespace

class TFrameMeterImpl : public QObject {
public:
    QPointer<QWidget> form;
    MeterWidget* meter = nullptr;   // a child of the form's widget
    QTimer timer;
    QElapsedTimer wall;
    double cpu = 0;
    int frames = 0;
    long sent = 0;   // FramesSent when last renewed
    bool inFrame = false;
    std::string caption;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || inFrame || !watched->isWidgetType() || watched == meter)
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->window() != form)
            return false;
        // The meter's own renewal repaints what lies beneath it: not a frame.
        const QRect painted = static_cast<QPaintEvent*>(e)->rect().translated(w->mapTo(form, QPoint()));
        if (meter->isVisible() && meter->geometry().contains(painted))
            return false;
        // Every paint of one pass of the loop belongs to the same frame. A
        // paint on the X11 way is counted when it is sent.
        if (WayOutIsDirect())
            return false;
        inFrame = true;
        ++frames;
        QMetaObject::invokeMethod(this, [this] { inFrame = false; }, Qt::QueuedConnection);
        return false;
    }
    // Frames since the last renewal, on whichever way they went.
    int Count() const { return frames + static_cast<int>(FramesSent(form) - sent); }
};

TFrameMeter::TFrameMeter(TForm* AForm) : TComponent(AForm), FImpl(std::make_unique<TFrameMeterImpl>())
{
    QWidget* f = WidgetOf(AForm);
    FImpl->form = f;
    FImpl->meter = new MeterWidget(f);
    qApp->installEventFilter(FImpl.get());
    FImpl->wall.start();
    FImpl->cpu = ProcessSeconds();
    FImpl->sent = FramesSent(f);
    FImpl->caption = "FPS: -";
    FImpl->meter->setText(ToQ(FImpl->caption));
    FImpl->meter->show();
    FImpl->timer.setInterval(1000);
    QObject::connect(&FImpl->timer, &QTimer::timeout, [this] { CallGuarded([this] { Renew(); }); });
    FImpl->timer.start();
}

TFrameMeter::~TFrameMeter()
{
    qApp->removeEventFilter(FImpl.get());
    if (FImpl->form)
        delete FImpl->meter;
}

int TFrameMeter::Frames() const { return FImpl->Count(); }
const std::string& TFrameMeter::Caption() const { return FImpl->caption; }

void TFrameMeter::Renew()
{
    const double seconds = static_cast<double>(FImpl->wall.restart()) / 1000.0;
    const double cpu = ProcessSeconds();
    if (seconds <= 0)
        return;
    const double fps = FImpl->Count() / seconds;
    const double load = 100.0 * (cpu - FImpl->cpu) / seconds;
    FImpl->cpu = cpu;
    FImpl->frames = 0;
    FImpl->sent = FramesSent(FImpl->form);
    char text[64];
    std::snprintf(text, sizeof text, "FPS: %.1f  Load: %.1f%%", fps, load);
    FImpl->caption = text;
    FImpl->meter->setText(ToQ(FImpl->caption));
}
