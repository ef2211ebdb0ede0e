// The host program's command line, the signals it turns into loop events,
// the frame meter, and the platform's support for forms shown in a host's
// window. Drawing inside real host windows is covered end to end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "AMBncBmp.h"
#include "Application.h"
#include "CRLabel.h"
#include "Forms.h"
#include "FrameMeter.h"
#include "HostShell.h"
#include "SessionBus.h"
#include "Signals.h"
#include "StdCtrls.h"
#include "TestInput.h"
#include "TestSupport.h"

namespace {
// Cuts at blanks and drops the empty pieces, so a run of blanks counts as one and "" gives no
// arguments at all. It cannot make an empty argument or one holding a blank; the tests that need
// those pass a list instead.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        // After the last blank find gives npos, which min turns into the line's length. The last
        // word then ends there, and i moves one past the end and stops the loop.
        const size_t end = std::min(line.find(' ', i), line.size());
        if (end > i)
            out.push_back(line.substr(i, end - i));
        i = end + 1;
    }
    return out;
}
}  // namespace

TEST(HostArguments, ModesWindowIdsAndFps)
{
    struct Case {
        const char* line;
        THostMode mode;
        TWindowId id;
        bool fps;
    };
    const Case cases[] = {
        {"", hmWindow, 0, false},
        {"-root", hmRoot, 0, false},
        {"--root -fps", hmRoot, 0, true},
        {"-window-id 0x1a00007", hmWindowId, 0x1a00007, false},
        {"--window-id 0X1A00007 --fps", hmWindowId, 0x1a00007, true},
        {"-window-id 27262983", hmWindowId, 27262983, false},
        {"-window-id 4294967295", hmWindowId, 0xFFFFFFFFu, false},
        {"-window", hmWindow, 0, false},
        // The last mode given counts, as when a host adds its own to a user's command.
        {"-window -root", hmRoot, 0, false},
        {"-root -window-id 0x42", hmWindowId, 0x42, false},
        {"-fps -help -bogus", hmHelp, 0, true},
        {"--version -bogus", hmVersion, 0, false},
        // What hosts pass to every hack: taken, and nothing changes.
        {"-install -visual default -root --visual TrueColor --install", hmRoot, 0, false},
    };
    for (const Case& c : cases) {
        const THostOptions o = ParseHostArguments(Split(c.line));
        EXPECT_EQ(o.Mode, c.mode) << c.line;
        EXPECT_EQ(o.Fps, c.fps) << c.line;
        if (c.mode == hmWindowId) {
            EXPECT_EQ(o.WindowId, c.id) << c.line;
        }
    }
}

TEST(HostArguments, BadInputRaisesOneLine)
{
    const char* bad[] = {
        "-window-id",  "-window-id 0",        "-window-id 0x",    "-window-id -5",  "-window-id 12a",
        "-window-id x1", "-window-id 0x100000000", "-window-id 4294967296", "-root extra", "---root",
        "-Root",       "/S",           "-visual",     "-display",
    };
    for (const char* line : bad) {
        try {
            ParseHostArguments(Split(line));
            ADD_FAILURE() << "accepted: " << line;
        } catch (const Exception& e) {
            const std::string m = e.what();
            EXPECT_FALSE(m.empty()) << line;
            EXPECT_EQ(m.find('\n'), std::string::npos) << line;
        }
    }
}

TEST(HostArguments, SettingsForThisRunOnly)
{
    const THostOptions none = ParseHostArguments(Split("-root -fps"));
    EXPECT_FALSE(none.Message || none.Speed || none.Step || none.Clock);

    const THostOptions o =
        ParseHostArguments({"-root", "-message", "Back at five", "-speed", "1", "-step", "30", "-no-clock"});
    EXPECT_EQ(o.Message, "Back at five");
    EXPECT_EQ(o.Speed, 1);
    EXPECT_EQ(o.Step, 30);
    EXPECT_EQ(o.Clock, false);
    EXPECT_EQ(ParseHostArguments(Split("--no-clock -clock")).Clock, true);
    EXPECT_EQ(ParseHostArguments({"-message", ""}).Message, "");
    EXPECT_EQ(ParseHostArguments({"--display", ":3.1", "-root"}).Display, ":3.1");

    // A message that XScreenSaver's settings wrapped: each run of tabs and
    // line breaks, blanks beside it included, is one blank; other blanks stay.
    const std::pair<const char*, const char*> wrapped[] = {
        {"  Gone to lunch,\n\t\t  back at  two", "  Gone to lunch, back at  two"},
        {"a\tb \r\n \n\tc", "a b c"},
        {"\n\tleading and trailing\t\n", " leading and trailing "},
    };
    for (const auto& [given, shown] : wrapped)
        EXPECT_EQ(ParseHostArguments({"-message", given}).Message, shown) << given;

    for (const char* bad : {"-speed 0", "-speed 101", "-speed 5x", "-speed -3", "-step 31", "-step 0", "-step",
                            "-message", "-speed 0050"}) {
        try {
            ParseHostArguments(Split(bad));
            ADD_FAILURE() << bad << " was taken";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << bad;
        }
    }
}

