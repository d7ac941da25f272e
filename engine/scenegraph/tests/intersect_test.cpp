/*
 * Walks small hand-built scenes with an intersection traversal and checks what its hit function is
 * told: which nodes, in which order, and with what distances, points and normals. The hit function
 * is a plain function, so it leaves its reports in one global list and takes its answer from
 * another global; the fixture resets both before each of its tests. A test sets up the probe's
 * volume or rays, applies the traversal to a root node and compares the list. The closing tests
 * need no traversal: they check how a probe keeps its rays and how a graph path combines the
 * matrices and times of its nodes.
 */
#include "mesh_fixtures.h"
#include "sequence_fixture.h"

#include <zusg/zuIntersectTraversal.h>
#include <zusg/zuSceneInfo.h>

#include <cmath>

namespace sgtest {
namespace {

using Qel::Math::zuAABox;
using Qel::Math::zuRay;

// What the hit function saw, one entry per report.
struct Seen {
    // In these tests 1 is a volume meeting a bound, 2 a ray meeting a bound and 4 a ray meeting a
    // triangle.
    int kind;
    std::string path; // node names, root first, joined by '/'
    int primitive, vertex, attr;
    float distance;
    zuVec3f world, point, normal;
};
// Reports pile up across apply calls, so a test that applies twice has to clear the list in
// between.
std::vector<Seen> gSeen;
ZU_TRAVERSAL_RETURN gAnswer = ZU_TRAVERSAL_CONTINUE;

// Copies the values out of the hit, path names included, so that the entries stay valid once the
// traversal moves on and the path changes.
ZU_TRAVERSAL_RETURN recordHit(zuIntersectTraversal*, zuNode*, zuHit* hit)
{
    std::string path;
    for (int i = 0; i < hit->path->getCount(); ++i)
        path += (i ? "/" : "") + std::string(hit->path->get(i)->getName());
    gSeen.push_back({hit->kind, path, hit->primitive, hit->vertex, hit->attrIndex, hit->distance,
                     hit->worldPoint, hit->point, hit->normal});
    return gAnswer;
}

// A kind of 0 keeps every report. Order and repeats are kept: a node hit twice is listed twice.
std::vector<std::string> paths(int kind = 0)
{
    std::vector<std::string> out;
    for (const Seen& s : gSeen)
        if (!kind || s.kind == kind) out.push_back(s.path);
    return out;
}

struct IntersectFixture : ::testing::Test {
    zuSmartPointer<zuIntersectTraversal> t;
    void SetUp() override
    {
        zuZezRegisterForZUBFiles();
        zuIntersectTraversal::zezRegister();
        t = make<zuIntersectTraversal>();
        t->setHitFunction(&recordHit);
        gSeen.clear();
        gAnswer = ZU_TRAVERSAL_CONTINUE;
    }
    static zuSmartPointer<zuAABox> box(zuVec3f min, zuVec3f max)
    {
        auto b = make<zuAABox>();
        b->set(min, max);
        return b;
    }
    // The unit cube (0..1 on each axis) as one indexed triangle list.
    static zuSmartPointer<zuGeometry> cube(const char* name, bool bounded = true)
    {
        // With bounded false the geometry starts without a bound, which leaves it to the traversal
        // to work one out from the vertices.
        const meshes::Mesh m = meshes::cube();
        auto g = make<zuGeometry>(name);
        g->appendAttr(indexedTriangles(m.positions, m.corners));
        if (bounded) g->setBound(box({0, 0, 0}, {1, 1, 1}));
        return g;
    }
    static zuSmartPointer<zuGroup> group(const char* name, std::initializer_list<zuNode*> children)
    {
        auto g = make<zuGroup>(name);
        for (zuNode* c : children) g->appendChild(c);
        return g;
    }
    static zuSmartPointer<zuTransform> translate(const char* name, zuVec3f by,
                                                 std::initializer_list<zuNode*> children)
    {
        auto x = make<zuTransform>(name);
        zuMatrix44f m;
        m.makeTranslation(by);
        x->setMatrix(&m);
        for (zuNode* c : children) x->appendChild(c);
        return x;
    }
    // A ray down -z through (x, y) from z = 5.
    void rayDown(float x, float y, int sides = zuRay::ISET_BOTH)
    {
        // With this start and direction a hit at height z has distance 5 - z: the cube's top at z
        // = 1 gives 4, its bottom at z = 0 gives 5.
        t->getProbe()->appendRay(zuVec3f(x, y, 5), zuVec3f(0, 0, -1), 100.0f, sides);
    }
};

TEST_F(IntersectFixture, VolumeMissPrunesTheWholeGroup)
{
    // With the polygon test off, only the probe's volume is compared with bounds, so each report
    // is of kind 1.
    t->clearMode(zuIntersectTraversal::RAYS_POLYGON);
    t->getProbe()->setVolume(box({-1, -1, -1}, {1, 1, 1}));
    auto a1 = cube("a1");
    auto a2 = cube("a2");
    // The triangles still fill 0..1; only the bound is moved out of the probe's reach. That a2
    // goes unreported shows that the bound alone decides.
    a2->setBound(box({5, 5, 5}, {6, 6, 6}));
    auto b1 = cube("b1"); // touches the probe, but its group does not
    auto A = group("A", {a1, a2});
    A->setBound(box({0, 0, 0}, {6, 6, 6}));
    auto B = group("B", {b1});
    B->setBound(box({10, 10, 10}, {11, 11, 11}));
    // The root gets no bound. It is neither reported nor pruned, and the walk goes on to A and B.
    auto root = group("root", {A, B});
    t->apply(root);
    EXPECT_EQ(paths(), (std::vector<std::string>{"root/A", "root/A/a1"}));
    for (const Seen& s : gSeen) EXPECT_EQ(s.kind, 1);

    // A hit function's PRUNE keeps the walk out of that node's children.
    gSeen.clear();
    gAnswer = ZU_TRAVERSAL_PRUNE;
    t->apply(root);
    EXPECT_EQ(paths(), (std::vector<std::string>{"root/A"}));
}

TEST_F(IntersectFixture, RaysAgainstBoundsReportKindTwoPerRay)
{
    t->clearMode(zuIntersectTraversal::VOLUME_VOLUME | zuIntersectTraversal::RAYS_POLYGON);
    t->setMode(zuIntersectTraversal::RAYS_VOLUME);
    rayDown(0.5f, 0.5f);
    rayDown(30, 30); // misses everything
    rayDown(0.2f, 0.9f);
    auto near = cube("near");
    auto far = cube("far");
    far->setBound(box({20, 0, 0}, {21, 1, 1}));
    auto root = group("root", {near, far});
    // The root's bound spans both cubes, so two of the rays cross it; a report for the root would
    // raise the count above two.
    root->setBound(box({0, 0, 0}, {21, 1, 1}));
    t->apply(root);
    // Groups are not tested with rays; each ray that meets a bound reports once.
    ASSERT_EQ(gSeen.size(), 2u);
    for (const Seen& s : gSeen) {
        EXPECT_EQ(s.kind, 2);
        EXPECT_EQ(s.path, "root/near");
    }
}

struct SidesCase {
    const char* name;
    int sides;
    // In order of report, which follows the triangles in the mesh and not their nearness. That is
    // why "both" expects 5 before 4.
    std::vector<float> distances;
};
void PrintTo(const SidesCase& c, std::ostream* os) { *os << c.name; }

// IntersectFixture is already a Test, so only the parameter interface is added; TestWithParam
// would bring in Test a second time.
class CubeRays : public IntersectFixture, public ::testing::WithParamInterface<SidesCase> {};

TEST_P(CubeRays, HitsTrianglesUnderTransformsInWorldSpace)
{
    const SidesCase& c = GetParam();
    // Default mode (volume and polygons) with a probe that has no volume.
    auto geo = cube("cube");
    auto root = group("root", {translate("x", {10, 0, 0}, {geo})});
    // World x 10.5 is 0.5 in the cube's space after the translation by 10. The point (0.5, 0.25)
    // lies on neither diagonal of a face, so the ray meets one triangle per face.
    rayDown(10.5f, 0.25f, c.sides);
    t->apply(root);
    ASSERT_EQ(gSeen.size(), c.distances.size());
    for (size_t i = 0; i < gSeen.size(); ++i) {
        const Seen& s = gSeen[i];
        EXPECT_EQ(s.kind, 4);
        EXPECT_EQ(s.path, "root/x/cube");
        EXPECT_EQ(s.attr, 0);
        EXPECT_NEAR(s.distance, c.distances[i], 1e-5f);
        const float z = 5 - c.distances[i];
        EXPECT_NEAR((s.world - zuVec3f(10.5f, 0.25f, z)).length(), 0, 1e-5f);
        EXPECT_NEAR((s.point - zuVec3f(0.5f, 0.25f, z)).length(), 0, 1e-5f);
        // Faces z = 1 (+z) and z = 0 (-z), in the cube's own space.
        EXPECT_NEAR(s.normal.z, z > 0.5f ? 1.0f : -1.0f, 1e-5f);
        // For a triangle list, vertex is the position of the triangle's first corner in the index
        // list: triangle 2 starts at 6.
        EXPECT_EQ(s.vertex, 3 * s.primitive);
        if (i) {
            EXPECT_GT(s.primitive, gSeen[i - 1].primitive);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Intersect, CubeRays,
                         ::testing::Values(SidesCase{"front", zuRay::ISET_FRONT, {4}},
                                           SidesCase{"back", zuRay::ISET_BACK, {5}},
                                           SidesCase{"both", zuRay::ISET_BOTH, {5, 4}}),
                         [](const ::testing::TestParamInfo<SidesCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(IntersectFixture, StripTrianglesComeInOrder)
{
    // A folded strip: each of its first three triangles lies over
    // (0.25, 0.25) at another depth; a second strip of one triangle too.
    const std::vector<zuVec3f> positions = {{0, 0, 0},  {0, 1, 0},  {1, 0, 0},  {0, 0, -1},
                                            {0, 1, -1}, {0, 0, -3}, {0, 1, -3}, {1, 0, -3}};
    // Strips of 5 and 3 vertices. The first holds triangles starting at vertices 0, 1 and 2, the
    // second one starting at 5. In the reports primitive is the strip and vertex the triangle's
    // first vertex, counted over the whole array. The ray meets them at z 0, -0.5, -0.75 and -3.
    auto strip = drawable(4, positions, 0, {5, 3});
    auto geo = make<zuGeometry>("strip");
    geo->appendAttr(strip);
    rayDown(0.25f, 0.25f);
    t->apply(geo);
    std::vector<std::pair<int, int>> order;
    for (const Seen& s : gSeen) order.emplace_back(s.primitive, s.vertex);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 5}}));

    // The search resumes after the position given, and starts over without cont.
    zuVec3f point, normal;
    // Both are read and written by the search. Going on from (0, 1) passes over the triangle at 1,
    // though the ray meets it too, and finds the one at 2.
    int primitive = 0, vertex = 1;
    const zuRay* ray = t->getProbe()->getRay(0);
    ASSERT_TRUE(t->intersectRay(strip, ray, point, normal, primitive, vertex, zuRay::ISET_BOTH, true));
    EXPECT_EQ(std::make_pair(primitive, vertex), std::make_pair(0, 2));
    ASSERT_TRUE(t->intersectRay(strip, ray, point, normal, primitive, vertex, zuRay::ISET_BOTH, false));
    EXPECT_EQ(std::make_pair(primitive, vertex), std::make_pair(0, 0));
    // Lines and skinned vertices are not tested.
    EXPECT_FALSE(t->intersectRay(drawable(1, positions, 4), ray, point, normal, primitive, vertex, 3, false));
    // Same positions and strips as the drawable that was hit, so only the added vertex format can
    // be what makes the search refuse it.
    auto skinned =
        drawable(4, positions, 0, {5, 3}, kPos | zuVertexFormat::make(false, false, false, 0, 1, 1));
    EXPECT_FALSE(t->intersectRay(skinned, ray, point, normal, primitive, vertex, 3, false));
}

TEST_F(IntersectFixture, AStopFromTheHitFunctionEndsTheWalk)
{
    // Both rays cross both cubes, so a single report shows that the stop ends the remaining
    // triangles, rays and nodes alike.
    gAnswer = ZU_TRAVERSAL_STOP;
    auto root = group("root", {cube("first"), cube("second")});
    rayDown(0.5f, 0.5f);
    rayDown(0.6f, 0.6f);
    t->apply(root);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].path, "root/first");
}

