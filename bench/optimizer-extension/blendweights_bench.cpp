// The blend-weight reduction pass on one skinned geometry of 500,000
// vertices with 4 weights (random, fixed seed): sorted by value and reduced
// to 2 weights, then renormalized.
//
// Aim: at least 5 million vertices per second.
#include <zuoptext/zuOptExtension.h>

#include <zucore/zuGeometryAttrs.h>

#include <benchmark/benchmark.h>

#include <random>
#include <new>

namespace {

using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuVertexArray;
using Qel::OptExtension::zuReduceBlendWeights;

constexpr int kVertices = 500000;
constexpr int kWeights = 4;

// Builds the input once from a fixed seed, so the runs start from the same random sequence. A
// vertex's four random weights are divided by their sum before they are stored.
zuSmartPointer<zuVertexArray> skinnedArray()
{
    zuSmartPointer<zuVertexArray> a = zuAdopt(zuVertexArray::_instantiate());
    // Positions, normals, 4 weights, 4 blend indices, one texture set.
    if (!a->configure(1u | 2u | uint32_t(kWeights) << 4 | uint32_t(kWeights) << 8 | 1u << 16, kVertices))
        throw std::bad_alloc();
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int v = 0; v < kVertices; ++v) {
        float w[kWeights], sum = 0.0f;
        uint8_t b[kWeights];
        for (int k = 0; k < kWeights; ++k) {
            w[k] = unit(random);
            sum += w[k];
            // Indices run from 0 to 59 and so fit a byte. One vertex may name the same index
            // twice, since the draws are independent.
            b[k] = uint8_t(random() % 60);
        }
        // Makes the weights of a vertex sum to 1, up to rounding: 0.2, 0.4, 0.6 and 0.8 add up to
        // 2 and become 0.1, 0.2, 0.3 and 0.4.
        for (float& x : w) x /= sum;
        a->setVertexBlendData(v, w, b);
        a->setPosition(v, {unit(random), unit(random), unit(random)});
    }
    return a;
}

void BM_ReduceBlendWeights500k(benchmark::State& state)
{
    Qel::zuOptExtensionLibrary_zezRegister();
    const zuSmartPointer<zuVertexArray> source = skinnedArray();
    zuSmartPointer<zuReduceBlendWeights> pass = zuAdopt(zuReduceBlendWeights::_instantiate());
    pass->setBlendWeightCount(2);
    int weightsAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zuSmartPointer<Qel::Sg::zuGeometry> geometry = zuAdopt(Qel::Sg::zuGeometry::_instantiate());
        zuSmartPointer<Qel::Attrs::zuGeometryAttr> attribute =
            zuAdopt(Qel::Attrs::zuGeometryAttr::_instantiate());
        // A deep copy for every iteration keeps `source` at four weights. With a shared array, a
        // later iteration would start from vertices that an earlier pass had already reduced.
        attribute->setVertexArray(
            zuAdopt(static_cast<zuVertexArray*>(source->createCopy(Qel::Core::kCopyDeep))));
        geometry->addGeometryAttr(attribute);
        zuSmartPointer<Qel::Sg::zuNode> root(geometry.get());
        state.ResumeTiming();
        pass->apply(root);
        weightsAfter = attribute->getVertexArray()->getWeightCount();
    }
    // Five iterations make 2,500,000 vertices; the library divides them by the measured time and
    // reports vertices per second, the unit of the aim.
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    state.counters["weights_after"] = weightsAfter;
}
BENCHMARK(BM_ReduceBlendWeights500k)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
