/* A small Wayland client for the end-to-end tests of the idle watch.
 *
 *   idle_client inhibit     shows a small window and holds an idle inhibitor
 *                           on it until its standard input closes; prints
 *                           "inhibiting" once the compositor has shown it
 *   idle_client key CODE    presses and releases one key (a Linux key code)
 *                           through the compositor's fake input, where it
 *                           offers one
 *
 * Exit status: 0 done, 2 the compositor lacks what the mode needs, 1 error. */

#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

/* Connects to the compositor, collects the interfaces it offers and runs one of two modes on them.
   The first roundtrip in main fills this struct through on_global; a pointer still null afterwards
   means the interface wasn't offered, and each mode checks those it needs before using them. The
   inhibit mode shows its window by the xdg-shell handshake, where the first configure event brings
   the buffer, and then serves events until standard input ends. The key mode sends its requests
   and waits for one roundtrip. What the mode returns becomes the exit status. */
struct globals {
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct xdg_wm_base* wm_base;
    struct zwp_idle_inhibit_manager_v1* inhibit_manager;
    struct org_kde_kwin_fake_input* fake_input;
    uint32_t fake_input_version;
};

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version)
{
    struct globals* g = data;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        g->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 1);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        g->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        g->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    else if (strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
        g->inhibit_manager = wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1);
    else if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        /* Binding above the advertised version is a protocol error, so the lower of the two is
           taken: an offer of 2 binds 2, an offer of 6 binds 4. The result is kept because
           press_key needs 4. */
        g->fake_input_version = version < 4 ? version : 4;
        g->fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, g->fake_input_version);
    }
}

