// The mip-map pass building the full chain (12 levels) of a generated
// 2048 x 2048 photo-like RGBA texture (fixed seed) with the Gaussian filter.
//
// Aim: the whole chain under 1 s.
#include "photo_image.h"

#include <zuoptext/zuOptExtension.h>

#include <zucore/zuTextureAttrs.h>

#include <benchmark/benchmark.h>

namespace {

using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuImage;
using Qel::OptExtension::zuUseMipmap;

void BM_MipChainGaussian2048(benchmark::State& state)
{
    Qel::zuOptExtensionLibrary_zezRegister();
    zuSmartPointer<zuImage> source = zuoptbench::photoLike();
    zuSmartPointer<zuUseMipmap> pass = zuAdopt(zuUseMipmap::_instantiate());
    int levels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zuSmartPointer<Qel::Attrs::zuTextureAttr> texture =
            zuAdopt(Qel::Attrs::zuTextureAttr::_instantiate());
        texture->setImage(zuAdopt(source->copy()), 0);
        texture->setMipmapTag(1);
        state.ResumeTiming();
        pass->visitor(texture);
        levels = texture->getImageCount();
    }
    state.counters["levels"] = levels;
}
BENCHMARK(BM_MipChainGaussian2048)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