// TargetWindow gets the options, the text of the host's variable (null when unset) and the root
// window to fall back on. Null and empty text both give the fallback 0x50d, and 44040193 is
// 0x2a00001 in decimal.
TEST(HostArguments, RootPrefersTheHostsWindowVariable)
{
    THostOptions root;
    root.Mode = hmRoot;
    EXPECT_EQ(TargetWindow(root, nullptr, 0x50d), 0x50du);
    EXPECT_EQ(TargetWindow(root, "", 0x50d), 0x50du);
    EXPECT_EQ(TargetWindow(root, "0x2a00001", 0x50d), 0x2a00001u);
    EXPECT_EQ(TargetWindow(root, "44040193", 0x50d), 44040193u);
    // Text that is no number raises instead of falling back, so a wrong variable does not lead to
    // drawing on the root window.
    EXPECT_THROW(TargetWindow(root, "window", 0x50d), Exception);

    THostOptions byId;
    byId.Mode = hmWindowId;
    byId.WindowId = 0x77;
    // An id from the command line wins over the variable, which matters only in root mode.
    EXPECT_EQ(TargetWindow(byId, "0x2a00001", 0x50d), 0x77u);
}

TEST(SignalWatch, StopSignalsArriveAsLoopEventsBrokenPipesDoNothingAndTheOldHandlersComeBack)
{
    struct sigaction before[2] = {};
    sigaction(SIGTERM, nullptr, &before[0]);
    sigaction(SIGPIPE, nullptr, &before[1]);
    {
        TSignalWatch watch(nullptr);
        int stops = 0;
        watch.OnTerminate = [&](TObject* Sender) {
            EXPECT_EQ(Sender, &watch);
            ++stops;
        };
        for (int signal : {SIGHUP, SIGQUIT, SIGINT, SIGTERM}) {
            std::raise(signal);
            std::raise(signal);
            EXPECT_EQ(stops, 0) << "the handler ran inside the signal";
            FinishPass();
            EXPECT_GE(stops, 1) << signal;
            stops = 0;
        }
        // The first of them is the one that ends the process afterwards.
        EXPECT_EQ(StopSignalReceived(), SIGHUP);
        std::raise(SIGPIPE);
        FinishPass();
        EXPECT_EQ(stops, 0);
        EXPECT_THROW(TSignalWatch second(nullptr), Exception);
    }
    struct sigaction after[2] = {};
    sigaction(SIGTERM, nullptr, &after[0]);
    sigaction(SIGPIPE, nullptr, &after[1]);
    EXPECT_EQ(after[0].sa_handler, before[0].sa_handler);
    EXPECT_EQ(after[1].sa_handler, before[1].sa_handler);
}

