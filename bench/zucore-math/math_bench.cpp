// One million vertices through a matrix; a 2048 x 2048 image resampled and
// converted.
#include <zucore/zuAttr.h>

#include <benchmark/benchmark.h>

#include <vector>

using namespace Qel::Core;
using namespace Qel::Math;
using namespace Qel::Gfx;

namespace {

constexpr int kVertices = 1000000;

// Both point benchmarks take their matrix from here, so their timings compare the same transform.
zuMatrix44f someTransform()
{
    zuMatrix44f m;
    m.makeRotation(30, 45, 60);
    m.preScale(2, 2, 2);
    m.setTranslation(1, 2, 3);
    return m;
}

// The whole array goes through a single call; BM_TransformPointsOneByOne does the same work with a
// call per point. Both arrays are allocated before the loop, so no allocation is timed.
void BM_TransformPointsBatch(benchmark::State& state)
{
    std::vector<zuVec3f> in(kVertices), out(kVertices);
    // Varied but repeatable points: i = 123456 gives (456, 123, 4).
    for (int i = 0; i < kVertices; ++i) in[size_t(i)].set(float(i % 1000), float(i / 1000), float(i % 7));
    const zuMatrix44f m = someTransform();
    for (auto _ : state) {
        m.transformPoints(in.data(), out.data(), kVertices);
        benchmark::DoNotOptimize(out.data());
        // Together with DoNotOptimize on the pointer, this makes the compiler treat the output as
        // read, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_TransformPointsBatch)->Unit(benchmark::kMillisecond);

void BM_TransformPointsOneByOne(benchmark::State& state)
{
    std::vector<zuVec3f> in(kVertices), out(kVertices);
    // The same points as in the batch benchmark; a change to one fill belongs in the other too.
    for (int i = 0; i < kVertices; ++i) in[size_t(i)].set(float(i % 1000), float(i / 1000), float(i % 7));
    const zuMatrix44f m = someTransform();
    for (auto _ : state) {
        for (int i = 0; i < kVertices; ++i) out[size_t(i)] = m.transformPoint(in[size_t(i)]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_TransformPointsOneByOne)->Unit(benchmark::kMillisecond);

// A geometry attribute of a million vertices with normals: positions as
// points, normals with the inverse transpose and normalised again.
void BM_GeometryTransformVertices(benchmark::State& state)
{
    zuSmartPointer<Qel::Attrs::zuGeometryAttr> g = zuAdopt(Qel::Attrs::zuGeometryAttr::_instantiate());
    // The array is sized before the fill below, which writes up to index kVertices - 1.
    g->configureVertexArray(zuVertexFormat::make(true, true, false), kVertices);
    for (int i = 0; i < kVertices; ++i) {
        g->getVertexArray()->setPosition(i, {float(i % 1000), float(i / 1000), 0});
        g->getVertexArray()->setNormal(i, {0, 0, 1});
    }
    zuMatrix44f m;
    m.makeRotation(1, {0, 0, 1});
    // There is no separate output, so each pass starts from the vertices the last one left. A pure
    // rotation keeps lengths, so the values do not grow however many iterations run.
    for (auto _ : state) g->transformVertices(m);
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_GeometryTransformVertices)->Unit(benchmark::kMillisecond);

// Builds the pattern in 32-bit RGBA and converts it afterwards, so every format starts from the
// same picture.
zuSmartPointer<zuImage> bigImage(int format)
{
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    img->allocateImageMemory(2048, 2048, ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    uint8_t* p = img->getPixels();
    // Takes bits 24 to 31 of the product, which gives uneven bytes that are the same on every run:
    // i = 1 gives 158 and i = 2 gives 60.
    for (size_t i = 0; i < img->getByteSize(); ++i) p[i] = uint8_t((i * 2654435761u) >> 24);
    if (format != ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) img->convert(format);
    return img;
}

// Resamples a fresh 2048 x 2048 copy to the size given (down and up).
void BM_Resample2048(benchmark::State& state)
{
    // The second argument is the pixel format and the first the target side, in the order of the
    // Args rows below.
    const int format = int(state.range(1));
    zuSmartPointer<zuImage> src = bigImage(format);
    const int side = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Resampling changes the image itself, so each pass needs a new copy at full size; the
        // copying is left out of the timing.
        zuSmartPointer<zuImage> img = zuAdopt(src->copy());
        state.ResumeTiming();
        benchmark::DoNotOptimize(img->resample(side, side));
    }
    // Counts output pixels: 1,048,576 a pass for side 1024 and 16,777,216 for 4096.
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
// One reduction and one enlargement in 32-bit pixels, then the same reduction in 16-bit pixels to
// compare formats.
BENCHMARK(BM_Resample2048)
    ->Args({1024, ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32})
    ->Args({4096, ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32})
    ->Args({1024, ZU_GFX_TEXTURE_FORMAT_RGB_565_16})
    ->Unit(benchmark::kMillisecond);

void BM_Convert2048RgbaTo565(benchmark::State& state)
{
    zuSmartPointer<zuImage> src = bigImage(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    for (auto _ : state) {
        state.PauseTiming();
        // A converted image is no longer RGBA, so each pass converts its own untimed copy.
        zuSmartPointer<zuImage> img = zuAdopt(src->copy());
        state.ResumeTiming();
        benchmark::DoNotOptimize(img->convert(ZU_GFX_TEXTURE_FORMAT_RGB_565_16));
    }
    state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}
BENCHMARK(BM_Convert2048RgbaTo565)->Unit(benchmark::kMillisecond);

} // namespace
