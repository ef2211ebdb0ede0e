#include "HostWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

#include "Forms.h"
#include "QtBridge.h"

namespace {
xcb_connection_t* Connection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The screen number that DISPLAY names (":0.1" is screen 1).
int DefaultScreenNumber()
{
    const char* display = std::getenv("DISPLAY");
    if (!display)
        return 0;
    const std::string d = display;
    const size_t colon = d.rfind(':');
    const size_t dot = d.find('.', colon == std::string::npos ? 0 : colon);
    return dot == std::string::npos ? 0 : std::atoi(d.c_str() + dot + 1);
}

struct Geometry {
    bool exists = false;
    int width = 0;
    int height = 0;
};

Geometry GeometryOf(xcb_connection_t* c, TWindowId id)
{
    Geometry g;
    if (!c || !id)
        return g;
    // Attributes exist for windows only, never for a pixmap with the same kind of id.
    auto attributes = xcb_get_window_attributes(c, id);
    auto geometry = xcb_get_geometry(c, id);
    xcb_generic_error_t* error = nullptr;
    if (auto* a = xcb_get_window_attributes_reply(c, attributes, &error))
        std::free(a);
    const bool isWindow = !error;
    std::free(error);
    error = nullptr;
    if (auto* r = xcb_get_geometry_reply(c, geometry, &error)) {
        g.exists = isWindow;
        g.width = r->width;
        g.height = r->height;
        std::free(r);
    }
    std::free(error);
    return g;
}

// The program's own host window: the window manager's close is the user's
// wish to stop. It paints itself black: a Wayland compositor shows a
// window, and the saver's window inside it, only once it has pixels.
class OwnWindow : public QRasterWindow {
public:
    std::function<void()> closed;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), Qt::black); }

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

std::optional<TWindowId> ParseWindowId(const std::string& Text)
{
    int base = 10;
    size_t start = 0;
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    if (start >= Text.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (size_t i = start; i < Text.size(); ++i) {
        const char ch = Text[i];
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<TWindowId>(value);
}

std::string WindowIdText(TWindowId Id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(Id));
    return text;
}

bool X11Connected() { return Connection() != nullptr; }

TWindowId RootWindowId()
{
    xcb_connection_t* c = Connection();
    if (!c)
        return 0;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int n = DefaultScreenNumber(); n > 0 && it.rem > 1; --n)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : 0;
}

bool WindowExists(TWindowId Id) { return GeometryOf(Connection(), Id).exists; }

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
    // Declared before the window: the timer stops before the window goes.
    std::unique_ptr<QWindow> window;
    QTimer poll;

    void look()
    {
        if (gone)
            return;
        int w, h;
        if (own) {
            w = window->width();
            h = window->height();
        } else {
            const Geometry g = GeometryOf(Connection(), id);
            if (!g.exists) {
                reportGone();
                return;
            }
            w = g.width;
            h = g.height;
        }
        if (w == width && h == height)
            return;
        width = w;
        height = h;
        if (owner->OnResize)
            CallGuarded([this] { owner->OnResize(owner); });
    }

    void reportGone()
    {
        if (gone)
            return;
        gone = true;
        poll.stop();
        if (owner->OnGone)
            CallGuarded([this] { owner->OnGone(owner); });
    }

    void startPolling()
    {
        poll.setInterval(250);
        QObject::connect(&poll, &QTimer::timeout, [this] { look(); });
        poll.start();
    }
};

THostWindow::THostWindow(TComponent* AOwner, TWindowId Id)
    : TComponent(AOwner), FImpl(std::make_unique<THostWindowImpl>())
{
    FImpl->owner = this;
    const Geometry g = GeometryOf(Connection(), Id);
    if (!g.exists)
        throw Exception("no window " + WindowIdText(Id) + " on this display");
    FImpl->id = Id;
    FImpl->root = Id == RootWindowId();
    FImpl->width = g.width;
    FImpl->height = g.height;
    FImpl->window.reset(QWindow::fromWinId(Id));
    FImpl->startPolling();
}

THostWindow::THostWindow(TComponent* AOwner, const std::string& Title, int AWidth, int AHeight)
    : TComponent(AOwner), FImpl(std::make_unique<THostWindowImpl>())
{
    FImpl->owner = this;
    FImpl->own = true;
    auto* w = new OwnWindow;
    FImpl->window.reset(w);
    w->closed = [impl = FImpl.get()] { impl->reportGone(); };
    w->setTitle(ToQ(Title));
    w->resize(AWidth, AHeight);
    w->create();
    FImpl->id = static_cast<TWindowId>(w->winId());
    FImpl->width = AWidth;
    FImpl->height = AHeight;
    w->show();
    FImpl->startPolling();
}

// The forms embedded here are freed before this window: the application
// frees its components newest first, and the host is made before its forms.
THostWindow::~THostWindow() = default;

int THostWindow::Width() const { return FImpl->width; }
int THostWindow::Height() const { return FImpl->height; }
TWindowId THostWindow::Id() const { return FImpl->id; }

void THostWindow::Embed(TForm* Form)
{
    QWidget* w = WidgetOf(Form);
    Qt::WindowFlags flags = w->windowFlags() | Qt::WindowTransparentForInput;
    flags &= ~Qt::WindowStaysOnTopHint;
    if (FImpl->root)
        flags |= Qt::X11BypassWindowManagerHint;
    w->setWindowFlags(flags);
    w->winId();
    QWindow* inner = w->windowHandle();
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
