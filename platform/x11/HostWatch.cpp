#include "HostWatch.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {
xcb_connection_t* Connection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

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
}  // namespace

bool WatchHostWindow(std::uint32_t Id, std::function<void(int, int)> Resized, std::function<void()> Gone)
{
    StopWatchingHostWindow();
    xcb_connection_t* c = Connection();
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
    current = std::move(watch);
    QCoreApplication::instance()->installNativeEventFilter(current.get());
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
