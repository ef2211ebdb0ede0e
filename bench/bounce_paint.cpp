// What one paint of the bouncing image costs at full-screen sizes, beside a
// plain copy of one frame of the same size measured in the same run.
//   Memcpy:       one frame, memcpy from one buffer to another
//   Paint:        a whole paint through the toolkit onto a shown window
//   Render:       a whole paint into an off-screen picture
//   Step:         one step: the sprite moves and only its places are shown
// The x_memcpy counter is the time per paint over the time per memcpy.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "AMBncBmp.h"
#include "Forms.h"
#include "TestDisplay.h"

namespace {

std::map<int, double> memcpySeconds;   // by frame width

std::unique_ptr<TBitmap> Picture(int w, int h, bool sprite)
{
    auto b = std::make_unique<TBitmap>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool hole = sprite && (x < 10 || y >= h - 10 || (x + y) % 9 == 0);
            SetPixel(*b, x, y, hole ? clBlack : RGB(x * 3, y * 2, x + y));
        }
    return b;
}

struct Scene {
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    TAMBounceImage* img = nullptr;

    Scene(int w, int h)
    {
        form->SetBorderStyle(bsNone);
        form->SetColor(clBlack);
        form->SetBounds(0, 0, w, h);
        img = new TAMBounceImage(form.get());
        img->SetParent(form.get());
        img->SetBounds(0, 0, w, h);
        img->SetBounce(false);
        img->SetMoveBy(25);
        img->SetBitmap(Picture(250, 100, false).get());
        img->BounceBitmap()->SetBitmap(Picture(150, 176, true).get());
        form->AfterConstruction();
        form->Show();
        PumpEvents(50);
    }
};

template <class Body>
void Timed(benchmark::State& state, int width, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perIteration = seconds / static_cast<double>(state.iterations());
    state.counters["ms"] = perIteration * 1e3;
    if (memcpySeconds.count(width))
        state.counters["x_memcpy"] = perIteration / memcpySeconds[width];
}

void BM_Memcpy(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<std::uint32_t> from(static_cast<size_t>(w) * h, 0x00336699u), to(from.size());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    memcpySeconds[w] = seconds / static_cast<double>(state.iterations());
    state.counters["ms"] = memcpySeconds[w] * 1e3;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(from.size() * 4));
}

void BM_Paint(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Scene scene(w, h);
    Timed(state, w, [&] { scene.img->Repaint(); });
}

void BM_Render(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Scene scene(w, h);
    TBitmap target(w, h);
    Timed(state, w, [&] { RenderControl(scene.img, &target); });
}

void BM_Step(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Scene scene(w, h);
    scene.img->Repaint();
    Timed(state, w, [&] { scene.img->BounceTick(); });
}

}  // namespace

BENCHMARK(BM_Memcpy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