TEST_F(IntersectFixture, GeometryGetsItsBoundOnFirstTest)
{
    auto geo = cube("cube", false);
    // A skinned-only geometry stays without a bound and is not tested.
    auto skinned = make<zuGeometry>("skinned");
    skinned->appendAttr(drawable(3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, {},
                                 kPos | zuVertexFormat::make(false, false, false, 0, 1, 1)));
    auto root = group("root", {geo, skinned});
    // The point (0.25, 0.6) also lies inside the skinned triangle, so its absence from the paths
    // means it was not tested. The cube is listed twice, for its top and its bottom.
    rayDown(0.25f, 0.6f);
    t->apply(root);
    auto* b = zuAABox::dynamicCast(geo->getBound());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getMin(), zuVec3f(0, 0, 0));
    EXPECT_EQ(b->getMax(), zuVec3f(1, 1, 1));
    EXPECT_EQ(skinned->getBound(), nullptr);
    EXPECT_EQ(paths(), (std::vector<std::string>{"root/cube", "root/cube"}));
}

TEST_F(IntersectFixture, BadIndicesAndMissingHitFunctionAreHarmless)
{
    // The first triangle names vertex 99 of 4: skipped; the second is hit.
    auto geo = make<zuGeometry>("geo");
    geo->appendAttr(indexedTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 99, 0, 1, 2}));
    rayDown(0.25f, 0.25f);
    t->apply(geo);
    ASSERT_EQ(gSeen.size(), 1u);
    // The skipped triangle still counts in the numbering, so the second one is reported as 1.
    EXPECT_EQ(gSeen[0].primitive, 1);

    gSeen.clear();
    t->setHitFunction(nullptr);
    t->apply(group("root", {geo, cube("cube")}));
    EXPECT_TRUE(gSeen.empty());
    // Even with nobody to report to, the walk must pop what it pushed: no nodes are left, and one
    // matrix remains at the base of its stack.
    EXPECT_EQ(t->getNodeStack()->getCount(), 0);
    EXPECT_EQ(t->getMatrixStack()->getCount(), 1);
}

