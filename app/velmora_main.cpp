// velmora: the Velmora saver for the desktop's screen-saver hosts, drawn in
// the window that the host names.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include "Application.h"
#include "Forms.h"
#include "HostShell.h"
#include "SessionBus.h"
#include "WatchShell.h"
#include "Signals.h"

namespace {
// The idle watch runs in the session's own window system (Wayland in a
// Wayland session) and outlives whoever started it.
int RunWatchProgram(char* Program, std::optional<int> IdleSeconds)
{
    LeaveSessionBusAlone();
    int code;
    {
        int qtArgc = 1;
        char* qtArgv[] = {Program, nullptr};
        TApplication app(qtArgc, qtArgv);
        code = RunWatch(IdleSeconds);
    }
    RaiseStopSignalAgain();
    return EndProgram(code);
}
}  // namespace

int main(int argc, char** argv)
{
    THostOptions options;
    try {
        options = ParseHostArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n%s", HostProgramName, e.what(), HostUsage);
        return 2;
    }
    if (options.Mode == hmWatch)
        return RunWatchProgram(argv[0], options.Idle);
    // A saver lives only as long as the program that started it: when that
    // dies, even by kill -9, a SIGTERM ends the saver the usual way. Started
    // by process 1 (detached, or first in a container or a sandbox) there is
    // no host to outlive, and the request changes nothing. A parent that
    // died before the request took sends no signal: it is seen here.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        return SayFailed("the program that started it has ended");
    if (options.Mode == hmHelp) {
        std::fputs(HostUsage, stdout);
        return 0;
    }
    if (options.Mode == hmVersion) {
        std::printf("%s\n", HostVersion);
        return 0;
    }
    // -display names an X display, whatever the session prefers; so does
    // another program's window.
    if (options.Display)
        setenv("DISPLAY", options.Display->c_str(), 1);
    if (options.Mode != hmWindow || options.Display)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    const char* display = std::getenv("DISPLAY");
    if (options.Mode != hmWindow && (!display || !*display))
        return SayFailed("-root and -window-id need an X11 display, and DISPLAY is not set");
    LeaveSessionBusAlone();
    int code;
    {
        int qtArgc = 1;
        char* qtArgv[] = {argv[0], nullptr};
        TApplication app(qtArgc, qtArgv);
        code = RunHost(options);
    }
    RaiseStopSignalAgain();
    return EndProgram(code);
}
