// Progressive meshes: the edge heap, the builder's collapse and output
// order, the instance's incremental index rewrites, the resolution from the
// eye distance, the render row and scene files.
#include "golden_arrays.h"
#include "mesh_fixtures.h"
#include "render_fixture.h"

#include <zusg/zuCompileTraversal.h>
#include <zusg/zuCompiledGraph.h>

#include <zucore/zuLoadBudget.h>

#include <cstdlib>
#include <functional>
#include <random>

namespace sgtest {
namespace {

using Core = zuMultiResolutionMeshCore;
using Instance = zuMultiResolutionMeshInstance;
using Qel::Core::zuZUBFile;

// ---- the heap ---------------------------------------------------------------------------------

zuSmartPointer<zuHeapable> keyed(float key)
{
    // The heap orders by this key, so it has to be set before the element is inserted.
    auto h = make<zuHeapable>();
    h->setHeapKey(key);
    return h;
}

// Returns the keys in array order, not sorted order, and checks on the way that each element knows
// its own slot. update and remove receive only the element, so a stale position would send them to
// the wrong place.
std::vector<float> keysInPlace(const zuHeap* heap)
{
    std::vector<float> out;
    // Slot 0 is an unused null entry. With the root at 1, the children of slot i are at 2i and 2i
    // + 1.
    for (int i = 1; i < heap->getHeapList()->getCount(); ++i) {
        EXPECT_EQ(heap->getHeapList()->get(i)->getHeapPosition(), uint32_t(i));
        out.push_back(heap->getHeapList()->get(i)->getHeapKey());
    }
    return out;
}

// 3 is appended behind 5 and climbs past it; 4 goes to slot 3 under 3 and stays, giving 3, 5, 4.
// After removeTop the last element, 4, takes the root and is already less than 5.
TEST(EdgeHeap, InsertsAndRemovesTheLeastKey)
{
    auto heap = make<zuHeap>();
    // Holds a reference to each element for the length of the test, whatever the heap does with
    // its own.
    std::vector<zuSmartPointer<zuHeapable>> kept;
    for (float k : {5.f, 3.f, 4.f}) {
        kept.push_back(keyed(k));
        heap->insert(kept.back());
    }
    EXPECT_EQ(keysInPlace(heap), (std::vector<float>{3, 5, 4}));
    zuSmartPointer<zuHeapable> top = heap->removeTop();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->getHeapKey(), 3.f);
    EXPECT_EQ(keysInPlace(heap), (std::vector<float>{4, 5}));
}

// Rules for ties decide the order in which equal edges collapse, and with it the builder's output,
// so they are fixed here: an equal key does not climb, does not sink, and the left child is
// preferred.
TEST(EdgeHeap, EqualKeysStayAndTheLeftChildWinsATie)
{
    auto heap = make<zuHeap>();
    auto a = keyed(1), b = keyed(1), c = keyed(1);
    heap->insert(a);
    heap->insert(b);
    heap->insert(c);
    EXPECT_EQ(b->getHeapPosition(), 2u); // an equal key does not climb
    EXPECT_EQ(c->getHeapPosition(), 3u);
    // Changing the key does not move the element. The heap is out of order until siftDown has been
    // called for its slot.
    a->setHeapKey(9);
    heap->siftDown(1);
    EXPECT_EQ(b->getHeapPosition(), 1u); // both children equal: the left one
    EXPECT_EQ(a->getHeapPosition(), 2u);
    // A parent equal to its smaller child stays.
    b->setHeapKey(1);
    c->setHeapKey(1);
    // The root b and its right child c both have key 1, while a with 9 is on the left. Only a
    // strictly smaller child may rise, so b stays.
    heap->siftDown(1);
    EXPECT_EQ(b->getHeapPosition(), 1u);
}

// The null entry in slot 0 is there from the start and is not handed out, so a list count of 1
// means an empty heap.
TEST(EdgeHeap, EmptyHeapAnswersNullAndKeepsItsList)
{
    auto heap = make<zuHeap>();
    EXPECT_EQ(heap->getHeapList()->getCount(), 1);
    EXPECT_FALSE(heap->removeTop());
    EXPECT_EQ(heap->getHeapList()->getCount(), 1);
    EXPECT_EQ(heap->getHeapList()->get(0), nullptr);
}

// The seed is fixed, so the same keys and the same sequence of moves come up in each run of one
// library.
TEST(EdgeHeap, RekeyedAndRemovedElementsKeepTheOrder)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> key(0, 100);
    auto heap = make<zuHeap>();
    std::vector<zuSmartPointer<zuHeapable>> all;
    for (int i = 0; i < 200; ++i) {
        all.push_back(keyed(key(random)));
        heap->insert(all.back());
    }
    for (int i = 0; i < 200; i += 3) {
        // The key is changed first and the heap told afterwards. The new key can be larger or
        // smaller, so update must be able to move the element either way.
        all[size_t(i)]->setHeapKey(key(random));
        heap->update(all[size_t(i)]);
    }
    int removed = 0;
    // Takes out elements 1, 6, 11 and so on, some of them rekeyed just before, from places all
    // over the heap. Each removal has to repair the order around the hole it leaves.
    for (int i = 1; i < 200; i += 5) removed += heap->remove(all[size_t(i)]) ? 1 : 0;
    EXPECT_FALSE(heap->remove(all[1])); // already out
    float last = -1;
    int popped = 0;
    while (zuSmartPointer<zuHeapable> top = heap->removeTop()) {
        EXPECT_GE(top->getHeapKey(), last);
        last = top->getHeapKey();
        ++popped;
    }
    // Each element leaves exactly once, through remove or through removeTop, so none was lost or
    // handed out twice.
    EXPECT_EQ(popped + removed, 200);
}

// ---- the builder ------------------------------------------------------------------------------

zuSmartPointer<Core> coreOf(const meshes::Mesh& mesh, int policy, uint32_t format = kPos)
{
    auto core = make<Core>();
    core->setVertexArray(vertexArray(mesh.positions, format));
    // 16-bit indices reach 65,535. The wide form is needed only for larger meshes, which the
    // builder refuses, so it serves the tests of that refusal.
    core->setIndexArray(indexArray(mesh.corners, mesh.positions.size() > 65535));
    core->setPlacementPolicy(policy);
    return core;
}