/* Nothing to do, but libwayland aborts on an event whose listener slot is null. */
static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static void on_ping(void* data, struct xdg_wm_base* wm_base, uint32_t serial)
{
    (void)data;
    /* A client that leaves pings unanswered may be treated as hung. */
    xdg_wm_base_pong(wm_base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {on_ping};

/* Lives on inhibit's stack and reaches on_surface_configure as its user data. The configured flag
   also ends inhibit's wait for the first configure. */
struct window {
    struct wl_surface* surface;
    struct wl_buffer* buffer;
    int configured;
};

static void on_surface_configure(void* data, struct xdg_surface* surface, uint32_t serial)
{
    struct window* w = data;
    /* xdg-shell wants the configure acknowledged before the commit that answers it, and allows no
       buffer on the surface before the first one. Later configures are acknowledged only, as the
       content never changes. */
    xdg_surface_ack_configure(surface, serial);
    if (!w->configured) {
        wl_surface_attach(w->surface, w->buffer, 0, 0);
        /* Damage is clipped to the surface, so the largest values cover it whatever its size. */
        wl_surface_damage(w->surface, 0, 0, INT32_MAX, INT32_MAX);
        wl_surface_commit(w->surface);
    }
    w->configured = 1;
}

static const struct xdg_surface_listener surface_listener = {on_surface_configure};

static void on_toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width, int32_t height,
                                  struct wl_array* states)
{
    (void)data, (void)toplevel, (void)width, (void)height, (void)states;
}

/* A request to close is ignored, so the window and its inhibitor stay for as long as the test
   wants them. */
static void on_toplevel_close(void* data, struct xdg_toplevel* toplevel)
{
    (void)data, (void)toplevel;
}

/* Later versions of the interface have more events, but wm_base is bound at version 1, so these
   two are all that can arrive. */
static const struct xdg_toplevel_listener toplevel_listener = {.configure = on_toplevel_configure,
                                                               .close = on_toplevel_close};

/* A buffer of one colour in shared memory. */
static struct wl_buffer* solid_buffer(struct wl_shm* shm, int width, int height, uint32_t argb)
{
    /* Four bytes a pixel: 200 x 150 gives a stride of 800 and a size of 120000. */
    int stride = width * 4, size = stride * height;
    int fd = memfd_create("idle-client", MFD_CLOEXEC);
    /* A new memfd is empty; without ftruncate, writing through the mapping would raise SIGBUS. */
    if (fd < 0 || ftruncate(fd, size) < 0) {
        perror("idle_client: shared memory");
        exit(1);
    }
    uint32_t* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        perror("idle_client: mmap");
        exit(1);
    }
    for (int i = 0; i < width * height; i++)
        pixels[i] = argb;
    munmap(pixels, size);
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    /* The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when it
       queued the request, so both can go now. */
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

static int inhibit(struct wl_display* display, struct globals* g)
{
    if (!g->compositor || !g->shm || !g->wm_base || !g->inhibit_manager) {
        fprintf(stderr, "idle_client: the compositor offers no idle inhibitor\n");
        return 2;
    }
    xdg_wm_base_add_listener(g->wm_base, &wm_base_listener, NULL);
    struct window w = {0};
    w.surface = wl_compositor_create_surface(g->compositor);
    w.buffer = solid_buffer(g->shm, 200, 150, 0xff3070c0);
    struct xdg_surface* xs = xdg_wm_base_get_xdg_surface(g->wm_base, w.surface);
    xdg_surface_add_listener(xs, &surface_listener, &w);
    struct xdg_toplevel* top = xdg_surface_get_toplevel(xs);
    xdg_toplevel_add_listener(top, &toplevel_listener, NULL);
    xdg_toplevel_set_title(top, "idle inhibitor");
    xdg_toplevel_set_app_id(top, "velmora-test-inhibitor");
    /* The inhibitor is never destroyed by a request, so it lasts until main disconnects or the
       process ends. */
    zwp_idle_inhibit_manager_v1_create_inhibitor(g->inhibit_manager, w.surface);
    /* This commit carries no buffer on purpose: it asks for the first configure, without which the
       loop below would wait forever. */
    wl_surface_commit(w.surface);
    while (!w.configured)
        if (wl_display_dispatch(display) < 0)
            return 1;
    /* The handler has only queued the commit with the buffer; after this roundtrip the compositor
       has processed it. */
    if (wl_display_roundtrip(display) < 0)
        return 1;
    printf("inhibiting\n");
    /* Standard output is fully buffered on a pipe, so without the flush a waiting test wouldn't
       see the line. */
    fflush(stdout);
    /* Until the test closes our standard input, or the compositor goes. */
    struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        /* Handlers only queue their requests, such as the pong; unsent, they would sit in the
           buffer while poll sleeps. */
        wl_display_flush(display);
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return 1;
        /* A closed pipe may report POLLHUP without POLLIN, so any event counts. Bytes that do
           arrive are read and dropped; only end of file or an error ends the mode. */
        if (fds[1].revents) {
            char c;
            if (read(0, &c, 1) <= 0)
                return 0;
        }
        if (fds[0].revents && wl_display_dispatch(display) < 0)
            return 1;
    }
}

static int press_key(struct wl_display* display, struct globals* g, uint32_t code)
{
    if (!g->fake_input || g->fake_input_version < 4) {
        fprintf(stderr, "idle_client: the compositor offers no fake keyboard\n");
        return 2;
    }
    org_kde_kwin_fake_input_authenticate(g->fake_input, "velmora tests", "input for the idle watch's tests");
    org_kde_kwin_fake_input_keyboard_key(g->fake_input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(g->fake_input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    /* Without the roundtrip, main could disconnect while the key events were still in the client's
       buffer. */
    return wl_display_roundtrip(display) < 0 ? 1 : 0;
}

int main(int argc, char** argv)
{
    if (argc < 2 || (strcmp(argv[1], "inhibit") != 0 && !(strcmp(argv[1], "key") == 0 && argc == 3))) {
        fprintf(stderr, "usage: idle_client inhibit | key CODE\n");
        return 1;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "idle_client: no Wayland display\n");
        return 1;
    }
    struct globals g = {0};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &g);
    /* The globals are announced before the roundtrip's own answer, so g is complete once this
       returns. */
    if (wl_display_roundtrip(display) < 0)
        return 1;
    int rc = strcmp(argv[1], "inhibit") == 0 ? inhibit(display, &g)
                                             : press_key(display, &g, (uint32_t)strtoul(argv[2], NULL, 10));
    wl_display_disconnect(display);
    return rc;
}