TEST(ProbeRays, SetGrowsAndReuses)
{
    zuZezRegisterForZUBFiles();
    auto probe = make<zuProbe>();
    EXPECT_FALSE(probe->setRay(-1, zuVec3f(), zuVec3f(0, 0, 1), 1, zuRay::ISET_FRONT));
    // Setting slot 2 of an empty probe grows it to three slots. Those before it are not filled in:
    // slot 0 has a null ray, and its sides read as both.
    ASSERT_TRUE(probe->setRay(2, zuVec3f(1, 2, 3), zuVec3f(0, 0, 1), 7, zuRay::ISET_FRONT));
    EXPECT_EQ(probe->getRayCount(), 3);
    EXPECT_EQ(probe->getRay(0), nullptr);
    zuRay* made = probe->getRay(2);
    // A filled slot keeps its ray object and gets new values, so a pointer taken earlier sees the
    // change.
    ASSERT_TRUE(probe->setRay(2, zuVec3f(4, 5, 6), zuVec3f(1, 0, 0), 8, zuRay::ISET_BACK));
    EXPECT_EQ(probe->getRay(2), made);
    zuVec3f o, d;
    float len;
    ASSERT_TRUE(probe->getRay(2, o, d, len));
    EXPECT_EQ(o, zuVec3f(4, 5, 6));
    EXPECT_EQ(len, 8);
    EXPECT_EQ(probe->getRaySides(2), int(zuRay::ISET_BACK));
    EXPECT_EQ(probe->getRaySides(0), int(zuRay::ISET_BOTH));
    // Shrinking must cut the list of face types along with the rays, since both go by the same
    // index.
    probe->setRayCount(1);
    EXPECT_EQ(probe->getRayCount(), 1);
    EXPECT_EQ(probe->getIntersectFaceTypes()->getCount(), 1);
}

