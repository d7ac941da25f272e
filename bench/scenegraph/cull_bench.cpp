// Frustum-culled render frames, ray picking, box classification and
// compiled-graph replay of the scene graph, on the scenes of cull_scene.h.
// OpenSceneGraph's cull traversal and intersection visitor run the same
// scenes in cull_osg.cpp when the library is found.
#include "cull_scene.h"

#include <zusg/zuCompiledGraph.h>
#include <zusg/zuFrustCullTraversal.h>
#include <zusg/zuIntersectTraversal.h>
#include <zusg/zuSg.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace Qel::Sg;
using namespace Qel::Attrs;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Math::zuAABox;

namespace {

template <class T> zuSmartPointer<T> make() { return zuAdopt(T::_instantiate()); }

zuSmartPointer<zuAABox> box(const zuVec3f& min, const zuVec3f& max)
{
    zuSmartPointer<zuAABox> b = make<zuAABox>();
    b->set(min, max);
    return b;
}

// One triangle with positions only and no index array: setPrimitive gets 3 corners and 1
// primitive, matching the three vertices.
zuSmartPointer<zuGeometryAttr> cellTriangle()
{
    zuSmartPointer<zuGeometryAttr> t = make<zuGeometryAttr>();
    t->configureVertexArray(Qel::Gfx::zuVertexFormat::kPosition, 3);
    for (int i = 0; i < 3; ++i)
        t->getVertexArray()->setPosition(
            i, zuVec3f(cullbench::kTriangle[i][0], cullbench::kTriangle[i][1], cullbench::kTriangle[i][2]));
    t->setPrimitive(3, 1);
    return t;
}

// Rows of translations over one triangle each; every node has its bound.
zuSmartPointer<zuGroup> buildGrid()
{
    zuSmartPointer<zuGroup> root = make<zuGroup>();
    // All geometries share this one triangle and the one local bound below, so a change to either
    // would show in every cell.
    zuSmartPointer<zuGeometryAttr> triangle = cellTriangle();
    zuSmartPointer<zuAABox> cellBound = box(zuVec3f(0, 0, 0), zuVec3f(0.5f, 0.5f, 0));
    for (int r = 0; r < cullbench::kRows; ++r) {
        zuSmartPointer<zuGroup> row = make<zuGroup>();
        for (int c = 0; c < cullbench::kColumns; ++c) {
            float o[3];
            cullbench::cellOrigin(c, r, o);
            zuSmartPointer<zuTransform> cell = make<zuTransform>();
            zuMatrix44f m;
            m.makeTranslation(o[0], o[1], o[2]);
            cell->setMatrix(&m);
            // The cell's bound is in the space of its parent, with the translation already
            // applied, while the bound of its geometry is in local space and starts at 0. A cell
            // at (3, 2, 0) has the box (3, 2, 0) to (3.5, 2.5, 0).
            cell->setBound(box(zuVec3f(o[0], o[1], o[2]), zuVec3f(o[0] + 0.5f, o[1] + 0.5f, o[2])));
            zuSmartPointer<zuGeometry> geometry = make<zuGeometry>();
            geometry->appendAttr(triangle);
            geometry->setBound(cellBound);
            cell->appendChild(geometry);
            row->appendChild(cell);
        }
        // The row's box is written out and not merged from its cells. It must keep enclosing what
        // cellOrigin returns, or culling a row could drop cells that are in view.
        row->setBound(box(zuVec3f(0, float(r), 0), zuVec3f(float(cullbench::kColumns), float(r) + 0.5f, 0)));
        root->appendChild(row);
    }
    return root;
}

// Sets up any traversal type with the same fixed view, so culled and unculled frames see the same
// scene. There is no visual context, and the time is held at 0.
template <class T> zuSmartPointer<T> camera()
{
    zuSmartPointer<T> t = make<T>();
    t->setVisualContext(nullptr);
    t->setUserTimeState(true);
    t->setTime(0);
    float e[3];
    cullbench::eye(e);
    zuMatrix44f view;
    // The view matrix is the inverse of the camera's placement, hence the negated eye position;
    // the camera has no rotation.
    view.makeTranslation(-e[0], -e[1], -e[2]);
    t->setViewMatrix(view);
    t->setPerspective(cullbench::kHorizontalFov, 0, cullbench::kAspect, cullbench::kNear, cullbench::kFar);
    // Copies the projection into the default attribute of the stack. It has to follow
    // setPerspective, which determines the matrix that is copied.
    static_cast<zuMatrixAttr*>(
        t->getAttrStackManager()->getDefaultAttr(zuProjectionMatrixAttr::getClassMeta()))
        ->setMatrix(t->getProjectionMatrix());
    return t;
}

// Counts the geometry attributes of a list and, by recursion, of the lists nested in it. A list
// with one geometry and a nested list of two gives 3; other attributes add nothing.
int countDraws(const zuDisplayListAttr* list)
{
    int n = 0;
    for (int i = 0; i < list->getCount(); ++i) {
        const zuAttr* a = list->get(i);
        if (auto* d = zuDisplayListAttr::dynamicCast(a))
            n += countDraws(d);
        else if (zuGeometryAttr::dynamicCast(a))
            ++n;
    }
    return n;
}

// T decides whether the frame is culled. Scene and camera are otherwise the same, so the
// difference between the two runs is the gain or cost of culling.
template <class T> void cullFrames(benchmark::State& state)
{
    zuZezRegisterForZUBFiles();
    zuFrustCullTraversal::zezRegister();
    zuSmartPointer<zuGroup> root = buildGrid();
    zuSmartPointer<T> t = camera<T>();
    auto frame = [&] {
        t->reset();
        t->apply(root);
        return t->getOutput();
    };
    // One frame runs before the timing, so work done only on a first visit is not measured.
    frame();
    for (auto _ : state) benchmark::DoNotOptimize(frame());
    // Each cell is a transform and a geometry, and each row adds its group; the root is not
    // counted.
    state.counters["nodes"] = 2 * cullbench::kCells + cullbench::kRows;
    state.counters["drawn"] = countDraws(frame());
}

void pickRays(benchmark::State& state)
{
    zuZezRegisterForZUBFiles();
    zuIntersectTraversal::zezRegister();
    const cullbench::HeightField field = cullbench::heightField();
    zuSmartPointer<zuGeometryAttr> mesh = make<zuGeometryAttr>();
    // The positions are packed as x, y, z, so vertex i starts at element 3 * i.
    const int vertices = int(field.positions.size() / 3);
    mesh->configureVertexArray(Qel::Gfx::zuVertexFormat::kPosition, vertices);
    for (int i = 0; i < vertices; ++i)
        mesh->getVertexArray()->setPosition(i, zuVec3f(field.positions[size_t(3 * i)],
                                                       field.positions[size_t(3 * i + 1)],
                                                       field.positions[size_t(3 * i + 2)]));
    // Indices of 32 bits let the height field have more than 65,536 vertices.
    mesh->configureIndexArray(int(field.corners.size()), Qel::Gfx::zuIndexArray::k32Bit);
    for (size_t i = 0; i < field.corners.size(); ++i) mesh->getIndexArray()->set(int(i), field.corners[i]);
    mesh->setPrimitive(3, int(field.corners.size() / 3));
    zuSmartPointer<zuGeometry> geometry = make<zuGeometry>();
    geometry->appendAttr(mesh);
    zuSmartPointer<zuGroup> root = make<zuGroup>();
    root->appendChild(geometry);

    zuSmartPointer<zuIntersectTraversal> t = make<zuIntersectTraversal>();
    // The probe gets rays only, so the test of volumes against volumes is switched off.
    t->clearMode(zuIntersectTraversal::VOLUME_VOLUME);
    // The rays are added once, and a single apply tests them all. They point straight down the z
    // axis from their start points.
    for (int i = 0; i < cullbench::kRays; ++i) {
        float s[3];
        cullbench::rayStart(i, s);
        t->getProbe()->appendRay(zuVec3f(s[0], s[1], s[2]), zuVec3f(0, 0, -1), cullbench::kRayLength,
                                 Qel::Math::zuRay::ISET_BOTH);
    }
    // Static, so that the hit function can count into it without capturing anything.
    static int64_t hits = 0;
    t->setHitFunction([](zuIntersectTraversal*, zuNode*, zuHit*) {
        ++hits;
        // Continuing after a hit lets the traversal report the remaining ones too.
        return ZU_TRAVERSAL_CONTINUE;
    });
    int64_t total = 0;
    for (auto _ : state) {
        // The count restarts in each iteration because total adds it up. With 5 hits per frame,
        // two frames would otherwise give 5 + 10 = 15 and not 10.
        hits = 0;
        t->apply(root);
        total += hits;
    }
    state.counters["triangles"] = double(field.corners.size() / 3);
    state.counters["hits_per_frame"] = double(total) / double(state.iterations());
    state.counters["hits_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.counters["rays_per_s"] = benchmark::Counter(double(cullbench::kRays) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

void classifyBoxes(benchmark::State& state)
{
    zuZezRegisterForZUBFiles();
    // The traversal only supplies the view and projection matrices here; testBox is static and
    // gets all it needs as arguments.
    zuSmartPointer<zuFrustCullTraversal> t = camera<zuFrustCullTraversal>();
    zuMatrix44f composite;
    // The order is view, then projection, so that one matrix takes a world position to clip space.
    composite.multiply(t->getViewMatrix(), t->getProjectionMatrix());
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(-50.0f, 300.0f);
    std::vector<std::pair<zuVec3f, zuVec3f>> boxes;
    for (int i = 0; i < 4096; ++i) {
        // Boxes of 2 units start between -50 and 300 in x and y and between -200 and 150 in z, a
        // region that extends on both sides of the origin on each axis.
        const zuVec3f min(at(random), at(random), at(random) - 150.0f);
        boxes.emplace_back(min, min + zuVec3f(2, 2, 2));
    }
    int sum = 0;
    // Summing the results keeps the calls from being optimized away.
    for (auto _ : state)
        for (const auto& b : boxes) sum += zuFrustCullTraversal::testBox(b.first, b.second, composite, 0.5f);
    benchmark::DoNotOptimize(sum);
    state.counters["boxes_per_s"] =
        benchmark::Counter(double(boxes.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// 100 animated translations over 10 geometries each, walked or replayed.
void animatedFrames(benchmark::State& state, bool compiled)
{
    zuZezRegisterForZUBFiles();
    zuCompiledGraph::zezRegister();
    zuSmartPointer<zuGeometryAttr> triangle = cellTriangle();
    // Both variants get the same children; only the type of the node that holds them differs.
    zuSmartPointer<zuGroup> content =
        compiled ? zuSmartPointer<zuGroup>(make<zuCompiledGraph>()) : make<zuGroup>();
    for (int a = 0; a < cullbench::kAnimated; ++a) {
        zuSmartPointer<zuTransformSequence1_5> keys = make<zuTransformSequence1_5>();
        keys->setComponentChannels(zuTransformSequence::TRANSLATION);
        keys->setKeyFrameCount(2);
        // Each transform moves from y = 0 to y = 1 within one second, at x = a, so its matrix
        // differs from frame to frame.
        for (int k = 0; k < 2; ++k) {
            keys->setTimeAsLong(k, int64_t(k) * 1000000000);
            const zuVec3f at(float(a), float(k), 0);
            keys->setTranslation(k, &at);
        }
        keys->setDuration(1000000000);
        zuSmartPointer<zuTransform> moving = make<zuTransform>();
        moving->setTransformSource(keys);
        for (int g = 0; g < cullbench::kPerAnimated; ++g) {
            zuSmartPointer<zuGeometry> geometry = make<zuGeometry>();
            geometry->appendAttr(triangle);
            moving->appendChild(geometry);
        }
        content->appendChild(moving);
    }
    zuSmartPointer<zuCommonTraversal> t = make<zuCommonTraversal>();
    t->setVisualContext(nullptr);
    t->setUserTimeState(true);
    int64_t time = 0;
    auto frame = [&] {
        t->setTime(time);
        // Steps by 16 ms and wraps at the one second that the keys last: 992 ms is followed by 8
        // ms, so the time never reaches the last key.
        time = (time + 16000000) % 1000000000;
        t->reset();
        t->apply(content);
        return t->getOutput();
    };
    // The first frame is not timed, which keeps one-time work of the compiled graph out of the
    // replay figure.
    frame();
    for (auto _ : state) benchmark::DoNotOptimize(frame());
    state.counters["geometries"] = cullbench::kAnimated * cullbench::kPerAnimated;
    // Counted on one more frame after the loop, so the walk over the output is not timed. Walk and
    // replay can be checked against each other by this number.
    state.counters["drawn"] = countDraws(frame());
}

BENCHMARK(cullFrames<zuFrustCullTraversal>)->Name("Cull/frustum")->Unit(benchmark::kMillisecond);
BENCHMARK(cullFrames<zuCommonTraversal>)->Name("Cull/none")->Unit(benchmark::kMillisecond);
// The iteration count is fixed at three, so the library does not search for one by repeating the
// run.
BENCHMARK(pickRays)->Name("Pick/rays10000")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(classifyBoxes)->Name("TestBox/classify4096")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(animatedFrames, walk, false)->Name("Compiled/walk")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(animatedFrames, replay, true)->Name("Compiled/replay")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
