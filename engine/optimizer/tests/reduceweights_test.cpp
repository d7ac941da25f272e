// The blend-weight reduction pass: the per-vertex rule, the rebuild of the
// vertex arrays, the weight report, range parsing and levels of detail.
#include "opt_fixture.h"
#include "skinned_character.h"

#include <zuopt/zuBlendWeightRule.h>
#include <zuopt/zuReduceWeights.h>

#include <gmock/gmock.h>

#include <cmath>

namespace optest {
namespace {

using namespace skinned;
using Qel::Sg::zuLod;

// A pass made by a manager, so that its messages reach the console.
zuSmartPointer<zuReduceWeights> newPass()
{
    // Made on the first call and kept until the program ends, so all passes share one manager. The
    // pass itself is new each time, and settings of one test do not leak into the next.
    static zuSmartPointer<zuDefaultManager> manager = [] {
        zuSmartPointer<zuDefaultManager> m = newManager();
        m->getLogInterface()->setVerbose(true);
        return m;
    }();
    zuSmartPointer<zuOptBase> pass =
        manager->getOptInterface()->createOptBase(zuReduceWeights::getClassMetaSafe());
    // The result takes its own reference to the same object, which keeps the pass alive when the
    // local base pointer goes out of scope.
    return zuSmartPointer<zuReduceWeights>(zuReduceWeights::dynamicCast(pass.get()));
}

std::vector<float> weightsOf(const zuVertexArray* a, int v)
{
    // One value for each slot the array has, zeros included, so comparing the vector checks the
    // slot count as well. indicesOf does the same with the index count, which the array reports
    // separately.
    std::vector<float> out;
    for (int k = 0; k < a->getWeightCount(); ++k) out.push_back(a->getWeight(v, k));
    return out;
}

std::vector<int> indicesOf(const zuVertexArray* a, int v)
{
    std::vector<int> out;
    for (int k = 0; k < a->getBlendIndexCount(); ++k) out.push_back(a->getBlendIndex(v, k));
    return out;
}

MATCHER_P(FloatsNear, expected, "")
{
    // The sizes must agree before the loop, which indexes both vectors with one counter. It also
    // means that a dropped slot is a mismatch even if its weight was zero.
    if (arg.size() != expected.size()) return false;
    for (size_t i = 0; i < arg.size(); ++i)
        if (std::fabs(arg[i] - expected[i]) > 1e-6f) return false;
    return true;
}

// ---- the per-vertex rule through convertWeightGeometry ------------------------------------

struct WeightCase {
    const char* name;
    std::vector<Influences> vertices; // four slots each
    // An upper limit, not the result: slots that no vertex uses any more are dropped too, so
    // expectedSlots can be lower.
    unsigned int keep;
    float threshold;
    int order;
    // When false, both lists are passed as null. The reduction then skips ordering and threshold
    // and only drops empty slots and rescales.
    bool withJoints;
    unsigned int expectedSlots;
    // Per vertex, with exactly expectedSlots entries. In WithoutJointsNothingIsReordered the
    // weight 0.1 survives a threshold of 0.2, and 0.1 and 0.5 are divided by their sum 0.6 to give
    // 1/6 and 5/6.
    std::vector<Influences> expected;
};
void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.name; }

class WeightRule : public testing::TestWithParam<WeightCase> {};

TEST_P(WeightRule, Reduced)
{
    const WeightCase& c = GetParam();
    zuSmartPointer<zuReduceWeights> pass = newPass();
    // The threshold acts before the limit on slots. With 0.5, the weights 0.2 and 0.1 both become
    // zero; such a vertex gets weight 1 in slot 0 and keeps the index that stands there, in that
    // case 2.
    pass->setThreshold(c.threshold);
    pass->setWeightOptType(c.order);
    // Joint i stands at height i; vertex v at (v, v mod 7, v mod 3).
    Character character = makeCharacter(4, makeVertices(c.vertices, 4));
    zuSmartPointer<Qel::Sg::zuNodeList> joints = zuAdopt(Qel::Sg::zuNodeList::_instantiate());
    zuSmartPointer<Qel::Utils::zuMatrixObjectList> matrices =
        zuAdopt(Qel::Utils::zuMatrixObjectList::_instantiate());
    // Joint i and its matrix are appended together, so a blend index i from the vertices selects
    // the matrix that joint i drives.
    for (auto& j : character.joints) {
        joints->append(j);
        matrices->append(j->getBlendingMatrix());
    }
    const unsigned int slots =
        c.withJoints ? pass->convertWeightGeometry(character.bodyAttr(), c.keep, joints, matrices)
                     : pass->convertWeightGeometry(character.bodyAttr(), c.keep, nullptr, nullptr);
    EXPECT_EQ(slots, c.expectedSlots);
    // Fetched only after the conversion, because the pass may put a rebuilt vertex array in place
    // of the old one.
    const zuVertexArray* a = character.bodyAttr()->getVertexArray();
    ASSERT_EQ(a->getVertexCount(), int(c.vertices.size()));
    // The vertex order must not change, since results are matched to the expected rows by number.
    // Position and texture coordinate encode that number, so a rebuild that mixed up vertices or
    // lost a component would show.
    for (int v = 0; v < a->getVertexCount(); ++v) {
        EXPECT_THAT(weightsOf(a, v), FloatsNear(c.expected[size_t(v)].weights)) << "vertex " << v;
        EXPECT_EQ(indicesOf(a, v), c.expected[size_t(v)].indices) << "vertex " << v;
        EXPECT_EQ(a->getPosition(v).x, float(v)); // other components carried over
        EXPECT_EQ(a->getTextureCoord(0, v).x, float(v) * 0.5f);
    }
}

constexpr int kByValue = zuReduceWeights::USE_WEIGHT_VALUE;
constexpr int kByJoint = zuReduceWeights::USE_NEARBY_JOINT;

INSTANTIATE_TEST_SUITE_P(ReduceWeights, WeightRule,
                         testing::Values(WeightCase{"KeepTwoOfFourRenormalised",
                                                    {{{0.1f, 0.5f, 0.3f, 0.1f}, {0, 1, 2, 3}}},
                                                    2,
                                                    0.0f,
                                                    kByValue,
                                                    true,
                                                    2,
                                                    {{{0.625f, 0.375f}, {1, 2}}}},
                                         WeightCase{"AllSlotsInUseLeftAloneButOrdered",
                                                    {{{0.1f, 0.5f, 0.3f, 0.1f}, {0, 1, 2, 3}}},
                                                    4,
                                                    0.0f,
                                                    kByValue,
                                                    true,
                                                    4,
                                                    {{{0.5f, 0.3f, 0.1f, 0.1f}, {1, 2, 0, 3}}}},
                                         WeightCase{"ThresholdZeroesSmallWeightsFirst",
                                                    {{{0.1f, 0.5f, 0.3f, 0.1f}, {0, 1, 2, 3}}},
                                                    4,
                                                    0.2f,
                                                    kByValue,
                                                    true,
                                                    2,
                                                    {{{0.625f, 0.375f}, {1, 2}}}},
                                         WeightCase{"KeptWeightsAddingUpToOneOrMoreNotScaled",
                                                    {{{0.6f, 0.5f, 0.2f, 0.0f}, {3, 2, 1, 0}}},
                                                    2,
                                                    0.0f,
                                                    kByValue,
                                                    true,
                                                    2,
                                                    {{{0.6f, 0.5f}, {3, 2}}}},
                                         WeightCase{"KeptWeightsSummingToZeroGetOneInSlotZero",
                                                    {{{0.6f, 0.4f, 0.0f, 0.0f}, {0, 1, 2, 3}},
                                                     {{0.2f, 0.1f, 0.0f, 0.0f}, {2, 3, 0, 1}}},
                                                    4,
                                                    0.5f,
                                                    kByValue,
                                                    true,
                                                    1,
                                                    {{{1.0f}, {0}}, {{1.0f}, {2}}}},
                                         // Vertex 0 at (0, 0, 0): joint 0 at height 0 is nearest, then 1.
                                         WeightCase{"NearestJointFirst",
                                                    {{{0.2f, 0.5f, 0.3f, 0.0f}, {1, 3, 0, 2}}},
                                                    2,
                                                    0.0f,
                                                    kByJoint,
                                                    true,
                                                    2,
                                                    {{{0.6f, 0.4f}, {0, 1}}}},
                                         WeightCase{"WithoutJointsNothingIsReordered",
                                                    {{{0.1f, 0.5f, 0.0f, 0.0f}, {0, 1, 2, 3}}},
                                                    4,
                                                    0.2f,
                                                    kByValue,
                                                    false,
                                                    2,
                                                    {{{1.0f / 6.0f, 5.0f / 6.0f}, {0, 1}}}},
                                         WeightCase{"UnusedSlotsDropped",
                                                    {{{0.7f, 0.3f, 0.0f, 0.0f}, {2, 1, 0, 0}},
                                                     {{1.0f, 0.0f, 0.0f, 0.0f}, {3, 0, 0, 0}}},
                                                    4,
                                                    0.0f,
                                                    kByValue,
                                                    true,
                                                    2,
                                                    {{{0.7f, 0.3f}, {2, 1}}, {{1.0f, 0.0f}, {3, 0}}}}),
                         [](const testing::TestParamInfo<WeightCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(ReduceWeightsRule, EqualWeightsKeepTheirOrderAndZeroWeightsGoLastByDistance)
{
    // The weights and indices are permuted together in place. Indices 7 and 8 have equal weights
    // and must keep their order, which makes the result repeatable.
    float w[4] = {0.25f, 0.25f, 0.5f, 0.0f};
    uint8_t b[4] = {7, 8, 9, 10};
    zuOrderBlendInfluencesByWeight(w, b, 4);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{9, 7, 8, 10}));
    float w2[3] = {0.0f, 0.4f, 0.6f};
    uint8_t b2[3] = {1, 2, 3};
    // Index 1 has the smallest distance, 0, but also weight 0. Sorting by distance alone would put
    // it first and let it push out a joint that matters; it has to come last.
    float d[3] = {0.0f, 5.0f, 1.0f};
    zuOrderBlendInfluencesByDistance(w2, b2, d, 3);
    EXPECT_EQ(std::vector<int>(b2, b2 + 3), (std::vector<int>{3, 2, 1}));
}

TEST(ReduceWeightsRule, AnArrayWhoseSlotsAreAllInUseIsKeptAsItIs)
{
    zuSmartPointer<zuReduceWeights> pass = newPass();
    zuSmartPointer<zuVertexArray> a = makeSkinnedTriangles(2, 6, 4, 11);
    Character c = makeCharacter(6, a);
    // No lists are given, so nothing is sorted, and all four slots are in use, so nothing can be
    // dropped. The pass must then leave the array object itself in place, which the pointer
    // comparison checks.
    EXPECT_EQ(pass->convertWeightGeometry(c.bodyAttr(), 4, nullptr, nullptr), 4u);
    EXPECT_EQ(c.bodyAttr()->getVertexArray(), a.get());
}

TEST(ReduceWeightsRule, UnknownOrderingAnswersZeroAfterTheThreshold)
{
    zuSmartPointer<zuReduceWeights> pass = newPass();
    // Zero is neither of the two orderings, so the pass cannot choose which influences to keep.
    pass->setWeightOptType(0);
    pass->setThreshold(0.2f);
    Character c = makeCharacter(4, makeVertices({{{0.1f, 0.9f, 0.0f, 0.0f}, {0, 1, 2, 3}}}, 4));
    zuSmartPointer<Qel::Sg::zuNodeList> joints = zuAdopt(Qel::Sg::zuNodeList::_instantiate());
    zuSmartPointer<Qel::Utils::zuMatrixObjectList> matrices =
        zuAdopt(Qel::Utils::zuMatrixObjectList::_instantiate());
    // Starts at a value the pass would not return here, so that the 0 below must come from the
    // call.
    unsigned int slots = 9;
    std::string out =
        captured([&] { slots = pass->convertWeightGeometry(c.bodyAttr(), 2, joints, matrices); });
    EXPECT_EQ(out, "zuReduceWeights : bad _weightOptType.\n");
    EXPECT_EQ(slots, 0u);
    // The threshold has already cleared 0.1, but the pass stopped before scaling: 0.9 is not
    // raised to 1 and all four slots remain. A result of 0 therefore does not mean an untouched
    // array.
    EXPECT_THAT(weightsOf(c.bodyAttr()->getVertexArray(), 0), FloatsNear(std::vector<float>{0, 0.9f, 0, 0}));
}

TEST(ReduceWeightsRule, AMatrixNoJointDrivesSortsLastWithAWarning)
{
    zuSmartPointer<zuReduceWeights> pass = newPass();
    pass->setWeightOptType(kByJoint);
    Character c = makeCharacter(3, makeVertices({{{0.5f, 0.5f, 0.0f, 0.0f}, {2, 1, 0, 0}}}, 4));
    zuSmartPointer<Qel::Sg::zuNodeList> joints = zuAdopt(Qel::Sg::zuNodeList::_instantiate());
    // Joint 1 sits at position 0 of this list while its matrix is at position 1 of the other. The
    // pass pairs them through the matrix, not by position, so the lists may differ in length and
    // order.
    joints->append(c.joints[1]); // joint 2 is not listed
    zuSmartPointer<Qel::Utils::zuMatrixObjectList> matrices =
        zuAdopt(Qel::Utils::zuMatrixObjectList::_instantiate());
    for (auto& j : c.joints) matrices->append(j->getBlendingMatrix());
    std::string out = captured([&] { pass->convertWeightGeometry(c.bodyAttr(), 2, joints, matrices); });
    EXPECT_EQ(out, "  WARNING : zuMatrixObject not found.\n");
    // Both influences are kept, since two slots were allowed. Index 1 moves to the front because
    // its distance is known, and index 2 goes behind it.
    EXPECT_EQ(indicesOf(c.bodyAttr()->getVertexArray(), 0), (std::vector<int>{1, 2}));
}

// ---- the pass on a graph ---------------------------------------------------------------

TEST(ReduceWeightsPass, PrintOnlyReportsTheSlotsInUseAndChangesNothing)
{
    zuSmartPointer<zuReduceWeights> pass = newPass();
    pass->setPrintOnly(true);
    // Levels are requested as well, to show that print-only takes precedence: the body must still
    // be the direct child of the skin at the end.
    pass->setCreateLod(zuReduceWeights::ALL);
    Character c = makeCharacter(
        4,
        makeVertices(
            {{{1.0f, 0, 0, 0}, {0}}, {{0.5f, 0.5f, 0, 0}, {0, 1}}, {{0.4f, 0.3f, 0.3f, 0}, {0, 1, 2}}}, 4));
    // A second attribute with a single slot, in which one of three vertices has weight zero. It
    // should report 2/3 and nothing for further slots.
    zuSmartPointer<zuVertexArray> second = makeVertices({{{1.0f}, {3}}, {{1.0f}, {3}}, {{0.0f}, {3}}}, 1);
    c.body->addGeometryAttr(makeTriangleAttr(second));
    zuVertexArray* before = c.bodyAttr()->getVertexArray();
    zuSmartPointer<zuNode> root(c.root.get());
    bool ok = false;
    std::string out = captured([&] { ok = pass->apply(root); });
    EXPECT_TRUE(ok);
    // Each line counts the vertices with a weight in that slot. The first attribute has vertices
    // with one, two and three influences, hence 3, 2, 1 and 0 out of 3. The dashes separate the
    // attributes of one geometry.
    EXPECT_EQ(out, "  zuGeometry \"body\"\n"
                   "    effective weight[0] 3/3\n"
                   "    effective weight[1] 2/3\n"
                   "    effective weight[2] 1/3\n"
                   "    effective weight[3] 0/3\n"
                   "  ----\n"
                   "    effective weight[0] 2/3\n");
    EXPECT_EQ(c.bodyAttr()->getVertexArray(), before);
    EXPECT_EQ(c.skin->getChild(0), c.body.get());
}

TEST(ReduceWeightsPass, GeometryBelowAMatrixListIsReducedElsewhereNot)
{
    zuSmartPointer<zuReduceWeights> pass = newPass();
    pass->setMaxWeightCount(2);
    Character c = makeCharacter(6, makeSkinnedTriangles(4, 6, 4, 3));
    // Same kind of vertex data, but attached to the root beside the skin, so no matrix list
    // applies to it and it must keep four weights.
    zuSmartPointer<zuGeometry> loose =
        makeGeometry("loose", makeTriangleAttr(makeSkinnedTriangles(2, 6, 4, 5)));
    c.root->appendChild(loose);
    zuSmartPointer<zuNode> root(c.root.get());
    EXPECT_TRUE(pass->apply(root));
    EXPECT_EQ(c.bodyAttr()->getVertexArray()->getWeightCount(), 2);
    EXPECT_EQ(c.bodyAttr()->getVertexArray()->getBlendIndexCount(), 2);
    EXPECT_EQ(zuGeometryAttr::dynamicCast(loose->getGeometryAttr(0))->getVertexArray()->getWeightCount(), 4);
    // The pass works below the root and must not exchange the root node itself.
    EXPECT_EQ(root.get(), c.root.get());
}

struct RangeCase {
    const char* name;
    const char* text;
    std::vector<float> expected;
    // Defaults to false, so that the rows without a bad word can leave it out.
    bool named = false; // a word that is no number is named in a warning
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
class RangeText : public testing::TestWithParam<RangeCase> {};

TEST_P(RangeText, ParsedUpToTheFirstWordThatIsNoNumber)
{
    zuSmartPointer<zuReduceWeights> pass = newPass();
    pass->setLodRangeListString(GetParam().text);
    // The first configure runs outside the capture. Only the output of the second is checked, so
    // the warning must be given each time and not just once.
    EXPECT_TRUE(pass->configure(0));
    const std::string out = captured([&] {
        EXPECT_TRUE(pass->configure(0)); // a second configure does not append again
    });
    // The text has to appear exactly when the case expects it, so this also fails if a clean list
    // draws the warning.
    EXPECT_EQ(out.find("lodRangeListString holds a word that is not a number; zuReduceWeights takes the ") !=
                  std::string::npos,
              GetParam().named)
        << out;
    std::vector<float> got;
    for (int i = 0; i < pass->getLodRangeList()->getCount(); ++i)
        got.push_back(pass->getLodRangeList()->get(i));
    EXPECT_EQ(got, GetParam().expected);
}

// Commas and blanks both separate numbers. Parsing ends at the first word that is no number: "10,
// abc, 30" keeps 10 and never reaches 30. A text without any number gives an empty list, and
// configure still succeeds because no levels are requested.
INSTANTIATE_TEST_SUITE_P(
    ReduceWeights, RangeText,
    testing::Values(RangeCase{"CommasWithBlanks", "10 ,20.5,  40", {10.0f, 20.5f, 40.0f}},
                    RangeCase{"BlanksOnly", "1 2 3", {1.0f, 2.0f, 3.0f}},
                    RangeCase{"StopsAtAWord", "10, abc, 30", {10.0f}, true},
                    RangeCase{"SignedAndExponent", "+5,1e2", {5.0f, 100.0f}},
                    RangeCase{"NoNumberAtAll", "far", {}, true}),
    [](const testing::TestParamInfo<RangeCase>& i) { return std::string(i.param.name); });

TEST(ReduceWeightsConfigure, LongTextsAreReadWhole)
{
    std::string text;
    // Builds 4890 characters, which a short fixed buffer would cut off. The text ends in a
    // separator, and that must not count as one more value.
    for (int i = 0; i < 1000; ++i) text += std::to_string(i) + ", ";
    EXPECT_EQ(zuReduceWeights::parseRanges(text).size(), 1000u);
}

TEST(ReduceWeightsConfigure, EmptyTextFailsOnlyWhenLevelsAreAskedFor)
{
    // No range text is set in this loop. Without levels the ranges are not needed, so configure
    // succeeds silently; either level mode makes the missing text an error.
    for (int lod : {zuReduceWeights::NONE, zuReduceWeights::MAX_AND_NIM, zuReduceWeights::ALL}) {
        zuSmartPointer<zuReduceWeights> pass = newPass();
        pass->setCreateLod(lod);
        bool ok = false;
        std::string out = captured([&] { ok = pass->configure(0); });
        EXPECT_EQ(ok, lod == zuReduceWeights::NONE) << lod;
        EXPECT_EQ(out, lod == zuReduceWeights::NONE
                           ? ""
                           : "  WARNING : lodRangeListString is not found. No operation.\n");
    }
}

TEST(ReduceWeightsConfigure, ScriptKeysReachTheFields)
{
    zuSmartPointer<zuDefaultManager> m = newManager();
    // The numbers stand for the enum values checked below: ordering 2 is USE_NEARBY_JOINT and
    // level mode 1 is MAX_AND_NIM. The range text must arrive unparsed, as the getter returns it.
    auto reg = script("[Pass]\nname=zuReduceWeights\nmaxWeightCount=2\nthreshold=0.25\nweightOptType=2\n"
                      "createLod=1\nlodRangeListString=5,10\nprintOnly=true\n");
    zuSmartPointer<zuOptBase> base = m->getOptInterface()->createOptBase(zuReduceWeights::getClassMetaSafe());
    auto* pass = zuReduceWeights::dynamicCast(base.get());
    ASSERT_TRUE(pass);
    // The pass gets the registry before it is configured from one of its sections. The local reg
    // stays alive to the end of the test, past the last use of the pass.
    pass->setRegistry(reg.get());
    // Captured only to keep messages out of the test output; the checks look at the fields alone.
    captured([&] { pass->autoConfigure(reg->findSection("Pass")); });
    EXPECT_EQ(pass->getMaxWeightCount(), 2u);
    EXPECT_FLOAT_EQ(pass->getThreshold(), 0.25f);
    EXPECT_EQ(pass->getWeightOptType(), zuReduceWeights::USE_NEARBY_JOINT);
    EXPECT_EQ(pass->getCreateLod(), zuReduceWeights::MAX_AND_NIM);
    EXPECT_STREQ(pass->getLodRangeListString(), "5,10");
    EXPECT_TRUE(pass->getPrintOnly());
}

// ---- levels of detail -----------------------------------------------------------------

struct Levels {
    // A skinned character together with a pass set up for it. Construction only configures; the
    // graph changes in run, after which the helpers below describe the level node that took the
    // place of the skin's children.
    Character character;
    zuSmartPointer<zuReduceWeights> pass = newPass();
    bool result = false;
    std::string out;
    // Before run the first child of the skin is the body, so the cast finds no level node. The
    // other helpers use the result unchecked and need a run that made one.
    zuLod* lod() const { return zuLod::dynamicCast(character.skin->getChild(0)); }

