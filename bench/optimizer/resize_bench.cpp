// The resize pass on a generated 2048 x 2048 photo-like RGBA image (fixed
// seed) down to 1024 x 1024 with the Lanczos and Mitchell filters, side by
// side with ImageMagick's convert on the same PNG (one thread, a plain
// decode/encode run subtracted). Reports the mean absolute difference per
// channel between both results.
//
// Aims: within 2x of ImageMagick's time; under 1 level per channel apart.
#include "photo_image.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Qel::Opt;
using namespace zuoptbench;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuImage;

PhotoFixture& fixture()
{
    static PhotoFixture f("zuopt_resize_bench");
    return f;
}

void resize(benchmark::State& state, int filterType, const char* magickFilter)
{
    PhotoFixture& f = fixture();
    zuSmartPointer<zuResizeImage> pass = zuAdopt(zuResizeImage::_instantiateFromPool(nullptr));
    pass->setFilterType(filterType);
    zuSmartPointer<zuImage> ours;
    for (auto _ : state) {
        ours = zuAdopt(f.source->copy());
        pass->scale(ours);
    }
    // ImageMagick on the same PNG, its decode/encode alone subtracted.
    const std::string in = "convert -limit thread 1 " + f.png;
    const std::string out = f.dir + "/magick.png";
    const double plain = seconds(in + " " + f.dir + "/plain.png");
    const double filtered = seconds(in + " -filter " + magickFilter + " -resize 1024x1024 " + out);
    state.counters["magick_plain_s"] = plain;
    state.counters["magick_resize_s"] = filtered;
    state.counters["magick_s"] = filtered - plain;
    double rms = 0.0, meanAbs = 0.0;
    if (filtered >= 0 && compareImages(ours, loadRGBA(out), rms, meanAbs))
        state.counters["mean_abs_diff"] = meanAbs;
}

void BM_ResizeLanczos(benchmark::State& s) { resize(s, zuResizeImage::LANCZOS3, "Lanczos"); }
void BM_ResizeMitchell(benchmark::State& s) { resize(s, zuResizeImage::MITCHELL, "Mitchell"); }
BENCHMARK(BM_ResizeLanczos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResizeMitchell)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
