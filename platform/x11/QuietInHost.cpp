// A saver that draws inside a host's window is no window of the window
// manager's and asks it for nothing. The toolkit, though, announces the
// stacking state of every window it makes, a window inside another's
// included, with events sent to the root window; a host that listens on the
// root (xsecurelock) takes each as a stray request and logs it. So once the
// program draws inside another program's window, every event it would send
// to a root window is dropped here, at the one call that sends them: the
// program defines xcb_send_event itself and exports it (see
// QuietInHost.list), and passes everything else on to the library's own.

#include "HostWatch.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <atomic>

namespace {
std::atomic<bool> Quiet{false};

bool IsRoot(xcb_connection_t* c, xcb_window_t w)
{
    const xcb_setup_t* setup = c ? xcb_get_setup(c) : nullptr;
    if (!setup)
        return false;
    for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it))
        if (it.data->root == w)
            return true;
    return false;
}
}  // namespace

void SendNothingToTheWindowManager() { Quiet = true; }

extern "C" xcb_void_cookie_t xcb_send_event(xcb_connection_t* c, uint8_t propagate, xcb_window_t destination,
                                            uint32_t event_mask, const char* event)
{
    using Send = xcb_void_cookie_t (*)(xcb_connection_t*, uint8_t, xcb_window_t, uint32_t, const char*);
    static const Send send = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "xcb_send_event"));
    if (!send || (Quiet && IsRoot(c, destination)))
        return xcb_void_cookie_t{0};
    return send(c, propagate, destination, event_mask, event);
}
