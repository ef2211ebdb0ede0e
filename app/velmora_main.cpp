// velmora: the Velmora saver for the desktop's screen-saver hosts, drawn in
// the window that the host names.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include "Forms.h"
#include "HostShell.h"
#include "SessionBus.h"
#include "Signals.h"

int main(int argc, char** argv)
{
    // A saver lives only as long as the host that started it: when the host
    // dies, even by kill -9, a SIGTERM ends the saver the usual way. A parent
    // gone before this point has left the process to init.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (parent == 1 || getppid() != parent) {
        std::fprintf(stderr, "%s: the program that started it has ended\n", HostProgramName);
        return 1;
    }
    THostOptions options;
    try {
        options = ParseHostArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", HostProgramName, e.what());
        return 2;
    }
    if (options.Mode == hmHelp) {
        std::fputs(HostUsage, stdout);
        return 0;
    }
    // Another program's window is an X11 window, whatever the session prefers.
    if (options.Mode != hmWindow)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    LeaveSessionBusAlone();
    int code;
    {
        int qtArgc = 1;
        char* qtArgv[] = {argv[0], nullptr};
        TApplication app(qtArgc, qtArgv);
        code = RunHost(options);
    }
    RaiseStopSignalAgain();
    return code;
}
