// The normalize-texture-coordinates pass: the span classification, the
// shift by whole repeats, cutting wide triangles with a bounded depth (the
// triangles that used to be cut forever end with bounded counts), images
// switched on one by one from the script section, and the geometries that
// are left alone.
#include "drawn_scene.h"
#include "opt_fixture.h"

#include <zuopt/zuNormalizeTextureCoord.h>

#include <zucore/zuImage.h>
#include <zucore/zuTextureAttrs.h>

#include <array>
#include <cmath>

namespace optest {
namespace {

using namespace Qel::Attrs;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGeometry;
using Uvs = std::array<zuVec2f, 3>;

// Fixture for the pass. GoogleTest builds a new one for each test, so switches set on the pass do
// not carry over. A test makes triangles, runs the pass under a bound texture and then reads the
// geometry and lastOutput. The manager is declared before the pass and so is released after it.
struct Normalize : ::testing::Test {
    zuSmartPointer<zuDefaultManager> manager;
    zuSmartPointer<zuNormalizeTextureCoord> pass;
    SceneKit kit;
    std::string lastOutput;

    void SetUp() override
    {
        manager = newManager();
        zuSmartPointer<zuOptBase> created =
            manager->getOptInterface()->createOptBase("zuNormalizeTextureCoord");
        pass = zuNormalizeTextureCoord::dynamicCast(created.get());
        ASSERT_TRUE(pass);
        pass->setVerbose();
    }
    // A texture bind of an image of this size and file name.
    zuTextureBindAttr* bind(int width, int height, const char* fileName = "textures/brick.png")
    {
        auto image = make<Qel::Gfx::zuImage>();
        EXPECT_TRUE(image->allocateImageMemory(width, height, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8));
        image->setFileName(fileName);
        auto texture = make<zuTextureAttr>();
        texture->setImage(image);
        auto b = make<zuTextureBindAttr>();
        b->setTexture(texture);
        kit.kept.push_back(b);
        return b.get();
    }
    // A geometry of one triangle list, one triangle per entry.
    zuSmartPointer<zuGeometry> triangles(std::initializer_list<Uvs> uvs, const char* name = "g")
    {
        auto va = make<zuVertexArray>();
        EXPECT_TRUE(va->configure(zuVertexFormat::make(true, false, false, 1), int(uvs.size() * 3)));
        int i = 0;
        for (const Uvs& t : uvs)
            for (const zuVec2f& uv : t) {
                // Triangle n has the corners (0,0), (1,0) and (0,1) at height z = n, so vertex 4
                // lies at (1, 0, 1). The triangles keep a known winding and do not overlap.
                va->setPosition(i, zuVec3f(float(i % 3 == 1), float(i % 3 == 2), float(i / 3)));
                // The increment sits in the last use of i, after the position was set from the
                // same value.
                va->setTextureCoord(0, i++, uv);
            }
        auto attr = make<zuGeometryAttr>();
        attr->setVertexArray(va);
        attr->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, int(uvs.size()));
        auto g = make<zuGeometry>(name);
        g->appendAttr(attr);
        return g;
    }
    bool run(zuNode* root)
    {
        // Holds the root for the length of the run. If apply put another node into r, the caller
        // would not see it, so the tests look at the geometry they hold themselves.
        zuSmartPointer<zuNode> r(root);
        bool ok = false;
        lastOutput = captured([&] { ok = pass->apply(r); });
        return ok;
    }
    // Runs the pass on the geometry under a set binding a texture of this size.
    void runTextured(zuGeometry* g, int width, int height)
    {
        EXPECT_TRUE(run(kit.attrSet("textured", {bind(width, height)}, {g}).get()));
    }
    static zuGeometryAttr* attrOf(zuGeometry* g, int i = 0)
    {
        return zuGeometryAttr::dynamicCast(g->getAttr(i));
    }
    // Counts from the first drawable's whole vertex array, so it fits unindexed lists only.
    // Indices, strips or a start offset would make it differ from what is drawn.
    static int triangleCount(zuGeometry* g) { return attrOf(g)->getVertexArray()->getVertexCount() / 3; }
    static zuVec2f uv(zuGeometry* g, int vertex)
    {
        return attrOf(g)->getVertexArray()->getTextureCoord(0, vertex);
    }
};

// ---- span classification ----------------------------------------------------------------------

struct Span {
    const char* name;
    float a, b, c;
    int size, threshold;
    unsigned maxSubdivision;
    int expected;
};
void PrintTo(const Span& c, std::ostream* os) { *os << c.name; }

struct NormalizeSpan : ::testing::TestWithParam<Span> {};

// Calls the static classification directly, without a mesh or a pass object, so rounding and
// limits are tested apart from the cutting.
TEST_P(NormalizeSpan, ClassifiesByWholeRepeatsTimesTexels)
{
    const Span& c = GetParam();
    EXPECT_EQ(
        zuNormalizeTextureCoord::classifyCoordinateSpan(c.a, c.b, c.c, c.size, c.threshold, c.maxSubdivision),
        c.expected);
}

// A NaN fails every ordered comparison, so no smallest or largest value can be trusted to come out
// of it. The case that uses it expects the triangle to be left whole.
const float kNaN = std::nanf("");

// The span runs from the floor of the smallest coordinate to the ceiling of the largest. 0.2 to
// 7.5 makes 8 repeats, or 4096 texels at 512, to be split; 0.2 to 40.5 makes 41, or 20992, which
// four halvings leave above 1024. Exactly 1024 still fits, as four repeats of 256 show. In Huge
// the difference of the ends overflows a float, and in DeepLimit 200 exceeds the width of any
// integer a plain shift could use.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeSpan,
    ::testing::Values(
        Span{"WithinOneRepeat", 0.2f, 0.9f, 0.5f, 512, 1024, 4, zuNormalizeTextureCoord::kSpanFits},
        Span{"FortyRepeats", 0.2f, 40.5f, 3.f, 512, 1024, 4, zuNormalizeTextureCoord::kSpanTooWide},
        Span{"EightRepeats", 0.2f, 7.5f, 1.f, 512, 1024, 4, zuNormalizeTextureCoord::kSpanToSplit},
        Span{"FourRepeatsOn256", 0.f, 4.f, 0.f, 256, 1024, 4, zuNormalizeTextureCoord::kSpanFits},
        Span{"EightRepeatsOn256", 0.f, 8.f, 0.f, 256, 1024, 4, zuNormalizeTextureCoord::kSpanToSplit},
        Span{"EightyRepeatsOn256", 0.f, 80.f, 0.f, 256, 1024, 4, zuNormalizeTextureCoord::kSpanTooWide},
        Span{"StraddlingOne", 0.9f, 1.1f, 1.f, 1024, 1024, 4, zuNormalizeTextureCoord::kSpanToSplit},
        Span{"OneRepeatOfAWideTexture", 0.1f, 0.6f, 0.3f, 2048, 1024, 4,
             zuNormalizeTextureCoord::kSpanToSplit},
        Span{"NegativeCoordinates", -3.5f, -0.5f, -1.f, 1024, 1024, 4, zuNormalizeTextureCoord::kSpanToSplit},
        Span{"NoThreshold", 0.f, 8.f, 0.f, 256, 0, 4, zuNormalizeTextureCoord::kSpanTooWide},
        Span{"NotANumber", kNaN, 8.f, 0.f, 256, 1024, 4, zuNormalizeTextureCoord::kSpanTooWide},
        Span{"Huge", -3e38f, 3e38f, 0.f, 256, 1024, 40, zuNormalizeTextureCoord::kSpanTooWide},
        Span{"DeepLimit", 0.f, 1000.f, 0.f, 1024, 1024, 200, zuNormalizeTextureCoord::kSpanToSplit}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the shift --------------------------------------------------------------------------------

struct Shift {
    const char* name;
    Uvs before, after;
};
void PrintTo(const Shift& c, std::ostream* os) { *os << c.name; }

struct NormalizeShift : Normalize, ::testing::WithParamInterface<Shift> {};

// A texture of 256 by 256 keeps these narrow spans uncut. That is needed here, since vertex k can
// be compared with corner k only while the triangle is whole. The small tolerance absorbs the
// rounding of values such as 4.1 - 3.
TEST_P(NormalizeShift, EachAxisMovesByTheWholePartOfItsSmallest)
{
    const Shift& c = GetParam();
    zuSmartPointer<zuGeometry> g = triangles({c.before});
    runTextured(g, 256, 256);
    ASSERT_EQ(triangleCount(g), 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(uv(g, k).x, c.after[size_t(k)].x, 1e-5) << k;
        EXPECT_NEAR(uv(g, k).y, c.after[size_t(k)].y, 1e-5) << k;
    }
}

// The whole part is the floor, also below zero: the smallest u of -1.5 has the floor -2, so 2 is
// added and the corners become 0.5, 1.5 and 2. In BothAxes u moves by -7 and v by +3, each on its
// own.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeShift,
    ::testing::Values(Shift{"ByThree",
                            {zuVec2f(3.2f, 0.1f), zuVec2f(3.9f, 0.2f), zuVec2f(4.1f, 0.3f)},
                            {zuVec2f(0.2f, 0.1f), zuVec2f(0.9f, 0.2f), zuVec2f(1.1f, 0.3f)}},
                      Shift{"Negative",
                            {zuVec2f(-1.5f, 0.5f), zuVec2f(-0.5f, 0.5f), zuVec2f(0.f, 0.5f)},
                            {zuVec2f(0.5f, 0.5f), zuVec2f(1.5f, 0.5f), zuVec2f(2.f, 0.5f)}},
                      Shift{"BothAxes",
                            {zuVec2f(7.f, -2.25f), zuVec2f(7.5f, -2.f), zuVec2f(8.f, -1.5f)},
                            {zuVec2f(0.f, 0.75f), zuVec2f(0.5f, 1.f), zuVec2f(1.f, 1.5f)}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- cutting ----------------------------------------------------------------------------------

struct Cut {
    const char* name;
    Uvs triangle;
    int width;
    unsigned maxSubdivision;
    int triangles; // after the pass
};
void PrintTo(const Cut& c, std::ostream* os) { *os << c.name; }

struct NormalizeCut : Normalize, ::testing::WithParamInterface<Cut> {};

// The texture is 4 texels high and v stays between 0.1 and 0.3, so the width alone decides about
// cutting. The output is compared whole: the second line appears only if something was cut and
// counts the added triangles, 3 for a triangle that became 4.
TEST_P(NormalizeCut, WideTrianglesAreCutToABoundedCount)
{
    const Cut& c = GetParam();
    pass->setMaxSubdivision(c.maxSubdivision);
    zuSmartPointer<zuGeometry> g = triangles({c.triangle});
    runTextured(g, c.width, 4);
    EXPECT_EQ(triangleCount(g), c.triangles);
    std::string expected = "Normalizing the geometry g with the texture textures/brick.png\n";
    if (c.triangles > 1) expected += "created " + std::to_string(c.triangles - 1) + " triangle from 1\n";
    EXPECT_EQ(lastOutput, expected);
}

// A triangle spanning u repeats from zero, with v kept inside one repeat.
const Uvs kSpanOf(float u) { return {zuVec2f(0, 0.1f), zuVec2f(u, 0.1f), zuVec2f(0, 0.3f)}; }

// Eight repeats of 256 are 2048 texels; one cut halves them to 1024, which fits, so 4 pieces
// result. Eighty are 20480, still 1280 after four halvings, so the triangle is left whole. Half a
// repeat of a 2048 texture counts as one full repeat however small the piece, so the depth limit
// alone ends it: 4^4 = 256 pieces, or 4^2 = 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeCut,
    ::testing::Values(Cut{"SpanFourLeft", kSpanOf(4), 256, 4, 1},
                      Cut{"SpanEightCutOnce", kSpanOf(8), 256, 4, 4},
                      Cut{"SpanEightyLeft", kSpanOf(80), 256, 4, 1},
                      // These two were cut forever: every piece keeps a span of two.
                      Cut{"WideTextureEndsAtTheDepthLimit",
                          {zuVec2f(0.1f, 0.1f), zuVec2f(0.6f, 0.1f), zuVec2f(0.1f, 0.3f)},
                          2048,
                          4,
                          256},
                      Cut{"WideTextureShallowLimit",
                          {zuVec2f(0.1f, 0.1f), zuVec2f(0.6f, 0.1f), zuVec2f(0.1f, 0.3f)},
                          2048,
                          2,
                          16},
                      Cut{"NoCutsAtDepthZero", kSpanOf(8), 256, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Normalize, ATriangleStraddlingOneEndsWithABoundedCount)
{
    zuSmartPointer<zuGeometry> g =
        triangles({{zuVec2f(0.9f, 0.1f), zuVec2f(1.1f, 0.1f), zuVec2f(1.0f, 0.3f)}});
    runTextured(g, 1024, 4);
    const int count = triangleCount(g);
    // Writes the count into the test report, since the checks below give only bounds.
    RecordProperty("triangles", count);
    // One cut gives exactly 4 pieces, so more than 4 means that some piece was cut again.
    EXPECT_GT(count, 4);
    EXPECT_LE(count, 256);
    // Only pieces that still straddle u = 1 went on to the last depth.
    EXPECT_LT(count, 256);
    // The pieces cover the triangle: their u stay within it.
    for (int v = 0; v < count * 3; ++v) {
        // The lower bound is 0 and not the triangle's own 0.9, which leaves room for a piece
        // beyond u = 1 to be moved down by a whole repeat.
        EXPECT_GE(uv(g, v).x, -1e-5f);
        EXPECT_LE(uv(g, v).x, 1.1f + 1e-5f);
    }
}

// Draws the scene before and after the pass and compares positions, so a cut that leaves a gap,
// overlaps or flips a piece shows up even when the count is right.
TEST_F(Normalize, PiecesCoverTheTriangleAndKeepItsWinding)
{
    zuSmartPointer<zuGeometry> g = triangles({kSpanOf(8)});
    auto root = kit.attrSet("textured", {bind(256, 4)}, {g});
    const Drawing before = drawScene(root.get());
    EXPECT_TRUE(run(root.get()));
    const Drawing after = drawScene(root.get());
    // These stop the test before before[0] is read from an empty drawing.
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 4u);
    // Signed areas: same sign as the whole, summing to it.
    auto area = [](const DrawnTriangle& t) {
        const auto& a = t.corners[0].position;
        const auto& b = t.corners[1].position;
        const auto& c = t.corners[2].position;
        // The cross product is twice the signed area. The whole triangle gives 1 and a piece cut
        // at the edge midpoints gives 0.25, so four of them sum to 1.
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    float sum = 0;
    for (const DrawnTriangle& t : after) {
        // A product above zero means the same sign and also rules out a piece without area.
        EXPECT_GT(area(t) * area(before[0]), 0.f);
        sum += area(t);
    }
    EXPECT_NEAR(sum, area(before[0]), 1e-5);
}

// From 3 to 11 is again 8 repeats of 256, so the count of 4 would be the same with the shift on.
// The check on u tells the two apart: shifted pieces would start at 0.
TEST_F(Normalize, WithoutTheShiftTrianglesAreClassifiedOnTheirOwnCoordinates)
{
    pass->setReduceUV(false);
    zuSmartPointer<zuGeometry> g = triangles({{zuVec2f(3, 0.1f), zuVec2f(11, 0.1f), zuVec2f(3, 0.3f)}});
    runTextured(g, 256, 4);
    ASSERT_EQ(triangleCount(g), 4);
    for (int v = 0; v < 12; ++v) EXPECT_GE(uv(g, v).x, 3.f) << "nothing shifted";
}

// The span of 8 repeats would otherwise be cut into 4. Corner 1 moves from 13 to 8 because the
// smallest u is 5.
TEST_F(Normalize, WithoutCuttingOnlyTheShiftIsMade)
{
    pass->setSplitTriangle(false);
    zuSmartPointer<zuGeometry> g = triangles({{zuVec2f(5, 0.1f), zuVec2f(13, 0.1f), zuVec2f(5, 0.3f)}});
    runTextured(g, 256, 4);
    ASSERT_EQ(triangleCount(g), 1);
    EXPECT_FLOAT_EQ(uv(g, 1).x, 8.f);
}

// The outer two give 4 pieces each and the middle one, at 2 * 256 = 512 texels, stays single: 4 +
// 1 + 4 = 9. That is 6 more than the 3 given, the number in the message.
TEST_F(Normalize, ManyTrianglesAreEachCutInTurn)
{
    zuSmartPointer<zuGeometry> g = triangles({kSpanOf(8), kSpanOf(2), kSpanOf(8)});
    runTextured(g, 256, 4);
    EXPECT_EQ(triangleCount(g), 9);
    EXPECT_NE(lastOutput.find("created 6 triangle from 3\n"), std::string::npos) << lastOutput;
}

// ---- which geometries are treated ---------------------------------------------------------------

struct ImageSwitch {
    const char* name;
    const char* section; // keys of the pass's script section
    bool treated;
    const char* message;
};
void PrintTo(const ImageSwitch& c, std::ostream* os) { *os << c.name; }

struct NormalizeImages : Normalize, ::testing::WithParamInterface<ImageSwitch> {};

TEST_P(NormalizeImages, OnlyImagesSwitchedOnInTheSectionAreTreated)
{
    const ImageSwitch& c = GetParam();
    std::unique_ptr<zuRegistry> registry = script(std::string("[OPTIMIZATION1]\n") + c.section);
    // The registry is local to this test while the pass belongs to the fixture and outlives it,
    // hence the reset to null at the end. An ASSERT added in between would return early and skip
    // that reset.
    pass->setRegistry(registry.get());
    pass->setAllImages(false);
    EXPECT_TRUE(pass->configure(registry->findSection("OPTIMIZATION1")));
    EXPECT_EQ(pass->getSectionHandle(), registry->findSection("OPTIMIZATION1"));
    // The smallest u is 3.2, so a treated triangle reads 0.2 at vertex 0 and an untouched one
    // still reads 3.2.
    zuSmartPointer<zuGeometry> g =
        triangles({{zuVec2f(3.2f, 0.1f), zuVec2f(3.9f, 0.2f), zuVec2f(4.1f, 0.3f)}});
    runTextured(g, 256, 4);
    EXPECT_NEAR(uv(g, 0).x, c.treated ? 0.2f : 3.2f, 1e-5);
    // Searching backwards from position 0 can match only at the very start, so this compares a
    // prefix.
    EXPECT_EQ(lastOutput.rfind(c.message, 0), 0u) << lastOutput;
    pass->setRegistry(nullptr);
}

// The keys name the image without its directory: the bound file is textures/brick.png and the key
// is brick.png.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeImages,
    ::testing::Values(ImageSwitch{"On", "brick.png=true\n", true, "Normalizing the geometry g"},
                      ImageSwitch{"Off", "brick.png=false\n", false, "image brick.png : disabled\n"},
                      ImageSwitch{"NotListed", "other.png=true\n", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// On a texture of 4 by 4 texels nothing needs cutting, yet the drawable comes back as a list. The
// helper divides the vertex count by 3, so a result of 2 also shows that the strip's shared
// corners were written out for each triangle.
TEST_F(Normalize, GeometriesAreUnstrippedEvenWhenNothingChanges)
{
    zuSmartPointer<zuGeometry> strip = kit.strip("s", zuVec3f(0, 0, 0), 2);
    ASSERT_EQ(attrOf(strip)->getPrimitiveType(), Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP);
    runTextured(strip, 4, 4);
    ASSERT_EQ(strip->getAttrCount(), 1);
    EXPECT_EQ(attrOf(strip)->getPrimitiveType(), Qel::Gfx::ZU_GFX_DRAW_TRIANGLES);
    EXPECT_EQ(triangleCount(strip), 2);
}

// The two repeats of 256 texels fit, so the count stays 2. The index array must be gone before
// that count means anything, because triangleCount divides the number of stored vertices.
TEST_F(Normalize, IndexedGeometryIsWrittenOutPerIndex)
{
    zuSmartPointer<zuGeometry> g = triangles({kSpanOf(2), kSpanOf(2)});
    auto helper = make<Qel::Sg::zuVertexArrayHelper>();
    helper->reindex(g);
    ASSERT_NE(attrOf(g)->getIndexArray(), nullptr);
    runTextured(g, 256, 4);
    EXPECT_EQ(attrOf(g)->getIndexArray(), nullptr);
    EXPECT_EQ(triangleCount(g), 2);
}

// Each triangle spans 8 repeats from u = 3, so a pass that treated it would move the first corner
// to 0, and the unchanged 3 shows it was skipped.
TEST_F(Normalize, UntexturedRootAndOtherGeometriesAreLeftAlone)
{
    const Uvs wide = {zuVec2f(3, 0.1f), zuVec2f(11, 0.1f), zuVec2f(3, 0.3f)};
    // No texture above.
    zuSmartPointer<zuGeometry> bare = triangles({wide});
    EXPECT_TRUE(run(kit.group("r", {bare}).get()));
    EXPECT_EQ(triangleCount(bare), 1);
    EXPECT_FLOAT_EQ(uv(bare, 0).x, 3.f);
    // A geometry that is the root.
    zuSmartPointer<zuGeometry> root = triangles({wide});
    EXPECT_TRUE(run(root.get()));
    EXPECT_FLOAT_EQ(uv(root, 0).x, 3.f);
    // A texture without an image.
    auto empty = make<zuTextureBindAttr>();
    empty->setTexture(make<zuTextureAttr>());
    zuSmartPointer<zuGeometry> imageless = triangles({wide});
    EXPECT_TRUE(run(kit.attrSet("t", {empty}, {imageless}).get()));
    EXPECT_FLOAT_EQ(uv(imageless, 0).x, 3.f);
    // Each run replaces lastOutput, so this speaks for the texture without an image, the last of
    // the three.
    EXPECT_EQ(lastOutput, "");
}

// As a triangle list this span would be cut into 4 pieces with 12 vertices. Declared as one line,
// the array keeps its 3.
TEST_F(Normalize, LineListsUnderATextureAreNotCut)
{
    zuSmartPointer<zuGeometry> g = triangles({kSpanOf(8)});
    attrOf(g)->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_LINES, 1);
    runTextured(g, 256, 4);
    EXPECT_EQ(attrOf(g)->getVertexArray()->getVertexCount(), 3);
}

// With the depth limit at 1, one treatment gives 4 pieces. Each still spans a whole repeat of 2048
// texels, so a second visit through the other parent would cut them again to 16.
TEST_F(Normalize, AGeometryUnderTwoParentsIsTreatedOnce)
{
    pass->setMaxSubdivision(1);
    zuSmartPointer<zuGeometry> g =
        triangles({{zuVec2f(0.1f, 0.1f), zuVec2f(0.6f, 0.1f), zuVec2f(0.1f, 0.3f)}});
    auto root = kit.attrSet("textured", {bind(2048, 4)}, {kit.group("a", {g}), kit.group("b", {g})});
    EXPECT_TRUE(run(root.get()));
    EXPECT_EQ(triangleCount(g), 4);
}

// Here the script creates and configures the pass, and the fixture's own pass is not used. The
// span of 8 repeats is cut into 4 by default, so a count of 1 shows that splitTriangle=false was
// read from the section.
TEST_F(Normalize, AScriptRunsThePassWithItsFields)
{
    zuSmartPointer<zuGeometry> g = triangles({kSpanOf(8)});
    zuSmartPointer<zuNode> root = kit.attrSet("textured", {bind(256, 4)}, {g});
    bool ok = false;
    runScript(manager,
              "[OPTIMIZE]\noptimizationCount=1\nverbose=false\n"
              "[OPTIMIZATION1]\nname=zuNormalizeTextureCoord\nsplitTriangle=false\n",
              &root, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(triangleCount(g), 1);
}

} // namespace
} // namespace optest
