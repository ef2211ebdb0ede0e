// The least the saver's own design can spend to show its steady motion on
// an X display: the window's pixels kept in one client-side store, each
// wake's change drawn into it, and the changed area sent with one
// shared-memory put a wake, from a bare loop with no toolkit.
// measure_saver.py runs it beside the saver, the peer and motion_floor
// (which keeps its pictures on the server instead), so that the saver's
// figure can be read against what its way of drawing costs at the least.
//
// The motion is motion_floor's: the sprite steps every 55 ms (its old place
// cleared and its new one drawn, 8 pixels down and right), the banner every
// 101 ms (its text block one step to the left), the clock line once a
// second, each kept to its own pace and woken by the saver's own rule for
// sharing wakes. The store's changed area is copied into a ring in a
// shared segment, as the saver's presenter does, and a fence every 16 puts
// tells which bytes of the ring the server has copied.

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "FloorWindow.h"
#include "WakeSharing.h"

namespace {

constexpr std::size_t RingBytes = std::size_t{4} << 20;   // as the saver's presenter
constexpr int PutsPerFence = 16;

struct Box {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;   // Right and Bottom outside
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    void Add(const Box& b)
    {
        if (b.Empty())
            return;
        if (Empty()) {
            *this = b;
            return;
        }
        Left = std::min(Left, b.Left);
        Top = std::min(Top, b.Top);
        Right = std::max(Right, b.Right);
        Bottom = std::max(Bottom, b.Bottom);
    }
};

Box Clipped(int X, int Y, int W, int H)
{
    return Box{std::max(0, X), std::max(0, Y), std::min(ScreenW, X + W), std::min(ScreenH, Y + H)};
}

class Store {
public:
    Store() : FPixels(static_cast<std::size_t>(ScreenW) * ScreenH, 0) {}

    void Fill(const Box& B, std::uint32_t Color)
    {
        for (int y = B.Top; y < B.Bottom; ++y)
            std::fill_n(Row(y) + B.Left, B.Right - B.Left, Color);
    }
    std::uint32_t* Row(int Y) { return FPixels.data() + static_cast<std::size_t>(Y) * ScreenW; }

private:
    std::vector<std::uint32_t> FPixels;
};

}  // namespace

int main()
{
    TFloorWindow floor;
    if (!OpenFloorWindow("store_floor", ScreenW, ScreenH, floor))
        return 1;
    xcb_connection_t* c = floor.Connection;
    const xcb_window_t window = floor.Window;
    const xcb_gcontext_t gc = floor.Gc;
    const int fd = memfd_create("store-floor", MFD_CLOEXEC);
    void* mapped = fd >= 0 && ftruncate(fd, RingBytes) == 0
                       ? mmap(nullptr, RingBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "store_floor: no shared memory\n");
        return 1;
    }
    auto* ring = static_cast<std::uint8_t*>(mapped);
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    if (xcb_generic_error_t* e = xcb_request_check(c, xcb_shm_attach_fd_checked(c, seg, fd, 1))) {
        std::fprintf(stderr, "store_floor: the display refuses shared memory\n");
        std::free(e);
        return 1;
    }

    xcb_flush(c);

    Store store;
    std::uint64_t written = 0, copied = 0;
    struct Sent {
        unsigned int Request;
        std::uint64_t End;
    };
    std::deque<Sent> sent;
    std::deque<unsigned int> fences;
    int sinceFence = 0;
    const auto takeFences = [&] {
        while (!fences.empty()) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (!xcb_poll_for_reply(c, fences.front(), &reply, &error))
                return;
            std::free(reply);
            std::free(error);
            while (!sent.empty() && static_cast<int>(fences.front() - sent.front().Request) > 0) {
                copied = sent.front().End;
                sent.pop_front();
            }
            fences.pop_front();
        }
    };
    const auto put = [&](const Box& b) {
        const std::size_t rowBytes = static_cast<std::size_t>(b.Right - b.Left) * 4;
        const std::size_t bytes = rowBytes * static_cast<std::size_t>(b.Bottom - b.Top);
        takeFences();
        std::uint64_t at = written;
        if (RingBytes - at % RingBytes < bytes)
            at += RingBytes - at % RingBytes;
        if (at + bytes - copied > RingBytes)
            return;   // the server is behind: the motion goes on without this frame
        std::uint8_t* to = ring + at % RingBytes;
        for (int y = b.Top; y < b.Bottom; ++y)
            std::memcpy(to + rowBytes * static_cast<std::size_t>(y - b.Top), store.Row(y) + b.Left, rowBytes);
        written = at + bytes;
        const auto w = static_cast<std::uint16_t>(b.Right - b.Left), h = static_cast<std::uint16_t>(b.Bottom - b.Top);
        sent.push_back(Sent{xcb_shm_put_image(c, window, gc, w, h, 0, 0, w, h, static_cast<std::int16_t>(b.Left),
                                              static_cast<std::int16_t>(b.Top), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg,
                                              static_cast<std::uint32_t>(at % RingBytes))
                                .sequence,
                            written});
        if (++sinceFence >= PutsPerFence) {
            sinceFence = 0;
            fences.push_back(xcb_get_input_focus(c).sequence);
        }
    };

    int x = SpriteStep, y = SpriteStep, dx = SpriteStep, dy = SpriteStep, bannerX = ScreenW;
    unsigned int clockShade = 0x40;
    TWakeSharing wakes;
    const auto now = TWakeSharing::Clock::now();
    const TWakeSharing::Key spriteKey = wakes.Add(SpritePeriod, now);
    const TWakeSharing::Key bannerKey = wakes.Add(BannerPeriod, now);
    wakes.Add(ClockPeriod, now);
    for (;;) {
        SleepUntilNextWake(wakes);
        Box damage;
        for (const TWakeSharing::Key key : wakes.Wake(TWakeSharing::Clock::now())) {
            if (key == spriteKey) {
                if (x + dx < 0 || x + dx + SpriteW > ScreenW)
                    dx = -dx;
                if (y + dy < 0 || y + dy + SpriteH > ScreenH)
                    dy = -dy;
                const Box was = Clipped(x, y, SpriteW, SpriteH);
                store.Fill(was, 0);
                x += dx;
                y += dy;
                const Box next = Clipped(x, y, SpriteW, SpriteH);
                store.Fill(next, 0x33cc55);
                damage.Add(was);
                damage.Add(next);
            } else if (key == bannerKey) {
                const Box was = Clipped(bannerX, BannerTop, BannerW, BannerH);
                store.Fill(was, 0);
                bannerX = bannerX < -BannerW ? ScreenW : bannerX - BannerStep;
                const Box next = Clipped(bannerX, BannerTop, BannerW - BannerStep, BannerH);
                store.Fill(next, 0xffffff);
                damage.Add(was);
                damage.Add(next);
            } else {
                clockShade ^= 0x10;
                const Box line = Clipped(ScreenW - ClockW, ScreenH - ClockH, ClockW, ClockH);
                store.Fill(line, clockShade * 0x010101u);
                damage.Add(line);
            }
        }
        if (!damage.Empty())
            put(damage);
        xcb_flush(c);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            std::free(e);
        if (xcb_connection_has_error(c))
            return 0;   // the display went away
    }
}