TEST(SessionBus, OnlyAMissingBusIsDeclaredAbsent)
{
    // Tells an unset variable from an empty one, and copies the text because a later setenv may
    // invalidate the pointer from getenv.
    const auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // The reverse of keep: no value removes the variable, so a saved state can be put back
    // exactly.
    const auto put = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    const auto oldAddress = keep("DBUS_SESSION_BUS_ADDRESS");
    const auto oldRuntime = keep("XDG_RUNTIME_DIR");
    // The process id keeps test processes that run at the same time out of each other's directory.
    const std::filesystem::path runtime = std::filesystem::temp_directory_path() / ("velmora-bus-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime);
    std::filesystem::create_directories(runtime / "plain");
    std::filesystem::create_directories(runtime / "withbus");
    // A user bus's socket where the bus library looks by itself.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un at = {};
    at.sun_family = AF_UNIX;
    const std::string socketPath = (runtime / "withbus" / "bus").string();
    std::snprintf(at.sun_path, sizeof at.sun_path, "%s", socketPath.c_str());
    // bind creates the socket's file. Nothing listens on it, so the bus must count as present by
    // its file alone, without a connection.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);

    // An unset value in expected means the variable must stay unset. An empty address counts as
    // none, while an address that was given is kept as it is, even with no socket in the runtime
    // directory. With neither address nor socket, or no runtime directory, the result is
    // "disabled:".
    struct Case {
        std::optional<std::string> address, runtime, expected;
    } cases[] = {
        {std::nullopt, (runtime / "plain").string(), "disabled:"},
        {std::nullopt, std::nullopt, "disabled:"},
        {"", (runtime / "plain").string(), "disabled:"},
        {"unix:path=/run/user/1000/bus", (runtime / "plain").string(), "unix:path=/run/user/1000/bus"},
        {std::nullopt, (runtime / "withbus").string(), std::nullopt},
    };
    // Both variables are set anew for each case, since the call before may have left "disabled:"
    // in the address.
    for (const Case& c : cases) {
        put("DBUS_SESSION_BUS_ADDRESS", c.address);
        put("XDG_RUNTIME_DIR", c.runtime);
        LeaveSessionBusAlone();
        EXPECT_EQ(keep("DBUS_SESSION_BUS_ADDRESS"), c.expected) << c.address.value_or("(unset)") << " in "
                                                                << c.runtime.value_or("(unset)");
    }
    close(fd);
    std::filesystem::remove_all(runtime);
    // The environment belongs to the whole process, so later tests must find it as it was.
    put("DBUS_SESSION_BUS_ADDRESS", oldAddress);
    put("XDG_RUNTIME_DIR", oldRuntime);
}

TEST(FrameMeter, CountsLoopPassesThatPaintAndNotItsOwnRenewal)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    form.AfterConstruction();
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetBounds(200, 150, 60, 20);
    label->SetCaption("tick");
    form.Show();
    auto* meter = new TFrameMeter(&form);
    // A renewal takes the rate over the time since the last one: some must pass.
    const auto renew = [meter] {
        const auto since = std::chrono::steady_clock::now();
        PumpUntil([&] { return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(2); });
        TTestAccess<TFrameMeter>::Renew(meter);
    };
    // Once the screen shows the form, showing it has ended.
    ASSERT_TRUE(PumpUntil([&] { return ShownDiffersFromComposed(&form).empty(); }));
    FinishPass();
    renew();
    FinishPass();
    EXPECT_EQ(TTestAccess<TFrameMeter>::Frames(meter), 0) << "the renewal of the corner counted as a frame";

    for (int i = 0; i < 3; ++i) {
        label->Repaint();
        FinishPass();
    }
    EXPECT_EQ(TTestAccess<TFrameMeter>::Frames(meter), 3);
    // Two paints in one pass of the loop make one frame.
    label->Repaint();
    form.Repaint();
    FinishPass();
    EXPECT_EQ(TTestAccess<TFrameMeter>::Frames(meter), 4);

    renew();
    EXPECT_EQ(TTestAccess<TFrameMeter>::Frames(meter), 0);
    EXPECT_TRUE(std::regex_match(TTestAccess<TFrameMeter>::Caption(meter), std::regex(R"(FPS: \d+\.\d  Load: \d+\.\d%)"))) << TTestAccess<TFrameMeter>::Caption(meter);
}

// A 640 x 480 form of black with a bouncing image on it, for a host window
// of the given size, which shows it scaled down.
// The form scaled into a view of W x H by a plain reference of its own:
// the largest size of the form's shape that fits, centred, every pixel the
// bilinear mean of the four form pixels round its centre, black round it.
std::unique_ptr<TBitmap> ScaledReference(TControl* Form, int W, int H)
{
    TBitmap form;
    PaintControl(Form, form);
    const int fw = form.Width(), fh = form.Height();
    int tw = W, th = static_cast<int>(static_cast<long long>(W) * fh / fw);
    if (th > H) {
        th = H;
        tw = static_cast<int>(static_cast<long long>(H) * fw / fh);
    }
    const int tx = (W - tw) / 2, ty = (H - th) / 2;
    auto view = std::make_unique<TBitmap>(W, H);
    view->Canvas()->Brush()->SetColor(clBlack);
    view->Canvas()->FillRect(Rect(0, 0, W, H));
    std::vector<TColor> row0(static_cast<std::size_t>(fw)), row1(row0);
    for (int y = 0; y < th; ++y) {
        const double v = std::clamp((y + 0.5) * fh / th - 0.5, 0.0, fh - 1.0);
        const int y0 = static_cast<int>(v), y1 = std::min(y0 + 1, fh - 1);
        const double b = v - y0;
        for (int x = 0; x < tw; ++x) {
            const double u = std::clamp((x + 0.5) * fw / tw - 0.5, 0.0, fw - 1.0);
            const int x0 = static_cast<int>(u), x1 = std::min(x0 + 1, fw - 1);
            const double a = u - x0;
            const TColor p00 = form.Pixel(x0, y0), p10 = form.Pixel(x1, y0), p01 = form.Pixel(x0, y1), p11 = form.Pixel(x1, y1);
            TColor mean = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const auto c = [shift](TColor p) { return double((p >> shift) & 0xFF); };
                const double top = c(p00) * (1 - a) + c(p10) * a, bottom = c(p01) * (1 - a) + c(p11) * a;
                mean |= static_cast<TColor>(std::lround(top * (1 - b) + bottom * b)) << shift;
            }
            SetPixel(*view, tx + x, ty + y, mean);
        }
    }
    return view;
}

