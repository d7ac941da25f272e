// The resize pass on a generated photo-like RGBA image (fixed seed) of
// 2048 x 2048 or 4096 x 4096 pixels (the benchmark's argument) down to half
// its size with the Lanczos and Mitchell filters, side by side with
// ImageMagick's convert on the same PNG (one thread; its processor time
// for decoding and resizing minus that for decoding alone, the least of five
// runs). Counters: ImageMagick's seconds, a hash of our output (to compare
// builds) and the mean absolute difference per channel between both
// results. bench/image-anchors.sh runs it in fresh processes for the ratio.
//
// Aims: at most ImageMagick's time; under 1 level per channel apart.
#include "photo_image.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Qel::Opt;
using namespace zuoptbench;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuImage;

PhotoFixture& fixture(int size) { return sizedFixture("zuopt_resize_bench", size); }

void resize(benchmark::State& state, int filterType, const char* magickFilter)
{
    const int size = int(state.range(0));
    PhotoFixture& f = fixture(size);
    zuSmartPointer<zuResizeImage> pass = zuAdopt(zuResizeImage::_instantiateFromPool(nullptr));
    pass->setFilterType(filterType);
    // ImageMagick on the same PNG, its decode alone subtracted; measured
    // before ours when ANCHOR_FIRST is set (to alternate the order).
    const std::string in = "convert -limit thread 1 " + f.png;
    const std::string resize = " -filter " + std::string(magickFilter) + " -resize " +
                               std::to_string(size / 2) + "x" + std::to_string(size / 2);
    auto magick = [&] {
        const double plain = processorSeconds(in + " null:");
        state.counters["magick_s"] = processorSeconds(in + resize + " null:") - plain;
    };
    if (anchorFirst()) magick();
    zuSmartPointer<zuImage> ours;
    for (auto _ : state) {
        state.PauseTiming();
        ours = zuAdopt(f.source->copy());
        state.ResumeTiming();
        pass->scale(ours);
    }
    state.counters["hash"] = pixelHash(ours);
    if (!anchorFirst()) magick();
    const std::string out = f.dir + "/magick.png";
    double rms = 0.0, meanAbs = 0.0;
    if (std::system((in + resize + " " + out).c_str()) == 0 &&
        compareImages(ours, loadRGBA(out), rms, meanAbs))
        state.counters["mean_abs_diff"] = meanAbs;
}

void BM_ResizeLanczos(benchmark::State& s) { resize(s, zuResizeImage::LANCZOS3, "Lanczos"); }
void BM_ResizeMitchell(benchmark::State& s) { resize(s, zuResizeImage::MITCHELL, "Mitchell"); }
BENCHMARK(BM_ResizeLanczos)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResizeMitchell)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