// The smallest mesh that can be built. The tests of bad input also start from it and then spoil
// one thing.
meshes::Mesh oneTriangle()
{
    meshes::Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.corners = {0, 1, 2};
    return m;
}

// One case for each placement policy: keeping one end of the collapsed edge, its middle, or the
// computed best position. The tests over these cases assert what has to hold for all three.
struct PolicyCase {
    const char* name;
    int policy;
};
void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.name; }
const PolicyCase kPolicies[] = {
    {"Substitution", Core::PLACEMENT_SUBSTITUTION},
    {"Midpoint", Core::PLACEMENT_MIDPOINT},
    {"Optimal", Core::PLACEMENT_OPTIMAL},
};
struct MrmByPolicy : ::testing::TestWithParam<PolicyCase> {};
INSTANTIATE_TEST_SUITE_P(Mrm, MrmByPolicy, ::testing::ValuesIn(kPolicies),
                         [](const auto& info) { return std::string(info.param.name); });

// No minimum is asked for, so collapsing goes on until the only triangle has gone. A minimum of 0
// polygons is a valid result and the arrays must still agree.
TEST_P(MrmByPolicy, OneTriangleEndsWithNoFace)
{
    auto core = coreOf(oneTriangle(), GetParam().policy);
    ASSERT_EQ(core->generate(), Qel::Core::kSuccess);
    EXPECT_EQ(core->getMinimumPolygonCount(), 0u);
    EXPECT_EQ(core->getMaximumPolygonCount(), 1u);
    EXPECT_TRUE(core->isConsistent());
}

// A growth the load's budget refuses fails the build where it is counted:
// generate answers failure, and nothing is written into the lists and
// arrays that did not grow (before, the collapse and the output wrote
// through the data of lists and arrays whose growth was refused).
TEST_P(MrmByPolicy, ARefusedGrowthFailsTheBuild)
{
    using Qel::Core::zuLoadBudget;
    uint64_t whole = 0;
    {
        auto core = coreOf(meshes::sphere(12, 8), GetParam().policy);
        // A bound of 2 to the power 40 bytes is far above what this sphere needs. The first run is
        // thus not refused and only measures how much a whole build takes.
        zuLoadBudget budget(uint64_t(1) << 40);
        // Puts the budget in force for the scope that holds this object, so the growth inside
        // generate is counted against it.
        const zuLoadBudget::Use counting(&budget);
        ASSERT_EQ(core->generate(), Qel::Core::kSuccess);
        whole = budget.takenBytes();
    }
    ASSERT_GT(whole, 0u);
    // Bounds taken from the measured total stop the build at different points: at its first
    // growth, within the first quarter and within the first half. Fixed byte counts would drift as
    // the builder's needs change.
    for (uint64_t bound : {uint64_t(0), whole / 4, whole / 2}) {
        auto core = coreOf(meshes::sphere(12, 8), GetParam().policy);
        zuLoadBudget budget(bound, "the setting maxModelMiB");
        {
            const zuLoadBudget::Use counting(&budget);
            EXPECT_EQ(core->generate(), Qel::Core::kFailure) << bound;
        }
        // Shows that the failure came from the budget and not from some other check in generate.
        EXPECT_TRUE(budget.refused()) << bound;
    }
}

// The output is laid out so that a coarser level uses the front part of the vertices. A vertex is
// replaced by the one its proxy names, and as proxies point downwards, following them ends at a
// vertex that is kept.
TEST_P(MrmByPolicy, ProxiesPointBelowTheirVertexAndLevelsArePrefixes)
{
    auto core = coreOf(meshes::sphere(12, 8), GetParam().policy);
    // Stops the collapse early, which leaves a minimum level with faces and so both kinds of
    // proxies to look at.
    core->setMinimumPolygonCount(8);
    ASSERT_EQ(core->generate(), Qel::Core::kSuccess);
    ASSERT_TRUE(core->isConsistent());
    const auto* proxy = core->getProxyArray();
    const int minimum = core->getMinimumVertexCount();
    EXPECT_EQ(proxy->get(0), 0);
    // Vertices below the minimum count are in each level and name themselves. The later ones
    // disappear in some level and name an earlier vertex; naming themselves or a later one could
    // make a chain without end.
    for (int i = 0; i < proxy->getCount(); ++i) {
        if (i < minimum)
            EXPECT_EQ(proxy->get(i), i);
        else
            EXPECT_LT(proxy->get(i), i);
    }
    // The two caps have 12 triangles each and the 6 bands between them 24 each: 24 + 144 = 168,
    // the same as 2 * 12 * 7.
    EXPECT_EQ(core->getMaximumPolygonCount(), 2u * 12 * 7);
    // The minimum is an upper bound for where collapsing stops: one collapse can remove more than
    // one triangle and so pass below 8.
    EXPECT_LE(core->getMinimumPolygonCount(), 8u);
    EXPECT_EQ(core->getIndexArray()->getCount(), int(3 * core->getMaximumPolygonCount()));
    // Triangles that vanish later come earlier: folders rise along the list.
    const auto* folder = core->getFolderArray();
    // Starts at the second triangle beyond the minimum level, because each entry is compared with
    // the one before it and the order is promised only for triangles that can vanish.
    for (uint32_t i = core->getMinimumPolygonCount() + 1; i < core->getMaximumPolygonCount(); ++i)
        EXPECT_GE(folder->get(int(i)), folder->get(int(i) - 1));
}

// In a flat mesh the planes of all faces coincide, which leaves the best position undetermined.
// The solution that is taken must not leave the plane, not even by a rounding error, so z is
// compared exactly.
TEST(MrmBuilder, OptimalPlacementOnAFlatGridStaysInThePlane)
{
    auto core = coreOf(meshes::grid(6, 6), Core::PLACEMENT_OPTIMAL);
    ASSERT_EQ(core->generate(), Qel::Core::kSuccess);
    const zuVertexArray* va = core->getVertexArray();
    // The 6 by 6 grid has 7 * 7 = 49 vertices. More than that shows that collapses made new
    // vertices and that the loop below looks at computed positions too.
    ASSERT_GT(va->getVertexCount(), 49);
    for (int i = 0; i < va->getVertexCount(); ++i) EXPECT_EQ(va->getPosition(i).z, 0.0f) << i;
}