struct ScaledPreview {
    ScaledPreview(int Width, int Height) : host(nullptr, "preview", Width, Height), form(new TForm(nullptr))
    {
        form->SetBorderStyle(bsNone);
        form->SetColor(clBlack);
        form->SetBounds(0, 0, 640, 480);
        bounce = new TAMBounceImage(form.get());
        bounce->SetParent(form.get());
        bounce->SetBounds(20, 60, 600, 380);
    }
    THostWindow host;
    FormPtr<TForm> form;
    TAMBounceImage* bounce;
};

namespace {
// The meter renews itself once a second, which would start its count again
// partway through a span the test reads: here the test alone renews it.
void RenewOnlyByHand(TFrameMeter& Meter)
{
    for (TComponent* c : TTestAccess<TComponent>::Owned(&Meter))
        if (auto* own = dynamic_cast<TTimer*>(c))
            own->SetEnabled(false);
}
}  // namespace

// In a settings preview, -fps reads the pace the sprite steps at: every
// step is a frame of the form, handed to the preview. A machine that holds
// the loop up takes frames away, never adds them, so a second short of
// frames is read again; one right second in three is enough.
TEST(FrameMeter, InAScaledPreviewReadsTheStepRate)
{
    ScaledPreview preview(320, 240);
    TForm* form = preview.form.get();
    auto sprite = PatternBitmap(60, 70, 5);
    preview.bounce->BounceBitmap()->SetBitmap(sprite.get());
    preview.bounce->SetMoveBy(3);
    preview.bounce->BounceTimer()->SetInterval(1);   // as fast as allowed
    form->AfterConstruction();
    preview.host.EmbedScaled(form);
    TFrameMeter meter(form);
    RenewOnlyByHand(meter);
    form->Show();
    Pump(100);
    const double pace = 1000.0 / MinTimerPeriodMs;
    bool paced = false;
    for (int attempt = 0; attempt < 3 && !paced; ++attempt) {
        TTestAccess<TFrameMeter>::Renew(&meter);
        Pump(1100);
        TTestAccess<TFrameMeter>::Renew(&meter);
        double fps = 0;
        ASSERT_EQ(std::sscanf(TTestAccess<TFrameMeter>::Caption(&meter).c_str(), "FPS: %lf", &fps), 1) << TTestAccess<TFrameMeter>::Caption(&meter);
        EXPECT_LT(fps, pace * 1.2) << TTestAccess<TFrameMeter>::Caption(&meter);
        paced = fps > pace * 0.8;
    }
    EXPECT_TRUE(paced) << "three seconds in a row short of frames: " << TTestAccess<TFrameMeter>::Caption(&meter);
}

TEST(HostedForms, HiddenMainFormAndFreeingAFormHidesItFirst)
{
    struct TShownForm : TForm {
        explicit TShownForm(TComponent* AOwner) : TForm(AOwner) { SetDesignedVisible(true); }
        ~TShownForm() override { ++*destroyed; }
        int* destroyed = nullptr;
    };
    ASSERT_EQ(Application->MainForm(), nullptr);
    const std::size_t owned = TTestAccess<TComponent>::Owned(Application).size();
    Application->SetShowMainForm(false);
    int destroyed = 0, hides = 0;
    TShownForm* main = nullptr;
    TShownForm* other = nullptr;
    Application->CreateForm(main);
    main->destroyed = &destroyed;
    Application->CreateForm(other);
    other->destroyed = &destroyed;
    Application->SetShowMainForm(true);
    EXPECT_EQ(Application->MainForm(), main);
    EXPECT_FALSE(main->Visible());
    EXPECT_TRUE(other->Visible()) << "only the main form stays hidden";

    other->OnHide = [&](TObject*) {
        EXPECT_EQ(destroyed, 0);
        ++hides;
    };
    TTestAccess<TApplication>::FreeForm(Application, other);
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(destroyed, 1);
    TTestAccess<TApplication>::FreeForm(Application, main);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(TTestAccess<TComponent>::Owned(Application).size(), owned);
}

