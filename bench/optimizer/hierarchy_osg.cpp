// The reference of the hierarchy benchmark: OpenSceneGraph's optimizer on
// the same generated graphs (hierarchy_scene.h), REMOVE_REDUNDANT_NODES
// beside the collapse-hierarchy pass and SHARE_DUPLICATE_STATE beside the
// share-attributes pass. Benchmark only; the optimizer library never
// links it.
#include "heap_peak.h"
#include "hierarchy_scene.h"

#include <benchmark/benchmark.h>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Material>
#include <osgUtil/Optimizer>

namespace {

using namespace hierarchybench;

// Counterpart of the engine's fixture: one vertex array, shared by every geometry made here.
struct Reference {
    osg::ref_ptr<osg::Vec3Array> triangle = new osg::Vec3Array;
    Reference()
    {
        triangle->push_back(osg::Vec3(0, 0, 0));
        triangle->push_back(osg::Vec3(1, 0, 0));
        triangle->push_back(osg::Vec3(0, 1, 0));
    }
    osg::ref_ptr<osg::Geometry> geometry() const
    {
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        g->setVertexArray(triangle.get());
        // Each geometry gets its own primitive set, whereas the engine's nodes share theirs inside
        // the one attribute, so graph_MB differs by more than node size.
        g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
        return g;
    }
    // Follows the engine's scene step by step and counts the same way (1,011 for a request of
    // 1,000). A change to the shape or the count has to be made in both, or the times per node
    // stop being comparable.
    osg::ref_ptr<osg::Group> scene(int nodes, long long& made) const
    {
        const SceneShape shape = shapeFor(nodes);
        osg::ref_ptr<osg::Group> root = new osg::Group;
        made = 1;
        osg::ref_ptr<osg::Group> holder;
        for (int s = 0; s < shape.sets; ++s) {
            if (s % kSetsPerGroup == 0) {
                holder = new osg::Group;
                root->addChild(holder);
                ++made;
            }
            // The attribute set is played by a group with a state set. The state set is not
            // counted as a node, so kNodesPerSet still holds.
            osg::ref_ptr<osg::Group> set = new osg::Group;
            // A new object per set even where the colour repeats, which leaves equal state to be
            // shared.
            osg::ref_ptr<osg::Material> material = new osg::Material;
            float c[3];
            materialColour(s % shape.materials, shape.materials, c);
            material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(c[0], c[1], c[2], 1));
            set->getOrCreateStateSet()->setAttribute(material);
            osg::ref_ptr<osg::Group> redundant = new osg::Group;
            osg::ref_ptr<osg::Group> leaves = new osg::Group;
            for (int k = 0; k < kGeometriesPerSet; ++k) leaves->addChild(geometry());
            redundant->addChild(leaves);
            set->addChild(redundant);
            holder->addChild(set);
            made += kNodesPerSet;
        }
        return root;
    }
    osg::ref_ptr<osg::Group> chain(int depth, long long& made) const
    {
        osg::ref_ptr<osg::Group> set = new osg::Group;
        set->getOrCreateStateSet()->setAttribute(new osg::Material);
        set->addChild(geometry());
        osg::ref_ptr<osg::Group> top = set;
        for (int i = 0; i < depth; ++i) {
            osg::ref_ptr<osg::Group> g = new osg::Group;
            g->addChild(top);
            // The old top stays alive through the reference its new parent holds.
            top = g;
        }
        made = depth + 2;
        return top;
    }
};

// `options` selects the optimizer step to run, and `chain` picks the graph.
void runReference(benchmark::State& state, unsigned options, bool chain)
{
    // Made on the first call, ahead of the measured loop, so the shared array is not part of
    // graph_MB.
    static const Reference reference;
    osg::ref_ptr<osg::Group> root;
    runOnFreshGraphs(
        state,
        [&] {
            long long made = 0;
            root = chain ? reference.chain(int(state.range(0)), made)
                         : reference.scene(int(state.range(0)), made);
            return made;
        },
        [&] {
            // Created inside the timed callback, so its setup and teardown count towards time and
            // peak; the engine's pass is made during the build instead.
            osgUtil::Optimizer optimizer;
            optimizer.optimize(root.get(), options);
            // optimize() returns nothing, so there is no failure to pass on.
            return true;
        },
        [&] { root = nullptr; });
}

void BM_OsgShareDuplicateState(benchmark::State& s)
{
    runReference(s, osgUtil::Optimizer::SHARE_DUPLICATE_STATE, false);
}
void BM_OsgRemoveRedundantNodes(benchmark::State& s)
{
    runReference(s, osgUtil::Optimizer::REMOVE_REDUNDANT_NODES, false);
}
void BM_OsgChainShareDuplicateState(benchmark::State& s)
{
    runReference(s, osgUtil::Optimizer::SHARE_DUPLICATE_STATE, true);
}
void BM_OsgChainRemoveRedundantNodes(benchmark::State& s)
{
    runReference(s, osgUtil::Optimizer::REMOVE_REDUNDANT_NODES, true);
}

} // namespace

// The same sizes as the engine's benchmarks, so results pair up row by row.
BENCHMARK(BM_OsgShareDuplicateState)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsgRemoveRedundantNodes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsgChainShareDuplicateState)->Arg(kChainDepth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsgChainRemoveRedundantNodes)->Arg(kChainDepth)->Unit(benchmark::kMillisecond);