// Two vertices with zero quadrics and no faces, joined by an edge.
struct LoneEdge {
    zuSmartPointer<_vertex> a = make<_vertex>(), b = make<_vertex>();
    zuSmartPointer<_edge> e = make<_edge>();
    LoneEdge(zuVec3f pa, zuVec3f pb)
    {
        for (_vertex* v : {a.get(), b.get()}) {
            // A quadric is a symmetric 4 by 4 matrix, which has ten different entries.
            EXPECT_TRUE(v->_que->setCount(10));
            // An empty list, not a null one: the cost function goes through the faces of both
            // ends.
            v->_neighborFaces = make<_faceList>();
        }
        a->_position = pa;
        b->_position = pb;
        // Gives the two ends different numbers.
        b->_index = 1;
        e->_ends[0] = a;
        e->_ends[1] = b;
    }
    ~LoneEdge() { e->_optimal.reset(); }
};

// With zero quadrics the system for the best position has no unique solution. The middle of (0, 0,
// 0) and (2, 4, 6) is (1, 2, 3), and its cost is 0 because the quadrics are.
TEST(MrmBuilder, SingularQuadricFallsBackToTheMidpoint)
{
    auto core = make<Core>();
    core->setPlacementPolicy(Core::PLACEMENT_OPTIMAL);
    LoneEdge lone(zuVec3f(0, 0, 0), zuVec3f(2, 4, 6));
    core->computeOptimal(lone.e, kPos);
    ASSERT_TRUE(lone.e->_optimal);
    EXPECT_EQ(lone.e->_optimal->_position, zuVec3f(1, 2, 3));
    EXPECT_EQ(lone.e->getHeapKey(), 0.0f);
}

// Both ends cost 0 here. The choice falls on end 1, and as substitution keeps an existing vertex
// no new one is made.
TEST(MrmBuilder, SubstitutionTieKeepsTheSecondEnd)
{
    auto core = make<Core>();
    core->setPlacementPolicy(Core::PLACEMENT_SUBSTITUTION);
    LoneEdge lone(zuVec3f(0, 0, 0), zuVec3f(1, 0, 0));
    core->computeOptimal(lone.e, kPos);
    EXPECT_EQ(lone.e->_which, 1);
    EXPECT_FALSE(lone.e->_optimal);
}

// computeCost compares the faces around a before and after the move. A triangle whose normal would
// turn over makes the collapse refused, which keeps folds out of the mesh.
TEST(MrmBuilder, FlippingCollapseIsRefusedAndComesLast)
{
    // a's triangle (a, c, d) turns over when a moves across the line c-d.
    auto core = make<Core>();
    LoneEdge lone(zuVec3f(0, 0, 0), zuVec3f(5, 5, 0));
    auto c = make<_vertex>(), d = make<_vertex>(), target = make<_vertex>();
    c->_position = zuVec3f(1, -1, 0);
    d->_position = zuVec3f(1, 1, 0);
    // With a at the origin the triangle a, c, d has a normal of +2 in z. With a at (2, 0, 0),
    // beyond the line x = 1, the same product is -2, so it has turned over.
    target->_position = zuVec3f(2, 0, 0);
    auto face = make<_face>();
    face->_corners[0] = lone.a;
    face->_corners[1] = c;
    face->_corners[2] = d;
    lone.a->_neighborFaces->append(face);
    EXPECT_EQ(core->computeCost(lone.a, lone.b, target, true), Core::kRefused);
    // The last argument switches the flip test on. Without it the zero quadrics alone decide and
    // the cost is 0.
    EXPECT_EQ(core->computeCost(lone.a, lone.b, target, false), 0.0f);
    target->_position = zuVec3f(0.5f, 0, 0); // stays on a's side
    // At x = 0.5 the product is +1: the triangle is smaller but faces the same way.
    EXPECT_EQ(core->computeCost(lone.a, lone.b, target, true), 0.0f);
    // The face names lone.a as a corner and lone.a's list holds the face. Emptying the list parts
    // the two before they go out of scope.
    lone.a->_neighborFaces->removeAll();

    // A refused edge leaves the heap after every cheaper one.
    auto heap = make<zuHeap>();
    std::vector<zuSmartPointer<zuHeapable>> kept;
    // The refused cost is an ordinary key that must be larger than real costs, even 1e30. The heap
    // then needs no special case for it.
    for (float k : {Core::kRefused, 7.f, 1e30f, 0.f}) {
        kept.push_back(keyed(k));
        heap->insert(kept.back());
    }
    std::vector<float> order;
    while (auto top = heap->removeTop()) order.push_back(top->getHeapKey());
    EXPECT_EQ(order.back(), Core::kRefused);
}

// generate checks its input before it changes the core: each bad core gives a failure and one
// report, and keeps the arrays it was given.
TEST(MrmBuilder, RefusesMissingArraysBadIndicesAndTooManyVertices)
{
    ReportRecorder reports;
    EXPECT_EQ(make<Core>()->generate(), Qel::Core::kFailure);
    EXPECT_EQ(reports.count(), 1);

    auto bad = coreOf(oneTriangle(), Core::PLACEMENT_OPTIMAL);
    // The triangle has vertices 0 to 2, so index 9 would read past the vertex array.
    bad->getIndexArray()->set(2, 9);
    EXPECT_EQ(bad->generate(), Qel::Core::kFailure);

    // 65,536 vertices; then 33,000 vertices, whose collapse vertices
    // could pass the limit (substitution makes none).
    for (int n : {65536, 33000}) {
        meshes::Mesh m = oneTriangle();
        // The added vertices belong to no triangle. They count against the limit all the same, and
        // the build stays quick.
        m.positions.resize(size_t(n), zuVec3f(3, 3, 3));
        auto core = coreOf(m, Core::PLACEMENT_MIDPOINT);
        zuVertexArray* before = core->getVertexArray();
        const int count = reports.count();
        EXPECT_EQ(core->generate(), Qel::Core::kFailure) << n;
        EXPECT_EQ(reports.count(), count + 1);
        // The same array object is still in place, so a caller can go on using the mesh after a
        // refusal.
        EXPECT_EQ(core->getVertexArray(), before);
    }
    meshes::Mesh m = oneTriangle();
    m.positions.resize(33000, zuVec3f(3, 3, 3));
    auto core = coreOf(m, Core::PLACEMENT_SUBSTITUTION);
    // The same 33,000 vertices are accepted here, since substitution reuses existing vertices and
    // the number does not grow.
    EXPECT_EQ(core->generate(), Qel::Core::kSuccess);
}