TEST(HostedForms, LayoutSizeStandsInForTheScreen)
{
    const int w = Screen->Width(), h = Screen->Height();
    Screen->SetLayoutSize(100, 75);
    EXPECT_EQ(Screen->Width(), 100);
    EXPECT_EQ(Screen->Height(), 75);
    // Half a size is none: the screen's own size comes back.
    Screen->SetLayoutSize(0, 75);
    EXPECT_EQ(Screen->Width(), w);
    EXPECT_EQ(Screen->Height(), h);
    Screen->SetLayoutSize(0, 0);
}

// A form shown scaled down in a small host window is painted there only
// where its controls change: after many steps with bounces, new captions,
// a control hidden, shown and moved, a new picture and the banner running
// on its own timer, what the view
// shows is the form painted afresh and scaled whole by a reference of the
// test's own. The toolkit's smoothing works in fixed point and comes out up
// to 9 levels off the reference (seen at every check); a stale area or a
// scale 1% off is far more. -fps counts the view's frames.
TEST(HostedForms, AScaledViewPaintedOnlyWhereItChangedShowsTheWholeForm)
{
    ScaledPreview preview(203, 151);
    THostWindow& host = preview.host;
    FormPtr<TForm>& form = preview.form;
    TAMBounceImage* bounce = preview.bounce;
    bounce->SetBounce(false);
    bounce->SetColor(clNavy);
    bounce->SetMoveBy(7);
    auto sprite = PatternBitmap(60, 70, 5);
    sprite->Canvas()->Brush()->SetColor(clFuchsia);
    sprite->Canvas()->FillRect(Rect(0, 0, 20, 20));   // left as the backdrop shows through
    auto one = PatternBitmap(250, 100, 11), two = PatternBitmap(400, 50, 99);
    bounce->BounceBitmap()->SetBitmap(sprite.get());
    bounce->BounceBitmap()->SetTransparentColor(clFuchsia);
    bounce->SetBitmap(one.get());
    auto* banner = new TRunLabel(form.get());
    banner->SetParent(form.get());
    banner->SetBounds(0, 0, 640, 49);
    banner->SetRText("Seen through the scale");
    banner->SetSpeed(1);
    auto* line = new TLabel(form.get());
    line->SetParent(form.get());
    line->SetBounds(300, 450, 200, 16);
    line->Font()->SetColor(clRed);
    line->SetColor(clBlack);
    form->AfterConstruction();
    host.EmbedScaled(form.get());
    TFrameMeter meter(form.get());
    RenewOnlyByHand(meter);
    form->Show();
    banner->StartAt(0);
    Pump(50);
    TTestAccess<TFrameMeter>::Renew(&meter);

    int bounces = 0;
    bounce->OnBounced = [&](TObject*, TDirections) { ++bounces; };
    for (int step = 1; step <= 120; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // As the saver does: a new picture just after a step shows at the next.
        if (step == 60)
            bounce->SetBitmap(two.get());
        bounce->BounceTick();
        banner->TimerTick(banner->Timer());
        if (step % 20 == 0)
            line->SetCaption("Current Time is 10:0" + std::to_string(step / 20));
        // A control hidden, shown and moved: the view shows what it left.
        if (step == 39)
            line->SetVisible(false);
        if (step == 59)
            line->SetVisible(true);
        if (step == 79)
            line->SetLeft(line->Left() - 150);
        Pump(2);
        if (step % 20 != 0)
            continue;
        Pump(40);   // the banner steps on meanwhile
        TBitmap shown;
        ASSERT_TRUE(GrabViewIn(host, shown));
        ASSERT_EQ(shown.Width(), 203);
        ASSERT_EQ(shown.Height(), 151);
        const auto reference = ScaledReference(form.get(), 203, 151);
        const TBitmap& whole = *reference;
        const auto off = [](TColor a, TColor b) {
            int most = 0;
            for (int shift = 0; shift < 24; shift += 8)
                most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            return most;
        };
        int differ = 0, most = 0;
        for (int y = 0; y < shown.Height(); ++y)
            for (int x = 0; x < shown.Width(); ++x) {
                const int d = off(shown.Pixel(x, y), whole.Pixel(x, y));
                most = std::max(most, d);
                differ += d > 16;
            }
        std::printf("[          ] step %d: at most %d levels off the reference\n", step, most);
        EXPECT_EQ(differ, 0);
    }
    EXPECT_GT(bounces, 2);
    // Every step and the banner's own reached the view: at least one frame
    // each pass that stepped.
    EXPECT_GE(TTestAccess<TFrameMeter>::Frames(&meter), 120);
}
