// Reading a PNG file: a generated photo-like RGBA image (fixed seed) of
// 2048 x 2048 or 4096 x 4096 pixels (the benchmark's argument), saved by the
// core, loaded by zuImage::load, side by side with ImageMagick's convert
// reading the same file (one thread; its processor time for reading the
// file minus that for a run that reads no file, the least of five runs).
// Counters: ImageMagick's seconds and a hash of the pixels we read.
// bench/image-anchors.sh runs it in fresh processes for the ratio.
//
// Aim: at most ImageMagick's time.
#include "photo_image.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zuoptbench;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuImage;

PhotoFixture& fixture(int size) { return sizedFixture("zuopt_png_read_bench", size); }

void BM_ReadPng(benchmark::State& state)
{
    PhotoFixture& f = fixture(int(state.range(0)));
    auto magick = [&] {
        const double empty = processorSeconds("convert -limit thread 1 -size 1x1 xc:black null:");
        state.counters["magick_s"] = processorSeconds("convert -limit thread 1 " + f.png + " null:") - empty;
    };
    if (anchorFirst()) magick();
    zuSmartPointer<zuImage> image;
    for (auto _ : state) {
        image = zuAdopt(zuImage::_instantiateFromPool(nullptr));
        if (!image->load(f.png.c_str())) state.SkipWithError("the PNG cannot be read");
    }
    state.counters["hash"] = pixelHash(image);
    if (!anchorFirst()) magick();
}
BENCHMARK(BM_ReadPng)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