// The builder works on indexed triangle lists, so a strip is turned into one on the way in: 4
// corners give 2 triangles and 6 indices, and the 4 vertices are shared rather than written out
// for each corner.
TEST(MrmBuilder, TakesTheTrianglesOfAStripDrawable)
{
    // A strip of 4 vertices: two triangles over 4 distinct positions.
    auto strip = drawable(4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 1, {4});
    auto core = make<Core>();
    core->setGeometryAttr(strip);
    ASSERT_TRUE(core->getVertexArray() && core->getIndexArray());
    EXPECT_EQ(core->getVertexArray()->getVertexCount(), 4);
    EXPECT_EQ(core->getIndexArray()->getCount(), 6);
    EXPECT_EQ(strip->getVertexArray()->getVertexCount(), 4); // the caller's drawable is left as it was
    EXPECT_EQ(core->generate(), Qel::Core::kSuccess);
}

// ---- the builder's output, pinned ----------------------------------------------------------------

// FNV-1a over the bytes of the output arrays, counts and every vertex
// component, so that any change of collapse order, placement or layout shows.
struct OutputHash {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n)
    {
        // The byte is mixed in before the multiplication, which makes this the 1a form. The order
        // of the two steps and both constants are part of the recorded hashes.
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    }
    // Hashes the object as it lies in memory, so a type with padding bytes would give changing
    // results. The result also depends on byte order and on the exact bits of the floats.
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
};

// The order of the calls is part of the pinned values: hashing the same data in another order, or
// adding a field, changes the result for each case although the builder does the same.
uint64_t outputHash(const Core* core)
{
    OutputHash o;
    o.value(core->getMinimumPolygonCount());
    o.value(core->getMaximumPolygonCount());
    o.value(core->getMinimumVertexCount());
    o.value(core->getMaximumVertexCount());
    const auto* proxy = core->getProxyArray();
    for (int i = 0; i < proxy->getCount(); ++i) o.value(proxy->get(i));
    const auto* folder = core->getFolderArray();
    for (int i = 0; i < folder->getCount(); ++i) o.value(folder->get(i));
    const auto* ia = core->getIndexArray();
    for (int i = 0; i < ia->getCount(); ++i) o.value(ia->get(i));
    const zuVertexArray* va = core->getVertexArray();
    o.value(va->getFormat());
    for (int i = 0; i < va->getVertexCount(); ++i) {
        o.value(va->getPosition(i));
        // Normal and colour are read for each vertex even when the format lacks them, so what the
        // getters answer in that case goes into the hash as well.
        o.value(va->getNormal(i));
        o.value(va->getColorVec4(i));
        for (int s = 0; s < va->getTextureSetCount(); ++s) o.value(va->getTextureCoord(s, i));
        for (int k = 0; k < va->getWeightCount(); ++k) o.value(va->getWeight(i, k));
        for (int k = 0; k < va->getBlendIndexCount(); ++k) o.value(va->getBlendIndex(i, k));
    }
    return o.h;
}

// The output the hash covers as named arrays (the vertices' normals and
// colours when the format has them), for the golden files.
NamedArrays outputArrays(const Core* core)
{
    // Each array has a name, the number of values in a row, whether they are floating point, and
    // the values. Four counts make one row and three indices make one triangle, which keeps the
    // golden files readable.
    NamedArray counts{"counts", 4, false, {}}, proxy{"proxy", 1, false, {}}, folder{"folder", 1, false, {}},
        index{"index", 3, false, {}}, format{"format", 1, false, {}};
    counts.values = {double(core->getMinimumPolygonCount()), double(core->getMaximumPolygonCount()),
                     double(core->getMinimumVertexCount()), double(core->getMaximumVertexCount())};
    for (int i = 0; i < core->getProxyArray()->getCount(); ++i)
        proxy.values.push_back(core->getProxyArray()->get(i));
    for (int i = 0; i < core->getFolderArray()->getCount(); ++i)
        folder.values.push_back(core->getFolderArray()->get(i));
    for (int i = 0; i < core->getIndexArray()->getCount(); ++i)
        index.values.push_back(core->getIndexArray()->get(i));
    const zuVertexArray* va = core->getVertexArray();
    const zuVertexFormat vf(va->getFormat());
    format.values = {double(vf.get())};
    // The widths of the last three depend on the format: two texture sets would make rows of 4,
    // and without weights the width is 0 and the array stays empty.
    NamedArray position{"position", 3, true, {}}, normal{"normal", 3, true, {}},
        colour{"colour", 4, true, {}}, texture{"texture", 2 * va->getTextureSetCount(), true, {}},
        weight{"weight", va->getWeightCount(), true, {}},
        blend{"blendIndex", va->getBlendIndexCount(), false, {}};
    for (int i = 0; i < va->getVertexCount(); ++i) {
        const zuVec3f p = va->getPosition(i), n = va->getNormal(i);
        const zuVec4f c = va->getColorVec4(i);
        position.values.insert(position.values.end(), {p.x, p.y, p.z});
        // Unlike the hash, the golden arrays take normals and colours only when the format has
        // them, so that a file holds no meaningless columns.
        if (vf.hasNormal()) normal.values.insert(normal.values.end(), {n.x, n.y, n.z});
        if (vf.hasColor()) colour.values.insert(colour.values.end(), {c.x, c.y, c.z, c.w});
        for (int t = 0; t < va->getTextureSetCount(); ++t) {
            const zuVec2f uv = va->getTextureCoord(t, i);
            texture.values.insert(texture.values.end(), {uv.x, uv.y});
        }
        for (int k = 0; k < va->getWeightCount(); ++k) weight.values.push_back(va->getWeight(i, k));
        for (int k = 0; k < va->getBlendIndexCount(); ++k) blend.values.push_back(va->getBlendIndex(i, k));
    }
    NamedArrays out;
    // The order here is the order of the arrays in the file. Arrays without values are left out,
    // and the others are moved, so the local names must not be read afterwards.
    for (NamedArray* a :
         {&counts, &proxy, &folder, &index, &format, &position, &normal, &colour, &texture, &weight, &blend})
        if (!a->values.empty()) out.push_back(std::move(*a));
    return out;
}

