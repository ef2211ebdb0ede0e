#pragma once
// velmora: the saver screen inside a screen-saver host's window.

#include <optional>
#include <string>
#include <vector>

#include "HostWindow.h"

enum THostMode {
    hmWindow,     // a window of its own
    hmRoot,       // $XSCREENSAVER_WINDOW when set, else the root window
    hmWindowId,   // the window given by id
    hmWatch,      // the idle watch: starts the saver when the user is idle
    hmHelp,
    hmVersion,
};

struct THostOptions {
    THostMode Mode = hmWindow;
    TWindowId WindowId = 0;
    bool Fps = false;
    // The X display to open (-display), over $DISPLAY.
    std::optional<std::string> Display;
    // Settings for this run only, over those of the settings file; the file
    // itself is left as it is.
    std::optional<std::string> Message;
    std::optional<int> Speed;   // the banner's, 1 to 100
    std::optional<int> Step;    // the bounce step in pixels, 1 to 30
    std::optional<bool> Clock;
    // The watch's delay for this run, in seconds (-idle), over the file's.
    std::optional<int> Idle;
};

constexpr const char* HostProgramName = "velmora";
// The name and version, as -version prints them.
extern const char* const HostVersion;
// The help, its first line the name and version.
extern const char* const HostUsage;

// Says what failed on one line of standard error, after the program's name;
// returns the exit status that says so, 1.
int SayFailed(const std::string& Line);

// The arguments after the program's name. The last of -root, -window-id and
// -window counts, and the last of each setting. -install and -visual, which
// hosts pass to every hack, are taken and ignored. The message's line breaks
// and tabs become blanks. Raises an Exception with a one-line message on
// anything it does not know.
THostOptions ParseHostArguments(const std::vector<std::string>& Args);

// The window to draw in for -root and -window-id: $XSCREENSAVER_WINDOW
// (passed in, or null when unset) wins over the root window for -root.
// Raises an Exception when the variable holds no window id.
TWindowId TargetWindow(const THostOptions& Options, const char* XScreenSaverWindow, TWindowId Root);

// The saver screen's designed size: smaller windows show it scaled down.
constexpr int DesignWidth = 640;
constexpr int DesignHeight = 480;
// The largest window drawn in, in pixels (an 8K screen's): each picture of
// the window's size that the saver keeps takes four bytes a pixel.
constexpr long long MaxHostPixels = 7680LL * 4320;
// Empty for a window that velmora draws in; else why it does not.
std::string TooLargeMessage(int Width, int Height);

// Creates the forms, shows the saver screen in its window and runs the
// message loop. The application object must exist. Returns the exit code:
// 0 when the loop ended, 1 with a line on standard error when the window
// cannot be used, grows too large, or the window system failed.
int RunHost(const THostOptions& Options);
