#include "HostShell.h"

#include <algorithm>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Application.h"
#include "Cfg.h"
#include "Forms.h"
#include "FrameMeter.h"
#include "Identity.h"
#include "Scrn.h"
#include "Settings.h"
#include "Shell.h"
#include "Signals.h"
#include "TextUtil.h"

const char* const HostVersion = "velmora " VELMORA_VERSION;

const char* const HostUsage =
    "velmora " VELMORA_VERSION ", the Velmora screen saver in a screen-saver host's window\n"
    "usage: velmora [-root | -window-id ID | -window] [-fps] [-message TEXT]\n"
    "               [-speed N] [-step N] [-clock | -no-clock] [-display NAME]\n"
    "       velmora -watch [-idle SECONDS]\n"
    "  -root          draw in $XSCREENSAVER_WINDOW, or on the root window\n"
    "  -window-id ID  draw in the window ID (0x hexadecimal, or decimal)\n"
    "  -window        draw in a window of its own (the default)\n"
    "  -fps           show frames per second and processor load\n"
    "  -message TEXT  scroll TEXT across the banner\n"
    "  -speed N       banner speed, 1 (slow) to 100 (fast)\n"
    "  -step N        bounce step, 1 to 30 pixels\n"
    "  -clock, -no-clock  show or hide the clock\n"
    "  -display NAME  the X display to draw on\n"
    "  -watch         stay in the background of the session and start the saver\n"
    "                 (QZW /S) whenever the user has been idle for the delay\n"
    "  -idle SECONDS  the watch's delay for this run, 1 to 14400; else IdleDelay\n"
    "                 in NOXIDLE.INI, else 600\n"
    "  -install, -visual NAME  taken from hosts, as every hack takes them, and ignored\n"
    "  -help, -version  this text, or the version\n"
    "The settings set with QZW hold where no option is given; the options\n"
    "hold for this run only. Each option may be written with two dashes.\n"
    "SIGTERM, SIGINT, SIGHUP and SIGQUIT end it.\n";

namespace {
// A whole decimal number from Low to High, else an Exception naming the option.
int NumberArgument(const std::string& Option, const std::string& Text, int Low, int High)
{
    int value = 0;
    // No more digits than the highest value has: the value cannot overflow.
    bool digits = !Text.empty() && Text.size() <= std::max<size_t>(3, std::to_string(High).size());
    for (size_t i = 0; digits && i < Text.size(); ++i) {
        if (Text[i] < '0' || Text[i] > '9')
            digits = false;
        else
            value = value * 10 + (Text[i] - '0');
    }
    if (!digits || value < Low || value > High)
        throw Exception(Option + " takes a number from " + std::to_string(Low) + " to " + std::to_string(High) +
                        ", not \"" + Text + "\"");
    return value;
}

// XScreenSaver's settings wrap a long message over several lines of its file,
// and the daemon hands the wrap on inside the argument: each run of tabs and
// line breaks, with the blanks beside it, is one blank of the message. Other
// runs of blanks are the user's own.
std::string OneLine(const std::string& Text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::string line;
    for (size_t i = 0; i < Text.size();) {
        size_t end = i;
        bool wrap = false;
        for (; end < Text.size() && blank(Text[end]); ++end)
            wrap = wrap || Text[end] != ' ';
        if (end == i)
            line += Text[end++];
        else if (wrap)
            line += ' ';
        else
            line.append(Text, i, end - i);
        i = end;
    }
    return line;
}
}  // namespace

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
        } else if (a == "-watch") {
            options.Mode = hmWatch;
        } else if (a == "-message" || a == "-speed" || a == "-step" || a == "-display" || a == "-visual" ||
                   a == "-idle") {
            if (i + 1 >= Args.size())
                throw Exception(a + " needs a value");
            const std::string& value = Args[++i];
            if (a == "-message")
                options.Message = OneLine(value);
            else if (a == "-display")
                options.Display = value;
            else if (a == "-speed")
                options.Speed = NumberArgument(a, value, 1, 100);
            else if (a == "-step")
                options.Step = NumberArgument(a, value, 1, 30);
            else if (a == "-idle")
                options.Idle = NumberArgument(a, value, MinIdleDelay, MaxIdleDelay);
            // -visual: the toolkit picks the visual itself.
        } else if (a == "-clock" || a == "-no-clock") {
            options.Clock = a == "-clock";
        } else if (a == "-install") {
            // A colour map of its own: the toolkit needs none on a true-colour display.
        } else if (a == "-h" || a == "-help") {
            options.Mode = hmHelp;
            return options;
        } else if (a == "-version") {
            options.Mode = hmVersion;
            return options;
        } else {
            throw Exception("unknown option \"" + Args[i] + "\"");
        }
    }
    if (options.Idle && options.Mode != hmWatch)
        throw Exception("-idle sets the delay of -watch, and goes with it");
    // The watch starts QZW, which shows the settings that QZW keeps.
    if (options.Mode == hmWatch &&
        (options.Fps || options.Message || options.Speed || options.Step || options.Clock || options.Display))
        throw Exception("-watch takes -idle alone: the saver it starts shows the settings kept with QZW");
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

int SayFailed(const std::string& Line)
{
    std::fprintf(stderr, "%s: %s\n", HostProgramName, Line.c_str());
    std::fflush(stderr);
    return 1;
}

