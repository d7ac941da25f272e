// Morph targets of both geometry builders: weight keys, sorted index lists,
// the weight sequence and the morph bases built from small quads.
#include "geometry_fixture.h"

#include <zusg/zuMorph.h>

namespace exptest {
namespace {

using Qel::Core::zuIntList;
using Qel::Sg::zuMorphBase;
using Qel::Sg::zuMorphInstance;
using Qel::Sg::zuMorphSequence;

// Closes each index array of a morph base. It has no displacement of its own, so an index array is
// one entry longer than its displacements.
constexpr int kEnd = zuMorphBase::kEndMarker;

// Returns the first morph instance among the geometries below the node, or null if there is none.
// The result is a plain pointer that keeps nothing alive, so the caller must hold on to the node's
// owner while using it.
zuMorphInstance* morphBelow(zuNode* node)
{
    for (zuGeometry* g : geometriesBelow(node))
        if (auto* m = zuMorphInstance::dynamicCast(g)) return m;
    return nullptr;
}

// ---- weight curves and sequences ----

TEST(MorphWeights, TheFirstKeyAtATimeWinsAndKeysStayInTimeOrder)
{
    auto target = make<zuImpMorphTarget>();
    target->setWeightKey(1.0f, 0.5f, 0.4f, 0.6f);
    target->setWeightKey(0.0f, 0.0f, 0.0f, 0.0f);
    // A key at time 1 already exists, so this one is dropped whole: value and control points stay
    // 0.5, 0.4 and 0.6.
    target->setWeightKey(1.0f, 0.9f, 0.9f, 0.9f);
    zuImpBezierKeyCurve* curve = target->getWeightCurve();
    // Three calls leave two keys, with time 0 in front although it was set second.
    ASSERT_EQ(curve->getCount(), 2);
    EXPECT_FLOAT_EQ(curve->getTime(0), 0.f);
    EXPECT_FLOAT_EQ(curve->getTime(1), 1.f);
    EXPECT_FLOAT_EQ(curve->get(1)->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(curve->get(1)->getCp1(), 0.4f);
    EXPECT_FLOAT_EQ(curve->get(1)->getCp2(), 0.6f);
}

// Builds two targets whose last keys lie at 2 and 3.5 seconds. The duration is the larger of the
// two, 3,500,000,000 nanoseconds, and it holds for the sequence as a whole.
TEST(MorphWeights, TheSequenceLastsUntilTheLatestLastKeyOfAnyTarget)
{
    auto targets = make<zuImpMorphTargetList>();
    for (float last : {2.0f, 3.5f}) {
        auto t = make<zuImpMorphTarget>();
        t->setWeightKey(0.f, 0.f, 0.1f, 0.2f);
        t->setWeightKey(last, 1.f, 0.3f, 0.4f);
        targets->append(t);
    }
    EXPECT_EQ(zuImpMorphDuration(targets), 3'500'000'000LL);
    // The flag selects the interpolation: true gives BEZIER, and false gives LINEAR at the end of
    // the test.
    zuSmartPointer<zuMorphSequence> s = zuImpBuildMorphSequence(targets, true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getPlayMode(), zuMorphSequence::LOOP);
    EXPECT_EQ(s->getInterpolationMethod(), zuMorphSequence::BEZIER);
    EXPECT_EQ(s->getKeyFrameTimeOffset(), 0);
    EXPECT_FALSE(s->getUniformTimeState());
    EXPECT_EQ(s->getCoefficientCount(), 2);
    EXPECT_EQ(s->getKeyFrameCount(1), 2);
    // Key times are stored in steps of 1 << kTimeShift nanoseconds, so the value read back may be
    // off by up to one step.
    EXPECT_NEAR(double(s->getTimeAsLong(1, 1)), 3.5e9, double(1 << zuMorphSequence::kTimeShift));
    // The sequence stores its duration in coarser steps: within one step.
    EXPECT_NEAR(double(s->getDuration()), 3.5e9, double(1 << zuMorphSequence::kTimeShift));
    EXPECT_EQ(zuImpBuildMorphSequence(targets, false)->getInterpolationMethod(), zuMorphSequence::LINEAR);
}

// A curve needs two keys to animate anything. One target here has a single key and the other none,
// so the result is null.
TEST(MorphWeights, NoTargetWithTwoKeysGivesNoSequence)
{
    auto targets = make<zuImpMorphTargetList>();
    auto one = make<zuImpMorphTarget>();
    one->setWeightKey(1.f, 0.3f, 0.f, 0.f);
    targets->append(one);
    targets->append(make<zuImpMorphTarget>());
    EXPECT_FALSE(zuImpBuildMorphSequence(targets, true));
    // The duration looks at the last key even when it is the only one, so it is 1 second although
    // no sequence is built.
    EXPECT_EQ(zuImpMorphDuration(targets), 1'000'000'000LL);
}

// The sort must move each delta along with its index. Indices 5, 2, 9 become 2, 5, 9, so the
// deltas end up in the order 1, 0, 2 of the original array.
TEST(MorphTargets, UnsortedIndicesAreSortedWithTheirDeltas)
{
    auto t = make<zuImpMorphTarget>();
    t->setDeltaCount(3);
    const int indices[] = {5, 2, 9};
    const zuVec3f deltas[] = {zuVec3f(1, 0, 0), zuVec3f(0, 1, 0), zuVec3f(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        t->setVertexIndex(i, indices[i]);
        t->setVertexDelta(i, deltas[i]);
    }
    t->sortDisplacementMaps();
    EXPECT_EQ(ints(t->getVertexIndices()), (std::vector<int>{2, 5, 9}));
    EXPECT_EQ(t->getVertexDeltas()->get(0), deltas[1]);
    EXPECT_EQ(t->getVertexDeltas()->get(1), deltas[0]);
    EXPECT_EQ(t->getVertexDeltas()->get(2), deltas[2]);
    zuVec3f found;
    EXPECT_TRUE(t->findVertexDelta(5, found));
    EXPECT_EQ(found, deltas[0]);
    // 3 lies between the stored indices 2 and 5 and has no delta, so the search must fail rather
    // than return a neighbour.
    EXPECT_FALSE(t->findVertexDelta(3, found));
}

// ---- first-generation builder ----

// A quad of 4 positions as triangles (0, 1, 3) and (0, 3, 2), one morph
// target moving positions 0 and 2 (position 3 by a zero delta).
zuSmartPointer<zuImpGeometryBuilder> morphQuad(bool forceIndex)
{
    auto b = make<zuImpGeometryBuilder>("quad");
    b->setVerticesCount(4);
    // Lays the corners out row by row: 0 is (0,0), 1 is (1,0), 2 is (0,1) and 3 is (1,1).
    for (int i = 0; i < 4; ++i) b->setVertex(i, zuVec3f(float(i % 2), float(i / 2), 0.f));
    b->addTriangle(triangle(0, 1, 3));
    b->addTriangle(triangle(0, 3, 2));
    b->setForceIndexGeometry(forceIndex);
    // Sizes come before contents: first the number of targets, then the number of deltas of target
    // 0, and only then the single entries.
    b->setMorphTargetCount(1);
    b->setMorphTargetDeltaCount(0, 3);
    // Deliberately unsorted, so the builder has to sort the entries before it writes the index
    // array.
    const int positions[] = {2, 3, 0};
    const zuVec3f deltas[] = {zuVec3f(0, 0, 1), zuVec3f(0, 0, 0), zuVec3f(1, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        b->setMorphTargetVertexIndex(0, i, positions[i]);
        b->setMorphTargetVertexDelta(0, i, deltas[i]);
    }
    b->setMorphWeightCoef(0, 0.25f);
    return b;
}

struct MorphIndexCase {
    const char* name;
    bool forceIndex;
    // The expected position index array of target 0, closing end marker included.
    std::vector<int> positionIndices;
};

void PrintTo(const MorphIndexCase& c, std::ostream* os) { *os << c.name; }

// Shared by the tests of both builders. The morph module test further down uses only forceIndex,
// because its output vertices are numbered differently.
class GeometryMorph : public ::testing::TestWithParam<MorphIndexCase> {};

// The corners use positions 0, 1, 3, 0, 3, 2. Without an index, position 0 is corners 0 and 3 and
// position 2 is corner 5, giving 0, 3, 5. With an index they are output vertices 0 and 2. Position
// 3 has a zero delta and gets no entry in either form.
TEST_P(GeometryMorph, DisplacementsNameOutputVerticesOrCornerNumbers)
{
    auto b = morphQuad(GetParam().forceIndex);
    // Comes after all the settings and before the node is searched for its geometry.
    b->delayedValidate();
    zuMorphInstance* instance = morphBelow(b->getNode());
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(instance->getName(), "quad");
    EXPECT_FLOAT_EQ(instance->getCoefficient(0), 0.25f);
    zuMorphBase* base = instance->activeBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getIndexArray() != nullptr, GetParam().forceIndex);
    EXPECT_EQ(base->getPrimitiveCount(), 2u);
    EXPECT_EQ(ints(base->getPositionIndexArray(0)), GetParam().positionIndices);
    // One less than the indices, because the end marker has no displacement.
    EXPECT_EQ(base->getPositionDisplacementVec(0)->getCount(), int(GetParam().positionIndices.size()) - 1);
    EXPECT_EQ(ints(base->getNormalIndexArray(0)), std::vector<int>{kEnd});
    // The target has only a fixed weight and no keys, so there is nothing to play.
    EXPECT_EQ(instance->getMorphSequence(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Forms, GeometryMorph,
                         ::testing::Values(MorphIndexCase{"Indexed", true, {0, 2, kEnd}},
                                           MorphIndexCase{"OneVertexPerCorner", false, {0, 3, 5, kEnd}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The quad has positions 0 to 3, so 4 and -1 are both out of range and are counted in one warning.
// The valid entries must survive.
TEST(GeometryMorphTargets, PositionIndicesOutsideThePositionsAreDroppedWithAWarning)
{
    ReportRecorder reports;
    auto b = morphQuad(true);
    // Growing from 3 to 5 keeps the three entries set by morphQuad; only the two new ones are
    // filled in here.
    b->setMorphTargetDeltaCount(0, 5);
    b->setMorphTargetVertexIndex(0, 3, 4);
    b->setMorphTargetVertexDelta(0, 3, zuVec3f(5, 5, 5));
    b->setMorphTargetVertexIndex(0, 4, -1);
    b->setMorphTargetVertexDelta(0, 4, zuVec3f(6, 6, 6));
    b->delayedValidate();
    EXPECT_TRUE(reports.saw("Morph target 0 of geometry quad has 2 position indices outside 0 to 3"));
    // Position 3 stays in the target's own sorted list. It drops out only in the morph base, where
    // its zero delta gets no entry.
    EXPECT_EQ(ints(b->getMorphTarget(0)->getVertexIndices()), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(ints(morphBelow(b->getNode())->activeBase()->getPositionIndexArray(0)),
              (std::vector<int>{0, 2, kEnd}));
}

TEST(GeometryMorphTargets, AGrowingCountKeepsTheTargetsAndAnimatedWeightsGiveASequence)
{
    auto b = morphQuad(false);
    // Remembered to show that growing the count keeps the same target object and does not replace
    // it with a copy.
    zuImpMorphTarget* first = b->getMorphTarget(0);
    b->setMorphTargetCount(3);
    EXPECT_EQ(b->getMorphTarget(0), first);
    ASSERT_NE(b->getMorphTarget(2), nullptr);
    // Only target 2 is given keys. The sequence and the instance still cover all three targets, so
    // the index 2 means the same target in each of them.
    b->setMorphWeightKey(2, 0.f, 0.f, 0.f, 0.f);
    b->setMorphWeightKey(2, 2.f, 1.f, 0.f, 0.f);
    b->setMorphBezierInterpolation(false);
    b->delayedValidate();
    zuMorphInstance* instance = morphBelow(b->getNode());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getCoefficientCount(), 3);
    // Targets without deltas hold only the end marker.
    EXPECT_EQ(ints(instance->activeBase()->getPositionIndexArray(1)), std::vector<int>{kEnd});
    ASSERT_NE(instance->getMorphSequence(), nullptr);
    EXPECT_EQ(instance->getMorphSequence()->getInterpolationMethod(), zuMorphSequence::LINEAR);
    EXPECT_EQ(instance->getMorphSequence()->getKeyFrameCount(2), 2);
}

// ---- morph module ----

zuSmartPointer<zuImpMorpher> quadMorpher(zuImpGeometryBuilder2* b)
{
    // Sets the same deltas as morphQuad, but through a module appended to the builder. Target 1
    // stays without deltas, so its index array must hold only the end marker.
    auto m = make<zuImpMorpher>("smile");
    b->appendModule(m);
    m->setTargetCount(2);
    m->setTargetDeltaCount(0, 3);
    const int positions[] = {2, 3, 0};
    const zuVec3f deltas[] = {zuVec3f(0, 0, 1), zuVec3f(0, 0, 0), zuVec3f(1, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        m->setTargetVertexIndex(0, i, positions[i]);
        m->setTargetVertexDelta(0, i, deltas[i]);
    }
    m->setWeightCoef(0, 0.75f);
    return m;
}

// Position 2 is output vertex 3 here, since it is the last position the corners reach. The indexed
// form therefore expects 0 and 3, while the form without an index expects corners 0, 3 and 5.
TEST_P(GeometryMorph, TheMorphModuleGivesOutputVerticesOrDeindexedCornerNumbers)
{
    // The module grid's corners use positions 0, 1, 3, 0, 3, 2: its output
    // vertices are positions 0, 1, 3, 2.
    auto b = moduleGrid("face", 1, 1);
    b->setForceIndexed(GetParam().forceIndex);
    auto m = quadMorpher(b);
    m->setWeightKey(0, 0.f, 0.f);
    m->setWeightKey(0, 1.f, 1.f);
    b->delayedValidate();
    zuMorphInstance* instance = morphBelow(b->getNode());
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(instance->getName(), "smile");
    EXPECT_FLOAT_EQ(instance->getCoefficient(0), 0.75f);
    zuMorphBase* base = instance->activeBase();
    const std::vector<int> expected =
        GetParam().forceIndex ? std::vector<int>{0, 3, kEnd} : std::vector<int>{0, 3, 5, kEnd};
    EXPECT_EQ(ints(base->getPositionIndexArray(0)), expected);
    // Four distinct vertices when indexed, otherwise one for each of the six triangle corners.
    EXPECT_EQ(base->getVertexArray()->getVertexCount(), GetParam().forceIndex ? 4 : 6);
    EXPECT_EQ(ints(base->getPositionIndexArray(1)), std::vector<int>{kEnd});
    // The morpher shares the positions' index list.
    EXPECT_EQ(m->getIndexList(), b->getModule(0)->getIndexList());
    ASSERT_NE(instance->getMorphSequence(), nullptr);
    // Neither this test nor quadMorpher chooses an interpolation, so this is what the morpher uses
    // by itself.
    EXPECT_EQ(instance->getMorphSequence()->getInterpolationMethod(), zuMorphSequence::BEZIER);
}

TEST(MorphModule, AMorpherWithoutPositionsReportsAndTheGroupStaysPlain)
{
    ReportRecorder reports;
    auto b = make<zuImpGeometryBuilder2>("blob");
    b->setEntityCount(1);
    // The morpher is the builder's only module, which is why getModule(0) below is the morpher and
    // not the positions.
    quadMorpher(b);
    auto group = make<zuImpVertexGroup>();
    // The group and the table are put together by hand so that buildIndexedMorphGeometry can be
    // called directly and its return value checked.
    group->setModuleList(b->getModules());
    group->makeIdentity(1);
    auto table = make<zuImpVertexTable>();
    table->setGeometryBuilder(b);
    table->setVertexGroup(group);
    auto base = make<zuMorphBase>();
    EXPECT_FALSE(zuImpMorpher::dynamicCast(b->getModule(0))->buildIndexedMorphGeometry(base, table));
    EXPECT_TRUE(reports.saw("Morpher without positions in blob"));
}

// Setting the count makes empty slots; a target object appears once a setter addresses its slot.
// Code that walks the list must therefore expect null entries.
TEST(MorphModule, TargetSlotsAreMadeOnFirstUseOnly)
{
    auto m = make<zuImpMorpher>();
    m->setTargetCount(3);
    EXPECT_EQ(m->getTargetList()->get(1), nullptr);
    m->setWeightCoef(1, 0.5f);
    ASSERT_NE(m->getTargetList()->get(1), nullptr);
    EXPECT_FLOAT_EQ(m->getTargetList()->get(1)->getStaticWeight(), 0.5f);
    // With three targets the valid indices are 0 to 2, so 3 gives null and adds no slot.
    EXPECT_EQ(m->getTargetData(3), nullptr);
    m->setWeightKey(1, 0.5f, 0.2f);
    // This form of setWeightKey takes no control points: the second one equals the key's value of
    // 0.2.
    EXPECT_FLOAT_EQ(m->getTargetList()->get(1)->getWeightCurve()->get(0)->getCp2(), 0.2f);
}

} // namespace
} // namespace exptest
