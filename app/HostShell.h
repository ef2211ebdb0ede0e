#pragma once
// velmora: the saver screen inside a screen-saver host's window.

#include <string>
#include <vector>

#include "HostWindow.h"

enum THostMode {
    hmWindow,     // a window of its own
    hmRoot,       // $XSCREENSAVER_WINDOW when set, else the root window
    hmWindowId,   // the window given by id
    hmHelp,
};

struct THostOptions {
    THostMode Mode = hmWindow;
    TWindowId WindowId = 0;
    bool Fps = false;
};

constexpr const char* HostProgramName = "velmora";
extern const char* const HostUsage;

// The arguments after the program's name. The last of -root, -window-id and
// -window counts. Raises an Exception with a one-line message on anything
// it does not know.
THostOptions ParseHostArguments(const std::vector<std::string>& Args);

// The window to draw in for -root and -window-id: $XSCREENSAVER_WINDOW
// (passed in, or null when unset) wins over the root window for -root.
// Raises an Exception when the variable holds no window id.
TWindowId TargetWindow(const THostOptions& Options, const char* XScreenSaverWindow, TWindowId Root);

// Creates the forms, shows the saver screen in its window and runs the
// message loop. The application object must exist. Returns the exit code:
// 0 when the loop ended, 1 with a line on standard error when the window
// cannot be used or the window system failed.
int RunHost(const THostOptions& Options);
