// Interpreted shaders: configuring 1,000 shaders from one description with
// and without the factory's file cache, and one frame of 1,000 shaded nodes
// (each a movie shader over one geometry).
#include <zusg/zuSg.h>

#include <zucore/ZezCore.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Qel::Sg;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;

namespace {

// Sets both the number of shaders built and the items counted per iteration, so the reported rate
// is in shaders per second.
constexpr int kShaders = 1000;

template <class T> zuSmartPointer<T> make() { return zuAdopt(T::_instantiate()); }

// Prepares the registry once and then looks the factory up by name on each call. The result can be
// null, which both users check before going on.
zuShaderFactory* movieFactory()
{
    // A static local runs its initialiser on the first call only. The order inside matters: the
    // path must be in the registry before the factory list is refreshed, or the refresh would not
    // see it.
    static bool ready = [] {
        Qel::Sg::zuZezRegisterForZUBFiles();
        Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry();
        r->setValue(r->findSection("Shaders", true), "shaderFilePath", ZUSG_SHADER_DATA);
        zuIniShaderManager::refreshFactoryList();
        return true;
    }();
    (void)ready;
    return zuShaderInfo::getSystemInfo()->findFactory("MovieShader");
}

// Makes a shader ready to configure, with the factory and the tint mapping set on its data and one
// geometry below it. The factory is shared, while the mapping object and the geometry are new for
// each shader.
zuSmartPointer<zuInterpretedShader> movieShader(zuShaderFactory* factory)
{
    zuSmartPointer<zuInterpretedShader> s = make<zuInterpretedShader>();
    s->getInterpretedData()->setFactory(factory);
    s->getInterpretedData()->getObjectMappings()->add("tint", make<Qel::Utils::zuVec4fObject>());
    zuSmartPointer<zuGeometry> g = make<zuGeometry>();
    g->appendAttr(make<Qel::Attrs::zuGeometryAttr>());
    s->appendChild(g);
    return s;
}

// Both cache benchmarks run through here and differ in the mode alone. The shaders are built once,
// before the loop, so their construction is not timed.
void configure(benchmark::State& state, zuShaderFactory::FILE_CACHING_MODE mode)
{
    zuShaderFactory* factory = movieFactory();
    if (!factory) {
        state.SkipWithError("the fixture description was not found");
        return;
    }
    // Set ahead of the loop so that every configure call runs under the requested mode.
    factory->setFileCachingMode(mode);
    std::vector<zuSmartPointer<zuInterpretedShader>> shaders;
    for (int i = 0; i < kShaders; ++i) shaders.push_back(movieShader(factory));
    for (auto _ : state) {
        for (auto& s : shaders)
            if (!s->configure(nullptr)) state.SkipWithError("a shader did not configure");
        state.PauseTiming();
        // Takes the shaders back before the next iteration, so that configure has its work to do
        // again. This is done with the clock paused because it is not part of the measurement.
        for (auto& s : shaders) s->reset();
        state.ResumeTiming();
    }
    // The factory outlives this benchmark and is shared with the others, so the mode is put back
    // to keep a later run from inheriting the cache.
    factory->setFileCachingMode(zuShaderFactory::NO_CACHING);
    state.SetItemsProcessed(state.iterations() * kShaders);
}

void BM_ConfigureShadersWithoutCache(benchmark::State& state)
{
    configure(state, zuShaderFactory::NO_CACHING);
}
void BM_ConfigureShadersWithFileCache(benchmark::State& state)
{
    configure(state, zuShaderFactory::NON_PERSISTENT_CACHE);
}

// Measures steady frames of reset, walk and output over one graph. The shaders stay configured
// between iterations, unlike in the benchmarks above.
void BM_FrameOfShadedNodes(benchmark::State& state)
{
    zuShaderFactory* factory = movieFactory();
    if (!factory) {
        state.SkipWithError("the fixture description was not found");
        return;
    }
    zuSmartPointer<zuGroup> root = make<zuGroup>();
    for (int i = 0; i < kShaders; ++i) root->appendChild(movieShader(factory));
    zuSmartPointer<zuCommonTraversal> t = make<zuCommonTraversal>();
    t->setVisualContext(nullptr);
    t->setUserTimeState(true);
    int64_t time = 1'000'000'000;
    // The first frame configures every shader.
    t->reset();
    // Runs before the loop so that the one-time configuration does not count towards the frame
    // time.
    t->apply(root);
    for (auto _ : state) {
        // Advances on each iteration, giving 1,016,666,667 for the first timed frame, so no two
        // frames show the shaders the same time.
        time += 16'666'667;
        t->setTime(time);
        t->reset();
        t->apply(root);
        // Keeps the compiler from discarding the frame's result, which nothing else reads.
        benchmark::DoNotOptimize(t->getOutput());
    }
    state.SetItemsProcessed(state.iterations() * kShaders);
}

BENCHMARK(BM_ConfigureShadersWithoutCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigureShadersWithFileCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOfShadedNodes)->Unit(benchmark::kMicrosecond);

} // namespace
