// Bump-map shading on the processor (dot3 colours and emboss coordinates)
// for 10,000 and 100,000 vertices under 1, 4 and 8 lights, and the
// per-frame light and texture matrices of 100 projective shadows. The
// engine's own rules: no outside reference.
#include <zusg/zuSg.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace Qel::Sg;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuVertexFormat;

// Times per-frame shader work that runs on the processor, with no visual context. The two bump-map
// benchmarks build a scene of one point grid under a shader, run one frame through the traversal
// in the constructor, and then call a single compute method repeatedly on that prepared state. The
// shadow benchmark needs no traversal: it fills a list of shaders with differing lights and
// updates their matrices from one fixed inverse view matrix.
template <class T> zuSmartPointer<T> make() { return zuAdopt(T::_instantiate()); }

// A grid of about `vertices` vertices in the plane z = 0 with tangent frames.
zuSmartPointer<zuGeometry> grid(int vertices)
{
    // The root is cut to a whole number, so 10,000 gives 100 * 100 exactly, while 100,000 gives
    // 316 * 316 = 99,856.
    const int side = int(std::sqrt(double(vertices)));
    // The 2 in the texture field asks for two coordinate sets: set 0 is filled below, and set 1 is
    // the one the shader gets as its reserved set.
    const uint32_t format = zuVertexFormat::kPosition | zuVertexFormat::kNormal | zuVertexFormat::kTangent |
                            zuVertexFormat::kBinormal | (2u << zuVertexFormat::kTextureShift);
    auto drawable = make<Qel::Attrs::zuGeometryAttr>();
    drawable->configureVertexArray(format, side * side);
    drawable->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_POINTS, side * side);
    Qel::Gfx::zuVertexArray* va = drawable->getVertexArray();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int i = y * side + x;
            // The height ripples between -1 and 1, but the tangent frame stays on the axes for
            // every vertex, with tangent x binormal = normal.
            va->setPosition(i, {float(x), float(y), std::sin(float(x + y) * 0.1f)});
            va->setNormal(i, {0, 0, 1});
            va->setTangent(i, {1, 0, 0});
            va->setBinormal(i, {0, 1, 0});
            va->setTextureCoord(0, i, Qel::Math::zuVec2f(float(x) / float(side), float(y) / float(side)));
        }
    auto g = make<zuGeometry>();
    g->appendAttr(drawable);
    return g;
}

struct BumpScene {
    zuSmartPointer<zuCommonTraversal> traversal = make<zuCommonTraversal>();
    zuSmartPointer<zuBumpMapShader> shader = make<zuBumpMapShader>();

    // The frame at the end must come after the texture, lights and grid are in place, because the
    // benchmarks call the compute methods directly and rely on what that frame gathered.
    BumpScene(int vertices, int lights)
    {
        traversal->setVisualContext(nullptr);
        traversal->setUserTimeState(true);
        auto heights = make<Qel::Gfx::zuImage>();
        heights->allocateImageMemory(64, 64, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_A_8);
        auto texture = make<Qel::Attrs::zuTextureAttr>();
        texture->setImage(heights);
        auto bind = make<Qel::Attrs::zuTextureBindAttr>();
        bind->setTexture(texture);
        shader->setBumpTexture(bind);
        shader->setBumpTextureCoordIndex(0);
        shader->setReservedTextureCoordIndex(1);
        // The count comes first, then each index below it gets a light; eight lights stand at x =
        // 0 to 70 in steps of 10.
        shader->setLightCount(lights);
        for (int i = 0; i < lights; ++i) {
            shader->setLightPosition(i, {float(10 * i), 50, 40});
            shader->setLightIntensity(i, 0.5f);
        }
        shader->appendChild(grid(vertices));
        // One frame gathers the geometry and makes the shader's copies.
        traversal->reset();
        traversal->apply(shader);
        traversal->getOutput();
    }
};

void BM_BumpDot3Colours(benchmark::State& state)
{
    BumpScene scene(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) scene.shader->computeColorForDot3(scene.traversal);
    // Items are vertices, not vertex-light pairs, so the rate at 8 lights covers the work of all
    // eight on each vertex.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BumpDot3Colours)
    ->ArgNames({"vertices", "lights"})
    ->ArgsProduct({{10000, 100000}, {1, 4, 8}})
    ->Unit(benchmark::kMicrosecond);

void BM_BumpEmbossCoordinates(benchmark::State& state)
{
    BumpScene scene(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) scene.shader->computeReservedTextureCoord(scene.traversal);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BumpEmbossCoordinates)
    ->ArgNames({"vertices", "lights"})
    ->ArgsProduct({{10000, 100000}, {1, 4, 8}})
    ->Unit(benchmark::kMicrosecond);

void BM_ProjectiveShadowMatrices(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<zuSmartPointer<zuProjectiveShadowShader>> shadows;
    for (int i = 0; i < count; ++i) {
        auto s = make<zuProjectiveShadowShader>();
        s->setLightPosition({float(i), 20, float(i % 7)});
        s->setLightDirection({0.1f, -1, 0.05f});
        // Odd indices are orthographic, so 100 shadows split evenly between the two projections.
        s->setUseOrthographic(i % 2 == 1);
        shadows.push_back(s);
    }
    zuMatrix44f viewInverse = zuMatrix44f::identity();
    viewInverse.setTranslation(3, 4, 30);
    for (auto _ : state) {
        for (auto& s : shadows) s->updateMatrices(viewInverse);
        // Reading one element of the last shadow's matrix keeps the result in use; back() needs a
        // list that is not empty, which the argument of 100 ensures.
        benchmark::DoNotOptimize(shadows.back()->getViewToLightTextureMatrix()->getMatrix()[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ProjectiveShadowMatrices)->ArgName("shadows")->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
