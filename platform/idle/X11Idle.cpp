// The X server's own screen saver as the source of idleness: the server
// counts the time since the last input, and its screen-saver extension says
// when the count reaches the timeout (ScreenSaverNotify, on) and when input
// comes after (off). The watch sets the server's timeout to its delay, and
// gives the server a saver window of its own to map, one pixel off the
// screen, so that the server neither blanks nor draws a pattern: the saver
// that the watch starts is what the user sees. Programs that keep the
// screen awake through the server (a reset of its saver, the extension's
// suspension, "xset s off") hold the saver back as they hold the server's.

#include "IdleWatch.h"

#ifdef VELMORA_HAVE_X11

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include "HostWindow.h"
#include "ToolkitConnection.h"

namespace {
// The server keeps its timeout in whole seconds, at most 32767.
constexpr unsigned MaxTimeoutSeconds = 32767;

class TX11Idle : public TIdleSource, public QAbstractNativeEventFilter {
public:
    TX11Idle(xcb_connection_t* Connection, xcb_window_t Root, std::uint8_t FirstEvent)
        : FConnection(Connection), FRoot(Root), FFirstEvent(FirstEvent)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~TX11Idle() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        if (xcb_connection_has_error(FConnection))
            return;
        xcb_screensaver_select_input(FConnection, FRoot, 0);
        xcb_screensaver_unset_attributes(FConnection, FRoot);
        // The user's own settings of the server's saver come back.
        if (FBefore)
            xcb_set_screen_saver(FConnection, FBefore->timeout, FBefore->interval, FBefore->prefer_blanking,
                                 FBefore->allow_exposures);
        xcb_flush(FConnection);
    }

    // Takes the server's saver window for this connection; false, with
    // Why, when another client (a screen saver of its own) holds it.
    bool Take(std::string& Why)
    {
        const std::uint32_t values[] = {1};   // override-redirect: no window manager sees it
        xcb_void_cookie_t set = xcb_screensaver_set_attributes_checked(
            FConnection, FRoot, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, 0, XCB_COPY_FROM_PARENT,
            XCB_CW_OVERRIDE_REDIRECT, values);
        if (xcb_generic_error_t* error = xcb_request_check(FConnection, set)) {
            std::free(error);
            Why = "another program already runs the X server's screen saver";
            return false;
        }
        xcb_screensaver_select_input(FConnection, FRoot, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
        xcb_flush(FConnection);
        return true;
    }

    std::string Name() const override { return "X11 screen saver"; }

    void Watch(unsigned Ms) override
    {
        if (!FBefore) {
            xcb_get_screen_saver_reply_t* reply =
                xcb_get_screen_saver_reply(FConnection, xcb_get_screen_saver(FConnection), nullptr);
            if (reply) {
                FBefore = *reply;
                std::free(reply);
            }
        }
        const unsigned seconds = std::min(MaxTimeoutSeconds, std::max(1u, (Ms + 999) / 1000));
        // No cycle: the saver runs until input, and is not told again meanwhile.
        xcb_set_screen_saver(FConnection, static_cast<std::int16_t>(seconds), 0, XCB_BLANKING_NOT_PREFERRED,
                             XCB_EXPOSURES_ALLOWED);
        xcb_flush(FConnection);
    }

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (Type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(Message);
        if ((event->response_type & 0x7f) != FFirstEvent + XCB_SCREENSAVER_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_screensaver_notify_event_t*>(event);
        if (notify->state == XCB_SCREENSAVER_STATE_ON && OnIdle)
            OnIdle();
        else if (notify->state == XCB_SCREENSAVER_STATE_OFF && OnActive)
            OnActive();
        return true;
    }

private:
    xcb_connection_t* FConnection;
    xcb_window_t FRoot;
    std::uint8_t FFirstEvent;
    std::optional<xcb_get_screen_saver_reply_t> FBefore;
};
}  // namespace

std::unique_ptr<TIdleSource> OpenX11Idle(std::string& Why)
{
    xcb_connection_t* connection = ToolkitConnection();
    if (!connection) {
        Why = "not an X11 session";
        return nullptr;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (!extension || !extension->present) {
        Why = "the X server has no screen-saver extension";
        return nullptr;
    }
    auto source = std::make_unique<TX11Idle>(connection, RootWindowId(), extension->first_event);
    if (!source->Take(Why))
        return nullptr;
    return source;
}

#else

std::unique_ptr<TIdleSource> OpenX11Idle(std::string& Why)
{
    Why = "built without X11";
    return nullptr;
}

#endif
