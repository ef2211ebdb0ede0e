#include "ToolkitLog.h"

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
// While the toolkit starts, its complaints are held back; a fatal one (no
// display) becomes one line on standard error and a failing exit.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        std::string where = display && *display ? std::string("DISPLAY=") + display
                          : wayland && *wayland ? std::string("WAYLAND_DISPLAY=") + wayland
                                                : std::string("no DISPLAY or WAYLAND_DISPLAY set");
        std::fprintf(stderr, "%s: cannot open the display (%s)\n",
                     QCoreApplication::applicationName().isEmpty() ? "QZW" : qPrintable(QCoreApplication::applicationName()),
                     where.c_str());
        (void)message;
        std::fflush(stderr);
        _exit(1);
    }
}

std::string TheProgramName = "QZW";
QtMessageHandler ToolkitHandler = nullptr;
void (*LostDisplay)(const char* Why) = nullptr;

// The toolkit ends the program on its own when the connection to a Wayland
// compositor breaks, after a complaint that its reader thread and the main
// thread may both make. One line, from whichever comes first, says it.
void RunMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The toolkit would end the program itself when the X server goes away,
    // after its own complaint: the program's own line says it, and the
    // program ends at once, as it would have.
    if (message.startsWith(QLatin1String("The X11 connection broke"))) {
        if (LostDisplay)
            LostDisplay("lost the connection to the X server");
        _exit(1);
    }
    if (message.startsWith(QLatin1String("The Wayland connection"))) {
        static std::atomic_flag said = ATOMIC_FLAG_INIT;
        if (!said.test_and_set()) {
            if (LostDisplay)
                LostDisplay("lost the connection to the compositor");
            _exit(1);
        }
        for (;;)
            pause();   // the first one ends the program
    }
    if (ToolkitHandler)
        ToolkitHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
}  // namespace

void InterceptToolkitLogAtStart() { ToolkitHandler = qInstallMessageHandler(StartupMessageHandler); }

void InterceptToolkitLogWhileRunning(const std::string& Name, void (*OnLostDisplay)(const char* Why))
{
    TheProgramName = Name;
    LostDisplay = OnLostDisplay;
    qInstallMessageHandler(RunMessageHandler);
}

void RestoreToolkitLog()
{
    qInstallMessageHandler(ToolkitHandler);
    LostDisplay = nullptr;
}

const std::string& ProgramName() { return TheProgramName; }
