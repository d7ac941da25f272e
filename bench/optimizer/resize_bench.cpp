// The resize pass on a generated 2048 x 2048 photo-like RGBA image (fixed
// seed) down to 1024 x 1024 with the Lanczos and Mitchell filters, side by
// side with ImageMagick's convert on the same PNG (one thread, a plain
// decode/encode run subtracted). Reports the mean absolute difference per
// channel between both results.
//
// Aims: within 2x of ImageMagick's time; under 1 level per channel apart.
#include <zuopt/zuOpt.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace Qel::Opt;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuImage;

constexpr int kSize = 2048;

// Smooth gradients, soft blobs and fine grain, as in a photograph.
zuSmartPointer<zuImage> photoLike()
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    struct Blob {
        double x, y, r, c[4];
    };
    std::vector<Blob> blobs(40);
    for (Blob& b : blobs)
        b = {u(rng) * kSize, u(rng) * kSize, 40 + u(rng) * 300, {u(rng), u(rng), u(rng), u(rng)}};
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    img->allocateImageMemory(kSize, kSize, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    std::normal_distribution<double> grain(0.0, 4.0);
    uint8_t* p = img->getPixels();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x, p += 4) {
            double c[4] = {0.3 + 0.2 * std::sin(x * 0.003), 0.4 + 0.2 * std::cos(y * 0.004), 0.5, 0.8};
            for (const Blob& b : blobs) {
                const double d2 = ((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) / (b.r * b.r);
                if (d2 < 9) {
                    const double w = std::exp(-d2);
                    for (int k = 0; k < 4; ++k) c[k] = c[k] * (1 - w) + b.c[k] * w;
                }
            }
            for (int k = 0; k < 4; ++k) p[k] = uint8_t(std::clamp(c[k] * 255.0 + grain(rng), 0.0, 255.0));
        }
    return img;
}

struct Fixture {
    zuSmartPointer<zuImage> source;
    std::string dir, png;
    Fixture()
    {
        Qel::Sg::zuZezRegisterForZUBFiles();
        Qel::libZUOpt_zezRegister();
        source = photoLike();
        dir = (std::filesystem::temp_directory_path() / "zuopt_resize_bench").string();
        std::filesystem::create_directories(dir);
        png = dir + "/source.png";
        source->saveAsPNG(png.c_str());
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The shortest of five runs of the command; -1 when it fails.
double seconds(const std::string& command)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) return -1.0;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void resize(benchmark::State& state, int filterType, const char* magickFilter)
{
    Fixture& f = fixture();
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
    zuSmartPointer<zuImage> theirs = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    if (filtered >= 0 && theirs->load(out.c_str()) &&
        theirs->convert(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) &&
        theirs->getWidth() == ours->getWidth() && theirs->getHeight() == ours->getHeight()) {
        double sum = 0.0;
        const size_t n = ours->getMemorySize();
        for (size_t i = 0; i < n; ++i)
            sum += std::abs(int(ours->getPixels()[i]) - int(theirs->getPixels()[i]));
        state.counters["mean_abs_diff"] = sum / double(n);
    }
}

void BM_ResizeLanczos(benchmark::State& s) { resize(s, zuResizeImage::LANCZOS3, "Lanczos"); }
void BM_ResizeMitchell(benchmark::State& s) { resize(s, zuResizeImage::MITCHELL, "Mitchell"); }
BENCHMARK(BM_ResizeLanczos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResizeMitchell)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
