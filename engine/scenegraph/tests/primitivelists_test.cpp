// The vertex-array helper's primitive lists: copying and deleting
// primitives, strips to triangles, stitching, splitting a triangle, and
// merging the drawables of a node.
#include "mesh_fixtures.h"

namespace sgtest {
namespace {

// Each call makes a new helper that lives to the end of the statement, so nothing a helper might
// keep passes from one call to the next.
zuSmartPointer<zuVertexArrayHelper> helper() { return make<zuVertexArrayHelper>(); }

// Vertex i of each drawable lies at x = first + i.
std::vector<zuVec3f> from(int first, int n)
{
    std::vector<zuVec3f> p;
    for (int i = 0; i < n; ++i) p.emplace_back(float(first + i), 0.0f, 0.0f);
    return p;
}

std::vector<float> xs(const zuGeometryAttr* g) { return xsOf(g->getVertexArray()); }

// ---- copying ------------------------------------------------------------------------------

TEST(VertexArrayHelperCopy, StripTrianglesAlternateTheirCorners)
{
    // Type 4 is a strip list, 3 a triangle list and 1 a line list. Strips give their lengths in
    // the last argument. Five vertices make three triangles, and the middle one is written 3, 2, 1
    // instead of 1, 2, 3, because a strip flips the winding at every other triangle.
    auto strips = drawable(4, from(0, 5), 0, {5});
    auto triangles = drawable(3, {}, 0);
    helper()->copyStripsToTriangle(strips, triangles, intList({0}));
    EXPECT_EQ(triangles->getPrimitiveCount(), 3);
    EXPECT_EQ(xs(triangles), (std::vector<float>{0, 1, 2, 3, 2, 1, 2, 3, 4}));
    EXPECT_EQ(drawnFaces(triangles), drawnFaces(strips));
}

TEST(VertexArrayHelperCopy, ListedStripsFollowTheTrianglesAlreadyThere)
{
    // Strips of 3, 4 and 3 vertices after a start offset of 2.
    auto strips = drawable(4, from(100, 12), 0, {3, 4, 3});
    // The start offset shifts all strips: strip 1 begins at 2 + 3 = 5, which is x = 105, and strip
    // 2 at 5 + 4 = 9, x = 109. They add two triangles and one to the one already there.
    strips->setStartOffset(2);
    auto triangles = drawable(3, from(0, 3), 1);
    helper()->copyStripsToTriangle(strips, triangles, intList({1, 2}));
    EXPECT_EQ(triangles->getPrimitiveCount(), 4);
    EXPECT_EQ(xs(triangles), (std::vector<float>{0, 1, 2, 105, 106, 107, 108, 107, 106, 109, 110, 111}));
}

TEST(VertexArrayHelperCopy, PrimitivesOfTheListOrAllOfThemAreAppended)
{
    auto source = drawable(1, from(10, 6), 3); // three lines
    auto lines = drawable(1, from(0, 2), 1);
    helper()->copyPrimitives(source, lines, intList({0, 2}));
    EXPECT_EQ(lines->getPrimitiveCount(), 3);
    EXPECT_EQ(xs(lines), (std::vector<float>{0, 1, 10, 11, 14, 15}));
    // A null list means all primitives, so the three source lines follow the three already there.
    // Despite its name, copyTriangles takes lines as well.
    helper()->copyTriangles(source, lines, nullptr);
    EXPECT_EQ(lines->getPrimitiveCount(), 6);
    EXPECT_EQ(xs(lines).size(), 12u);
}

TEST(VertexArrayHelperCopy, UnsuitableArgumentsChangeNothing)
{
    struct Case {
        const char* name;
        zuSmartPointer<zuGeometryAttr> source, destination;
        zuSmartPointer<zuIntList> list;
        int reports;
    };
    auto strips = drawable(4, from(0, 4), 0, {4});
    auto indexed = indexedTriangles(from(0, 3), {0, 1, 2});
    // Unsuitable types and indexed sources are refused silently, while a bad list or count gives
    // one report. A list must rise strictly and stay within the primitives, so 3 is too high for
    // triangles 0 to 2. In the last row two triangles need six vertices and there are five.
    const Case cases[] = {
        {"types differ", drawable(3, from(0, 3), 1), drawable(1, from(0, 2), 1), nullptr, 0},
        {"strips are no list type", strips, drawable(4, from(0, 4), 0, {4}), nullptr, 0},
        {"indexed source", indexed, drawable(3, from(0, 3), 1), nullptr, 0},
        {"falling list", drawable(3, from(0, 9), 3), drawable(3, from(0, 3), 1), intList({2, 1}), 1},
        {"repeated entry", drawable(3, from(0, 9), 3), drawable(3, from(0, 3), 1), intList({1, 1}), 1},
        {"missing primitive", drawable(3, from(0, 9), 3), drawable(3, from(0, 3), 1), intList({3}), 1},
        {"count past the vertices", drawable(3, from(0, 5), 2), drawable(3, from(0, 3), 1), nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The array is compared by pointer, so even an equal copy put in its place would count as
        // a change.
        zuVertexArray* before = c.destination->getVertexArray();
        const int count = c.destination->getPrimitiveCount();
        ReportRecorder reports;
        helper()->copyPrimitives(c.source, c.destination, c.list);
        EXPECT_EQ(c.destination->getVertexArray(), before);
        EXPECT_EQ(c.destination->getPrimitiveCount(), count);
        EXPECT_EQ(reports.count(), c.reports);
    }
}

// A strip count at the end of an int (as a file may hold it) goes past the
// vertices: the strips are left as they are, with a warning.
TEST(VertexArrayHelperCopy, AStripCountBeyondTheVerticesIsRefused)
{
    // This is the largest 32-bit int, so a range check that added an offset to it in int would
    // overflow.
    auto strips = drawable(4, from(0, 4), 2147483647);
    auto triangles = drawable(3, {}, 0);
    ReportRecorder reports;
    helper()->copyStripsToTriangle(strips, triangles, intList({0}));
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(triangles->getPrimitiveCount(), 0);
}

TEST(VertexArrayHelperCopy, AppendedTrianglesAreNewVertices)
{
    auto triangles = drawable(3, from(1, 3), 1);
    // The second argument is how many triangles to add. Their six vertices start at zero, to be
    // filled in by the caller.
    helper()->appendTriangle(triangles, 2);
    EXPECT_EQ(triangles->getPrimitiveCount(), 3);
    EXPECT_EQ(xs(triangles), (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0, 0}));
}

// ---- deleting -----------------------------------------------------------------------------

TEST(VertexArrayHelperDelete, ListedTrianglesAndStripsAreDropped)
{
    auto triangles = drawable(3, from(0, 12), 4);
    helper()->deleteTriangles(triangles, intList({0, 2}));
    EXPECT_EQ(triangles->getPrimitiveCount(), 2);
    EXPECT_EQ(xs(triangles), (std::vector<float>{3, 4, 5, 9, 10, 11}));

    auto strips = drawable(4, from(0, 12), 0, {3, 5, 4});
    // Dropping strip 1 removes its length and also its vertices 3 to 7, so the strip after it
    // moves up to follow vertex 2.
    helper()->deleteStrips(strips, intList({1}));
    EXPECT_EQ(strips->getPrimitiveCount(), 2);
    EXPECT_EQ(lengthsOf(strips), (std::vector<int>{3, 4}));
    EXPECT_EQ(xs(strips), (std::vector<float>{0, 1, 2, 8, 9, 10, 11}));

    ReportRecorder reports;
    helper()->deleteStrips(strips, intList({1, 0}));
    EXPECT_EQ(strips->getPrimitiveCount(), 2);
    EXPECT_EQ(reports.count(), 1);
}

// ---- splitting and stitching --------------------------------------------------------------

TEST(VertexArrayHelperSplitTriangle, TheOnlyTriangleBecomesFour)
{
    auto triangles = drawable(3, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, 1);
    // The fractions run along the edges in order: p is halfway from a to b, q halfway from b to c,
    // and r a quarter of the way from c to a, which is (0, 3, 0). The middle triangle p, q, r
    // comes first, then the three corners.
    helper()->splitTriangle(triangles, 0, 0.5f, 0.5f, 0.25f);
    EXPECT_EQ(triangles->getPrimitiveCount(), 4);
    ASSERT_EQ(triangles->getVertexCount(), 12);
    const zuVec3f a(0, 0, 0), b(4, 0, 0), c(0, 4, 0), p(2, 0, 0), q(2, 2, 0), r(0, 3, 0);
    const std::vector<zuVec3f> expected = {p, q, r, p, b, q, q, c, r, r, a, p};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(triangles->getVertexArray()->getPosition(i), expected[size_t(i)]) << i;
}

TEST(VertexArrayHelperSplitTriangle, OtherTrianglesStayInOrderAndIndexedListsAreLeft)
{
    auto triangles = drawable(3, from(0, 9), 3);
    // The 3 is the position of the triangle's first vertex, not a triangle number: it selects
    // triangle 1, with x from 3 to 5. That one is taken out, the other two close up, and the four
    // new ones follow, making six.
    helper()->splitTriangle(triangles, 3, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(triangles->getPrimitiveCount(), 6);
    const std::vector<float> x = xs(triangles);
    EXPECT_EQ(std::vector<float>(x.begin(), x.begin() + 6), (std::vector<float>{0, 1, 2, 6, 7, 8}));

    auto indexed = indexedTriangles(from(0, 3), {0, 1, 2});
    helper()->splitTriangle(indexed, 0, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(indexed->getPrimitiveCount(), 1);
}

TEST(VertexArrayHelperStitch, EvenStripsComeFirstAndDegenerateJoinsKeepTheWinding)
{
    struct Case {
        std::vector<int> lengths;
        std::vector<float> expected;
    };
    // A join repeats the last vertex of one strip and the first of the next, which draws nothing.
    // After an even strip the next begins at an even position and keeps its winding; in row 1,
    // strip 0 starts at position 6. After an odd strip the next would start at an odd position and
    // be flipped: in row 2, strip 1 starts at position 5, so it is written 5, 4, 3, and the two
    // flips cancel out.
    const Case cases[] = {
        // Strip 1 (4 vertices) first, then strip 0.
        {{3, 4}, {3, 4, 5, 6, 6, 0, 0, 1, 2}},
        // Two odd strips: the second is written backwards.
        {{3, 3}, {0, 1, 2, 2, 5, 5, 4, 3}},
        // Evens in reverse order of their numbers, then odds in order.
        {{4, 3, 6, 5}, {7, 8, 9, 10, 11, 12, 12, 0, 0, 1, 2, 3, 3, 4, 4, 5, 6, 6, 17, 17, 16, 15, 14, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lengths));
        int total = 0;
        for (int n : c.lengths) total += n;
        auto strips = drawable(4, from(0, total), 0, c.lengths);
        zuSmartPointer<zuGeometryAttr> joined;
        helper()->stitchStrips(strips, joined);
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(joined->getPrimitiveCount(), 1);
        EXPECT_EQ(lengthsOf(joined), (std::vector<int>{int(c.expected.size())}));
        EXPECT_EQ(xs(joined), c.expected);
        EXPECT_EQ(drawnFaces(joined), drawnFaces(strips));
        EXPECT_NE(joined->getVertexArray(), strips->getVertexArray());
    }
}

TEST(VertexArrayHelperStitch, OneStripIsItsOwnResultAndOtherTypesGiveNone)
{
    auto one = drawable(4, from(0, 5), 0, {5});
    zuSmartPointer<zuGeometryAttr> result;
    // A single strip is not copied: the result is the same object, so later changes to it also
    // change the source.
    helper()->stitchStrips(one, result);
    EXPECT_EQ(result.get(), one.get());
    zuSmartPointer<zuGeometryAttr> none;
    helper()->stitchStrips(drawable(3, from(0, 3), 1), none);
    EXPECT_EQ(none, nullptr);
}

TEST(VertexArrayHelperUnstrip, ShortStripsBecomeTrianglesAndEmptyStripAttributesLeave)
{
    // The strips hold 1, 4 and 2 triangles, so a limit of 3 leaves just the middle one, vertices 3
    // to 8. Each attribute that loses strips gets its own triangle list, added at the end of the
    // node.
    auto strips = drawable(4, from(0, 13), 0, {3, 6, 4});
    auto other = drawable(4, from(50, 3), 0, {3});
    auto geometry = make<zuGeometry>();
    geometry->addGeometryAttr(strips);
    geometry->addGeometryAttr(other);
    // Fewer than 3 triangles: the strips of 3 and 4 vertices, and the only
    // strip of the second attribute, which then leaves the node.
    helper()->unStripGeometry(geometry, 3);
    ASSERT_EQ(geometry->getGeometryAttrCount(), 3);
    EXPECT_EQ(geometry->getGeometryAttr(0), strips.get());
    EXPECT_EQ(lengthsOf(strips), (std::vector<int>{6}));
    EXPECT_EQ(xs(strips), (std::vector<float>{3, 4, 5, 6, 7, 8}));
    auto* fromStrips = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(1));
    auto* fromOther = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(2));
    ASSERT_NE(fromStrips, nullptr);
    ASSERT_NE(fromOther, nullptr);
    EXPECT_EQ(fromStrips->getPrimitiveType(), 3);
    EXPECT_EQ(fromStrips->getPrimitiveCount(), 3);
    EXPECT_EQ(xs(fromStrips), (std::vector<float>{0, 1, 2, 9, 10, 11, 12, 11, 10}));
    EXPECT_EQ(xs(fromOther), (std::vector<float>{50, 51, 52}));

    // Without a maximum every strip goes; its triangles follow the earlier ones.
    helper()->unStripGeometry(geometry);
    // The strip of six vertices gives four triangles in a new list. Its emptied attribute leaves,
    // so the count stays 3 and fromStrips moves up to index 0.
    ASSERT_EQ(geometry->getGeometryAttrCount(), 3);
    EXPECT_EQ(geometry->getGeometryAttr(0), fromStrips);
    auto* last = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(2));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getPrimitiveType(), 3);
    EXPECT_EQ(last->getPrimitiveCount(), 4);
}