// A mesh with normals, colours and one texture set that vary per vertex.
zuSmartPointer<Core> coreWithAttributes(const meshes::Mesh& mesh, int policy)
{
    const uint32_t format = zuVertexFormat::make(true, true, true, 1);
    auto core = coreOf(mesh, policy, format);
    zuVertexArray* va = core->getVertexArray();
    for (int i = 0; i < va->getVertexCount(); ++i) {
        const zuVec3f p = va->getPosition(i);
        // The position serves as the normal, which varies from vertex to vertex and points
        // outwards on a sphere about the origin.
        va->setNormal(i, p);
        // The halving and the shift take coordinates from -1 to 1 into the colour range 0 to 1: x
        // = -1 gives 0 and x = 1 gives 1.
        va->setColor(i, zuVec4f(p.x * 0.5f + 0.5f, p.y * 0.5f + 0.5f, 0.25f, 1.0f));
        // The periods 7 and 5 share no factor, so the pair repeats only after 35 vertices and
        // neighbours have different coordinates. A mix-up of vertices shows in the output.
        va->setTextureCoord(0, i, zuVec2f(float(i % 7) / 7.0f, float(i % 5) / 5.0f));
    }
    return core;
}

meshes::Mesh bumpyGrid(int w, int h)
{
    meshes::Mesh m = meshes::grid(w, h);
    // The two waves have different lengths, so the curvature differs across the grid and few edges
    // have equal costs. Heights stay between -1 and 1.
    for (zuVec3f& p : m.positions) p.z = std::sin(p.x * 0.7f) * std::cos(p.y * 0.5f);
    return m;
}

// A bumpy grid with a fin of three more triangles on its first edge (an
// edge of four triangles), one triangle twice and one vertex no triangle
// uses; two blend weights and three blend indices a vertex.
zuSmartPointer<Core> tangledSkinnedGrid(int policy)
{
    meshes::Mesh m = bumpyGrid(8, 6);
    // The two ends of the first triangle's first edge, copied before the lists grow.
    const uint32_t a = m.corners[0], b = m.corners[1];
    for (int k = 0; k < 3; ++k) {
        m.positions.push_back(zuVec3f(0.3f * float(k), -1.0f - float(k), 0.5f));
        // Each new triangle shares the edge a-b and adds one vertex of its own, so the edge has
        // more than the two triangles of an ordinary surface. The builder must not assume two
        // faces for an edge.
        m.corners.insert(m.corners.end(), {a, b, uint32_t(m.positions.size() - 1)});
    }
    // Repeats the second triangle. The braces copy the three numbers before the insertion can move
    // the storage they are read from.
    m.corners.insert(m.corners.end(), {m.corners[3], m.corners[4], m.corners[5]});
    // No triangle refers to this vertex, so no collapse reaches it through an edge, yet it needs a
    // place in the output.
    m.positions.push_back(zuVec3f(9, 9, 9));
    auto core = coreOf(m, policy, zuVertexFormat::make(true, false, false, 0, 2, 3));
    zuVertexArray* va = core->getVertexArray();
    for (int i = 0; i < va->getVertexCount(); ++i) {
        va->setWeight(i, 0, float(i % 5) / 5.0f);
        // The second weight completes the first to 1: vertex 3 has 0.6 and 0.4.
        va->setWeight(i, 1, 1.0f - float(i % 5) / 5.0f);
        // The blend indices run from 0 to 10 and differ between neighbours and between the three
        // slots, so swapped entries are noticed.
        for (int k = 0; k < 3; ++k) va->setBlendIndex(i, k, uint8_t((i + k) % 11));
    }
    return core;
}

struct PinnedCase {
    const char* name;
    // A function instead of a finished core: the table is built at program start, while the meshes
    // are made only when their case runs.
    std::function<zuSmartPointer<Core>()> make;
    uint64_t hash;
};
void PrintTo(const PinnedCase& c, std::ostream* os) { *os << c.name; }
struct MrmPinnedOutput : ::testing::TestWithParam<PinnedCase> {};

// A case is pinned by its hash here and by the golden file of the same name, and the two have to
// be renewed together. The cases spread over flat and curved meshes, the three placements, an
// early stop, vertex attributes and irregular topology.
const PinnedCase kPinned[] = {
    {"FlatGridSubstitution", [] { return coreOf(meshes::grid(16, 10), Core::PLACEMENT_SUBSTITUTION); },
     0xba4b74092042b08full},
    {"FlatGridOptimal", [] { return coreOf(meshes::grid(16, 10), Core::PLACEMENT_OPTIMAL); },
     0xe491b1f2ce725bd1ull},
    // One vertex grows to many triangles, whose flip tests run several at
    // a time, carried from collapse to collapse.
    {"LargeFlatGridOptimal", [] { return coreOf(meshes::grid(60, 40), Core::PLACEMENT_OPTIMAL); },
     0x79a3a148fdf60940ull},
    {"BumpyGridMidpoint", [] { return coreOf(bumpyGrid(12, 9), Core::PLACEMENT_MIDPOINT); },
     0x1166b93ee77e08d6ull},
    {"BumpyGridOptimal", [] { return coreOf(bumpyGrid(12, 9), Core::PLACEMENT_OPTIMAL); },
     0xbaa460b8d5db9940ull},
    {"SphereOptimalToEight",
     [] {
         // The one pinned case that stops before the mesh is used up, so it also fixes the layout
         // of a minimum level with faces.
         auto core = coreOf(meshes::sphere(12, 8), Core::PLACEMENT_OPTIMAL);
         core->setMinimumPolygonCount(8);
         return core;
     },
     0x5949072509597b2eull},
    {"SphereSubstitutionWithAttributes",
     [] { return coreWithAttributes(meshes::sphere(10, 7), Core::PLACEMENT_SUBSTITUTION); },
     0x055fb1208e23dd80ull},
    {"SphereOptimalWithAttributes",
     [] { return coreWithAttributes(meshes::sphere(10, 7), Core::PLACEMENT_OPTIMAL); },
     0x600fbe2f52f557a4ull},
    {"TangledSkinnedGridOptimal", [] { return tangledSkinnedGrid(Core::PLACEMENT_OPTIMAL); },
     0x1751ac9bab60ddb2ull},
    {"TangledSkinnedGridSubstitution", [] { return tangledSkinnedGrid(Core::PLACEMENT_SUBSTITUTION); },
     0x4dd76c525be3d0f9ull},
};
INSTANTIATE_TEST_SUITE_P(Mrm, MrmPinnedOutput, ::testing::ValuesIn(kPinned),
                         [](const auto& info) { return std::string(info.param.name); });

