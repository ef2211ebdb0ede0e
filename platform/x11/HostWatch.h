#pragma once
// Following a window of another program (a screen-saver host's) through the
// toolkit's own X11 connection: its size, and its end.

#include <cstdint>
#include <functional>

// From now on Resized is called with the window's size each time the X
// server reports a new one, and Gone once, when the window is destroyed or a
// request of the program's on it fails because it is no longer there. Both
// run in the message loop, as the toolkit reads its events. False when
// there is no X11 connection or no such window, already now. One window at
// a time: a second call replaces the first.
bool WatchHostWindow(std::uint32_t Id, std::function<void(int, int)> Resized, std::function<void()> Gone);
// As WatchHostWindow, for a window of the program's own, whose events the
// toolkit already hears: Gone once, when another program destroys it. The
// toolkit's choice of events for it stays as it is.
bool WatchOwnWindow(std::uint32_t Id, std::function<void()> Gone);
// Stops the watch.
void StopWatchingHostWindow();
// The size of a window that exists; false when no window has this id (a
// pixmap's id included) or there is no X11 connection.
bool WindowSizeOf(std::uint32_t Id, int& Width, int& Height);
// From now on the program draws only inside another program's window and
// sends the window manager nothing: no event goes to a root window.
void SendNothingToTheWindowManager();
