#include "ServerMonitors.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/randr.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "ToolkitConnection.h"

namespace {

class MonitorWatch : public QObject, public QAbstractNativeEventFilter {
public:
    MonitorWatch(QObject* owner, xcb_connection_t* c, xcb_window_t root, std::uint8_t firstEvent,
                 std::function<void()> changed)
        : QObject(owner), connection(c), root(root), firstEvent(firstEvent), changed(std::move(changed))
    {
        current = this;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~MonitorWatch() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        if (current == this)
            current = nullptr;
    }

    // The toolkit selects the root window's changes and RandR's
    // notifications for itself; they come to this filter first, on the same
    // connection. A change of the monitors alone (xrandr --setmonitor) comes
    // as the root window configured anew, its size the same.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const int kind = event->response_type & ~0x80;
        const bool rootConfigured = kind == XCB_CONFIGURE_NOTIFY
                                    && reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == root;
        if (rootConfigured || kind == firstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY
            || kind == firstEvent + XCB_RANDR_NOTIFY) {
            // Read at the next question: one change comes as several events.
            stale = true;
            if (changed)
                changed();
        }
        return false;
    }

    std::optional<QRect> geometry(const QString& name)
    {
        if (stale)
            read();
        for (const auto& [n, r] : monitors)
            if (n == name)
                return r;
        return std::nullopt;
    }

    static inline MonitorWatch* current = nullptr;

private:
    void read()
    {
        stale = false;
        monitors.clear();
        // A server without monitors (RandR before 1.5) answers with an
        // error, taken here so that it does not reach the toolkit's log.
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), &error);
        std::free(error);
        if (!reply)
            return;
        std::vector<std::pair<xcb_get_atom_name_cookie_t, QRect>> asked;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it))
            asked.emplace_back(xcb_get_atom_name(connection, it.data->name),
                               QRect(it.data->x, it.data->y, it.data->width, it.data->height));
        std::free(reply);
        for (auto& [cookie, rect] : asked) {
            xcb_generic_error_t* error = nullptr;
            auto* name = xcb_get_atom_name_reply(connection, cookie, &error);
            std::free(error);
            if (!name)
                continue;
            monitors.emplace_back(QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)),
                                  rect);
            std::free(name);
        }
    }

    xcb_connection_t* connection;
    xcb_window_t root;
    std::uint8_t firstEvent;
    std::function<void()> changed;
    // Read once a change has come; until then the toolkit's screens are right.
    bool stale = false;
    std::vector<std::pair<QString, QRect>> monitors;
};

}  // namespace

void WatchServerMonitors(QObject* Owner, std::function<void()> Changed)
{
    xcb_connection_t* c = ToolkitConnection();
    if (!c || !Owner)
        return;
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (xcb_setup_roots_length(setup) != 1)
        return;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present)
        return;
    new MonitorWatch(Owner, c, xcb_setup_roots_iterator(setup).data->root, randr->first_event, std::move(Changed));
}

std::optional<QRect> ServerMonitorGeometry(const QString& Name)
{
    return MonitorWatch::current ? MonitorWatch::current->geometry(Name) : std::nullopt;
}
