// Full render frames (reset, walk, getOutput) of the common traversal on
// generated scenes, in three sorter modes: walk order, opaque texture sort,
// transparent distance sort. Reports ns per node, the getOutput share and
// the heap allocations of a steady frame.
#include "render_scene.h"

#include <zusg/zuSg.h>

#include "alloc_counter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

using namespace Qel::Sg;
using namespace Qel::Attrs;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;

namespace {

template <class T> zuSmartPointer<T> make() { return zuAdopt(T::_instantiate()); }

struct Scene {
    zuSmartPointer<zuGroup> root;
    std::vector<zuSmartPointer<zuTextureBindAttr>> textures;
};

// Builds the graph as root, groups, attribute sets and geometries. Textures, the triangle list and
// the blend attribute are shared between nodes, while each set has its own material and each
// geometry its own bound.
Scene buildScene(const renderbench::SceneShape& shape)
{
    Scene scene;
    scene.root = make<zuGroup>();
    for (int i = 0; i < shape.textures; ++i) {
        zuSmartPointer<zuTextureBindAttr> bind = make<zuTextureBindAttr>();
        bind->setTexture(make<zuTextureAttr>());
        scene.textures.push_back(bind);
    }
    // One small triangle list shared by every geometry.
    zuSmartPointer<zuGeometryAttr> triangles = make<zuGeometryAttr>();
    triangles->configureVertexArray(Qel::Gfx::zuVertexFormat::kPosition, 3);
    triangles->setPrimitive(3, 1);
    zuSmartPointer<zuBlendStateAttr> blendOn = make<zuBlendStateAttr>();
    blendOn->setState(true);
    // Runs on across groups instead of restarting, so textures, blending and positions follow one
    // numbering. With 10 groups of 100 sets, the first set of the second group is number 100.
    int set = 0;
    for (int g = 0; g < shape.groups; ++g) {
        zuSmartPointer<zuGroup> group = make<zuGroup>();
        for (int s = 0; s < shape.setsPerGroup; ++s, ++set) {
            zuSmartPointer<zuAttrSet> attrs = make<zuAttrSet>();
            // With 4 textures, set 7 takes texture 3. As odd sets also get blending, textures 1
            // and 3 appear on transparent sets and 0 and 2 on opaque ones.
            attrs->appendAttr(scene.textures[size_t(set % shape.textures)]);
            zuSmartPointer<zuMaterialAttr> material = make<zuMaterialAttr>();
            material->setShininess(float(set));
            attrs->appendAttr(material);
            if (renderbench::isTransparentSet(set)) attrs->appendAttr(blendOn);
            for (int k = 0; k < shape.geometriesPerSet; ++k) {
                zuSmartPointer<zuGeometry> geometry = make<zuGeometry>();
                geometry->appendAttr(triangles);
                float c[3];
                renderbench::geometryCentre(set, k, c);
                zuSmartPointer<Qel::Math::zuAABox> box = make<Qel::Math::zuAABox>();
                // The box holds a single point. The triangle list is shared, so this bound is what
                // gives a geometry a place of its own. Set 1 with k = 2 lands at (-12, -7, -57).
                box->extendBy(zuVec3f(c[0], c[1], c[2]));
                geometry->setBound(box);
                attrs->appendChild(geometry);
            }
            group->appendChild(attrs);
        }
        scene.root->appendChild(group);
    }
    return scene;
}

void renderFrames(benchmark::State& state, const renderbench::SceneShape& shape, int sorterMode)
{
    zuZezRegisterForZUBFiles();
    Scene scene = buildScene(shape);
    zuSmartPointer<zuCommonTraversal> t = make<zuCommonTraversal>();
    t->setVisualContext(nullptr);
    // Turns blending off in the traversal's default state, so that the sets without blendOn differ
    // from those that append it.
    static_cast<zuStateAttr*>(t->getDefaultManager()->getDefaultAttr(zuBlendStateAttr::getClassMeta()))
        ->setState(false);
    // The centres lie between -10 and -409 in z, well within the depth range of 1 to 1000.
    t->setPerspective(60, 0, 1.5f, 1, 1000);
    t->getSorter()->setMode(sorterMode);
    t->setUserTimeState(true);
    // The time is fixed before the first frame and left alone, so each frame repeats the same
    // work.
    t->setTime(0);
    // One whole frame, in the order it needs: reset, walk, then output. The inner clock covers
    // getOutput alone, while the benchmark's own timer covers all three. A null argument runs the
    // frame without adding to the sum.
    auto frame = [&](double* outputSeconds) {
        t->reset();
        t->apply(scene.root);
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(t->getOutput());
        if (outputSeconds)
            *outputSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Warm-up frames grow every pool and list once.
    frame(nullptr);
    frame(nullptr);
    size_t allocations = 0;
    {
        // Lives in a block of its own so that it spans exactly one frame, after the warm-up and
        // before the timed loop.
        sgtest::AllocationCount count;
        frame(nullptr);
        allocations = count.count();
    }
    double outputSeconds = 0;
    for (auto _ : state) frame(&outputSeconds);
    const double frames = double(state.iterations());
    state.counters["nodes"] = shape.nodeCount();
    // Multiplied by the frames by hand, because this flag does not scale by iterations. The
    // sets1000 scene has 1 + 10 + 1000 * 11 = 11,011 nodes.
    state.counters["ns_per_node"] = benchmark::Counter(
        double(shape.nodeCount()) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["getOutput_us"] = outputSeconds / frames * 1e6;
    state.counters["allocs_per_frame"] = double(allocations);
    // Describes the last frame run, as the sorter's list is read after the loop.
    state.counters["dlist_entries"] = t->getSorter()->getDisplayList()->getCount();
}

void registerAll()
{
    const struct {
        const char* name;
        int mode;
    } modes[] = {
        {"walkOrder", 0},
        {"opaqueTexture", zuSorter::SORT_OPAQUE_TEXTURE},
        {"transparentDistance", zuSorter::SORT_TRANSPARENT_DISTANCE},
    };
    // Two scenes in three modes give six benchmarks, with names such as Render/sets1000/walkOrder.
    // The lambda copies shape and m, because modes is a local array that is gone when the
    // benchmarks run.
    for (const auto& shape : renderbench::kScenes)
        for (const auto& m : modes)
            benchmark::RegisterBenchmark((std::string("Render/") + shape.name + "/" + m.name).c_str(),
                                         [shape, m](benchmark::State& s) { renderFrames(s, shape, m.mode); })
                ->Unit(benchmark::kMillisecond);
}

// The comma expression turns a void call into an initialiser, so registration happens while
// statics are set up. The value itself has no use.
const int registered = (registerAll(), 0);

} // namespace

// Supplies main, which runs after the static initialisation that registered the benchmarks.
BENCHMARK_MAIN();
