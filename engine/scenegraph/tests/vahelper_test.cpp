// The vertex-array helper's vertex operations, welding and de-indexing,
// degenerate triangles, formats and face normals.
#include "mesh_fixtures.h"

#include <map>

namespace sgtest {
namespace {

zuSmartPointer<zuVertexArrayHelper> helper() { return make<zuVertexArrayHelper>(); }

TEST(VertexArrayHelper, IsARegisteredToolObject)
{
    // The lookup by name below needs the library's classes registered first.
    Qel::libZUSg_zezRegister();
    zuMetaObject* meta = Qel::Core::zuMetaObject::findType("zuVertexArrayHelper");
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(meta->getParent()->getName(), "zuObject");
    EXPECT_EQ(meta->getMetaFieldCount(), 0);
    zuSmartPointer<Qel::Core::zuObject> made = meta->createInstanceRef();
    EXPECT_NE(zuVertexArrayHelper::dynamicCast(made.get()), nullptr);
}

// A helper that counts the steps other operations take through it.
class CountingHelper : public zuVertexArrayHelper {
    ZU_DECLARE_CLASS(CountingHelper)
public:
    // Shared by all instances, since the tests make their helpers through the class system; a test
    // has to clear it before counting.
    static inline std::map<std::string, int> calls;
    void copyVertex(const zuVertexArray* s, zuVertexArray* d, int si, int di, uint32_t f) override
    {
        ++calls["copyVertex"];
        zuVertexArrayHelper::copyVertex(s, d, si, di, f);
    }
    void copyPrimitives(zuGeometryAttr* s, zuGeometryAttr* d, const zuIntList* l) override
    {
        ++calls["copyPrimitives"];
        zuVertexArrayHelper::copyPrimitives(s, d, l);
    }
    void copyStripsToTriangle(zuGeometryAttr* s, zuGeometryAttr* t, const zuIntList* l) override
    {
        ++calls["copyStripsToTriangle"];
        zuVertexArrayHelper::copyStripsToTriangle(s, t, l);
    }
    void deleteStrips(zuGeometryAttr* s, const zuIntList* l) override
    {
        ++calls["deleteStrips"];
        zuVertexArrayHelper::deleteStrips(s, l);
    }
    void reindexTriangles(const zuVertexArray* s, zuSmartPointer<zuVertexArray>& v,
                          zuSmartPointer<zuIndexArray>& i) override
    {
        ++calls["reindexTriangles"];
        zuVertexArrayHelper::reindexTriangles(s, v, i);
    }
    void interpolateVertex(const zuVertexArray* s, zuVertexArray* d, int a, int b, int c, float t,
                           uint32_t f) override
    {
        ++calls["interpolateVertex"];
        zuVertexArrayHelper::interpolateVertex(s, d, a, b, c, t, f);
    }
};
ZU_CLASS(CountingHelper, zuVertexArrayHelper, ZU_CONCRETE)

TEST(VertexArrayHelper, OperationsTakeTheirStepsThroughTheVirtualSlots)
{
    // Each override counts and then calls the base, so the results stay real. A step that an
    // operation took without going through the virtual method would be missing from the counts.
    auto h = make<CountingHelper>();
    auto& calls = CountingHelper::calls;
    calls.clear();
    auto triangles = drawable(3, numbered(3), 1);
    h->appendTriangle(triangles, 1);
    h->splitTriangle(triangles, 0, 0.5f, 0.5f, 0.5f);
    auto geometry = make<zuGeometry>();
    // One strip of four vertices holds two triangles, so unstripping writes 6 corners.
    geometry->addGeometryAttr(drawable(4, numbered(4), 0, {4}));
    h->unStripGeometry(geometry);
    h->reindex(geometry);
    h->extractEdges(drawable(3, numbered(3), 1), 0, -1);
    const std::map<std::string, int> expected = {
        {"copyPrimitives", 1},
        {"interpolateVertex", 3},
        {"copyStripsToTriangle", 1},
        {"deleteStrips", 1},
        {"reindexTriangles", 2},
        // appendTriangle's 6, splitTriangle's 3 others and 9 corners,
        // unstripping's 6 triangle corners and 0 strip vertices left.
        {"copyVertex", 6 + 3 + 9 + 6},
    };
    // Comparing the whole map also fails on a counted step that is not listed.
    EXPECT_EQ(calls, expected);
}

TEST(VertexArrayHelper, MergingDrawablesCopiesEachVertexOnce)
{
    auto h = make<CountingHelper>();
    auto& calls = CountingHelper::calls;
    calls.clear();
    // Five triangle lists of one triangle; the second shares its array
    // with a drawable outside the node, which must stay as it is.
    auto geometry = make<zuGeometry>();
    std::vector<zuSmartPointer<zuGeometryAttr>> parts;
    for (int i = 0; i < 5; ++i) {
        // Each x is the vertex's place in the merged order, 3 * i up to 3 * i + 2, so after
        // merging vertex v must have x = v.
        parts.push_back(drawable(
            3,
            {zuVec3f(float(3 * i), 0, 0), zuVec3f(float(3 * i + 1), 0, 0), zuVec3f(float(3 * i + 2), 0, 0)},
            1));
        geometry->addGeometryAttr(parts.back());
    }
    auto outside = make<zuGeometryAttr>();
    // The first part's array gets a second user here. Growing it in place would change this
    // drawable too, so the merge needs a new array.
    outside->setVertexArray(parts[0]->getVertexArray());
    outside->setPrimitive(3, 1);
    h->compactGeometryAttr(geometry);
    ASSERT_EQ(geometry->getGeometryAttrCount(), 1);
    // The first drawable survives and takes in the others; its array is replaced, not the drawable
    // itself.
    EXPECT_EQ(geometry->getGeometryAttr(0), parts[0].get());
    EXPECT_EQ(parts[0]->getPrimitiveCount(), 5);
    ASSERT_EQ(parts[0]->getVertexCount(), 15);
    for (int v = 0; v < 15; ++v) EXPECT_EQ(parts[0]->getVertexArray()->getPosition(v).x, float(v)) << v;
    EXPECT_EQ(outside->getVertexCount(), 3);
    EXPECT_EQ(outside->getVertexArray()->getPosition(2).x, 2.0f);
    // The first list's three vertices into the merged array, then each
    // other vertex once (appending to a new array every time copied the
    // vertices already merged again: 3 + 6 + 9 + 12 + 12).
    EXPECT_EQ(calls["copyVertex"], 3 + 12);
    // One call for each of the four drawables merged into the first.
    EXPECT_EQ(calls["copyPrimitives"], 4);
}

// ---- vertices -----------------------------------------------------------------------------

TEST(VertexArrayHelperVertices, InterpolationBlendsEachComponentAndKeepsTheOthers)
{
    const uint32_t format = zuVertexFormat::make(true, true, true, 1, 1, 0);
    auto va = make<zuVertexArray>();
    EXPECT_TRUE(va->configure(format, 3));
    va->setPosition(0, {0, 0, 0});
    va->setPosition(1, {4, 8, -2});
    va->setNormal(0, {1, 0, 0});
    va->setNormal(1, {0, 1, 0});
    va->setColor(0, 0x10204080u);
    va->setColor(1, 0x30FF0000u);
    va->setTextureCoord(0, 0, {0, 1});
    va->setTextureCoord(0, 1, {1, 0});
    // The weight is set on the target vertex itself, so finding it unchanged afterwards shows that
    // interpolation did not write there.
    va->setWeight(2, 0, 0.75f);
    // Source and target are the same array: vertex 2 receives the blend of 0 and 1, with a quarter
    // of vertex 1. The position is 0.25 * (4, 8, -2) = (1, 2, -0.5).
    helper()->interpolateVertex(va, va, 0, 1, 2, 0.25f, format);
    EXPECT_EQ(va->getPosition(2), zuVec3f(1, 2, -0.5f));
    // The blend is (0.75, 0.25, 0) with length sqrt(0.5625 + 0.0625), and has to be brought back
    // to unit length.
    EXPECT_NEAR(va->getNormal(2).x, 0.75f / std::sqrt(0.625f), 1e-6);
    EXPECT_NEAR(va->getNormal(2).length(), 1.0f, 1e-6);
    // Channels: 0x10 -> 0x30 gives 0x18; 0x20 -> 0xFF gives 0x57 (87.75 truncated);
    // 0x40 -> 0 gives 0x30; 0x80 -> 0 gives 0x60.
    EXPECT_EQ(va->getColor(2), 0x18573060u);
    EXPECT_EQ(va->getTextureCoord(0, 2), zuVec2f(0.25f, 0.75f));
    EXPECT_EQ(va->getWeight(2, 0), 0.75f); // weights are not interpolated
}

TEST(VertexArrayHelperVertices, OpposedNormalsInterpolateToTheFallbackNormal)
{
    auto va = make<zuVertexArray>();
    EXPECT_TRUE(va->configure(kPosNormal, 3));
    va->setNormal(0, {0, 0, 1});
    va->setNormal(1, {0, 0, -1});
    helper()->interpolateVertex(va, va, 0, 1, 2, 0.5f, kPosNormal);
    // Halfway between opposed normals the blend is the zero vector, which has no direction to
    // normalize. The fallback is deliberately compared as it stands: its length is 0.1, not 1.
    EXPECT_EQ(va->getNormal(2), zuVec3f(0, 0, 0.1f));
}

TEST(VertexArrayHelperVertices, CompatibilityAsksForEveryComponentOfTheFirstFormat)
{
    struct Case {
        uint32_t a, b;
        bool compatible;
    };
    const uint32_t uv2 = zuVertexFormat::make(true, false, false, 2);
    // The question is whether b holds at least what a has: one texture set fits in two but not the
    // other way round, and two weights do not fit in one. A point size in a alone also makes the
    // pair incompatible.
    const Case cases[] = {
        {kPos, kPosNormal, true},
        {kPosNormal, kPos, false},
        {kPosUv, uv2, true},
        {uv2, kPosUv, false},
        {zuVertexFormat::make(true, false, false, 0, 2), zuVertexFormat::make(true, false, false, 0, 1),
         false},
        {kPos | zuVertexFormat::kTangent, kPos, true}, // the tangent-frame bits are not compared
        {kPos | (1u << zuVertexFormat::kPointSizeShift), kPos, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(helper()->isCompatible(c.a, c.b), c.compatible) << std::hex << c.a << " in " << c.b;
}

// ---- welding ------------------------------------------------------------------------------

TEST(VertexArrayHelperWelding, TwoTrianglesSharingAnEdgeKeepFourVertices)
{
    const zuVec3f p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0), p3(1, 1, 0);
    // Written out corner by corner, so p1 and p2 occur twice. Welding numbers vertices by first
    // appearance: p0, p1, p2 get 0 to 2, the repeats reuse 2 and 1, and p3 gets 3.
    auto va = vertexArray({p0, p1, p2, p2, p1, p3});
    va->setUsage(6);
    zuSmartPointer<zuVertexArray> welded;
    zuSmartPointer<zuIndexArray> indices;
    helper()->reindexTriangles(va, welded, indices);
    ASSERT_NE(welded, nullptr);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(welded->getVertexCount(), 4);
    EXPECT_EQ(welded->getFormat(), kPos);
    EXPECT_EQ(welded->getUsage(), 6);
    // Four vertices fit 16-bit indices; the wide form is left to the large test below.
    EXPECT_FALSE(indices->is32Bit());
    // indicesOf() reads from an attribute, so the bare index array is wrapped in one.
    auto ia = make<zuGeometryAttr>();
    ia->setIndexArray(indices);
    EXPECT_EQ(indicesOf(ia), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(welded->getPosition(3), p3);
}

TEST(VertexArrayHelperWelding, EveryComponentTakesPartInTheComparison)
{
    struct Case {
        const char* name;
        uint32_t format;
        // Changes one component of vertex 1 and nothing else. Vertices 0 and 2 stay equal, so the
        // indices must come out as 0, 1, 0; a component left out of the comparison would weld all
        // three into one vertex.
        void (*differ)(zuVertexArray*);
    };
    const Case cases[] = {
        {"texture coordinate", kPosUv,
         [](zuVertexArray* va) {
             va->setTextureCoord(0, 1, {0, 0.5f});
         }},
        {"normal", kPosNormal,
         [](zuVertexArray* va) {
             va->setNormal(1, {0, 0, 1});
         }},
        {"colour", kPos | zuVertexFormat::kColor, [](zuVertexArray* va) { va->setColor(1, 1); }},
        {"blend index", zuVertexFormat::make(true, false, false, 0, 0, 2),
         [](zuVertexArray* va) { va->setBlendIndex(1, 1, 3); }},
        {"tangent", kPos | zuVertexFormat::kTangent,
         [](zuVertexArray* va) {
             va->setTangent(1, {1, 0, 0});
         }},
        {"binormal", kPos | zuVertexFormat::kBinormal,
         [](zuVertexArray* va) {
             va->setBinormal(1, {1, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto va = make<zuVertexArray>();
        EXPECT_TRUE(va->configure(c.format, 3)); // three vertices at the origin
        c.differ(va);
        zuSmartPointer<zuVertexArray> welded;
        zuSmartPointer<zuIndexArray> indices;
        helper()->reindexTriangles(va, welded, indices);
        ASSERT_NE(indices, nullptr);
        EXPECT_EQ(welded->getVertexCount(), 2);
        EXPECT_EQ(indices->get(0), 0u);
        EXPECT_EQ(indices->get(1), 1u);
        EXPECT_EQ(indices->get(2), 0u);
    }
}

// A reference weld: distinct vertices by exact position and texture
// coordinate, numbered in order of first appearance.
std::vector<uint32_t> referenceWeld(const zuVertexArray* va)
{
    std::map<std::tuple<float, float, float, float, float>, uint32_t> seen;
    std::vector<uint32_t> out;
    for (int i = 0; i < va->getVertexCount(); ++i) {
        const zuVec3f p = va->getPosition(i);
        const zuVec2f t = va->getTextureCoord(0, i);
        // The size is read before the insertion, so a new key gets the next free number. For a key
        // already present try_emplace changes nothing and yields the number given at its first
        // appearance.
        out.push_back(seen.try_emplace({p.x, p.y, p.z, t.x, t.y}, uint32_t(seen.size())).first->second);
    }
    return out;
}

TEST(VertexArrayHelperWelding, LargeArraysWeldAsTheReferenceAndWidenTheIndices)
{
    // 66,000 positions, each written out twice in a shuffled order, with a
    // texture coordinate that splits some of them: above 65,535 distinct.
    const int positions = 66000;
    auto va = make<zuVertexArray>();
    EXPECT_TRUE(va->configure(kPosUv, 2 * positions));
    for (int i = 0; i < 2 * positions; ++i) {
        // 7919 is prime and does not divide 66,000, so the first 66,000 steps reach each position
        // once and the second 66,000 repeat them in the same order.
        const int v = int((uint64_t(i) * 7919u) % uint64_t(positions));
        // The remainder and quotient by 300 together are unique for each v, and whole numbers this
        // small are exact in a float.
        va->setPosition(i, {float(v % 300), float(v / 300), 0.5f});
        va->setTextureCoord(0, i, {0, float(i % 2 == 0 && v % 5 == 0)});
    }
    zuSmartPointer<zuVertexArray> welded;
    zuSmartPointer<zuIndexArray> indices;
    helper()->reindexTriangles(va, welded, indices);
    ASSERT_NE(indices, nullptr);
    // The 66,000 positions alone are more than 16-bit indices can number.
    EXPECT_TRUE(indices->is32Bit());
    const std::vector<uint32_t> expected = referenceWeld(va);
    auto g = make<zuGeometryAttr>();
    g->setIndexArray(indices);
    EXPECT_EQ(indicesOf(g), expected);
    // Numbers are handed out from 0 without gaps, so the highest index plus one is the vertex
    // count.
    EXPECT_EQ(welded->getVertexCount(), int(*std::max_element(expected.begin(), expected.end())) + 1);
    // Every 997th corner is enough here, as the index list was already compared in full.
    for (int i = 0; i < va->getVertexCount(); i += 997)
        EXPECT_EQ(welded->getPosition(int(indices->get(i))), va->getPosition(i));
}

TEST(VertexArrayHelperWelding, ReindexWeldsOnlyPlainAttributesAndDeindexUndoesIt)
{
    Grid q = grid(1, 1);
    // Three kinds of attribute go in: one with its corners written out, one already indexed and
    // one without triangles. Only the first may be welded.
    auto plain = drawable(3, writtenOut(q), 2);
    auto indexed = indexedTriangles(q.positions, q.corners);
    auto empty = drawable(3, {}, 0);
    auto geometry = make<zuGeometry>();
    for (zuGeometryAttr* a : {plain.get(), indexed.get(), empty.get()}) geometry->addGeometryAttr(a);
    zuIndexArray* before = indexed->getIndexArray();
    // Taken before any change, as the reference for both directions: the same triangles must be
    // drawn after welding and after de-indexing.
    const std::vector<Face> faces = drawnFaces(plain);
    helper()->reindex(geometry);
    EXPECT_EQ(plain->getVertexCount(), 4);
    // The two triangles share the corners 0 and 2, so six written-out corners shrink to four
    // vertices.
    EXPECT_EQ(indicesOf(plain), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(drawnFaces(plain), faces);
    EXPECT_EQ(indexed->getIndexArray(), before);
    EXPECT_EQ(empty->getIndexArray(), nullptr);

    // Marks the index array, to show below that its storage value passes to the vertex array that
    // replaces the pair.
    plain->getIndexArray()->setStorage(3);
    helper()->deindex(geometry);
    // The empty attribute is left out, as it has no faces to compare.
    for (zuGeometryAttr* a : {plain.get(), indexed.get()}) {
        EXPECT_EQ(a->getIndexArray(), nullptr);
        EXPECT_EQ(a->getVertexCount(), 6);
        EXPECT_EQ(drawnFaces(a), faces);
    }
    EXPECT_EQ(plain->getVertexArray()->getStorage(), 3); // from the index array
}

TEST(VertexArrayHelperWelding, AnIndexPastTheVerticesLeavesTheAttributeWithAReport)
{
    // Index 7 points past the three vertices, so there is no vertex to copy for the last corner.
    auto g = indexedTriangles(numbered(3), {0, 1, 7});
    zuVertexArray* va = g->getVertexArray();
    // Created before the call so that it is in place when the report is made.
    ReportRecorder reports;
    helper()->deindex(g.get());
    EXPECT_EQ(reports.count(), 1);
    // The operation is all or nothing: both arrays stay, since a new vertex array with the old
    // indices, or the reverse, would draw something else.
    EXPECT_EQ(g->getVertexArray(), va);
    EXPECT_NE(g->getIndexArray(), nullptr);
}

// ---- degenerate triangles ------------------------------------------------------------------

TEST(VertexArrayHelperDegenerate, DegenerateTriplesLeaveTheIndexedList)
{
    // (0,1,1) and (4,2,4) repeat an index, the second one with the equal corners apart, so all
    // three pairs have to be compared. Only (2,3,4) has three different corners, and the primitive
    // count must drop with the list, from 3 to 1.
    auto g = indexedTriangles(numbered(5), {0, 1, 1, 2, 3, 4, 4, 2, 4});
    helper()->removeDegenerate(g.get());
    EXPECT_EQ(indicesOf(g), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(g->getPrimitiveCount(), 1);

    // Only indexed triangle lists from offset 0.
    auto shifted = indexedTriangles(numbered(5), {0, 1, 1, 2, 3, 4});
    // The attribute now draws only the second triple. Removing the first would move the indices
    // under this offset, so the list keeps all six.
    shifted->setStartOffset(3);
    shifted->setPrimitiveCount(1);
    auto geometry = make<zuGeometry>();
    geometry->addGeometryAttr(shifted);
    helper()->removeDegenerate(geometry);
    EXPECT_EQ(indicesOf(shifted).size(), 6u);
}

// ---- formats and normals -------------------------------------------------------------------

TEST(VertexArrayHelperFormats, ForcingRewritesTheVerticesInTheNewFormat)
{
    const uint32_t full = zuVertexFormat::make(true, true, false, 2, 0, 0);
    struct Case {
        const char* name;
        uint32_t forced, kept, expected;
    };
    // Components are first limited to those in kept and then extended by those in forced. Texture
    // sets go by number and not bit by bit: 2 sets limited to 1 leave 1, where masking the binary
    // fields 10 and 01 would leave 0, and forcing 3 on 2 gives 3.
    const Case cases[] = {
        {"nothing changes", 0, full, full},
        {"normals dropped", 0, zuVertexFormat::make(true, false, false, 2), kPosUv + (1u << 16)},
        {"colour forced", zuVertexFormat::kColor, full, full | zuVertexFormat::kColor},
        {"one texture set kept", 0, kPosNormal | (1u << 16), kPosNormal | (1u << 16)},
        {"three texture sets forced", 3u << 16, full, kPosNormal | (3u << 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = drawable(3, numbered(3), 1, {}, full);
        g->getVertexArray()->setUsage(9);
        g->getVertexArray()->setTextureCoord(0, 2, {5, 6});
        g->getVertexArray()->setNormal(1, {0, 1, 0});
        zuVertexArray* before = g->getVertexArray();
        helper()->forceFormat(g, c.forced, c.kept);
        zuVertexArray* after = g->getVertexArray();
        EXPECT_EQ(after->getFormat(), c.expected);
        // An unchanged format must keep the very same array, while any other result needs a new
        // one.
        EXPECT_EQ(after == before, c.expected == full);
        EXPECT_EQ(after->getUsage(), 9);
        EXPECT_EQ(xsOf(after), (std::vector<float>{0, 1, 2}));
        // Some results have no texture set or no normal, so these values are read only where the
        // new format holds them.
        if (zuVertexFormat(c.expected).getTextureSetCount() > 0) {
            EXPECT_EQ(after->getTextureCoord(0, 2), zuVec2f(5, 6));
        }
        if (zuVertexFormat(c.expected).hasNormal()) {
            EXPECT_EQ(after->getNormal(1), zuVec3f(0, 1, 0));
        }
    }
}

TEST(VertexArrayHelperFormats, FlatNormalsGoOnEveryCornerOfEachTriangle)
{
    Grid q = grid(1, 1);
    auto g = indexedTriangles(q.positions, q.corners);
    // A flat normal belongs to a face, and a vertex shared by two faces could hold only one. The
    // shared vertices are therefore split first, turning 4 into 6, and each corner gets its own
    // triangle's normal.
    helper()->createNormals(g.get());
    EXPECT_EQ(g->getIndexArray(), nullptr);
    ASSERT_EQ(g->getVertexCount(), 6);
    EXPECT_TRUE(zuVertexFormat(g->getVertexFormat()).hasNormal());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g->getVertexArray()->getNormal(i), zuVec3f(0, 0, 1)) << i;

    // Normals already there: still de-indexed, the normals kept.
    auto withNormals = indexedTriangles(q.positions, q.corners, false, kPosNormal);
    // Differs from the face normal (0,0,1), so a recomputed normal would show. The first corner
    // uses vertex 0, so it is again vertex 0 after de-indexing.
    withNormals->getVertexArray()->setNormal(0, {1, 0, 0});
    helper()->createNormals(withNormals.get());
    EXPECT_EQ(withNormals->getIndexArray(), nullptr);
    EXPECT_EQ(withNormals->getVertexArray()->getNormal(0), zuVec3f(1, 0, 0));
}

} // namespace
} // namespace sgtest