namespace {

// A window smaller than the designed screen shows the designed layout
// scaled down, so that nothing is cut and the sprite has room.
bool ShownScaled(const THostWindow* Host)
{
    return Host->Width() < DesignWidth || Host->Height() < DesignHeight;
}

// The screen that the saver screen is laid out for: the host's window, or
// the designed screen in a small one.
void SetLayoutFor(const THostWindow* Host)
{
    if (ShownScaled(Host))
        Screen->SetLayoutSize(DesignWidth, DesignHeight);
    else
        Screen->SetLayoutSize(Host->Width(), Host->Height());
}

void EmbedSaver(THostWindow* Host)
{
    if (ShownScaled(Host))
        Host->EmbedScaled(ScrnFrm);
    else
        Host->Embed(ScrnFrm);
}

// How much smaller than its layout the saver screen shows in the window.
double ShownScale(const THostWindow* Host)
{
    if (!ShownScaled(Host))
        return 1.0;
    return std::min(double(Host->Width()) / DesignWidth, double(Host->Height()) / DesignHeight);
}

TFrameMeter* Meter = nullptr;   // owned by the saver screen; none without -fps

// Lays the saver screen out for the host's window as it is now and shows it
// there.
void ShowSaver(THostWindow* Host, bool Fps)
{
    SetLayoutFor(Host);
    Application->CreateForm(ScrnFrm);
    EmbedSaver(Host);
    // The host ends the saver; no input of the user's does.
    ScrnFrm->SetWatchInput(false);
    // Bottom left, as the hosts' savers show theirs, above the start line
    // and clear of the sprite's area, at its own size in a small preview.
    Meter = nullptr;
    if (Fps) {
        Meter = new TFrameMeter(ScrnFrm);
        Meter->SetAbove(ScrnFrm->Label1, ScrnFrm->Bounce);
        Meter->SetShownScale(ShownScale(Host));
    }
    ScrnFrm->Show();
}

// The same saver screen in a window of a new size: laid out again (the new
// layout size tells it), and moved between a view of its own size and a
// scaled one when the window crossed the designed size. What it shows and
// where its motion stands go on.
void FollowResize(THostWindow* Host, bool WasScaled)
{
    SetLayoutFor(Host);
    if (ShownScaled(Host) != WasScaled)
        EmbedSaver(Host);
    if (Meter)
        Meter->SetShownScale(ShownScale(Host));
}
}  // namespace

std::string TooLargeMessage(int Width, int Height)
{
    if (static_cast<long long>(Width) * Height <= MaxHostPixels)
        return {};
    return "the window is " + std::to_string(Width) + " x " + std::to_string(Height) +
           " pixels, more than the " + std::to_string(MaxHostPixels / 1000000) + " million pixels that velmora draws";
}

int RunHost(const THostOptions& Options)
{
    Application->SetTitle("Velmora");
    SetProgramIcon(IconName);
    // The dialog holds the settings but never shows: the host's window is all there is.
    Application->SetShowMainForm(false);

    THostWindow* host = nullptr;
    try {
        if (Options.Mode == hmWindow) {
            host = new THostWindow(Application, "Velmora", DesignWidth, DesignHeight);
        } else {
            if (!X11Connected())
                return SayFailed("drawing in another program's window needs an X11 display and a build with X11");
            host = new THostWindow(Application, TargetWindow(Options, std::getenv("XSCREENSAVER_WINDOW"), RootWindowId()));
        }
    } catch (const std::exception& e) {
        return SayFailed(e.what());
    }
    if (const std::string tooLarge = TooLargeMessage(host->Width(), host->Height()); !tooLarge.empty())
        return SayFailed(tooLarge);
    const bool fps = Options.Fps;
    // Shared with the handler, which the host keeps until the application goes.
    auto code = std::make_shared<int>(0);
    host->OnGone = [](TObject*) { Application->Terminate(); };
    auto scaled = std::make_shared<bool>(ShownScaled(host));
    host->OnResize = [host, code, scaled](TObject*) {
        if (const std::string tooLarge = TooLargeMessage(host->Width(), host->Height()); !tooLarge.empty()) {
            if (!*code)
                *code = SayFailed(tooLarge);
            Application->Terminate();
            return;
        }
        FollowResize(host, *scaled);
        *scaled = ShownScaled(host);
    };
    auto* signals = new TSignalWatch(Application);
    signals->OnTerminate = [](TObject*) { Application->Terminate(); };

    // The dialog first: creating it loads the settings that the saver screen
    // copies. The options go into it over the file's; it is never confirmed,
    // so they are never saved.
    Application->CreateForm(CfgFrm);
    if (Options.Message)
        CfgFrm->Edit1->SetText(Utf8Left(*Options.Message, 255));   // as long as a settings text may be
    if (Options.Speed)
        CfgFrm->spnBanner->SetValue(*Options.Speed);
    if (Options.Step)
        CfgFrm->BounceEdit1->SetValue(*Options.Step);
    if (Options.Clock)
        CfgFrm->clock->SetText(*Options.Clock ? "Show Clock" : "Hide Clock");
    ShowSaver(host, fps);
    Application->Run();
    return *code ? *code : Application->ExitCode();
}
