#pragma once
// Helpers shared by the unit tests.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "TestAccess.h"
#include "TestDisplay.h"

// Messages that reached the standard error box since the last clear.
std::vector<std::string>& ShownErrors();

// Paints a control as its parent would, into a new bitmap of its size.
void PaintControl(TControl* Control, TBitmap& Target);

// Lets the event loop run for the given time.
void Pump(int Milliseconds);

// A timer of the test's own that counts its ticks: the witness that time
// enough has passed for another timer's ticks to have come.
struct WitnessTimer {
    explicit WitnessTimer(std::uint16_t Interval)
    {
        timer.OnTimer = [this](TObject*) { ++ticks; };
        timer.SetInterval(Interval);
    }
    // Runs the loop until the witness has ticked N times more.
    bool WaitTicks(int N)
    {
        const int until = ticks + N;
        return PumpUntil([&] { return ticks >= until; });
    }
    TTimer timer{nullptr};
    int ticks = 0;
};

// A new folder of the test's own in the system's temporary folder, so that
// parallel runs never meet; removed with everything in it when it goes,
// folders a test made read-only too.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// A form made by a test, hidden (its OnHide run) before it is freed, as the
// application does with its own forms.
template <class F>
struct FormDeleter {
    void operator()(F* f) const
    {
        f->BeforeDestruction();
        delete f;
    }
};
template <class F>
using FormPtr = std::unique_ptr<F, FormDeleter<F>>;

// A picture of W x H in small squares of many colours, another for each Seed.
std::unique_ptr<TBitmap> PatternBitmap(int W, int H, int Seed);

// Empty when A and B hold the same pixels; otherwise how many differ and
// where the first one is.
std::string PixelsDiffer(const TBitmap& A, const TBitmap& B);

// Empty when what the window system shows of Control is its whole
// composition, the control and everything on it painted afresh; otherwise
// how many pixels differ and where the first one is.
std::string ShownDiffersFromComposed(TControl* Control);
