// An hour of saving in a few minutes: the saver screen's timers ticked by hand
// at their designed counts (bounce at the 55 ms floor, banner at 101 ms, the
// clock every second, the about box's blink every 900 ms), with a test run
// ended and started again every few minutes, on the offscreen platform at
// 1920 x 1080. Prints the resident memory as it goes; run it on the sanitizer
// build to have LeakSanitizer check the end.
//
//     soak [seconds-of-saving, default 3600]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "About.h"
#include "Cfg.h"
#include "Forms.h"
#include "Scrn.h"
#include "TestAccess.h"
#include "TestDisplay.h"

static long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

int main(int argc, char** argv)
{
    const long seconds = argc > 1 ? std::atol(argv[1]) : 3600;
    char config[] = "/tmp/velmora-soak-XXXXXX";
    if (!mkdtemp(config))
        return 1;
    const std::string screens = std::string(config) + "/screens.json";
    std::ofstream(screens) << R"({"screens":[{"name":"a","x":0,"y":0,"width":1920,"height":1080,)"
                           << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 0);
    setenv("XDG_CONFIG_HOME", config, 1);

    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    TApplication app(qtArgc, qtArgv);
    int errors = 0;
    app.OnException = [&](TObject*, const std::string& Message) {
        if (errors++ < 5)
            std::fprintf(stderr, "error: %s\n", Message.c_str());
    };
    Application->CreateForm(CfgFrm);
    CfgFrm->Hide();
    Application->CreateForm(ScrnFrm);
    Application->CreateForm(AboutBox);
    ScrnFrm->SetWatchInput(false);
    ScrnFrm->Show();

    // The contact line's blink timer is the one component the label owns.
    TTimer* blinkTimer = TTestAccess<TComponent>::FirstOwned<TTimer>(AboutBox->DRLabel3);
    if (!blinkTimer)
        return 1;

    const long bounceSteps = seconds * 1000 / 55;
    long banner = 0, clock = 0, blink = 0;
    long start = 0;
    std::printf("%10s %12s %10s\n", "steps", "saved (s)", "RSS (MB)");
    for (long step = 1; step <= bounceSteps; ++step) {
        const long ms = step * 55;
        TickNow(ScrnFrm->Bounce->BounceTimer());
        for (; banner * 101 < ms; ++banner)
            TickNow(ScrnFrm->Banner1->Timer());
        for (; clock * 1000 < ms; ++clock)
            TickNow(ScrnFrm->tmrTick);
        for (; blink * 900 < ms; ++blink)
            TickNow(blinkTimer);
        if (step % 3000 == 0) {
            ScrnFrm->Hide();   // a test run ends, and the next begins
            ScrnFrm->Show();
        }
        if (step % 2000 == 0)
            TTestAccess<TApplication>::ProcessMessages(Application);
        if (step == 2000)
            start = ResidentKb();
        if (step % 6000 == 0 || step == bounceSteps)
            std::printf("%10ld %12ld %10.1f\n", step, ms / 1000, ResidentKb() / 1024.0);
    }
    const long end = ResidentKb();
    std::printf("bounce steps %ld, banner steps %ld, clock ticks %ld, blink steps %ld, errors %d\n", bounceSteps, banner,
                clock, blink, errors);
    std::printf("resident memory after warm-up %.1f MB, at the end %.1f MB, growth %.1f MB\n", start / 1024.0,
                end / 1024.0, (end - start) / 1024.0);
    ScrnFrm->Hide();
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return errors ? 1 : 0;
}
