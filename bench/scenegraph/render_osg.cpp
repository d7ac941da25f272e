// The reference of the render benchmark: OpenSceneGraph's cull traversal
// (culling off) and render-stage sort over the same scenes, in the modes
// that match the engine's: state-sorted opaque bin for walk order and
// texture sort, and the depth-sorted transparent bin for every other set in
// the transparent distance mode.
#include "osg_cull.h"
#include "render_scene.h"

#include <benchmark/benchmark.h>
#include <osg/BlendFunc>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Material>
#include <osg/Texture2D>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Mirrors the engine's scene with the same counts, set numbering, texture choice and centres, so
// the node counts of both sides match. The flag changes the bins of the blended sets and leaves
// the graph's shape alone.
osg::ref_ptr<osg::Group> buildScene(const renderbench::SceneShape& shape, bool transparentBins)
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    std::vector<osg::ref_ptr<osg::Texture2D>> textures;
    for (int i = 0; i < shape.textures; ++i) textures.push_back(new osg::Texture2D);
    int set = 0;
    for (int g = 0; g < shape.groups; ++g) {
        osg::ref_ptr<osg::Group> group = new osg::Group;
        for (int s = 0; s < shape.setsPerGroup; ++s, ++set) {
            osg::ref_ptr<osg::Group> attrs = new osg::Group;
            osg::StateSet* state = attrs->getOrCreateStateSet();
            state->setTextureAttributeAndModes(0, textures[size_t(set % shape.textures)]);
            osg::ref_ptr<osg::Material> material = new osg::Material;
            // Wrapped at 128 to stay within the range OpenGL accepts for shininess. Sets 0 and 128
            // get equal values, yet each still has a material object of its own.
            material->setShininess(osg::Material::FRONT_AND_BACK, float(set % 128));
            state->setAttribute(material);
            if (renderbench::isTransparentSet(set)) {
                state->setMode(GL_BLEND, osg::StateAttribute::ON);
                // The hint sends the set's drawables to the depth-sorted bin. Without it a blended
                // set stays in the default bin and is sorted by state with the rest.
                if (transparentBins) state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
            }
            for (int k = 0; k < shape.geometriesPerSet; ++k) {
                float c[3];
                renderbench::geometryCentre(set, k, c);
                osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
                // Each geometry needs its own vertices, since OpenSceneGraph derives the bound
                // from them. The small triangle starts at the centre point and lies flat in z, so
                // its depth is that of the centre.
                osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
                v->push_back(osg::Vec3(c[0], c[1], c[2]));
                v->push_back(osg::Vec3(c[0] + 0.1f, c[1], c[2]));
                v->push_back(osg::Vec3(c[0], c[1] + 0.1f, c[2]));
                geometry->setVertexArray(v);
                geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
                attrs->addChild(geometry);
            }
            group->addChild(attrs);
        }
        root->addChild(group);
    }
    // Bounds are computed on demand and cached. Asking the root for its bound does that work for
    // the tree here, before any frame.
    root->getBound();
    return root;
}

void cullFrames(benchmark::State& state, const renderbench::SceneShape& shape, bool transparentBins)
{
    osg::ref_ptr<osg::Group> root = buildScene(shape, transparentBins);
    // The identity view puts the eye at the origin looking down -z, as the centres assume. Culling
    // has to be off: at z = -10 this view is about 5.5 units wide to either side, while x reaches
    // -25, so many geometries would otherwise be dropped.
    osgbench::CullSetup setup(osg::Matrix::perspective(40.0, 1.5, 1.0, 1000.0), osg::Matrix::identity(),
                              osg::CullSettings::NO_CULLING, 1024, 768);
    double sortSeconds = 0;
    // Culling fills the state graph and the stage, and must come before the sort. The inner clock
    // covers the sort and the prune, which removes graph nodes left without leaves, while the
    // benchmark's timer covers the cull as well.
    auto frame = [&](double* sorted) {
        setup.cull(root);
        auto start = std::chrono::steady_clock::now();
        setup.stage->sort();
        setup.graph->prune();
        if (sorted)
            *sorted += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Two unmeasured frames let the visitor, graph and stage build up the storage they reuse.
    frame(nullptr);
    frame(nullptr);
    for (auto _ : state) frame(&sortSeconds);
    const double frames = double(state.iterations());
    state.counters["nodes"] = shape.nodeCount();
    // The same formula as on the engine's side, total nodes over all frames against time, so the
    // two figures compare directly.
    state.counters["ns_per_node"] = benchmark::Counter(
        double(shape.nodeCount()) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The average per frame in microseconds: 0.5 s summed over 1,000 frames gives 500.
    state.counters["sort_us"] = sortSeconds / frames * 1e6;
}

// The first two modes run identical work here. Both are registered so that each engine result has
// a partner with the same scene and mode in its name.
void registerAll()
{
    const struct {
        const char* name;
        bool transparentBins;
    } modes[] = {
        {"walkOrder", false},
        {"opaqueTexture", false},
        {"transparentDistance", true},
    };
    for (const auto& shape : renderbench::kScenes)
        for (const auto& m : modes)
            benchmark::RegisterBenchmark(
                (std::string("OSG/") + shape.name + "/" + m.name).c_str(),
                [shape, m](benchmark::State& s) { cullFrames(s, shape, m.transparentBins); })
                ->Unit(benchmark::kMillisecond);
}

// Initialising this constant runs the registration before main starts.
const int registered = (registerAll(), 0);

} // namespace
