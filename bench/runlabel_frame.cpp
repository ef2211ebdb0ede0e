// One frame of the running label as the saver draws it: a step made by the
// tick, composed off screen and copied onto the shown control. Banners of
// 632 x 49 and 1920 x 147 with a 255-character text in a 40-pixel bold face,
// whose picture the label keeps over many steps, and in a face of 2000
// points, whose picture is drawn again at every step.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CRLabel.h"
#include "Forms.h"
#include "TestDisplay.h"

namespace {

std::string LongText()
{
    const std::string words = "The quick brown fox jumps over the lazy dog. ";
    std::string s;
    while (s.size() < 255)
        s += words;
    return s.substr(0, 255);
}

struct Banner {
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    TRunLabel* label = new TRunLabel(form.get());

    Banner(int W, int H, int FontHeight = -40)
    {
        form->SetBorderStyle(bsNone);
        form->SetColor(clBlack);
        form->SetBounds(0, 0, W, H + 100);
        label->SetParent(form.get());
        label->SetBounds(0, 0, W, H);
        form->AfterConstruction();
        form->Show();
        PumpEvents(100);
        // As the saver screen sets it up: start first, then text, speed and font.
        label->StartAt(0);
        label->SetRText(LongText());
        label->SetSpeed(101);
        label->SetColor(clBlack);
        label->RFont()->SetColor(clYellow);
        label->RFont()->SetName("Arial");
        label->RFont()->SetHeight(FontHeight);
        label->RFont()->SetStyle(fsBold);
        label->OnEnd = [this](TObject*) { label->StartAt(0); };
        PumpEvents(20);
    }
};

// The whole step: events, the frame, and its copy onto the control.
void BM_TickFrame(benchmark::State& state)
{
    Banner b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    for (auto _ : state)
        b.label->TimerTick(b.label->Timer());
    state.SetLabel(std::to_string(b.label->TextBlockWidth()) + " px text");
}

// The part of a frame that is the fresh off-screen picture: made, filled, freed.
void BM_FreshBitmap(benchmark::State& state)
{
    const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
    for (auto _ : state) {
        TBitmap frame(W, H);
        frame.Canvas()->Brush()->SetColor(clBlack);
        frame.Canvas()->FillRect(frame.Canvas()->ClipRect());
        benchmark::DoNotOptimize(frame.Impl());
    }
}

// The frame painted into a picture through the control's own paint, with
// nothing sent to the display.
void BM_PaintOnly(benchmark::State& state)
{
    Banner b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    b.label->TimerTick(b.label->Timer());
    b.label->Timer()->SetEnabled(false);
    TBitmap target;
    for (auto _ : state)
        RenderControl(b.label, &target);
}

}  // namespace

BENCHMARK(BM_TickFrame)
    ->Args({632, 49, -40})
    ->Args({1920, 147, -40})
    ->Args({1920, 147, -2667})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintOnly)->Args({632, 49})->Args({1920, 147})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreshBitmap)->Args({632, 49})->Args({1920, 147})->Unit(benchmark::kMicrosecond);
