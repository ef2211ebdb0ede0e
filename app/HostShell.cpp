#include "HostShell.h"

#include <cstdio>
#include <cstdlib>

#include "Cfg.h"
#include "Forms.h"
#include "FrameMeter.h"
#include "Scrn.h"
#include "Signals.h"

const char* const HostUsage =
    "usage: velmora [-root | -window-id ID | -window] [-fps]\n"
    "  -root          draw in $XSCREENSAVER_WINDOW, or on the root window\n"
    "  -window-id ID  draw in the window ID (0x hexadecimal, or decimal)\n"
    "  -window        draw in a window of its own (the default)\n"
    "  -fps           show frames per second and processor load\n";

THostOptions ParseHostArguments(const std::vector<std::string>& Args)
{
    THostOptions options;
    for (size_t i = 0; i < Args.size(); ++i) {
        std::string a = Args[i];
        // Both one and two leading dashes, as hosts write either.
        if (a.size() > 2 && a[0] == '-' && a[1] == '-')
            a.erase(0, 1);
        if (a == "-root") {
            options.Mode = hmRoot;
        } else if (a == "-window") {
            options.Mode = hmWindow;
        } else if (a == "-window-id") {
            if (i + 1 >= Args.size())
                throw Exception("-window-id needs a window id");
            const auto id = ParseWindowId(Args[++i]);
            if (!id)
                throw Exception("not a window id: \"" + Args[i] + "\"");
            options.Mode = hmWindowId;
            options.WindowId = *id;
        } else if (a == "-fps") {
            options.Fps = true;
        } else if (a == "-h" || a == "-help") {
            options.Mode = hmHelp;
            return options;
        } else {
            throw Exception("unknown option \"" + Args[i] + "\" (try -help)");
        }
    }
    return options;
}

TWindowId TargetWindow(const THostOptions& Options, const char* XScreenSaverWindow, TWindowId Root)
{
    if (Options.Mode == hmWindowId)
        return Options.WindowId;
    if (XScreenSaverWindow && *XScreenSaverWindow) {
        const auto id = ParseWindowId(XScreenSaverWindow);
        if (!id)
            throw Exception(std::string("XSCREENSAVER_WINDOW is not a window id: \"") + XScreenSaverWindow + "\"");
        return *id;
    }
    return Root;
}

namespace {
int Fail(const std::string& Message)
{
    std::fprintf(stderr, "%s: %s\n", HostProgramName, Message.c_str());
    return 1;
}

// Lays the saver screen out for the host's window as it is now and shows it
// there. A window never has a size below 1 x 1.
void ShowSaver(THostWindow* Host, bool Fps)
{
    Screen->SetLayoutSize(std::max(1, Host->Width()), std::max(1, Host->Height()));
    Application->CreateForm(ScrnFrm);
    Host->Embed(ScrnFrm);
    // The host ends the saver; no input of the user's does.
    ScrnFrm->SetWatchInput(false);
    if (Fps)
        new TFrameMeter(ScrnFrm);
    ScrnFrm->Show();
}

// A new saver screen, made afresh as if the program had started now.
void RestartSaver(THostWindow* Host, bool Fps)
{
    Application->FreeForm(ScrnFrm);
    ScrnFrm = nullptr;
    ShowSaver(Host, Fps);
}
}  // namespace

int RunHost(const THostOptions& Options)
{
    Application->SetTitle("Velmora");
    // The dialog holds the settings but never shows: the host's window is all there is.
    Application->SetShowMainForm(false);

    THostWindow* host = nullptr;
    try {
        if (Options.Mode == hmWindow) {
            host = new THostWindow(Application, "Velmora", 640, 480);
        } else {
            if (!X11Connected())
                return Fail("drawing in another program's window needs an X11 display");
            host = new THostWindow(Application, TargetWindow(Options, std::getenv("XSCREENSAVER_WINDOW"), RootWindowId()));
        }
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    const bool fps = Options.Fps;
    host->OnGone = [](TObject*) { Application->Terminate(); };
    host->OnResize = [host, fps](TObject*) { RestartSaver(host, fps); };
    auto* signals = new TSignalWatch(Application);
    signals->OnTerminate = [](TObject*) { Application->Terminate(); };
    signals->OnReset = [host, fps](TObject*) { RestartSaver(host, fps); };

    // The dialog first: creating it loads the settings that the saver screen copies.
    Application->CreateForm(CfgFrm);
    ShowSaver(host, fps);
    Application->Run();
    return Application->ExitCode();
}