// The golden file of a pinned case; written, for a case whose output has
// the recorded hash, when ZUSG_WRITE_GOLDEN is set.
std::string goldenFile(const PinnedCase& c)
{
    // The case name is the file name, so renaming a case means renaming its file as well.
    return std::string(ZUSG_TEST_DATA) + "/mrm/" + c.name + ".txt";
}

// The collapse order, placements and output arrays of fixed meshes stay
// exactly as they were when the builder was first measured. A changed
// output names its first differing entry from the case's golden file.
TEST_P(MrmPinnedOutput, GenerateGivesTheRecordedOutput)
{
    zuSmartPointer<Core> core = GetParam().make();
    ASSERT_EQ(core->generate(), Qel::Core::kSuccess);
    ASSERT_TRUE(core->isConsistent());
    // The hash decides whether the output is the recorded one. The arrays are kept beside it
    // because a hash alone cannot tell what has changed.
    const uint64_t hash = outputHash(core);
    const NamedArrays actual = outputArrays(core);
    // A file is written only from output whose hash is the recorded one, so the variable cannot
    // turn a changed result into the new reference. For an intended change the hash in the table
    // has to be updated first.
    if (hash == GetParam().hash && std::getenv("ZUSG_WRITE_GOLDEN"))
        writeGolden(goldenFile(GetParam()), actual);
    NamedArrays expected;
    // Read after the possible write, so a run that writes the files also proves that they can be
    // read back and compare equal.
    ASSERT_TRUE(readGolden(goldenFile(GetParam()), expected)) << goldenFile(GetParam());
    const std::string difference = firstDifference(expected, actual);
    // On a mismatch the new hash is printed in the form the table uses, together with the first
    // entry that differs.
    EXPECT_EQ(hash, GetParam().hash) << std::hex << "0x" << hash << "; first difference: "
                                     << (difference.empty() ? "none in the golden file" : difference);
    // The golden file holds the output the hash pins.
    EXPECT_TRUE(hash != GetParam().hash || difference.empty())
        << "the golden file differs from the recorded output (" << difference << "); write it anew";
}

// ---- the instance -----------------------------------------------------------------------------

zuSmartPointer<Core> generated(const meshes::Mesh& mesh, int policy)
{
    auto core = coreOf(mesh, policy);
    // A failed build marks the calling test as failed but does not stop it; the core is returned
    // either way.
    EXPECT_EQ(core->generate(), Qel::Core::kSuccess);
    return core;
}

// The indices of the triangles now shown. The array is as long as full detail needs, and what lies
// behind the current count is left out because it is not drawn.
std::vector<uint16_t> shownIndices(const Instance* instance)
{
    const uint16_t* data = instance->getInstanceArray()->getData16();
    return std::vector<uint16_t>(data, data + 3 * instance->getCurrentPolygonCount());
}

// Resolution runs from 0 for the coarsest level to 1 for full detail. The instance keeps its own
// index array and shares the core's vertices, so changing the level rewrites indices only.
TEST_P(MrmByPolicy, EndsOfTheRangeAndRepeatedResolutions)
{
    auto core = generated(meshes::grid(8, 8), GetParam().policy);
    auto instance = make<Instance>();
    instance->setMultiResolutionMeshCore(core);
    ASSERT_EQ(instance->getGeometryAttrCount(), 1);
    instance->setTargetResolution(0);
    EXPECT_EQ(instance->getCurrentPolygonCount(), core->getMinimumPolygonCount());
    instance->setTargetResolution(1);
    EXPECT_EQ(instance->getCurrentPolygonCount(), core->getMaximumPolygonCount());
    // For the instance this count is the number of the last vertex in use, one less than the
    // number of vertices: with 100 vertices it is 99. Indices may therefore be equal to it.
    EXPECT_EQ(instance->getCurrentVertexCount(), core->getMaximumVertexCount() - 1);
    // Full detail draws the core's own triangles.
    const uint16_t* full = core->getIndexArray()->getData16();
    EXPECT_EQ(shownIndices(instance), std::vector<uint16_t>(full, full + 3 * core->getMaximumPolygonCount()));
    auto* g = zuGeometryAttr::dynamicCast(instance->getGeometryAttr(0));
    EXPECT_EQ(g->getPrimitiveCount(), int(core->getMaximumPolygonCount()));
    EXPECT_EQ(g->getVertexArray(), core->getVertexArray());

    instance->setTargetResolution(0.4f);
    EXPECT_GT(instance->getRewrittenIndexCount(), 0u);
    instance->setTargetResolution(0.4f);
    // The count belongs to the last call alone. Asking for the level already shown rewrites
    // nothing, so a still camera costs no index updates.
    EXPECT_EQ(instance->getRewrittenIndexCount(), 0u);
    // Out of range resolutions are held at the ends.
    instance->setTargetResolution(-3);
    EXPECT_EQ(instance->getCurrentPolygonCount(), core->getMinimumPolygonCount());
    instance->setTargetResolution(7);
    // 7 ends at the same level as 1, and -3 before it at the same level as 0, so callers need not
    // limit the value themselves.
    EXPECT_EQ(instance->getCurrentPolygonCount(), core->getMaximumPolygonCount());
}

