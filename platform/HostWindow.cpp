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
#include "ScaledView.h"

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

}  // namespace

// ---------------------------------------------------------------- host window

class THostWindowImpl {
public:
    THostWindow* owner = nullptr;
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
            view->setGeometry(0, 0, w, h);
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
    FId = Id;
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
    FId = static_cast<TWindowId>(w->winId());
    // Another program may destroy it (xdotool windowclose): the saver ends
    // then as it does when a host's window goes.
    WatchOwnWindow(FId, [impl] { impl->reportGone(); });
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
    // The form's window leaves a stage of before only once it has a new one:
    // a window takes its inner windows with it when it goes.
    auto stage = std::make_unique<QWindow>();
    stage->resize(Form->Width(), Form->Height());
    stage->create();
    InnerWindow(Form, false)->setParent(stage.get());
    FImpl->dropScaled();
    FImpl->stage = std::move(stage);
    FImpl->view = std::make_unique<ScaledView>(WidgetOf(Form));
    FImpl->view->winId();
    FImpl->view->windowHandle()->setParent(FImpl->window.get());
    FImpl->view->setGeometry(0, 0, FImpl->width, FImpl->height);
    FImpl->view->show();
}

void THostWindow::Embed(TForm* Form)
{
    QWindow* inner = InnerWindow(Form, FImpl->root);
    inner->setParent(FImpl->window.get());
    FImpl->dropScaled();
    if (FImpl->root) {
        // On the root window the saver is the desktop's background: every
        // other window stays above it.
        QObject::connect(inner, &QWindow::visibleChanged, inner, [inner](bool visible) {
            if (visible)
                inner->lower();
        });
    }
}
