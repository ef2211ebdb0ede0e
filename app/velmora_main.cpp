// velmora: the Velmora saver for the desktop's screen-saver hosts, drawn in
// the window that the host names.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Forms.h"
#include "HostShell.h"

int main(int argc, char** argv)
{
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
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    TApplication app(qtArgc, qtArgv);
    return RunHost(options);
}