// The walker goes from level to level and changes only the indices that differ, while a fresh
// instance reaches the same level in one move from the coarsest. A leftover from an earlier level
// would make the two unequal.
TEST_P(MrmByPolicy, IncrementalIndicesEqualAFreshInstanceAtEveryStep)
{
    auto core = generated(meshes::grid(12, 10), GetParam().policy);
    auto walker = make<Instance>();
    walker->setMultiResolutionMeshCore(core);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> pick(0, 1);
    for (int step = 0; step < 150; ++step) {
        // Each tenth step goes to an end of the range: steps 0, 20 and 40 to full detail, steps
        // 10, 30 and 50 to the coarsest. The others jump at random, so both long and short moves
        // in both directions occur.
        const float t = step % 10 == 0 ? float(step % 20 == 0) : pick(random);
        walker->setTargetResolution(t);
        auto fresh = make<Instance>();
        fresh->setMultiResolutionMeshCore(core);
        fresh->setTargetResolution(t);
        ASSERT_EQ(walker->getCurrentPolygonCount(), fresh->getCurrentPolygonCount()) << "t " << t;
        ASSERT_EQ(shownIndices(walker), shownIndices(fresh)) << "step " << step << " t " << t;
        // No shown triangle may refer to a vertex beyond the current level. Equality is allowed
        // because the count is the last vertex number.
        for (uint16_t i : shownIndices(walker)) ASSERT_LE(i, walker->getCurrentVertexCount());
    }
}

// The instance follows proxies to find the vertex that replaces a cut one. A cut vertex naming
// itself breaks the rule that proxies point downwards, so setting such a core is refused with one
// report and the instance stays without one.
TEST(MrmInstance, RefusesACoreWhoseArraysDisagree)
{
    auto core = generated(meshes::grid(3, 3), Core::PLACEMENT_MIDPOINT);
    // The last vertex is the first to go when detail falls, so it is certain to be one that needs
    // a lower proxy.
    const int last = core->getProxyArray()->getCount() - 1;
    core->getProxyArray()->set(last, uint16_t(last)); // a cut vertex naming itself
    ReportRecorder reports;
    auto instance = make<Instance>();
    instance->setMultiResolutionMeshCore(core);
    EXPECT_EQ(instance->getMultiResolutionMeshCore(), nullptr);
    EXPECT_EQ(reports.count(), 1);
    instance->setTargetResolution(1); // nothing to show, nothing done
    EXPECT_EQ(instance->getCurrentPolygonCount(), 0u);
}

// ---- resolution from distance -----------------------------------------------------------------

