#include "Frames.h"

#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ControlPeer.h"

namespace {

// Qt's flush: the presenter wherever the X11 one cannot serve.
class TToolkitPresenter : public TPresenter {
public:
    QRegion Present(QWidget* Top, const QImage&, const QRegion& Region) override
    {
        if (QBackingStore* store = Top->backingStore())
            store->flush(Region, Top->windowHandle());
        return QRegion();
    }
};

// What one top-level window has still to paint and to send.
struct TWindowFrames {
    QPointer<QWidget> Top;
    QRegion Due;       // to be painted into the store, then sent
    QRegion Painted;   // painted into the store already, to be sent
    TFrameSink Sink;   // set for a window seen through another one
    TFrameWatch Watch;
};

std::vector<std::unique_ptr<TWindowFrames>>& FrameRecords()
{
    static auto* windows = new std::vector<std::unique_ptr<TWindowFrames>>;   // lives as long as the program
    return *windows;
}

void HookSendingToPassEnd()
{
    static bool hooked = false;
    if (hooked)
        return;
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (!loop)
        return;
    hooked = true;
    QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, loop, [] { SendFrames(); });
    // A loop kept too busy to block still sends when it takes up its next pass.
    QObject::connect(loop, &QAbstractEventDispatcher::awake, loop, [] { SendFrames(); });
}

// A pass of the loop soon, for frames held back while the display is
// behind, even when nothing else wakes the program.
void SendAgainSoon()
{
    static QTimer* const timer = [] {
        auto* t = new QTimer(QAbstractEventDispatcher::instance());
        t->setSingleShot(true);
        t->setInterval(8);
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, t, [] { SendFrames(); });
        return t;
    }();
    if (!timer->isActive())
        timer->start();
}

// Top's frames, or null while it has had none.
TWindowFrames* FindFrameRecord(const QWidget* Top)
{
    for (const auto& w : FrameRecords())
        if (Top && w->Top == Top)
            return w.get();
    return nullptr;
}

TWindowFrames& FindOrAddFrameRecord(QWidget* Top)
{
    if (TWindowFrames* known = FindFrameRecord(Top))
        return *known;
    auto& windows = FrameRecords();
    std::erase_if(windows, [](const auto& w) { return !w->Top; });
    windows.push_back(std::make_unique<TWindowFrames>());
    windows.back()->Top = Top;
    HookSendingToPassEnd();
    return *windows.back();
}

// Region of W's window, for R in W's coordinates.
QRegion InWindow(QWidget* W, const QRect& R)
{
    QWidget* top = W->window();
    return QRegion((R & W->rect()).translated(W->mapTo(top, QPoint(0, 0)))) & top->rect();
}

// The widget that alone shows all of R, in Top's coordinates: the deepest
// opaque one that holds R with no widget over it there, and where it stands
// in Top; Top itself when there is none. Its rendering of R is the window's.
QWidget* SoleOwner(QWidget* Top, const QRect& R, QPoint& At)
{
    QWidget* owner = Top;
    At = QPoint(0, 0);
    for (;;) {
        QWidget* next = nullptr;
        const QObjectList& children = owner->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {   // the topmost first
            auto* w = qobject_cast<QWidget*>(*it);
            if (!w || w->isWindow() || w->isHidden())
                continue;
            const QRect place = w->geometry().translated(At);
            if (!place.intersects(R))
                continue;
            if (place.contains(R) && w->testAttribute(Qt::WA_OpaquePaintEvent) && !w->graphicsEffect())
                next = w;
            break;   // the topmost widget there decides
        }
        if (!next)
            return owner;
        At += next->pos();
        owner = next;
    }
}

// Paints Region of Top into its store with the toolkit's rendering of it:
// its widgets in their order, each clipped by those over it; where one
// opaque widget alone shows the region, that widget's rendering of it. A
// store not of the window's size is made anew, and all of it is painted.
// Returns the store's pixels, or null when there are none to read.
const QImage* PaintStore(QWidget* Top, QRegion& Region)
{
    QBackingStore* store = Top->backingStore();
    if (!store)
        return nullptr;
    if (store->size() != Top->size()) {
        store->resize(Top->size());
        Region = QRegion(Top->rect());
    }
    store->beginPaint(Region);
    QPaintDevice* device = store->paintDevice();
    if (device && !Region.isEmpty()) {
        QPainter p(device);
        QPoint at;
        QWidget* owner = SoleOwner(Top, Region.boundingRect(), at);
        // The region's top-left corner lands on the offset given.
        if (owner == Top)
            Top->render(&p, Region.boundingRect().topLeft(), Region, QWidget::DrawWindowBackground | QWidget::DrawChildren);
        else if (!TControlPeer::paintInto(owner, p, at, Region.translated(-at)))
            owner->render(&p, Region.boundingRect().topLeft(), Region.translated(-at), QWidget::DrawChildren);
    }
    store->endPaint();
    return device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
}