// ---- graph paths ---------------------------------------------------------------------------

TEST(GraphPathTransform, SingleNodeIsIdentity)
{
    zuZezRegisterForZUBFiles();
    auto path = make<zuGraphPath>();
    zuMatrix44f m;
    // Starts as a translation so that the identity expected below proves the matrix is
    // overwritten, even by an empty path.
    m.makeTranslation(3, 3, 3);
    path->getTransformMatrixExclusive(m, 0);
    EXPECT_TRUE(m.isIdentity());
    auto x = make<zuTransform>();
    zuMatrix44f by;
    by.makeTranslation(1, 2, 3);
    x->setMatrix(&by);
    path->configure(x.get());
    // Exclusive leaves out the last node's own matrix. With a single node there is nothing above
    // it, hence the identity.
    path->getTransformMatrixExclusive(m, 0);
    EXPECT_TRUE(m.isIdentity());
    path->getTransformMatrixInclusive(m, 0);
    EXPECT_EQ(m, by);
}

TEST(GraphPathTransform, AccumulatesChildTimesParentThroughTimeTransforms)
{
    zuZezRegisterForZUBFiles();
    // root: rotate 90 degrees about z; then a time transform 0.5 s ahead;
    // then a translation animated from x 0 at 0 s to x 10 at 1 s; then a leaf.
    auto rotate = make<zuTransform>("rotate");
    zuMatrix44f r;
    r.makeRotation(90, zuVec3f(0, 0, 1));
    rotate->setMatrix(&r);
    auto later = make<zuTimeTransform1_5>("later");
    later->setBiasAsLong(seconds(0.5));
    auto moving = make<zuTransform>("moving");
    moving->setTransformSource(makeSequence({0, 1}));
    auto leaf = make<zuNode>("leaf");
    rotate->appendChild(later);
    later->appendChild(moving);
    moving->appendChild(leaf);

    auto path = make<zuGraphPath>();
    // Each call adds one node at the end of the path, so they must come root first.
    for (zuNode* n :
         {(zuNode*)rotate.get(), (zuNode*)later.get(), (zuNode*)moving.get(), (zuNode*)leaf.get()})
        path->configure(n);
    zuMatrix44f m;
    path->getTransformMatrixInclusive(m, 0);
    // The origin moves by x 5 (seen at 0.5 s), then turns to +y.
    zuVec3f p = m.transformPoint(zuVec3f(0, 0, 0));
    // Tells the order of multiplication: turning first and moving afterwards would leave the
    // origin at (5, 0, 0).
    EXPECT_NEAR(p.x, 0, 1e-4f);
    EXPECT_NEAR(p.y, 5, 1e-4f);
    // At 0.5 s the animation is seen at its end.
    path->getTransformMatrixInclusive(m, seconds(0.5));
    EXPECT_NEAR(m.transformPoint(zuVec3f(0, 0, 0)).y, 10, 1e-4f);
    // Exclusive of the leaf: the same; exclusive of the animated transform: the turn alone.
    path->getTransformMatrixExclusive(m, 0);
    EXPECT_NEAR(m.transformPoint(zuVec3f(0, 0, 0)).y, 5, 1e-4f);
    // Dropping the leaf makes the animated transform the last node, so the exclusive matrix now
    // leaves out its translation.
    path->popNode();
    path->getTransformMatrixExclusive(m, 0);
    EXPECT_NEAR((m.transformPoint(zuVec3f(1, 0, 0)) - zuVec3f(0, 1, 0)).length(), 0, 1e-5f);
}

} // namespace
} // namespace sgtest
