// QZW: the Velmora screen saver. "/S" saves; anything else opens the settings.

#include <cstdio>

#include "Application.h"
#include "Forms.h"
#include "SessionBus.h"
#include "Shell.h"
#include "Signals.h"
#include "WinApi.h"

int main(int argc, char** argv)
{
    const std::string commandLine = JoinArguments(argc, argv);
    LeaveSessionBusAlone();
    int exitCode = 0;
    {
        // The toolkit sees only the program's name: the saver's parameters are its own.
        int qtArgc = 1;
        char* qtArgv[] = {argv[0], nullptr};
        TApplication app(qtArgc, qtArgv);
        bool alone = false;
        try {
            alone = !PreviousInstanceRunning(ModuleName);
        } catch (const Exception& e) {
            // Better no saver than two that fight over the screen and the file.
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.Message().c_str());
            exitCode = 1;
        }
        if (alone) {
            RunShell(ModeOf(commandLine));
            exitCode = app.ExitCode();
        }
    }
    // Ended by a signal: the forms are gone and the pointer is back; the
    // signal now ends the process as it would have.
    RaiseStopSignalAgain();
    return EndProgram(exitCode);
}
