// The colour quantiser on a generated 2048 x 2048 photo-like RGBA image
// (fixed seed): 256 colours with Floyd-Steinberg dithering, side by side
// with ImageMagick's convert on the same PNG (one thread, `-dither
// FloydSteinberg -colors 256`, a plain decode/encode run subtracted).
// Reports the RMS error of both palettized images against the source, over
// all four channels. A 16-colour run and DXT1/DXT3 encoding are timed too,
// DXT1 (on an opaque copy) beside ImageMagick's DDS writer.
//
// Aims: within 2x of ImageMagick's time; an RMS within 1.25x of its RMS.
#include "photo_image.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace Qel::Opt;
using namespace zuoptbench;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuImage;

PhotoFixture& fixture()
{
    static PhotoFixture f("zuopt_quantize_bench");
    return f;
}

void quantize(benchmark::State& state, int format, int colours)
{
    PhotoFixture& f = fixture();
    zuSmartPointer<zuImage> ours;
    float l2 = 0.0f, lInf = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        ours = zuAdopt(f.source->copy());
        zuSmartPointer<zuQuantizeImage> q = zuAdopt(zuQuantizeImage::_instantiate());
        state.ResumeTiming();
        state.counters["colours"] = q->quantize(ours, format, true, l2, lInf);
    }
    double rms = 0.0, meanAbs = 0.0;
    if (compareImages(ours, f.source, rms, meanAbs)) state.counters["rms"] = rms;
    state.counters["max_error"] = lInf;

    const std::string in = "convert -limit thread 1 " + f.png;
    const std::string out = f.dir + "/magick.png";
    const double plain = seconds(in + " " + f.dir + "/plain.png");
    const double quantised =
        seconds(in + " -dither FloydSteinberg -colors " + std::to_string(colours) + " " + out);
    state.counters["magick_plain_s"] = plain;
    state.counters["magick_quantize_s"] = quantised;
    state.counters["magick_s"] = quantised - plain;
    if (quantised >= 0 && compareImages(loadRGBA(out), f.source, rms, meanAbs))
        state.counters["magick_rms"] = rms;
}

// An opaque copy of the source for DXT1, which keeps one alpha bit.
zuSmartPointer<zuImage> dxtSource(int format)
{
    zuSmartPointer<zuImage> img = zuAdopt(fixture().source->copy());
    if (format == Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_DXT1)
        for (size_t i = 3; i < img->getByteSize(); i += 4) img->getPixels()[i] = 255;
    return img;
}

void dxt(benchmark::State& state, int format)
{
    PhotoFixture& f = fixture();
    zuSmartPointer<zuImage> source = dxtSource(format), ours;
    for (auto _ : state) {
        state.PauseTiming();
        ours = zuAdopt(source->copy());
        state.ResumeTiming();
        ours->convert(format);
    }
    double rms = 0.0, meanAbs = 0.0;
    if (compareImages(ours, source, rms, meanAbs)) state.counters["rms"] = rms;
    if (format != Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_DXT1) return;
    // ImageMagick's DDS writer (DXT1, no mip-maps) on the same opaque PNG,
    // read back through its DDS reader.
    const std::string png = f.dir + "/opaque.png", dds = f.dir + "/magick.dds", back = f.dir + "/back.png";
    source->saveAsPNG(png.c_str());
    const std::string in = "convert -limit thread 1 " + png;
    const double plain = seconds(in + " " + f.dir + "/plain.png");
    const double encoded = seconds(in + " -define dds:compression=dxt1 -define dds:mipmaps=0 " + dds);
    state.counters["magick_plain_s"] = plain;
    state.counters["magick_dxt1_s"] = encoded;
    if (encoded >= 0 && std::system(("convert " + dds + " " + back).c_str()) == 0 &&
        compareImages(loadRGBA(back), source, rms, meanAbs))
        state.counters["magick_rms"] = rms;
}

void BM_Quantize256Dithered(benchmark::State& s) { quantize(s, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_X_8, 256); }
void BM_Quantize16Dithered(benchmark::State& s) { quantize(s, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_X_4, 16); }
void BM_EncodeDXT1(benchmark::State& s) { dxt(s, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_DXT1); }
void BM_EncodeDXT3(benchmark::State& s) { dxt(s, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_DXT3); }
BENCHMARK(BM_Quantize256Dithered)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Quantize16Dithered)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeDXT1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeDXT3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
