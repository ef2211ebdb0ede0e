#include "HostWatch.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <cstdlib>
#include <memory>
#include <string>

#include "HostWindow.h"
#include "ToolkitConnection.h"

namespace {

// Reads the toolkit's events before the toolkit handles them. The host's
// errors are taken here, so that the toolkit does not print them.
class Watch : public QAbstractNativeEventFilter {
public:
    std::uint32_t id = 0;
    int width = -1;
    int height = -1;
    bool gone = false;
    std::function<void(int, int)> resized;
    std::function<void()> ended;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (gone || type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & ~0x80) {
        case 0: {
            auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
            // A window id in a request that the server refuses as unknown: the
            // window has gone, and the id may soon name another's window.
            const bool unknown = error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE;
            if (!unknown || error->resource_id != id)
                return false;
            end();
            return true;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == id)
                end();
            return false;
        case XCB_CONFIGURE_NOTIFY: {
            auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (c->window == id && (c->width != width || c->height != height)) {
                width = c->width;
                height = c->height;
                if (resized)
                    resized(width, height);
            }
            return false;
        }
        default:
            return false;
        }
    }

    void end()
    {
        gone = true;
        if (ended)
            ended();
    }
};

std::unique_ptr<Watch> current;

void StartWatch(std::unique_ptr<Watch> watch)
{
    current = std::move(watch);
    QCoreApplication::instance()->installNativeEventFilter(current.get());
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
}  // namespace

bool WatchHostWindow(std::uint32_t Id, std::function<void(int, int)> Resized, std::function<void()> Gone)
{
    StopWatchingHostWindow();
    xcb_connection_t* c = ToolkitConnection();
    if (!c || !Id)
        return false;
    // Asked for on the program's own connection, so the host's own choice of
    // events stays as it is. Asked for first and the size read after, so no
    // change falls between the two.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(c, xcb_change_window_attributes_checked(c, Id, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        std::free(error);
        return false;
    }
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, Id), nullptr);
    if (!geometry)
        return false;
    auto watch = std::make_unique<Watch>();
    watch->id = Id;
    watch->width = geometry->width;
    watch->height = geometry->height;
    std::free(geometry);
    watch->resized = std::move(Resized);
    watch->ended = std::move(Gone);
    StartWatch(std::move(watch));
    return true;
}

bool WatchOwnWindow(std::uint32_t Id, std::function<void()> Gone)
{
    StopWatchingHostWindow();
    if (!ToolkitConnection() || !Id)
        return false;
    auto watch = std::make_unique<Watch>();
    watch->id = Id;
    watch->ended = std::move(Gone);
    StartWatch(std::move(watch));
    return true;
}

void StopWatchingHostWindow()
{
    if (!current)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(current.get());
    current.reset();
}

bool X11Connected() { return ToolkitConnection() != nullptr; }

TWindowId RootWindowId()
{
    xcb_connection_t* c = ToolkitConnection();
    if (!c)
        return 0;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int n = DefaultScreenNumber(); n > 0 && it.rem > 1; --n)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : 0;
}

bool WindowSizeOf(std::uint32_t Id, int& Width, int& Height)
{
    const Geometry g = GeometryOf(ToolkitConnection(), Id);
    Width = g.width;
    Height = g.height;
    return g.exists;
}