struct DistanceCase {
    const char* name;
    int policy;
    float distance;
    // False when the policy gives no resolution. The resolution column is then not looked at.
    bool applies;
    float resolution;
};
void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }
// All cases use near 10 and far 20. At 15 the share left to the far distance is (20 - 15) / 10 =
// 0.5; linear keeps it, squared gives 0.25 and the root 0.7071. Distances outside are held at 1
// and 0, and EVALUATION_NONE gives 1 even at 50.
const DistanceCase kDistances[] = {
    {"NearIsFull", Instance::EVALUATION_LINEAR, 10, true, 1},
    {"FarIsCoarsest", Instance::EVALUATION_SQUARED, 20, true, 0},
    {"BeyondFar", Instance::EVALUATION_LINEAR, 50, true, 0},
    {"HalfWayLinear", Instance::EVALUATION_LINEAR, 15, true, 0.5f},
    {"HalfWaySquared", Instance::EVALUATION_SQUARED, 15, true, 0.25f},
    {"HalfWaySquareRoot", Instance::EVALUATION_SQUARE_ROOT, 15, true, 0.70710678f},
    {"NoneIsAlwaysFull", Instance::EVALUATION_NONE, 15, true, 1},
    {"NoneBeyondFar", Instance::EVALUATION_NONE, 50, true, 1},
    {"UnknownPolicyLeavesIt", 7, 15, false, 0},
};
struct MrmDistanceRules : ::testing::TestWithParam<DistanceCase> {};
INSTANTIATE_TEST_SUITE_P(Mrm, MrmDistanceRules, ::testing::ValuesIn(kDistances),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(MrmDistanceRules, ResolutionFromTheEyeDistance)
{
    auto instance = make<Instance>();
    // The defaults are read before the setters change them.
    EXPECT_EQ(instance->getNearEvaluationDistance(), 0.1f);
    EXPECT_EQ(instance->getFarEvaluationDistance(), 1000.0f);
    instance->setNearEvaluationDistance(10);
    instance->setFarEvaluationDistance(20);
    instance->setEvaluationPolicy(GetParam().policy);
    float t = -1;
    // The result comes through the second argument and the return value says whether it may be
    // used. A policy outside the known ones answers false, so the caller can leave the mesh at its
    // present level.
    ASSERT_EQ(instance->resolutionForDistance(GetParam().distance, t), GetParam().applies);
    if (GetParam().applies) {
        EXPECT_NEAR(t, GetParam().resolution, 1e-6f);
    }
}

// ---- the render row and scene files -----------------------------------------------------------

struct MrmFrames : TraversalFixture {
    // One core serves all instances of a test. Each of them has its own index array and level, so
    // showing one mesh coarsely does not affect another.
    zuSmartPointer<Core> core = generated(meshes::grid(10, 10), Core::PLACEMENT_OPTIMAL);
    // The squared rule makes the distance visible in the result: at 15 it gives 0.25, which
    // differs from the linear 0.5 and from both ends.
    zuSmartPointer<Instance> meshAt(zuVec3f centre)
    {
        auto instance = make<Instance>("mrm");
        instance->setMultiResolutionMeshCore(core);
        instance->setNearEvaluationDistance(10);
        instance->setFarEvaluationDistance(20);
        instance->setEvaluationPolicy(Instance::EVALUATION_SQUARED);
        instance->setEvaluationCenter(centre);
        return instance;
    }
    // Gives the triangle count to expect for a resolution by asking a separate instance, because
    // the collapse decides the exact number and it is not proportional to t.
    uint32_t polygonsAt(float t)
    {
        auto fresh = make<Instance>();
        fresh->setMultiResolutionMeshCore(core);
        fresh->setTargetResolution(t);
        return fresh->getCurrentPolygonCount();
    }
};

// The frame measures the distance from the eye to the evaluation centre, after the transforms
// above the node, and sets the resolution before the drawable is recorded.
TEST_F(MrmFrames, TheRenderRowPicksTheResolutionAndDraws)
{
    auto instance = meshAt(zuVec3f(0, 0, -15));
    auto root = group({instance});
    zuDisplayListAttr* list = step(root);
    EXPECT_NE(dump(list).find("zuGeometryAttr"), std::string::npos) << dump(list);
    // The centre is 15 from the eye at the origin, half way between 10 and 20, and squared that is
    // 0.25.
    EXPECT_EQ(instance->getCurrentPolygonCount(), polygonsAt(0.25f));
    // The recording context draws the chosen triangle count.
    auto vc = make<Qel::Gfx::zuVisualContext>();
    list->draw(vc);
    // The blank at the end belongs to the search: without it a count of 12 would also be found in
    // 120.
    const std::string drawn =
        "draw zuGeometryAttr ZU_GFX_DRAW_TRIANGLES primitives=" + std::to_string(polygonsAt(0.25f)) + " ";
    EXPECT_NE(vc->getLog().find(drawn), std::string::npos) << vc->getLog();

    // Under a transform moving the centre to the eye: full detail.
    auto moved = make<zuTransform>();
    zuMatrix44f m = zuMatrix44f::identity();
    // The centre at z = -15 moves to 0, the eye itself. Distance 0 is nearer than the near
    // distance, so the mesh shows full detail; without the transform it would stay at 0.25.
    m.setTranslation(0, 0, 15);
    moved->setMatrix(&m);
    moved->appendChild(instance);
    frame(moved);
    EXPECT_EQ(instance->getCurrentPolygonCount(), core->getMaximumPolygonCount());

    // A hidden instance keeps its resolution and draws nothing.
    instance->setFlags(zuNode::IS_INVISIBLE, true);
    auto far = meshAt(zuVec3f(0, 0, -100));
    far->setFlags(zuNode::IS_INVISIBLE, true);
    std::string out = frame(group({far}));
    EXPECT_EQ(out.find("zuGeometryAttr"), std::string::npos) << out;
    // A new instance starts at the coarsest level, and a hidden one is still there after the
    // frame.
    EXPECT_EQ(far->getCurrentPolygonCount(), core->getMinimumPolygonCount());
}

// A compiled graph compiles a progressive mesh as plain geometry: with the
// detail it holds, which compiling leaves as it is (the last frame's, or
// the lowest for a mesh never drawn).
TEST_F(MrmFrames, ACompiledGraphHoldsTheMeshAsItIs)
{
    zuCompileTraversal::zezRegister();
    zuCompiledGraph::zezRegister();
    auto drawn = meshAt(zuVec3f(0, 0, -15));
    // Its centre is at the eye, so an evaluation would bring it to full detail. Remaining at the
    // starting level therefore proves that compiling did not evaluate it.
    auto fresh = meshAt(zuVec3f(0, 0, 0));
    // An ordinary frame first, to give this instance a level other than the one it starts with.
    step(group({drawn}));
    ASSERT_EQ(drawn->getCurrentPolygonCount(), polygonsAt(0.25f));
    const uint32_t untouched = fresh->getCurrentPolygonCount();
    auto graph = make<zuCompiledGraph>();
    graph->appendChild(drawn);
    graph->appendChild(fresh);
    // Compiled directly and not by a frame, so that the levels can be compared before the graph is
    // drawn.
    ASSERT_EQ(graph->compile(nullptr), zuCompiledGraph::kNone);
    EXPECT_EQ(drawn->getCurrentPolygonCount(), polygonsAt(0.25f));
    EXPECT_EQ(fresh->getCurrentPolygonCount(), untouched);
    auto vc = make<Qel::Gfx::zuVisualContext>();
    step(group({graph}))->draw(vc);
    auto primitives = [](uint32_t count) { return "primitives=" + std::to_string(count) + " "; };
    EXPECT_NE(vc->getLog().find("draw zuGeometryAttr ZU_GFX_DRAW_TRIANGLES " + primitives(polygonsAt(0.25f))),
              std::string::npos)
        << vc->getLog();
    // Without this the search below would look for the same count that was just found and could
    // not tell the levels apart.
    ASSERT_LT(polygonsAt(0.25f), core->getMaximumPolygonCount());
    // The second mesh sits at the eye, so a full count in the log would mean that drawing the
    // compiled graph had chosen a level after all.
    EXPECT_EQ(vc->getLog().find(primitives(core->getMaximumPolygonCount())), std::string::npos)
        << vc->getLog();
}

// The file carries the core with its built arrays and the instance's evaluation policy, so the
// mesh read back gives the same levels without another generate.
TEST(MrmFiles, CoreAndInstanceReadBackDrawTheSameLevels)
{
    auto core = generated(meshes::sphere(10, 6), Core::PLACEMENT_OPTIMAL);
    auto instance = make<Instance>("mrm");
    instance->setMultiResolutionMeshCore(core);
    instance->setEvaluationPolicy(Instance::EVALUATION_SQUARE_ROOT);
    // Leaves the instance at a level that is not the coarsest before writing. The current level
    // does not come back: the mesh read in starts at the minimum until a resolution is set.
    instance->setTargetResolution(0.6f);
    auto file = make<zuZUBFile>();
    file->addObject(instance);
    std::string bytes;
    ASSERT_EQ(file->writeToMemory(bytes), 1) << file->getLastError();

    auto in = make<zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe()), 1)
        << in->getLastError();
    auto* back = Instance::dynamicCast(in->getRoot(0));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->getMultiResolutionMeshCore(), nullptr);
    const Core* backCore = back->getMultiResolutionMeshCore();
    EXPECT_EQ(backCore->getMaximumPolygonCount(), core->getMaximumPolygonCount());
    EXPECT_EQ(backCore->getMinimumVertexCount(), core->getMinimumVertexCount());
    EXPECT_EQ(backCore->getPlacementPolicy(), Core::PLACEMENT_OPTIMAL);
    EXPECT_EQ(back->getEvaluationPolicy(), Instance::EVALUATION_SQUARE_ROOT);
    EXPECT_EQ(back->getGeometryAttrCount(), 1);
    EXPECT_EQ(back->getCurrentPolygonCount(), core->getMinimumPolygonCount()); // starts coarsest
    // The three values first raise the detail to the full mesh and then lower it. Equal indices
    // each time mean that the proxies, folders and triangles of the core agree and not just its
    // counts.
    for (float t : {0.6f, 1.0f, 0.2f}) {
        back->setTargetResolution(t);
        instance->setTargetResolution(t);
        EXPECT_EQ(shownIndices(back), shownIndices(instance)) << t;
    }
}

} // namespace
} // namespace sgtest
