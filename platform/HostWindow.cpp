#include "HostWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRasterWindow>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

#include "Forms.h"
#include "HostWatch.h"
#include "QtBridge.h"
#include "WayOut.h"

namespace {
// The program's own host window: the window manager's close is the user's
// wish to stop. It paints itself black: a Wayland compositor shows a
// window, and the saver's window inside it, only once it has pixels.
class OwnWindow : public QRasterWindow {
public:
    std::function<void()> closed;
    std::function<void(int, int)> resizedTo;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), Qt::black); }

    void resizeEvent(QResizeEvent* e) override
    {
        if (resizedTo)
            resizedTo(e->size().width(), e->size().height());
    }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Close) {
            e->ignore();
            if (closed)
                closed();
            return true;
        }
        return QRasterWindow::event(e);
    }
};

// A host's window smaller than the form's layout shows the form scaled down
// to fit, centred on black. The form itself draws nowhere: its window lies
// in a window that is never mapped. What its controls repaint is painted
// here instead, through the scale, over the part of this window that shows
// it; anything the toolkit itself would repaint in the form (a control
// moved, shown or hidden) repaints all of it.
class ScaledView : public QRasterWindow {
public:
    explicit ScaledView(QWidget* Source) : source(Source), key(Source)
    {
        SendRepaintsTo(Source, [this](const QRect& r) { update(InView(r)); });
        QObject::connect(Source, &QObject::destroyed, this, [this] { StopSendingRepaints(key); });
        Source->installEventFilter(this);
    }
    ~ScaledView() override { StopSendingRepaints(key); }

    // Area of this window: black, with the form over it through the scale.
    void PaintArea(QPainter& p, const QRect& Area) const
    {
        p.fillRect(Area, Qt::black);
        const QRect target = Target();
        const QRect part = Area & target;
        if (part.isEmpty())
            return;
        const auto [sx, sy] = ScaleTo(target);
        // The form's pixels under the part and two more around it, so that
        // the smoothing at the part's edges takes in the same neighbours as
        // a paint of the whole form.
        const QRectF under((part.left() - target.left()) / sx, (part.top() - target.top()) / sy, part.width() / sx,
                           part.height() / sy);
        const QRect from = under.toAlignedRect().adjusted(-2, -2, 2, 2) & source->rect();
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(part);
        p.translate(target.topLeft());
        p.scale(sx, sy);
        source->render(&p, from.topLeft(), QRegion(from), QWidget::DrawChildren);
        p.restore();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        for (const QRect& r : e->region())
            PaintArea(p, r);
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == source && e->type() == QEvent::UpdateRequest)
            update();
        return false;
    }