    Levels(int createLod, const char* ranges, int weights = 4)
        : character(makeCharacter(6, makeSkinnedTriangles(3, 6, weights, 21)))
    {
        // Mode and text have to be set before configure, which turns the text into the list that
        // apply reads.
        pass->setCreateLod(createLod);
        pass->setLodRangeListString(ranges);
        pass->configure(0);
    }
    void run()
    {
        // The pass gets a separate pointer to the root, so the character keeps its own and can be
        // examined afterwards.
        zuSmartPointer<zuNode> root(character.root.get());
        out = captured([&] { result = pass->apply(root); });
    }
    std::string childNames() const
    {
        std::string s;
        for (int i = 0; i < lod()->getChildCount(); ++i)
            s += std::string(i ? " " : "") + lod()->getChild(i)->getName();
        return s;
    }
    std::vector<int> weightCounts() const
    {
        std::vector<int> counts;
        for (int i = 0; i < lod()->getChildCount(); ++i) {
            auto* g = zuGeometry::dynamicCast(lod()->getChild(i));
            // A level may also be a group instead of a single geometry; it then counts as -1
            // rather than being read as one.
            counts.push_back(
                g ? zuGeometryAttr::dynamicCast(g->getGeometryAttr(0))->getVertexArray()->getWeightCount()
                  : -1);
        }
        return counts;
    }
    std::vector<float> ranges() const
    {
        std::vector<float> r;
        // Read by the length of the range list, not by the number of children, since the list can
        // be one longer than the levels.
        for (int i = 0; i < lod()->getRangeList()->getCount(); ++i) r.push_back(lod()->getRange(i));
        return r;
    }
};

TEST(ReduceWeightsLevels, AllMakesOneLevelPerWeightDropped)
{
    // Four weights give the levels 4, 3, 2 and 1. Five ranges are offered and all are taken: one
    // for each level and a last one that ends the final level.
    Levels l(zuReduceWeights::ALL, "10,20,30,40,50");
    l.run();
    EXPECT_TRUE(l.result) << l.out;
    ASSERT_TRUE(l.lod());
    EXPECT_EQ(l.character.skin->getChildCount(), 1);
    EXPECT_EQ(l.childNames(), "LOD_0 LOD_1 LOD_2 LOD_3");
    EXPECT_EQ(l.weightCounts(), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(l.ranges(), (std::vector<float>{10, 20, 30, 40, 50}));
    // Level 0 is the original body, moved and not copied. The other levels have to be copies, as
    // their vertices carry fewer weights.
    EXPECT_EQ(l.lod()->getChild(0), l.character.body.get());
    // The centre of the level-0 box: vertices 0..8 at (v, v mod 7, v mod 3).
    EXPECT_EQ(l.lod()->getCenter(), zuVec3f(4.0f, 3.0f, 1.0f));
    // Weights of every level add up to 1.
    for (int i = 1; i < 4; ++i) {
        auto* a =
            zuGeometryAttr::dynamicCast(zuGeometry::dynamicCast(l.lod()->getChild(i))->getGeometryAttr(0))
                ->getVertexArray();
        for (int v = 0; v < a->getVertexCount(); ++v) {
            float sum = 0;
            for (float w : weightsOf(a, v)) sum += w;
            EXPECT_NEAR(sum, 1.0f, 1e-5f) << "level " << i << " vertex " << v;
        }
    }
}

TEST(ReduceWeightsLevels, MaxAndMinMakesOneSingleWeightLevel)
{
    Levels l(zuReduceWeights::MAX_AND_NIM, "10,20,30");
    l.run();
    EXPECT_TRUE(l.result);
    EXPECT_EQ(l.childNames(), "LOD_0 LOD_1");
    // The levels between are left out: four weights, then one.
    EXPECT_EQ(l.weightCounts(), (std::vector<int>{4, 1}));
    EXPECT_EQ(l.ranges(), (std::vector<float>{10, 20, 30}));
}

TEST(ReduceWeightsLevels, OneWeightMakesOnlyLevelZero)
{
    // With a single weight there is nothing to drop, so even ALL stops at level 0. It takes two of
    // the three ranges, the start and the end of that level.
    Levels l(zuReduceWeights::ALL, "10,20,30", 1);
    l.run();
    EXPECT_TRUE(l.result);
    EXPECT_EQ(l.childNames(), "LOD_0");
    EXPECT_EQ(l.ranges(), (std::vector<float>{10, 20}));
}

TEST(ReduceWeightsLevels, MissingRangesWarnAndFailKeepingTheLevelsMade)
{
    // Two ranges cover levels 0 and 1. The pass finds none for the third level and stops before
    // the fourth.
    Levels l(zuReduceWeights::ALL, "10,20");
    l.run();
    EXPECT_FALSE(l.result);
    EXPECT_EQ(l.out, "  WARNING : The element of _lodRangeList was lacking. no-optimze\n");
    // The pass does not undo its work on failure: LOD_2 is already in the graph although it has no
    // range. A caller that sees false must expect a changed graph.
    EXPECT_EQ(l.childNames(), "LOD_0 LOD_1 LOD_2");
    EXPECT_EQ(l.ranges(), (std::vector<float>{10, 20}));
}

TEST(ReduceWeightsLevels, SeveralChildrenGoIntoOneGroupAndNonGeometrySetsShareAttributes)
{
    // Two ranges are enough for two levels; the extra one that would end the last level may be
    // absent.
    Levels l(zuReduceWeights::MAX_AND_NIM, "10,20");
    // A material set holding the body, and two more children.
    zuSmartPointer<zuAttrSet> material = zuAdopt(zuAttrSet::_instantiate());
    material->setName("material");
    material->appendAttr(zuAdopt<Qel::Attrs::zuAttr>(Qel::Attrs::zuBlendMatricesAttr::_instantiate()));
    // The body leaves the skin before it goes under the material, so that it has one parent only.
    // The character's own pointer keeps it alive in between.
    l.character.skin->removeChild(0);
    material->appendChild(l.character.body);
    l.character.skin->appendChild(material);
    l.character.skin->appendChild(makeGeometry("b", nullptr));
    l.character.skin->appendChild(makeGeometry("c", nullptr));
    l.run();
    ASSERT_TRUE(l.result) << l.out;
    EXPECT_EQ(l.childNames(), "LOD_0 LOD_1");
    // A level node has one child per level, so with three children under the skin each level needs
    // a group to hold them in their order.
    auto* level0 = zuGroup::dynamicCast(l.lod()->getChild(0));
    auto* level1 = zuGroup::dynamicCast(l.lod()->getChild(1));
    ASSERT_TRUE(level0 && level1);
    EXPECT_EQ(names({level0->getChild(0), level0->getChild(1), level0->getChild(2)}), "material b c");
    EXPECT_EQ(names({level1->getChild(0), level1->getChild(1), level1->getChild(2)}), "material b c");
    auto* copiedMaterial = zuAttrSet::dynamicCast(level1->getChild(0));
    EXPECT_NE(copiedMaterial, material.get());
    // Reducing weights does not touch the attributes of a set, so the copied set can point to the
    // same ones. The geometry attribute below needs its own copy, or the reduction to one weight
    // would also change level 0.
    EXPECT_EQ(copiedMaterial->getAttr(0), material->getAttr(0)); // shared
    auto* copiedBody = zuGeometry::dynamicCast(copiedMaterial->getChild(0));
    EXPECT_NE(copiedBody->getGeometryAttr(0), l.character.body->getGeometryAttr(0)); // own copy
    EXPECT_EQ(zuGeometryAttr::dynamicCast(copiedBody->getGeometryAttr(0))->getVertexArray()->getWeightCount(),
              1);
    // The copy must hang under the copied set alone. A second parent would mean that it is still
    // linked into level 0.
    EXPECT_EQ(copiedBody->getParentCount(), 1);
    EXPECT_EQ(copiedBody->getParent(0), copiedMaterial);
}

TEST(ReduceWeightsLevels, ASetWithoutChildrenIsSkippedWithAReport)
{
    Levels l(zuReduceWeights::ALL, "10,20,30,40");
    zuSmartPointer<zuAttrSet> empty = zuAdopt(zuAttrSet::_instantiate());
    empty->setName("empty");
    // Holding the character's palette makes this set look like a skin to the pass, but there is
    // nothing below it to build levels from.
    empty->appendAttr(l.character.palette);
    // Placed before the real skin, so the pass meets the empty set first. It has to skip it and
    // carry on, and the skip does not count as a failure.
    l.character.root->insertChild(0, empty);
    l.run();
    EXPECT_TRUE(l.result);
    EXPECT_EQ(l.out, "  WARNING : zuAttrSet \"empty\" has no children. No level of detail.\n");
    EXPECT_EQ(empty->getChildCount(), 0);
    EXPECT_EQ(l.childNames(), "LOD_0 LOD_1 LOD_2 LOD_3");
}

TEST(ReduceWeightsLevels, ADatabaseSkinGetsThePassOnce)
{
    Levels l(zuReduceWeights::MAX_AND_NIM, "10,20");
    zuSmartPointer<Qel::Sg::zuAnimationDatabase> database =
        zuAdopt(Qel::Sg::zuAnimationDatabase::_instantiate());
    zuSmartPointer<Qel::Sg::zuSkin> skin = zuAdopt(Qel::Sg::zuSkin::_instantiate());
    // The database reaches the character only through this skin, so applyInfo has to find the
    // graph there; run, with its captured output, is not used.
    skin->setSkinnedGraph(l.character.root);
    database->getSkinList()->append(skin);
    ASSERT_TRUE(l.pass->canOptimize(database.get()));
    EXPECT_TRUE(l.pass->applyInfo(database.get()));
    ASSERT_TRUE(l.lod());
    EXPECT_EQ(l.childNames(), "LOD_0 LOD_1");
    // A second run would have wrapped the first level node in another one. Finding the body
    // directly at level 0 shows that the graph was processed once.
    EXPECT_EQ(l.lod()->getChild(0), l.character.body.get());
}

} // namespace
} // namespace optest
