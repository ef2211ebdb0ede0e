#pragma once
// What the bare floor programs share: the motion, the display, a window of
// the screen's size over everything on it, and the sleep until the next
// shared wake.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "WakeSharing.h"

// The saver's steady motion at 1920 x 1080, as both floors show it.
constexpr int ScreenW = 1920;
constexpr int ScreenH = 1080;
constexpr auto SpritePeriod = std::chrono::milliseconds(55);
constexpr auto BannerPeriod = std::chrono::milliseconds(101);
constexpr auto ClockPeriod = std::chrono::seconds(1);
constexpr int SpriteW = 150, SpriteH = 176, SpriteStep = 8;
constexpr int BannerW = 327, BannerH = 17, BannerTop = 65, BannerStep = 33;   // the text and a step's backdrop
constexpr int ClockW = 470, ClockH = 40;

struct TFloorWindow {
    xcb_connection_t* Connection = nullptr;
    xcb_screen_t* Screen = nullptr;
    xcb_window_t Window = 0;
    xcb_gcontext_t Gc = 0;
};

// False, with a word on standard error, where the display cannot be opened
// or is not of depth 24.
inline bool OpenFloorWindow(const char* Name, int Width, int Height, TFloorWindow& F)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        std::fprintf(stderr, "%s: cannot open the display\n", Name);
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen->root_depth != 24) {
        std::fprintf(stderr, "%s: needs a display of depth 24\n", Name);
        return false;
    }
    F.Connection = c;
    F.Screen = screen;
    F.Window = xcb_generate_id(c);
    const std::uint32_t attributes[] = {screen->black_pixel, 1};
    xcb_create_window(c, 24, F.Window, screen->root, 0, 0, static_cast<std::uint16_t>(Width),
                      static_cast<std::uint16_t>(Height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, attributes);
    xcb_map_window(c, F.Window);
    F.Gc = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, F.Gc, F.Window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return true;
}

// Sleeps until the next wake of Wakes.
inline void SleepUntilNextWake(const TWakeSharing& Wakes)
{
    // steady_clock is CLOCK_MONOTONIC here.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Wakes.NextWake().time_since_epoch()).count();
    const timespec at{static_cast<time_t>(ns / 1'000'000'000LL), static_cast<long>(ns % 1'000'000'000LL)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}