// ---- merging ------------------------------------------------------------------------------

TEST(VertexArrayHelperCompact, ListsOfOneFormatMergeRoundByRound)
{
    auto t1 = drawable(3, from(0, 3), 1);
    auto l1 = drawable(1, from(10, 2), 1);
    auto other = drawable(3, from(20, 3), 1, {}, kPosNormal);
    auto t2 = drawable(3, from(30, 6), 2);
    auto strips = drawable(4, from(40, 4), 0, {4});
    auto indexed = indexedTriangles(from(50, 3), {0, 1, 2});
    auto otherFormat2 = drawable(3, from(60, 3), 1, {}, kPosNormal);
    auto material = make<zuMaterialAttr>();
    auto geometry = make<zuGeometry>();
    for (zuAttr* a :
         std::initializer_list<zuAttr*>{t1, l1, other, material, t2, strips, indexed, otherFormat2})
        geometry->addGeometryAttr(a);
    helper()->compactGeometryAttr(geometry);
    // Round 1 keeps strips and indexed, then triangles t1 + t2 and lines;
    // round 2 the other format. The material is dropped.
    ASSERT_EQ(geometry->getGeometryAttrCount(), 5);
    // A merged list lives on in the first attribute of its type and format, so t1 takes over the
    // vertices of t2, and other those of otherFormat2.
    const std::vector<zuAttr*> expected = {strips, indexed, t1, l1, other};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(geometry->getGeometryAttr(i), expected[size_t(i)]) << i;
    EXPECT_EQ(xs(t1), (std::vector<float>{0, 1, 2, 30, 31, 32, 33, 34, 35}));
    EXPECT_EQ(t1->getPrimitiveCount(), 3);
    EXPECT_EQ(xs(other), (std::vector<float>{20, 21, 22, 60, 61, 62}));
}

TEST(VertexArrayHelperCompact, OnlyPlainGeometryNodesAreCompacted)
{
    // A class derived from zuGeometry is left alone.
    const char* name = "zuGeometryForCompactTest";
    // Types are registered for the whole process, so a repeated run of this test finds the class
    // already there and must not create it again.
    zuMetaObject* derived = Qel::Core::zuMetaObject::findType(name);
    if (!derived) derived = Qel::Core::zuMetaObject::createDynamic(name, zuGeometry::getClassMetaSafe());
    ASSERT_NE(derived, nullptr);
    zuSmartPointer<zuGeometry> geometry = zuAdopt(zuGeometry::dynamicCast(derived->createInstance()));
    ASSERT_NE(geometry, nullptr);
    // Two triangle lists of one format would merge into one in a plain zuGeometry, so a count of 2
    // shows that nothing was done.
    geometry->addGeometryAttr(drawable(3, from(0, 3), 1));
    geometry->addGeometryAttr(drawable(3, from(3, 3), 1));
    helper()->compactGeometryAttr(geometry);
    EXPECT_EQ(geometry->getGeometryAttrCount(), 2);
}

} // namespace
} // namespace sgtest
