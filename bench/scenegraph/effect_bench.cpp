// Effect shaders on the processor: a sphere map generated from six faces
// (256, 512 and 1024 texels a side), and the cartoon shading and outline
// coordinates of one frame for 10,000 and 100,000 vertices. The rules are
// the engine's own, so there is no outside reference.
#include <zusg/zuSg.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace Qel::Sg;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;

namespace {

template <class T> zuSmartPointer<T> make() { return zuAdopt(T::_instantiate()); }

void registerOnce()
{
    static bool ready = [] {
        Qel::Sg::zuZezRegisterForZUBFiles();
        zuCommonTraversal::zezRegister();
        return true;
    }();
    (void)ready;
}

// A cube of six RGB faces with a gradient each.
zuSmartPointer<Qel::Attrs::zuTextureCubeAttr> gradientCube(int size)
{
    zuSmartPointer<Qel::Attrs::zuTextureCubeAttr> cube = make<Qel::Attrs::zuTextureCubeAttr>();
    for (int f = 0; f < 6; ++f) {
        zuSmartPointer<Qel::Gfx::zuImage> face = make<Qel::Gfx::zuImage>();
        face->allocateImageMemory(size, size, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
        uint8_t* p = face->getPixels();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, p += 3) {
                p[0] = uint8_t(40 * f);
                p[1] = uint8_t(255 * x / size);
                p[2] = uint8_t(255 * y / size);
            }
        cube->setCubeImage(f, face);
    }
    return cube;
}

void BM_SphereMapGeneration(benchmark::State& state)
{
    registerOnce();
    const int size = int(state.range(0));
    auto cube = gradientCube(size);
    for (auto _ : state) {
        cube->setImage(nullptr, 0);
        benchmark::DoNotOptimize(zuCreateSphereMap(cube));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(size) * size);
    state.counters["texels"] = double(size) * size;
}
BENCHMARK(BM_SphereMapGeneration)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// One geometry of `count` vertices on a sphere, with two coordinate sets.
zuSmartPointer<zuGeometry> sphereMesh(int count)
{
    zuSmartPointer<zuGeometry> g = make<zuGeometry>();
    zuSmartPointer<Qel::Attrs::zuGeometryAttr> attr = make<Qel::Attrs::zuGeometryAttr>();
    attr->configureVertexArray(Qel::Gfx::zuVertexFormat::make(true, true, false, 2), count);
    Qel::Gfx::zuVertexArray* va = attr->getVertexArray();
    for (int i = 0; i < count; ++i) {
        const float a = 0.001f * float(i), b = 0.37f * float(i);
        const zuVec3f n(std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a));
        va->setNormal(i, n);
        va->setPosition(i, zuVec3f(n.x, n.y, n.z - 10.f));
    }
    g->appendAttr(attr);
    return g;
}

void BM_CartoonCoordinates(benchmark::State& state)
{
    registerOnce();
    const int count = int(state.range(0));
    zuSmartPointer<zuCommonTraversal> t = make<zuCommonTraversal>();
    t->setVisualContext(nullptr);
    auto shader = make<zuCartoonShader>();
    shader->setShadeTextureCoordIndex(0);
    shader->setOutlineTextureCoordIndex(1);
    shader->setLightPosition(zuVec4f(5.f, 5.f, 0.f, 1.f));
    auto mesh = sphereMesh(count);
    t->reset();
    shader->appendGeometry(mesh, nullptr);
    for (auto _ : state) shader->computeShading(t);
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}
BENCHMARK(BM_CartoonCoordinates)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
