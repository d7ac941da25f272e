// The reference of the culling and picking benchmarks: OpenSceneGraph's
// cull traversal with view-frustum culling (and its render-stage sort) over
// the same grid, and osgUtil's intersection visitor with a line-segment
// intersector per ray over the same height field, without and with a
// KdTree.
#include "cull_scene.h"
#include "osg_cull.h"

#include <benchmark/benchmark.h>
#include <osg/Geometry>
#include <osg/Geode>
#include <osg/Group>
#include <osg/KdTree>
#include <osg/MatrixTransform>
#include <osgUtil/CullVisitor>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

namespace {

// Times OpenSceneGraph on the two shared scenes, one for culling and one for picking. Both
// benchmarks build their scene and have its bounds computed before the timed loop, so neither cost
// is measured. The cull run repeats cull, sort and prune on one setup, then counts the leaves left
// in the bins. The pick run sends one intersector per ray through the root and adds up the hits.
osg::ref_ptr<osg::Group> buildGrid()
{
    osg::ref_ptr<osg::Geometry> triangle = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (const auto& p : cullbench::kTriangle) v->push_back(osg::Vec3(p[0], p[1], p[2]));
    triangle->setVertexArray(v);
    triangle->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    osg::ref_ptr<osg::Group> root = new osg::Group;
    for (int r = 0; r < cullbench::kRows; ++r) {
        osg::ref_ptr<osg::Group> row = new osg::Group;
        for (int c = 0; c < cullbench::kColumns; ++c) {
            float o[3];
            cullbench::cellOrigin(c, r, o);
            osg::ref_ptr<osg::MatrixTransform> cell =
                new osg::MatrixTransform(osg::Matrix::translate(o[0], o[1], o[2]));
            // All 50,000 cells share this one geometry, yet the cull still meets it once per
            // parent transform.
            cell->addChild(triangle);
            row->addChild(cell);
        }
        root->addChild(row);
    }
    // Bounds are computed lazily and cached, so asking the root fills them for the whole tree;
    // otherwise the first cull would pay for it.
    root->getBound();
    return root;
}

void osgCull(benchmark::State& state)
{
    osg::ref_ptr<osg::Group> root = buildGrid();
    float e[3];
    cullbench::eye(e);
    // The eye looks down -z unrotated, so the view matrix is just its negated position: the cell
    // at (125, 100, 0) lands at (0, 0, -106). There the frustum is about 122 wide and 82 high,
    // roughly 10,000 cells.
    osgbench::CullSetup setup(osg::Matrix::perspective(cullbench::verticalFovDegrees(), cullbench::kAspect,
                                                       cullbench::kNear, cullbench::kFar),
                              osg::Matrix::translate(-e[0], -e[1], -e[2]),
                              osg::CullSettings::VIEW_FRUSTUM_CULLING, 1200, 800);
    auto frame = [&] {
        setup.cull(root);
        setup.stage->sort();
        setup.graph->prune();
    };
    frame();
    for (auto _ : state) frame();
    frame();
    size_t drawn = 0;
    auto countLeaves = [&](osgUtil::RenderBin* bin) {
        for (osgUtil::StateGraph* sg : bin->getStateGraphList()) drawn += sg->_leaves.size();
    };
    // The leaves are counted before the next frame's clean.
    countLeaves(setup.stage.get());
    for (const auto& bin : setup.stage->getRenderBinList()) countLeaves(bin.second.get());
    // A cell counts twice, as its transform and as a visit to the shared triangle: 2 * 50,000 +
    // 200 rows = 100,200, without the root.
    state.counters["nodes"] = 2 * cullbench::kCells + cullbench::kRows;
    state.counters["drawn"] = double(drawn);
}

void osgPick(benchmark::State& state, bool kdTree)
{
    const cullbench::HeightField field = cullbench::heightField();
    osg::ref_ptr<osg::Geometry> mesh = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (size_t i = 0; i < field.positions.size(); i += 3)
        v->push_back(osg::Vec3(field.positions[i], field.positions[i + 1], field.positions[i + 2]));
    mesh->setVertexArray(v);
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (uint32_t c : field.corners) triangles->push_back(c);
    mesh->addPrimitiveSet(triangles);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(mesh);
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(geode);
    // The builder attaches trees to the geometries it reaches, so it must run once the mesh is
    // filled and under the root.
    if (kdTree) {
        osg::ref_ptr<osg::KdTreeBuilder> builder = new osg::KdTreeBuilder;
        root->accept(*builder);
    }
    root->getBound();
    int64_t total = 0;
    for (auto _ : state) {
        for (int i = 0; i < cullbench::kRays; ++i) {
            float s[3];
            cullbench::rayStart(i, s);
            // A fresh picker starts with no hits, so its size below belongs to this ray alone. The
            // segment runs from z = 10 to -10 and the heights stay within 0.5 of zero, so it spans
            // the whole surface.
            osg::ref_ptr<osgUtil::LineSegmentIntersector> picker = new osgUtil::LineSegmentIntersector(
                osg::Vec3d(s[0], s[1], s[2]), osg::Vec3d(s[0], s[1], s[2] - cullbench::kRayLength));
            osgUtil::IntersectionVisitor visitor(picker.get());
            visitor.setUseKdTreeWhenAvailable(kdTree);
            root->accept(visitor);
            total += int64_t(picker->getIntersections().size());
        }
    }
    state.counters["triangles"] = double(field.corners.size() / 3);
    state.counters["hits_per_frame"] = double(total) / double(state.iterations());
    state.counters["hits_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.counters["rays_per_s"] = benchmark::Counter(double(cullbench::kRays) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

BENCHMARK(osgCull)->Name("OSG/cull/frustum")->Unit(benchmark::kMillisecond);
// Without a tree each ray is tested against the triangle list, about 10,000 * 100,352 or a billion
// tests a frame, so three fixed iterations bound the run.
BENCHMARK_CAPTURE(osgPick, noKdTree, false)
    ->Name("OSG/pick/rays10000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(osgPick, kdTree, true)->Name("OSG/pick/rays10000_kdTree")->Unit(benchmark::kMillisecond);

} // namespace
