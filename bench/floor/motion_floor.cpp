// The least a program can spend to show the saver's steady motion on an X
// display: the same requests a second as `QZW /S` at 1920x1080 would send
// with its pictures kept on the server, from a bare loop with no toolkit.
// measure_saver.py runs it beside the saver and the peer, so that the
// saver's figure can be read against what the motion itself costs.
//
// Each motion keeps its own pace, as the saver's timers do: the sprite steps
// every 55 ms (one copy draws it on its backdrop in its new place and clears
// the old, 8 pixels down and right), the banner every 101 ms (its text block
// one step to the left), the clock line's pixels once a second. The loop
// wakes by the saver's own rule for sharing wakes between timers, so it
// wakes as often as the saver does; one write to the server a wake.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "FloorWindow.h"
#include "WakeSharing.h"

namespace {


void Fill(xcb_connection_t* C, xcb_drawable_t D, xcb_gcontext_t Gc, int X, int Y, int Width, int Height, std::uint32_t Color)
{
    xcb_change_gc(C, Gc, XCB_GC_FOREGROUND, &Color);
    const xcb_rectangle_t r{static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), static_cast<std::uint16_t>(Width),
                            static_cast<std::uint16_t>(Height)};
    xcb_poly_fill_rectangle(C, D, Gc, 1, &r);
}

// A picture of Width x Height in black, with a block of Color inside.
xcb_pixmap_t Picture(xcb_connection_t* C, xcb_window_t W, xcb_gcontext_t Gc, int Width, int Height, int X, int Y, int BlockW,
                     int BlockH, std::uint32_t Color)
{
    const xcb_pixmap_t p = xcb_generate_id(C);
    xcb_create_pixmap(C, 24, p, W, static_cast<std::uint16_t>(Width), static_cast<std::uint16_t>(Height));
    Fill(C, p, Gc, 0, 0, Width, Height, 0);
    Fill(C, p, Gc, X, Y, BlockW, BlockH, Color);
    return p;
}

}  // namespace

int main()
{
    TFloorWindow floor;
    if (!OpenFloorWindow("motion_floor", ScreenW, ScreenH, floor))
        return 1;
    xcb_connection_t* c = floor.Connection;
    const xcb_window_t window = floor.Window;
    const xcb_gcontext_t gc = floor.Gc;
    // The sprite with a step of backdrop all round it, as the saver keeps it:
    // one copy draws it in its new place and clears the old.
    const xcb_pixmap_t sprite = Picture(c, window, gc, SpriteW + 2 * SpriteStep, SpriteH + 2 * SpriteStep, SpriteStep, SpriteStep,
                                        SpriteW, SpriteH, 0x33cc55);
    const xcb_pixmap_t banner = Picture(c, window, gc, BannerW, BannerH, 0, 0, BannerW - BannerStep, BannerH, 0xffffff);
    std::vector<std::uint8_t> clock(static_cast<std::size_t>(ClockW) * ClockH * 4, 0x40);
    xcb_flush(c);

    int x = SpriteStep, y = SpriteStep, dx = SpriteStep, dy = SpriteStep, bannerX = ScreenW;
    TWakeSharing wakes;
    const auto now = TWakeSharing::Clock::now();
    const TWakeSharing::Key spriteKey = wakes.Add(SpritePeriod, now);
    const TWakeSharing::Key bannerKey = wakes.Add(BannerPeriod, now);
    wakes.Add(ClockPeriod, now);
    for (;;) {
        SleepUntilNextWake(wakes);
        for (const TWakeSharing::Key key : wakes.Wake(TWakeSharing::Clock::now())) {
            if (key == spriteKey) {
                if (x + dx < SpriteStep || x + dx + SpriteW + SpriteStep > ScreenW)
                    dx = -dx;
                if (y + dy < SpriteStep || y + dy + SpriteH + SpriteStep > ScreenH)
                    dy = -dy;
                x += dx;
                y += dy;
                // The old and new places together: the step's width more than the sprite.
                const int fromX = dx > 0 ? 0 : SpriteStep, fromY = dy > 0 ? 0 : SpriteStep;
                xcb_copy_area(c, sprite, window, gc, static_cast<std::int16_t>(fromX), static_cast<std::int16_t>(fromY),
                              static_cast<std::int16_t>(x - SpriteStep + fromX),
                              static_cast<std::int16_t>(y - SpriteStep + fromY), SpriteW + SpriteStep,
                              SpriteH + SpriteStep);
            } else if (key == bannerKey) {
                bannerX = bannerX < -BannerW ? ScreenW : bannerX - BannerStep;
                xcb_copy_area(c, banner, window, gc, 0, 0, static_cast<std::int16_t>(bannerX), BannerTop, BannerW, BannerH);
            } else {
                xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, ClockW, ClockH, ScreenW - ClockW, ScreenH - ClockH,
                              0, 24, static_cast<std::uint32_t>(clock.size()), clock.data());
            }
        }
        xcb_flush(c);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            std::free(e);
        if (xcb_connection_has_error(c))
            return 0;   // the display went away
    }
}
