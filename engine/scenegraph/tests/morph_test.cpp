// Morphing: bases with sparse targets, the CPU-blended instance and its
// rebuilds, the instance handing its weights to the core's morphed
// geometry, morph sequences in every play mode, the render rows and scene
// files.
#include "mesh_fixtures.h"
#include "render_fixture.h"

#include <zusg/zuCompileTraversal.h>
#include <zusg/zuCompiledGraph.h>

namespace sgtest {
namespace {

using Qel::Core::zuFloatList;
using Qel::Core::zuZUBFile;
using Qel::Math::zuVec3fList;
using Seq = zuMorphSequence;

// Sequence times are whole nanoseconds, so one second is 1e9. The double overloads take seconds:
// an offset of 10.0 reads back as 10 * kSecond.
constexpr int64_t kSecond = 1000000000;

// The order of the values matters: entry i is the displacement for entry i of the vertex number
// list given for the same target.
zuSmartPointer<zuVec3fList> vectors(std::initializer_list<zuVec3f> values)
{
    auto l = make<zuVec3fList>();
    for (const zuVec3f& v : values) l->append(v);
    return l;
}

// The end marker that a base adds to its number lists is kept in the result, so expectations on
// stored lists have to name it as the last entry.
std::vector<int> numbersOf(const zuIntList* l)
{
    std::vector<int> out;
    // A null list gives an empty vector, because the pointer is tested in the loop condition
    // before the count is asked for.
    for (int i = 0; l && i < l->getCount(); ++i) out.push_back(l->get(i));
    return out;
}

// A base of 6 vertices along x with normals +z and three targets:
// 0 moves vertices 1 and 3, 1 moves 3 and 4 (and turns the normal of 3),
// 2 moves vertex 5.
zuSmartPointer<zuMorphBase> threeTargetBase()
{
    auto base = make<zuMorphBase>();
    // numbered(6) puts vertex i at (i, 0, 0), so x names the vertex in the expectations and a
    // change of y or z comes from a target.
    auto va = vertexArray(numbered(6), kPosNormal);
    for (int i = 0; i < 6; ++i) va->setNormal(i, zuVec3f(0, 0, 1));
    base->setVertexArray(va);
    base->configurePrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, 2, 0);
    base->setMaxCoefficients(3);
    base->setPositionIndexArray(0, intList({1, 3}));
    // Vertex 1 goes up by 1 and vertex 3 by 2 at full weight. Vertex 3 is also in target 1, which
    // makes it the one vertex where two targets have to add up.
    base->setPositionDisplacementVec(0, vectors({{0, 1, 0}, {0, 2, 0}}));
    base->setPositionIndexArray(1, intList({3, 4}));
    base->setPositionDisplacementVec(1, vectors({{0, 0, 1}, {0, 0, 2}}));
    base->setNormalIndexArray(1, intList({3}));
    // At weight 1 the normal of vertex 3 becomes (0, 0, 1) + (1, 0, -1) = (1, 0, 0). Target 1 is
    // the one target here with a normal list, and that list is shorter than its position list.
    base->setNormalDisplacementVec(1, vectors({{1, 0, -1}}));
    base->setPositionIndexArray(2, intList({5}));
    // The length 4 gives round numbers for part weights: weight 0.5 lifts vertex 5 to y = 2.
    base->setPositionDisplacementVec(2, vectors({{0, 4, 0}}));
    return base;
}

// Reads the instance's working copy and blends nothing itself, so a weight set just before shows
// here after rebuildVA, update or a frame has run.
zuVec3f at(const zuMorphInstance* m, int v) { return m->getMorphVertexArray()->getPosition(v); }

// ---- the base ---------------------------------------------------------------------------------

TEST(MorphBase, TargetCountIsSetOnce)
{
    // The count starts at 0 and the first setMaxCoefficients fixes it: the later 7 is ignored and
    // 3 stays.
    auto base = make<zuMorphBase>();
    EXPECT_EQ(base->getCoefficientCount(), 0);
    base->setMaxCoefficients(3);
    base->setMaxCoefficients(7);
    EXPECT_EQ(base->getCoefficientCount(), 3);
    // Target 2 exists but has no list yet, while 3 is past the end. Both answer null, so a null
    // result does not tell a caller which of the two it met.
    EXPECT_EQ(base->getPositionIndexArray(2), nullptr);
    EXPECT_EQ(base->getPositionIndexArray(3), nullptr);
}

// The two orders in which a target's numbers and displacements can arrive. Sorting needs both
// lists, so it must work whichever of them comes last.
struct SortCase {
    const char* name;
    bool indicesFirst;
};
// Found by the test framework through argument lookup, so that a failing case prints its name and
// not the bytes of the struct.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }
struct SortedTargets : ::testing::TestWithParam<SortCase> {};
INSTANTIATE_TEST_SUITE_P(Morph, SortedTargets,
                         ::testing::Values(SortCase{"IndicesFirst", true}, SortCase{"VectorsFirst", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Numbers and displacements are tied by position alone. Sorting the numbers without moving the
// vectors along would give each displacement to the wrong vertex.
TEST_P(SortedTargets, NumbersAndDisplacementsSortTogether)
{
    auto base = make<zuMorphBase>();
    base->setMaxCoefficients(1);
    const zuVec3f A(1, 0, 0), B(0, 1, 0), C(0, 0, 1);
    // The pairs are 5 with A, 2 with B and 9 with C. In rising order 2, 5, 9 the displacements
    // have to read B, A, C.
    auto numbers = intList({5, 2, 9});
    if (GetParam().indicesFirst) base->setPositionIndexArray(0, numbers);
    base->setPositionDisplacementVec(0, vectors({A, B, C}));
    if (!GetParam().indicesFirst) base->setPositionIndexArray(0, numbers);
    EXPECT_EQ(numbersOf(base->getPositionIndexArray(0)),
              (std::vector<int>{2, 5, 9, zuMorphBase::kEndMarker}));
    const zuVec3fList* d = base->getPositionDisplacementVec(0);
    // The marker goes to the number list only: four numbers stand against three vectors. Code that
    // walks both lists must stop at the marker or at the vector count.
    ASSERT_EQ(d->getCount(), 3);
    EXPECT_EQ(d->get(0), B);
    EXPECT_EQ(d->get(1), A);
    EXPECT_EQ(d->get(2), C);
    // The caller's list is copied: it stays as it was, and giving it again
    // does not add a second marker.
    EXPECT_EQ(numbersOf(numbers), (std::vector<int>{5, 2, 9}));
    base->setPositionIndexArray(0, numbers);
    EXPECT_EQ(base->getPositionIndexArray(0)->getCount(), 4);
}

// The six vertices allow the numbers 0 to 5. validateTargets removes a number outside that range
// together with the displacement at the same place, so that the remaining pairs still match.
TEST(MorphBase, OutOfRangeVertexNumbersAreDroppedOnceWithTheirVectors)
{
    auto base = threeTargetBase();
    // Replaces the list that threeTargetBase gave target 2: 5 is the last valid vertex, 6 is one
    // too far and 40 is far outside.
    base->setPositionIndexArray(2, intList({5, 6, 40}));
    base->setPositionDisplacementVec(2, vectors({{0, 4, 0}, {9, 9, 9}, {8, 8, 8}}));
    ReportRecorder reports;
    // False means that something had to be dropped. Two numbers go in this call but a single
    // report is made.
    EXPECT_FALSE(base->validateTargets());
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(numbersOf(base->getPositionIndexArray(2)), (std::vector<int>{5, zuMorphBase::kEndMarker}));
    EXPECT_EQ(base->getPositionDisplacementVec(2)->getCount(), 1);
    // The first call repaired the lists in place, so a second one finds nothing to drop and
    // answers true.
    EXPECT_TRUE(base->validateTargets());
}

// ---- the CPU-blended instance -----------------------------------------------------------------

struct MorphInstances : ::testing::Test {
    zuSmartPointer<zuMorphBase> base = threeTargetBase();
    zuSmartPointer<zuMorphInstance> morph = make<zuMorphInstance>("morph");
    // Members are built anew for each test, base first, so no weight or blended vertex carries
    // over from one test to the next.
    void SetUp() override { morph->setBase(base); }
};

// Blending writes into vertices, and the base may serve several instances, so setBase gives the
// instance an array of its own and sizes the weight list to the base's three targets.
TEST_F(MorphInstances, SetBaseMakesAWorkingCopyAndOneDrawable)
{
    ASSERT_NE(morph->getMorphVertexArray(), nullptr);
    EXPECT_NE(morph->getMorphVertexArray(), base->getVertexArray());
    EXPECT_TRUE(morph->getMorphVertexArray()->getUsage() & 4);
    EXPECT_EQ(morph->getCoefficientCount(), 3);
    EXPECT_EQ(morph->getCoeffList()->getCount(), 3);
    ASSERT_EQ(morph->getGeometryAttrCount(), 1);
    auto* g = zuGeometryAttr::dynamicCast(morph->getGeometryAttr(0));
    // The drawable refers to the working array itself. A rebuild therefore shows in what is drawn
    // without setting the array again.
    EXPECT_EQ(g->getVertexArray(), morph->getMorphVertexArray());
    EXPECT_EQ(g->getPrimitiveCount(), 2);
    // With the weights still at 0 the working copy holds the base positions unchanged.
    for (int v = 0; v < 6; ++v) EXPECT_EQ(at(morph, v), base->getVertexArray()->getPosition(v));
}

// rebuildVA answers whether it had to blend. The steps follow one instance through no change, two
// weights, a repeat with the same weights, and a return to zero.
TEST_F(MorphInstances, RebuildsOnlyWhenWeightsChange)
{
    // setBase already left the working copy in step with its zero weights, so there is nothing to
    // do yet.
    EXPECT_FALSE(morph->rebuildVA());
    morph->setCoefficient(0, 0.5f);
    morph->setCoefficient(1, 1.0f);
    EXPECT_TRUE(morph->rebuildVA());
    // Target 0 at 0.5 gives vertex 1 half of (0, 1, 0). Vertex 3 gets 0.5 * (0, 2, 0) + 1 * (0, 0,
    // 1), which is (0, 1, 1) on top of x = 3.
    EXPECT_EQ(at(morph, 1), zuVec3f(1, 0.5f, 0));
    EXPECT_EQ(at(morph, 3), zuVec3f(3, 1, 1)); // both targets add up
    EXPECT_EQ(at(morph, 4), zuVec3f(4, 0, 2));
    EXPECT_EQ(at(morph, 5), zuVec3f(5, 0, 0));
    // Normals of blended positions are normalised.
    const zuVec3f n = morph->getMorphVertexArray()->getNormal(3);
    EXPECT_NEAR(n.x, 1.0f, 1e-6f);
    EXPECT_NEAR(n.z, 0.0f, 1e-6f);
    // The change count shows whether the array was touched. An unchanged count proves that the
    // second call wrote nothing, which its false result alone would not.
    const uint32_t changes = morph->getMorphVertexArray()->getChangeCount();
    EXPECT_FALSE(morph->rebuildVA());
    EXPECT_EQ(morph->getMorphVertexArray()->getChangeCount(), changes);

    // Back to 0: the target's vertices return to the base, the others keep theirs.
    morph->setCoefficient(0, 0.0f);
    // Vertex 3 belongs to both targets, so it cannot simply be reset to the base: it must become
    // base plus target 1, (3, 0, 0) + (0, 0, 1). Vertex 1 belongs to target 0 alone and returns
    // fully.
    EXPECT_TRUE(morph->rebuildVA());
    EXPECT_EQ(at(morph, 1), zuVec3f(1, 0, 0));
    EXPECT_EQ(at(morph, 3), zuVec3f(3, 0, 1));
    morph->setCoefficient(1, 0.0f);
    // update without a time blends as well. The positions and the normal are compared exactly, so
    // going back to zero has to restore the base values rather than subtract the displacements and
    // keep rounding errors.
    morph->update();
    for (int v = 0; v < 6; ++v) EXPECT_EQ(at(morph, v), base->getVertexArray()->getPosition(v));
    EXPECT_EQ(morph->getMorphVertexArray()->getNormal(3), zuVec3f(0, 0, 1));
}

// The sequence writes into the instance's weights and the same update blends the vertices, so no
// separate rebuildVA is needed.
TEST_F(MorphInstances, SequenceDrivesTheWeights)
{
    auto seq = make<Seq>();
    seq->setCoefficientCount(3);
    seq->setKeyFrameCount(2);
    seq->setTimeAsLong(0, 0);
    seq->setTimeAsLong(1, kSecond);
    auto values = make<zuFloatList>();
    values->append({0.0f, 1.0f});
    // The keys 0 and 1 go to channel 2, which drives the weight of target 2 and through it vertex
    // 5.
    seq->setKeyCoefficient(2, values);
    morph->setMorphSequence(seq);
    morph->update(2 * kSecond); // REPEAT: at the duration, the first key again
    // This goes back from 2 s to 0.5 s. The weight follows from the time handed in and not from
    // the calls before it.
    morph->update(kSecond / 2);
    EXPECT_NEAR(morph->getCoefficient(2), 0.5f, 1e-3f);
    // A weight of 0.5 times the displacement of 4 gives y = 2. The displacement also multiplies an
    // error in the weight, 4 * 1e-3 = 4e-3, hence the wider tolerance here.
    EXPECT_NEAR(at(morph, 5).y, 2.0f, 5e-3f);
}

// transform moves the vertices that the primitives use and does so in a base owned by the
// instance, since the shared base may stand behind others. Here the strips use 5 + 7 = 12 of the
// 14 vertices.
TEST(MorphTransform, StripsOfFiveAndSevenMoveTwelvePositionsIntoAPrivateBase)
{
    auto base = make<zuMorphBase>();
    base->setVertexArray(vertexArray(numbered(14), kPosNormal));
    base->configurePrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP, 2, 0);
    // The two lengths lie one after the other in the array: the first strip takes vertices 0 to 4
    // and the second 5 to 11.
    base->setPrimitiveLength(0, 5);
    base->setPrimitiveLength(1, 7);
    base->setMaxCoefficients(1);
    base->setPositionIndexArray(0, intList({2}));
    base->setPositionDisplacementVec(0, vectors({{1, 0, 0}}));
    auto morph = make<zuMorphInstance>();
    morph->setBase(base);
    auto* g = zuGeometryAttr::dynamicCast(morph->getGeometryAttr(0));
    EXPECT_EQ(lengthsOf(g), (std::vector<int>{5, 7}));

    // A quarter turn about z, then 10 along y.
    zuMatrix44f m(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 10, 0, 1);
    // Points are row vectors with the translation in the last row of the matrix: (x, 0, 0) becomes
    // (0, x, 0) by the turn and (0, x + 10, 0) by the shift.
    morph->transform(m);
    // After the transform getBase answers null and the moved data is reached through
    // getPrivateBase, so code that needs the targets has to look in both places.
    EXPECT_EQ(morph->getBase(), nullptr);
    zuMorphBase* own = morph->getPrivateBase();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, base.get());
    const zuVertexArray* moved = own->getVertexArray();
    for (int i = 0; i < 14; ++i) {
        // Vertices 12 and 13 lie behind the last strip and keep their places.
        const zuVec3f expected = i < 12 ? zuVec3f(0, float(i) + 10, 0) : zuVec3f(float(i), 0, 0);
        EXPECT_EQ(moved->getPosition(i), expected) << i;
    }
    EXPECT_EQ(base->getVertexArray()->getPosition(3), zuVec3f(3, 0, 0)); // the shared base is untouched
    // A displacement is a direction: it takes the turn but not the shift of 10, so (1, 0, 0)
    // becomes (0, 1, 0). With the shift added the blended vertex would land 10 too far.
    EXPECT_EQ(own->getPositionDisplacementVec(0)->get(0), zuVec3f(0, 1, 0));
    // The instance blends over its own base.
    morph->setCoefficient(0, 1.0f);
    EXPECT_TRUE(morph->rebuildVA());
    // Vertex 2 moved to (0, 12, 0), and the turned displacement at weight 1 adds one more in y.
    EXPECT_EQ(at(morph, 2), zuVec3f(0, 13, 0));
}

// ---- the instance blended by the core ---------------------------------------------------------

struct WeightCase {
    const char* name;
    float weight;
    // Whether the weight is large enough to reach the geometry. The cases put the limit between
    // 4e-7 and 6e-7 and apply it to the size of the weight, so both signs behave alike.
    bool listed;
};
void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.name; }
struct NegligibleWeights : ::testing::TestWithParam<WeightCase> {};
INSTANTIATE_TEST_SUITE_P(Morph, NegligibleWeights,
                         ::testing::Values(WeightCase{"Plus4e7", 4e-7f, false},
                                           WeightCase{"Minus4e7", -4e-7f, false},
                                           WeightCase{"Plus6e7", 6e-7f, true},
                                           WeightCase{"Minus6e7", -6e-7f, true},
                                           WeightCase{"Zero", 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// updateCoefficientList picks the weights that count, stores their numbers in the instance and
// passes number and weight to the morphed geometry. Targets with a negligible weight then cost
// nothing in the blend.
TEST_P(NegligibleWeights, OnlyWeightsAboveTheLimitReachTheMorphList)
{
    auto morph = make<zuMorphInstance2>();
    // Slot 1 takes the weight of the case. Its neighbours are fixed: 0.25 and -1 must be listed
    // and the exact zero must not, so the list is {0, 3} or {0, 1, 3}.
    morph->getCoefficient()->append({0.25f, GetParam().weight, 0.0f, -1.0f});
    auto geometry = make<zuMorphedGeometryAttr>();
    morph->setMorphGeometry(geometry);
    morph->updateCoefficientList();
    std::vector<int> expected = {0};
    if (GetParam().listed) expected.push_back(1);
    expected.push_back(3);
    EXPECT_EQ(numbersOf(morph->getNonNullCoefficientIndex()), expected);
    ASSERT_EQ(geometry->getMorphListCount(), int(expected.size()));
    for (int j = 0; j < int(expected.size()); ++j) {
        EXPECT_EQ(geometry->getMorphListTarget(j), expected[size_t(j)]);
        // List position j and target number differ once a slot is skipped: without slot 1, entry 1
        // of the list carries target 3 and its weight -1. The weights arrive unrounded.
        EXPECT_EQ(geometry->getMorphListWeight(j), morph->getCoefficient()->get(expected[size_t(j)]));
    }
    EXPECT_FALSE(morph->isTransformable());
}

// The geometry blends from its morph list, which the instance fills. Changing a coefficient has no
// effect on the vertices until updateCoefficientList and then the geometry's update have run, in
// this order.
TEST(MorphedGeometry, TheBlendReadsTheMorphList)
{
    auto base = vertexArray({{0, 0, 0}});
    auto up = vertexArray({{0, 2, 0}});
    auto right = vertexArray({{4, 0, 0}});
    auto geometry = make<zuMorphedGeometryAttr>();
    geometry->setBaseArray(base);
    // The weights of 1 given here are replaced by the instance's list. If they still counted, the
    // first blend would show the y = 2 of this target.
    geometry->appendMorphTarget(1.0f, up);
    geometry->appendMorphTarget(1.0f, right);
    auto morph = make<zuMorphInstance2>();
    morph->getCoefficient()->append({0.0f, 0.5f});
    morph->setMorphGeometry(geometry);
    morph->updateCoefficientList();
    ASSERT_TRUE(geometry->update());
    // The list holds target 1 at 0.5 alone, and half of (4, 0, 0) is (2, 0, 0).
    EXPECT_EQ(geometry->getVertexArray()->getPosition(0), zuVec3f(2, 0, 0)); // target 0 left out
    morph->getCoefficient()->set(1, 0.0f);
    morph->updateCoefficientList();
    // The list is now empty. update still succeeds and has to write the base position, or the old
    // (2, 0, 0) would stay visible.
    ASSERT_TRUE(geometry->update());
    EXPECT_EQ(geometry->getVertexArray()->getPosition(0), zuVec3f(0, 0, 0));
    // An entry naming no target is left out with a report.
    geometry->setMorphListCount(1);
    // Two targets were appended, so 5 names none. The entry is skipped with one report and update
    // still answers true, leaving the base position.
    geometry->setMorphListEntry(0, 1.0f, 5);
    ReportRecorder reports;
    ASSERT_TRUE(geometry->update());
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(geometry->getVertexArray()->getPosition(0), zuVec3f(0, 0, 0));
}

// ---- sequences --------------------------------------------------------------------------------

// One channel, keys at 0, 1 and 2 s with values 0, 10 and 20.
zuSmartPointer<Seq> rampSequence(int mode, int keys = 3)
{
    // With the default of three keys the duration comes out as 2 s, since each setTime past the
    // present end extends it. The play mode cases build on that length.
    auto seq = make<Seq>();
    seq->setPlayMode(mode);
    seq->setCoefficientCount(1);
    seq->setKeyFrameCount(keys);
    auto values = make<zuFloatList>();
    for (int k = 0; k < keys; ++k) {
        seq->setTime(k, double(k));
        values->append(10.0f * float(k));
    }
    seq->setKeyCoefficient(0, values);
    return seq;
}

// Evaluates the single channel at a time in seconds and returns the value alone, without an
// instance or vertices.
float valueAt(Seq* seq, double seconds)
{
    auto w = make<zuFloatList>();
    // The list needs a slot for the channel before update. It starts at -1, a value the ramps do
    // not produce, so a slot left unwritten stands out.
    w->append(-1.0f);
    seq->update(w, int64_t(seconds * 1e9));
    return w->get(0);
}

struct PlayCase {
    const char* name;
    int mode;
    int keys;
    // Zero is a real duration and is set as such, which is why the mark for keeping the length
    // from the keys is a negative number.
    double duration; // seconds; negative: the last key
    double seconds;
    float value;
};
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }
const PlayCase kPlays[] = {
    {"AtTheOffsetTheFirstValue", Seq::REPEAT, 3, -1, 0.0, 0},
    {"BeforeTheOffsetTheFirstValue", Seq::CLAMP, 3, -1, -5.0, 0},
    {"LinearHalfWay", Seq::CLAMP, 3, -1, 0.5, 5},
    {"ClampHoldsTheLast", Seq::CLAMP, 3, -1, 3.0, 20},
    {"RepeatWraps", Seq::REPEAT, 3, -1, 2.5, 5},
    {"BounceRunsBackward", Seq::BOUNCE, 3, -1, 2.5, 15},
    {"BounceComesBack", Seq::BOUNCE, 3, -1, 4.5, 5},
    {"BounceOnceBackward", Seq::BOUNCEONCE, 3, -1, 3.5, 5},
    {"BounceOnceEndsOnTheFirst", Seq::BOUNCEONCE, 3, -1, 4.5, 0},
    {"LoopTowardsTheFirstKey", Seq::LOOP, 2, 2.0, 1.5, 5},
    {"RepeatWithoutDurationClamps", Seq::REPEAT, 2, 0.0, 3.0, 10},
    {"BounceWithoutDurationClamps", Seq::BOUNCE, 2, 0.0, 3.0, 10},
    {"LoopWithoutDurationClamps", Seq::LOOP, 2, 0.0, 3.0, 10},
    {"BounceOnceWithoutDurationClamps", Seq::BOUNCEONCE, 2, 0.0, 3.0, 10},
};
struct MorphPlayModes : ::testing::TestWithParam<PlayCase> {};
INSTANTIATE_TEST_SUITE_P(Morph, MorphPlayModes, ::testing::ValuesIn(kPlays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(MorphPlayModes, ValueAtTime)
{
    const PlayCase& c = GetParam();
    auto seq = rampSequence(c.mode, c.keys);
    // Must follow rampSequence, because setting the key times extends the duration and would undo
    // a shorter one.
    if (c.duration >= 0) seq->setDuration(c.duration);
    EXPECT_NEAR(valueAt(seq, c.seconds), c.value, 0.01f);
}

// Key times count from the offset: 11.5 s is 1.5 s into the ramp, value 15, and at 10 s the first
// key applies.
TEST(MorphSequence, TheOffsetShiftsTheStart)
{
    auto seq = rampSequence(Seq::CLAMP);
    seq->setKeyFrameTimeOffset(10.0);
    EXPECT_EQ(seq->getKeyFrameTimeOffset(), 10 * kSecond);
    EXPECT_EQ(valueAt(seq, 10.0), 0.0f);
    EXPECT_NEAR(valueAt(seq, 11.5), 15.0f, 0.01f);
}

// Moving a key past the end lengthens the sequence, while moving one to an earlier time does not
// shorten it.
TEST(MorphSequence, SetTimeExtendsTheDuration)
{
    auto seq = rampSequence(Seq::CLAMP);
    EXPECT_NEAR(double(seq->getDuration()) / 1e9, 2.0, 1e-3);
    seq->setTime(2, 5.0);
    EXPECT_NEAR(double(seq->getDuration()) / 1e9, 5.0, 1e-3);
    seq->setTime(1, 0.5); // an earlier time leaves it
    EXPECT_NEAR(double(seq->getDuration()) / 1e9, 5.0, 1e-3);
    // Stored times are compared without their lowest kTimeShift bits, so they need to agree with
    // the given time only down to that step.
    EXPECT_EQ(seq->getTimeAsLong(2) >> Seq::kTimeShift, (5 * kSecond) >> Seq::kTimeShift);
}

// A channel can carry its own keys beside the master keys. Channel 0 stays on the master ramp of 2
// s while channel 1 runs from 100 to 200 over 4 s.
TEST(MorphSequence, ChannelsOnTheirOwnKeysAndBackOnTheMaster)
{
    auto seq = rampSequence(Seq::CLAMP);
    seq->setCoefficientCount(2);
    // In this form the channel comes first and the count second. The call gives channel 1 its own
    // key times, which the next lines fill.
    seq->setKeyFrameCount(1, 2);
    seq->setTime(1, 0, 0.0);
    seq->setTime(1, 1, 4.0);
    seq->setKeyCoefficient(1, 0, 100.0f);
    seq->setKeyCoefficient(1, 1, 200.0f);
    auto w = make<zuFloatList>();
    w->append({0.0f, 0.0f});
    // At 2 s channel 0 is at its last key, 20, and channel 1 is half way along its own 4 s, 150.
    // At 1 s channel 1 is a quarter of the way, 125.
    seq->update(w, 2 * kSecond);
    EXPECT_NEAR(w->get(0), 20.0f, 0.01f);
    EXPECT_NEAR(w->get(1), 150.0f, 0.05f); // its own keys reach past the master duration
    seq->update(w, kSecond);
    EXPECT_NEAR(w->get(1), 125.0f, 0.05f);
    // The master duration decides when CLAMP ends. At 3 s channel 1 jumps to its last value 200,
    // although its own keys alone would give 175.
    seq->update(w, 3 * kSecond); // past the duration: every channel holds its last value
    EXPECT_NEAR(w->get(0), 20.0f, 0.01f);
    EXPECT_NEAR(w->get(1), 200.0f, 0.01f);

    seq->useMasterKeyFrames(1); // 2 keys against 3 master keys: nothing
    EXPECT_EQ(seq->getKeyFrameCount(1), 2);
    // Here the key place comes first and the channel second. The third key makes the counts equal,
    // which useMasterKeyFrames needs in order to pair the channel's values with the master times.
    seq->insertKeyFrame(0, 1);
    EXPECT_EQ(seq->getKeyFrameCount(1), 3);
    seq->useMasterKeyFrames(1);
    // A count of 0 marks a channel that runs on the master keys. Its own time list is emptied with
    // it.
    EXPECT_EQ(seq->getKeyFrameCount(1), 0);
    EXPECT_EQ(seq->getChannel(1)->getTimeList()->getCount(), 0);
}

// Data lists follow the key count from both sides: setKeyFrameCount resizes the channels that
// exist, and channels added later start with the present count.
TEST(MorphSequence, NewChannelsAreSizedForTheMasterKeys)
{
    auto seq = make<Seq>();
    // Before the first setKeyFrameCount the count is -1, not 0, so a test for "no keys yet" has to
    // allow for a negative value.
    EXPECT_EQ(seq->getKeyFrameCount(), -1);
    seq->setCoefficientCount(2);
    EXPECT_EQ(seq->getChannel(1)->getDataList()->getCount(), 0);
    seq->setInterpolationMethod(Seq::BEZIER);
    seq->setKeyFrameCount(4);
    seq->setCoefficientCount(3);
    EXPECT_EQ(seq->getChannel(2)->getDataList()->getCount(), 4);
    // BEZIER stores two control values for each key, so four keys need 4 * 2 = 8 entries.
    EXPECT_EQ(seq->getChannel(2)->getInterpList()->getCount(), 8);
    EXPECT_EQ(seq->getChannel(0)->getDataList()->getCount(), 4); // resized by setKeyFrameCount
    seq->setCoefficientCount(1);
    EXPECT_EQ(seq->getCoefficientCount(), 1);
}

// Half way between two keys a cubic gives (first + 3 * control + 3 * control + last) / 8. With
// values 0 and 10 and controls 0 and 10 that is 40 / 8 = 5.
TEST(MorphSequence, BezierThroughControlsAndKeyEditing)
{
    auto seq = rampSequence(Seq::CLAMP, 2);
    seq->setInterpolationMethod(Seq::BEZIER);
    seq->setInterpolationData(0, 0, 0.0f, 10.0f); // controls on the ends: the mean half way
    EXPECT_NEAR(valueAt(seq, 0.5), 5.0f, 0.01f);
    seq->setInterpolationData(0, 0, 10.0f, 10.0f);
    // Both controls at 10 pull the curve up early: (0 + 30 + 30 + 10) / 8 = 8.75.
    EXPECT_NEAR(valueAt(seq, 0.5), 8.75f, 0.01f);
    seq->insertKeyFrame(0);
    EXPECT_EQ(seq->getKeyFrameCount(), 3);
    // Each inserted key brings its pair of controls, 3 * 2 = 6, and removal takes the pair away
    // again. The last check shows that the controls of the remaining keys kept their places.
    EXPECT_EQ(seq->getChannel(0)->getInterpList()->getCount(), 6);
    seq->removeKeyFrame(0);
    EXPECT_EQ(seq->getKeyFrameCount(), 2);
    EXPECT_EQ(seq->getChannel(0)->getInterpList()->getCount(), 4);
    EXPECT_NEAR(valueAt(seq, 0.5), 8.75f, 0.01f);
}

// ---- render rows and scene files --------------------------------------------------------------

struct MorphFrames : TraversalFixture {
    // The three-target instance with a one-key sequence giving target 2 the weight 0.5.
    static zuSmartPointer<zuMorphInstance> halfTargetTwo()
    {
        auto morph = make<zuMorphInstance>("morph");
        morph->setBase(threeTargetBase());
        auto seq = make<Seq>();
        seq->setCoefficientCount(3);
        seq->setKeyFrameCount(1);
        // One key without a time list to fill: the weight is 0.5 at the frame time used below, so
        // only a missing evaluation leaves it at 0.
        seq->setKeyCoefficient(2, 0, 0.5f);
        morph->setMorphSequence(seq);
        return morph;
    }
    // The second form drawing through a morphed geometry of its own.
    static zuSmartPointer<zuMorphInstance2>
    morphedGeometryInstance(zuSmartPointer<zuMorphedGeometryAttr>& geometry)
    {
        auto morph2 = make<zuMorphInstance2>("morph2");
        geometry = make<zuMorphedGeometryAttr>();
        // Two separate links are needed: this one makes the geometry the receiver of the weights,
        // and appendAttr puts it among the attributes the node draws.
        morph2->setMorphGeometry(geometry);
        morph2->appendAttr(geometry);
        return morph2;
    }
};

// A frame evaluates the sequences of both forms at the traversal's time before their drawables are
// listed, with no update call from the test.
TEST_F(MorphFrames, BothRowsTakeTheSequenceAtTheFrameTime)
{
    auto seq = rampSequence(Seq::CLAMP, 2);
    auto morph = halfTargetTwo();
    zuSmartPointer<zuMorphedGeometryAttr> geometry;
    auto morph2 = morphedGeometryInstance(geometry);
    // The one channel of the ramp needs one weight to write to. The ramp runs from 0 to 10 in 1 s,
    // so the frame at 0.5 s gives 5.
    morph2->getCoefficient()->append(0.0f);
    morph2->setMorphSequence(seq);
    t->setTime(kSecond / 2);
    zuDisplayListAttr* list = step(group({morph, morph2}));
    std::string out = dump(list);
    EXPECT_NEAR(morph->getCoefficient(2), 0.5f, 1e-6f);
    EXPECT_EQ(at(morph, 5), zuVec3f(5, 2, 0));
    EXPECT_NEAR(morph2->getCoefficient()->get(0), 5.0f, 0.01f);
    EXPECT_EQ(geometry->getMorphListCount(), 1);
    EXPECT_NE(out.find("zuMorphedGeometryAttr"), std::string::npos) << out;
    // This search finds the plain drawable alone: in the other class name the prefix is followed
    // by "Morphed", so it does not contain this text.
    EXPECT_NE(out.find("zuGeometryAttr"), std::string::npos) << out;
    // The recording context draws the working vertices and the morphed geometry.
    auto vc = make<Qel::Gfx::zuVisualContext>();
    list->draw(vc);
    EXPECT_NE(vc->getLog().find("draw zuGeometryAttr ZU_GFX_DRAW_TRIANGLES primitives=2 offset=0 vertices=6"),
              std::string::npos)
        << vc->getLog();
    EXPECT_NE(vc->getLog().find("draw zuMorphedGeometryAttr"), std::string::npos) << vc->getLog();

    morph->setFlags(zuNode::IS_INVISIBLE, true);
    morph2->setFlags(zuNode::IS_INVISIBLE, true);
    // Set by hand to a value the sequence would overwrite with 0.5. That it is still 0 after the
    // frame shows that the hidden instance was skipped.
    morph->setCoefficient(2, 0.0f);
    out = frame(group({morph, morph2}));
    EXPECT_EQ(morph->getCoefficient(2), 0.0f); // a hidden instance is left as it is
    // The shorter text matches the class names of both drawables, so one search covers both nodes.
    EXPECT_EQ(out.find("GeometryAttr"), std::string::npos) << out;
}

// A compiled graph compiles both forms as plain geometry: the drawables
// they hold go into the list as they are, and compiling neither evaluates
// their sequences nor blends their vertices (a one-key sequence, a set
// weight).
TEST_F(MorphFrames, ACompiledGraphTakesTheDrawablesAsTheyAre)
{
    zuCompileTraversal::zezRegister();
    zuCompiledGraph::zezRegister();
    auto morph = halfTargetTwo();
    zuSmartPointer<zuMorphedGeometryAttr> geometry;
    auto morph2 = morphedGeometryInstance(geometry);
    // 0.25 is well above the negligible limit. An evaluation of this node would put one entry into
    // the geometry's morph list, which is how the empty list below tells that none took place.
    morph2->getCoefficient()->append({0.0f, 0.25f});
    auto graph = make<zuCompiledGraph>();
    graph->appendChild(morph);
    graph->appendChild(morph2);
    const std::string out = dump(step(group({graph})));
    ASSERT_TRUE(graph->compiled());
    // The sequence holds 0.5 for this weight, and with it vertex 5 would be at y = 2. Both values
    // stay at their start.
    EXPECT_EQ(morph->getCoefficient(2), 0.0f);
    EXPECT_EQ(at(morph, 5), zuVec3f(5, 0, 0));
    EXPECT_EQ(geometry->getMorphListCount(), 0);
    EXPECT_EQ(morph2->getCoefficient()->get(1), 0.25f);
    EXPECT_NE(out.find("zuMorphedGeometryAttr"), std::string::npos) << out;
    EXPECT_NE(out.find("zuGeometryAttr"), std::string::npos) << out;
}

// Weights, blended vertices, sequences and morph lists have to come back from the file ready for
// use: no update or rebuild is called on the read objects before they are checked.
TEST(MorphFiles, InstancesBasesAndSequencesReadBack)
{
    auto morph = make<zuMorphInstance>("morph");
    morph->setBase(threeTargetBase());
    morph->setMorphSequence(rampSequence(Seq::BOUNCE));
    morph->setCoefficient(1, 1.0f);
    // Blends weight 1 into the working copy before writing. The one-channel sequence drives weight
    // 0 only, so the 1.0 set for target 1 survives.
    morph->update();
    auto morph2 = make<zuMorphInstance2>("morph2");
    morph2->getCoefficient()->append({0.0f, 0.5f});
    auto geometry = make<zuMorphedGeometryAttr>();
    morph2->setMorphGeometry(geometry);
    morph2->updateCoefficientList();
    auto root = make<zuGroup>();
    root->appendChild(morph);
    root->appendChild(morph2);

    auto file = make<zuZUBFile>();
    file->addObject(root);
    std::string bytes;
    ASSERT_EQ(file->writeToMemory(bytes), 1) << file->getLastError();
    auto in = make<zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe()), 1)
        << in->getLastError();
    auto* back = zuGroup::dynamicCast(in->getRoot(0));
    ASSERT_NE(back, nullptr);
    auto* m = zuMorphInstance::dynamicCast(back->getChild(0));
    auto* m2 = zuMorphInstance2::dynamicCast(back->getChild(1));
    ASSERT_TRUE(m && m2);
    ASSERT_NE(m->getBase(), nullptr);
    // The end marker appears once: reading a list that was already sorted and marked does not add
    // another.
    EXPECT_EQ(numbersOf(m->getBase()->getPositionIndexArray(1)),
              (std::vector<int>{3, 4, zuMorphBase::kEndMarker}));
    EXPECT_EQ(m->getCoefficient(1), 1.0f);
    EXPECT_EQ(at(m, 4), zuVec3f(4, 0, 2));
    EXPECT_TRUE(m->getMorphVertexArray()->getUsage() & 4);
    ASSERT_NE(m->getMorphSequence(), nullptr);
    EXPECT_EQ(m->getMorphSequence()->getPlayMode(), Seq::BOUNCE);
    EXPECT_NEAR(valueAt(m->getMorphSequence(), 2.5), 15.0f, 0.01f);
    // The zero weight of target 0 is left out, so entry 0 of the list stands for target 1.
    EXPECT_EQ(numbersOf(m2->getNonNullCoefficientIndex()), (std::vector<int>{1}));
    ASSERT_NE(m2->getMorphGeometry(), nullptr);
    EXPECT_EQ(m2->getMorphGeometry()->getMorphListTarget(0), 1);
    EXPECT_EQ(m2->getMorphGeometry()->getMorphListWeight(0), 0.5f);
}

// A file can carry numbers that its vertices do not allow, so reading applies the same rule as
// validateTargets. Otherwise a later blend would index past the working copy.
TEST(MorphFiles, VertexNumbersBeyondTheBaseAreDroppedOnRead)
{
    auto base = threeTargetBase();
    // Written as it stands: a number past the 6 vertices.
    base->getPositionIndexArray(2)->set(0, 77);
    auto file = make<zuZUBFile>();
    file->addObject(base);
    std::string bytes;
    ASSERT_EQ(file->writeToMemory(bytes), 1) << file->getLastError();
    ReportRecorder reports;
    auto in = make<zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size()), 1) << in->getLastError();
    auto* back = zuMorphBase::dynamicCast(in->getRoot(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(reports.count(), 1);
    // The only number of the target was out of range, leaving the marker by itself. Such a target
    // remains valid and moves nothing.
    EXPECT_EQ(numbersOf(back->getPositionIndexArray(2)), (std::vector<int>{zuMorphBase::kEndMarker}));
    auto morph = make<zuMorphInstance>();
    morph->setBase(back);
    morph->setCoefficient(2, 1.0f);
    // A changed weight still counts as a rebuild, even though the emptied target displaces no
    // vertex.
    EXPECT_TRUE(morph->rebuildVA());
    EXPECT_EQ(at(morph, 5), zuVec3f(5, 0, 0));
}

} // namespace
} // namespace sgtest