private:
    // Where the form lands in this window; empty while it has no size.
    QRect Target() const
    {
        if (!source || source->width() <= 0 || source->height() <= 0)
            return QRect();
        const QSize fit = source->size().scaled(size(), Qt::KeepAspectRatio);
        return QRect(QPoint((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
    }

    // How much smaller the form is drawn in Target, across and down.
    std::pair<double, double> ScaleTo(const QRect& Target) const
    {
        return {double(Target.width()) / source->width(), double(Target.height()) / source->height()};
    }

    // The pixels of this window that R of the form touches, and one around
    // them for the smoothing.
    QRect InView(const QRect& R) const
    {
        const QRect target = Target();
        if (target.isEmpty())
            return QRect();
        const auto [sx, sy] = ScaleTo(target);
        const QRectF scaled(target.left() + R.left() * sx, target.top() + R.top() * sy, R.width() * sx, R.height() * sy);
        return scaled.toAlignedRect().adjusted(-1, -1, 1, 1) & target;
    }

    QPointer<QWidget> source;
    const QWidget* key;   // the form's widget, to stop sending its repaints even once it is gone
};
}  // namespace

// ---------------------------------------------------------------- host window

class THostWindowImpl {
public:
    THostWindow* owner = nullptr;
    TWindowId id = 0;
    bool own = false;
    bool root = false;
    bool gone = false;
    int width = 0;
    int height = 0;
    std::unique_ptr<QWindow> window;
    // For a form shown scaled: the window that holds it unseen, and the
    // view inside this one. The view goes first.
    std::unique_ptr<QWindow> stage;
    std::unique_ptr<ScaledView> view;

    void dropScaled()
    {
        view.reset();
        stage.reset();
    }

    ~THostWindowImpl()
    {
        dropScaled();
        StopWatchingHostWindow();
    }

    void resized(int w, int h)
    {
        if (gone || (w == width && h == height))
            return;
        width = w;
        height = h;
        if (view)
            view->resize(w, h);
        if (owner->OnResize)
            CallGuarded([this] { owner->OnResize(owner); });
    }

    void reportGone()
    {
        if (gone)
            return;
        gone = true;
        if (owner->OnGone)
            CallGuarded([this] { owner->OnGone(owner); });
    }
};

THostWindow::THostWindow(TComponent* AOwner, TWindowId Id)
    : TComponent(AOwner), FImpl(std::make_unique<THostWindowImpl>())
{
    FImpl->owner = this;
    if (!WindowSizeOf(Id, FImpl->width, FImpl->height))
        throw Exception("no window " + WindowIdText(Id) + " on this display");
    FImpl->id = Id;
    FImpl->root = Id == RootWindowId();
    // The server tells of a new size and of the window's end as they
    // happen; once the window is gone its id may name another program's
    // window, so nothing is asked of that id again.
    THostWindowImpl* impl = FImpl.get();
    if (!WatchHostWindow(Id, [impl](int w, int h) { impl->resized(w, h); }, [impl] { impl->reportGone(); }))
        throw Exception("no window " + WindowIdText(Id) + " on this display");
    FImpl->window.reset(QWindow::fromWinId(Id));
}

THostWindow::THostWindow(TComponent* AOwner, const std::string& Title, int AWidth, int AHeight)
    : TComponent(AOwner), FImpl(std::make_unique<THostWindowImpl>())
{
    FImpl->owner = this;
    FImpl->own = true;
    auto* w = new OwnWindow;
    FImpl->window.reset(w);
    THostWindowImpl* impl = FImpl.get();
    w->closed = [impl] { impl->reportGone(); };
    w->setTitle(ToQ(Title));
    w->resize(AWidth, AHeight);
    w->create();
    FImpl->id = static_cast<TWindowId>(w->winId());
    // Another program may destroy it (xdotool windowclose): the saver ends
    // then as it does when a host's window goes.
    WatchOwnWindow(FImpl->id, [impl] { impl->reportGone(); });
    FImpl->width = AWidth;
    FImpl->height = AHeight;
    w->resizedTo = [impl](int width, int height) { impl->resized(width, height); };
    w->show();
}

// The forms embedded here are freed before this window: the application
// frees its components newest first, and the host is made before its forms.
THostWindow::~THostWindow() = default;

int THostWindow::Width() const { return FImpl->width; }
int THostWindow::Height() const { return FImpl->height; }
TWindowId THostWindow::Id() const { return FImpl->id; }

// Makes the form's window one that draws only and takes no input.
static QWindow* InnerWindow(TForm* Form, bool Root)
{
    QWidget* w = WidgetOf(Form);
    Qt::WindowFlags flags = w->windowFlags() | Qt::WindowTransparentForInput;
    flags &= ~Qt::WindowStaysOnTopHint;
    if (Root)
        flags |= Qt::X11BypassWindowManagerHint;
    w->setWindowFlags(flags);
    w->winId();
    return w->windowHandle();
}

void THostWindow::EmbedScaled(TForm* Form)
{
    FImpl->dropScaled();
    FImpl->stage = std::make_unique<QWindow>();
    FImpl->stage->resize(Form->Width(), Form->Height());
    FImpl->stage->create();
    InnerWindow(Form, false)->setParent(FImpl->stage.get());
    FImpl->view = std::make_unique<ScaledView>(WidgetOf(Form));
    FImpl->view->setFlags(Qt::WindowTransparentForInput);
    FImpl->view->setParent(FImpl->window.get());
    FImpl->view->setGeometry(0, 0, FImpl->width, FImpl->height);
    FImpl->view->show();
}

void THostWindow::Embed(TForm* Form)
{
    FImpl->dropScaled();
    QWindow* inner = InnerWindow(Form, FImpl->root);
    inner->setParent(FImpl->window.get());
    if (FImpl->root) {
        // On the root window the saver is the desktop's background: every
        // other window stays above it.
        QObject::connect(inner, &QWindow::visibleChanged, inner, [inner](bool visible) {
            if (visible)
                inner->lower();
        });
    }
}
