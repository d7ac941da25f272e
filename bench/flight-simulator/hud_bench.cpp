// Drawing the head-up display: one frame of the shipped F16 layout in
// level flight and in a 45-degree bank, onto a canvas that only counts
// its calls. Reports canvas calls and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <QFile>

#include <atomic>
#include <cstdlib>
#include <numbers>

#include "cpl/util/lexer.h"
#include "cpl/util/registry.h"
#include "volantra/HUDRenderer.h"

// Counts every heap allocation of the process (operator new and Qt's
// containers both end in malloc).
static std::atomic<long> allocations{0};
// These are glibc's own names for its allocator. The replacements below call them because calling
// malloc from inside malloc would recurse without end; the benchmark therefore needs glibc.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
// A definition in the program takes the place of the library's for shared libraries too, which is
// how allocations inside Qt are seen. free needs no replacement, since the memory still comes from
// glibc's allocator.
extern "C" void* malloc(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t n, std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t size)
{
    // Counts as one allocation even when the block is resized where it stands.
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

namespace {

using namespace nuvra::volantra;

// Draws nothing, so the measured time is that of working out the layout and its texts, not of
// rendering.
class CountingCanvas : public nuvra::vorn::HUDCanvas {
public:
    void drawLine(double, double, std::uint32_t, double, double, std::uint32_t) override { ++calls; }
    void drawTriangle(double, double, std::uint32_t, double, double, std::uint32_t, double, double,
                      std::uint32_t) override
    {
        ++calls;
    }
    void drawText(double, double, std::uint32_t, const QString& text, int, float) override
    {
        ++calls;
        benchmark::DoNotOptimize(text.size());
    }
    void setTransform(const nuvra::Mat4d&) override { ++calls; }
    void setLineStyle(double, bool) override { ++calls; }
    void resetTransform() override { ++calls; }

    long calls = 0;
};

HUDLayout shippedF16Layout()
{
    cpl::util::registry reg;
    const cpl::util::syntax syn = cpl::util::bracket_syntax();
    // The data folder is a string literal that the compiler joins to the file name.
    reg.read_from_file(VOLANTRA_DATA "/f16/hud.ini", syn.lexer_style, syn.parser_style);
    HUDLayout layout;
    readLayout(reg, layout);
    return layout;
}

// Cruise at 160 m/s and 3000 m, a little climb and sideslip, all switches on.
HudFrame cruise(double bankDegrees)
{
    HudFrame f;
    f.visible = f.hudEnabled = f.showControls = true;
    f.viewportWidth = 1280;
    HudReadouts& r = f.readouts;
    r.equivalentAirspeed = 160;
    r.altitude = 3000;
    r.yaw = 1.2;
    r.pitch = 0.05;
    // The readouts hold angles in radians: a bank of 45 degrees becomes about 0.785.
    r.roll = bankDegrees * std::numbers::pi / 180;
    r.velocityBody = {160, 1, -2};
    r.acceleration = {0.5, 0.3, -9.8};
    r.climbRate = 2.5;
    r.controls = {0.1, -0.05, 0, 0, 0.333, 1};
    r.power0 = 0.7;
    return f;
}

void drawFrames(benchmark::State& state, double bankDegrees)
{
    // Layout and frame are prepared before the loop, so reading the configuration enters neither
    // the time nor the allocation count.
    const HUDLayout layout = shippedF16Layout();
    const HudFrame frame = cruise(bankDegrees);
    CountingCanvas canvas;
    // The context holds only a pointer to the canvas, which must outlive it. Its width of 1280
    // matches the viewport width in the frame.
    const nuvra::vorn::HUDDrawContext context{&canvas, 1280, 720, 1.0};
    long frames = 0, allocated = 0;
    for (auto _ : state) {
        // The counter covers the whole process, so only the difference across drawHud is added up;
        // allocations made by the benchmark library between frames stay out.
        const long before = allocations.load(std::memory_order_relaxed);
        drawHud(layout, frame, context);
        allocated += allocations.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    // Both totals run over all frames: 300 calls in 3 frames would report 100. The divisor falls
    // back to 1 so that a run without frames does not divide by zero.
    state.counters["canvas_calls_per_frame"] = double(canvas.calls) / double(frames ? frames : 1);
    state.counters["allocations_per_frame"] = double(allocated) / double(frames ? frames : 1);
}

void BM_DrawHudLevel(benchmark::State& s) { drawFrames(s, 0); }
void BM_DrawHudBank45(benchmark::State& s) { drawFrames(s, 45); }

} // namespace

BENCHMARK(BM_DrawHudLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawHudBank45)->Unit(benchmark::kMicrosecond);
