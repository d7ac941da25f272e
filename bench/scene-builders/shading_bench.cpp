// Textures of the scene builders: addTextureMap of non-power-of-two RGBA
// pictures in memory (copied into power-of-two images, resampled) from
// 300 x 200 to 3000 x 2000, side by side with ImageMagick's convert
// resizing the same picture to the same size (one thread, its plain
// decode/encode run subtracted); and the cube texture plus sphere map that
// an environment channel makes from six 512 x 512 faces.
//
// Aim: resampling within 2x of ImageMagick's time.
#include "../optimizer/photo_image.h"

#include <zuexp/zuExportCommon.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Qel::Exp;
using namespace zuoptbench;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuImage;

PhotoFixture& fixture()
{
    static PhotoFixture f("zuexp_shading_bench");
    static bool registered = (Qel::libZUExportCommon_zezRegister(), true);
    (void)registered;
    return f;
}

// The photo resampled to width x height (the benchmark's input picture).
zuSmartPointer<zuImage> pictureOf(int width, int height)
{
    zuSmartPointer<zuImage> p = zuAdopt(fixture().source->copy());
    p->resample(width, height);
    return p;
}

void addTextureMap(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    PhotoFixture& f = fixture();
    zuSmartPointer<zuImage> picture = pictureOf(w, h);
    zuImpTexture record;
    record.pixels = picture->getPixels();
    record.width = w;
    record.height = h;
    record.setName("picture");
    zuSmartPointer<zuImpStringId> id = zuImpMakeStringId("picture");
    int outW = 0, outH = 0;
    for (auto _ : state) {
        zuSmartPointer<zuImpSceneGraphBuilder> root =
            zuAdopt(zuImpSceneGraphBuilder::_instantiateFromPool(nullptr));
        zuImpTextureMapBuilder* pool = root->getTextureMapPool();
        if (!pool->addTextureMap(record, id)) state.SkipWithError("no texture");
        zuImage* image = pool->getTexBind(id.get())->getTexture()->getImage(0);
        outW = image->getWidth(), outH = image->getHeight();
    }
    // ImageMagick on the same picture, to the same size.
    const std::string png = f.dir + "/picture.png";
    picture->saveAsPNG(png.c_str());
    const std::string in = "convert -limit thread 1 " + png;
    const double plain = seconds(in + " " + f.dir + "/plain.png");
    const std::string size = std::to_string(outW) + "x" + std::to_string(outH) + "!";
    const double resized = seconds(in + " -resize " + size + " " + f.dir + "/magick.png");
    const double bilinear = seconds(in + " -filter Triangle -resize " + size + " " + f.dir + "/triangle.png");
    state.counters["magick_s"] = resized - plain;
    state.counters["magick_triangle_s"] = bilinear - plain;
    state.counters["magick_plain_s"] = plain;
}
BENCHMARK(addTextureMap)
    ->Args({300, 200})
    ->Args({1000, 700})
    ->Args({1500, 1000})
    ->Args({3000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void cubeAndSphereMap(benchmark::State& state)
{
    fixture();
    zuSmartPointer<zuImpSceneGraphBuilder> root =
        zuAdopt(zuImpSceneGraphBuilder::_instantiateFromPool(nullptr));
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    zuSmartPointer<zuImpReflectionShaderChannel> channel =
        zuAdopt(zuImpReflectionShaderChannel::_instantiateFromPool(nullptr));
    for (int i = 0; i < zuImpEnvironmentChannel::kFaceCount; ++i) {
        zuSmartPointer<zuImage> face = pictureOf(512, 512);
        zuImpTexture record;
        record.pixels = face->getPixels();
        record.width = record.height = 512;
        const std::string name = "face" + std::to_string(i);
        zuSmartPointer<zuImpStringId> id = zuImpMakeStringId(name.c_str());
        pool->addTextureMap(record, id);
        channel->setCubeFaceTexture(zuImpEnvironmentChannel::CubeFace(i), id, float(90 * i));
    }
    for (auto _ : state) {
        zuSmartPointer<Qel::Attrs::zuTextureCubeAttr> cube = channel->createCubeAttr(root);
        if (!cube || !cube->getImage(0)) state.SkipWithError("no cube");
        benchmark::DoNotOptimize(cube.get());
    }
}
BENCHMARK(cubeAndSphereMap)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