void SendFrame(TWindowFrames& F)
{
    QWidget* top = F.Top;
    QRegion due = std::exchange(F.Due, QRegion());
    QRegion frame = std::exchange(F.Painted, QRegion());
    if (!top || !top->isVisible())
        return;   // shown again, it is painted whole
    const QImage* store = PaintStore(top, due);
    if (!store)
        return;
    frame += due;
    if (F.Sink) {
        F.Sink(frame);
    } else {
        QWindow* window = top->windowHandle();
        if (!window || !window->isExposed())
            return;   // the store holds it; an expose is answered from there
        // What the display cannot take yet goes with the window's next frame.
        F.Painted += ThePresenter().Present(top, *store, frame);
        if (!F.Painted.isEmpty())
            SendAgainSoon();
    }
    if (F.Watch)
        F.Watch(frame);
}

}  // namespace

TPresenter& ThePresenter()
{
    static TPresenter* const presenter = []() -> TPresenter* {   // lives as long as the program
        const QList<QScreen*> screens = QGuiApplication::screens();
        const bool plainPixels =
            std::all_of(screens.begin(), screens.end(), [](const QScreen* s) { return s->devicePixelRatio() == 1.0; });
        if (plainPixels && QGuiApplication::platformName() == QLatin1String("xcb"))
            if (TPresenter* x11 = NewX11Presenter())
                return x11;
        return new TToolkitPresenter;
    }();
    return *presenter;
}

// For the tests (declared in platform/testing/TestDisplay.h).
std::string PresenterName() { return dynamic_cast<TToolkitPresenter*>(&ThePresenter()) ? "toolkit" : "x11"; }

void AddDamage(QWidget* W, const QRect& R)
{
    QWidget* top = W->window();
    if (!top->isVisible())
        return;
    const QRegion r = InWindow(W, R);
    if (r.isEmpty())
        return;
    TWindowFrames& frames = FindOrAddFrameRecord(top);
    frames.Due += r;
}

bool PaintNow(QWidget* W, const QRect& R)
{
    QWidget* top = W->window();
    QRegion r = InWindow(W, R);
    if (r.isEmpty() || !top->isVisible())
        return true;
    TWindowFrames& frames = FindOrAddFrameRecord(top);
    if (!PaintStore(top, r)) {
        frames.Due += r;
        return false;
    }
    frames.Due -= r;
    frames.Painted += r;
    return true;
}

void SendFrames()
{
    // A paint that reports an error runs a loop of its own; what is damaged
    // meanwhile goes out once it is over.
    static bool sending = false;
    if (sending)
        return;
    sending = true;
    bool sent = false;
    // A frame handed to a window that shows this one damages that one, which
    // then sends its own frame in the same pass.
    for (int round = 0; round < 3; ++round) {
        bool handedOn = false;
        auto& windows = FrameRecords();
        for (std::size_t i = 0; i < windows.size(); ++i) {   // by index: a sink may add a window
            TWindowFrames& f = *windows[i];
            if (f.Due.isEmpty() && f.Painted.isEmpty())
                continue;
            handedOn = handedOn || f.Sink;
            SendFrame(f);
            sent = true;
        }
        if (!handedOn)
            break;
    }
    if (sent)
        ThePresenter().EndPass();
    sending = false;
}

void WatchFrames(QWidget* Top, TFrameWatch Watch) { FindOrAddFrameRecord(Top).Watch = std::move(Watch); }

void SetFrameSink(QWidget* Top, TFrameSink Sink) { FindOrAddFrameRecord(Top).Sink = std::move(Sink); }

void UseStoreUpToDate(QWidget* Top, const std::function<void(const QImage&)>& Use)
{
    QRegion nothing;
    if (const QImage* store = PaintStore(Top, nothing))
        Use(*store);
}
