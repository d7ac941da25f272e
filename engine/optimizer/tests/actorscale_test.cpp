// Actor scaling and actor bounds on the animation database made in code.
#include "actor_pass.h"
#include "skinned_character.h"

#include <zuopt/zuCreateActorBounds.h>
#include <zuopt/zuScaleActors.h>

#include <zusg/zuAnimationSequence.h>
#include <zusg/zuInverseKinematics.h>
#include <zusg/zuJoint.h>

#include <gmock/gmock.h>

namespace {

using namespace animfx;
using actorpass::newPass;
using Qel::Core::zuAdopt;
using Qel::Math::zuAABox;
using Qel::Opt::zuCreateActorBounds;
using Qel::Opt::zuScaleActors;
using Qel::Sg::zuActor;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationCombiner;
using Qel::Sg::zuAnimationDatabase;
using Qel::Sg::zuAnimationTrack;
using Qel::Sg::zuSkeleton;
using Qel::Sg::zuTransformSequence;

// Copies the positions of the geometry's first attribute, so the result stays as a baseline when a
// pass later changes the vertex array in place. The geometry must hold a zuGeometryAttr there, as
// the cast is not tested.
std::vector<zuVec3f> positionsOf(const Qel::Sg::zuGeometry* g)
{
    std::vector<zuVec3f> out;
    const auto* va = Qel::Attrs::zuGeometryAttr::dynamicCast(g->getGeometryAttr(0))->getVertexArray();
    for (int v = 0; v < va->getVertexCount(); ++v) out.push_back(va->getPosition(v));
    return out;
}

// Copies the translation keys by value for the same reason: the list itself is what gets scaled.
std::vector<zuVec3f> translationsOf(Qel::Sg::zuTransformSequence1_5* s)
{
    std::vector<zuVec3f> out;
    for (int k = 0; k < s->getTranslationCount(); ++k) out.push_back(*s->getTranslation(k));
    return out;
}

std::vector<zuVec3f> times(std::vector<zuVec3f> v, float s)
{
    for (zuVec3f& p : v) p = p * s;
    return v;
}

// The sizes are compared first, because the loop indexes both lists by the length of the first.
// Points then have to agree pairwise, in order, within 1e-5.
MATCHER_P(PointsNear, expected, "")
{
    if (arg.size() != expected.size()) return false;
    for (size_t i = 0; i < arg.size(); ++i)
        if (!arg[i].equals(expected[i], 1e-5f)) return false;
    return true;
}

zuSmartPointer<zuAABox> box(const zuVec3f& min, const zuVec3f& max)
{
    zuSmartPointer<zuAABox> b = zuAdopt(zuAABox::_instantiate());
    b->set(min, max);
    return b;
}

// ---- actor scaling ------------------------------------------------------------------------------

TEST(ScaleActors, ScalesVerticesRestOffsetsBindPosesKeysAndBounds)
{
    AnimatedCharacters c;
    // Gives the skin a bound with known corners, so that its scaling can be checked in plain
    // numbers below.
    c.skin->setBound(box(zuVec3f(-1, 0, -1), zuVec3f(1, 2, 1)));
    const std::vector<zuVec3f> body = positionsOf(c.body), hat = positionsOf(c.hat);
    const std::vector<zuVec3f> hips = translationsOf(AnimatedCharacters::sequenceOf(c.walk, "hips"));
    // The rest offsets are copied out before the pass runs, since getBoneTranslation points into
    // the skeleton that is about to change.
    std::vector<zuVec3f> rest;
    for (int b = 0; b < c.skeleton->getBoneCount(); ++b) rest.push_back(*c.skeleton->getBoneTranslation(b));

    zuSmartPointer<zuScaleActors> pass = newPass<zuScaleActors>();
    pass->setScale(2.0f);
    ASSERT_TRUE(pass->applyInfo(c.database));

    EXPECT_THAT(positionsOf(c.body), PointsNear(times(body, 2)));
    EXPECT_THAT(positionsOf(c.hat), PointsNear(times(hat, 2)));
    EXPECT_THAT(translationsOf(AnimatedCharacters::sequenceOf(c.walk, "hips")), PointsNear(times(hips, 2)));
    for (int b = 0; b < c.skeleton->getBoneCount(); ++b)
        EXPECT_TRUE(c.skeleton->getBoneTranslation(b)->equals(rest[size_t(b)] * 2, 1e-6f)) << b;
    // Bind heights of the three joints. An inverse joint matrix moves its joint back to the
    // origin, so its translation is minus the height: at factor 2 the joint at 1.5 goes from -1.5
    // to -3.
    const float heights[] = {1.0f, 1.5f, 2.1f};
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(c.skeleton->getInverseJointMatrix(j)->getTranslation().equals(
            zuVec3f(0, -2 * heights[j], 0), 1e-5f))
            << j;
    EXPECT_TRUE(c.skin->getBound()->getMin().equals(zuVec3f(-2, 0, -2), 1e-6f));
    EXPECT_TRUE(c.skin->getBound()->getMax().equals(zuVec3f(2, 4, 2), 1e-6f));
    EXPECT_EQ(pass->getSkinGeometryList()->getCount(), 2); // body and hat, each once
}

class ScaledPlayback : public testing::TestWithParam<float> {};

// Scaling all lengths and no rotation should give the old motion, enlarged about the origin. The
// playbacks taken before the pass are therefore scaled by hand and compared with the ones played
// after it, for the bones and for the skinned vertices.
TEST_P(ScaledPlayback, BonesAndSkinPlayScaledByTheFactor)
{
    const float s = GetParam();
    AnimatedCharacters c;
    // Both animations are played on the same actor, before anything is scaled.
    const Playback walk = playActor(c.one, c.walk, c.skin), wave = playActor(c.one, c.wave, c.skin);
    zuSmartPointer<zuScaleActors> pass = newPass<zuScaleActors>();
    pass->setScale(s);
    ASSERT_TRUE(pass->applyInfo(c.database));
    EXPECT_TRUE(playsTheSame(actorpass::scaled(walk, s), playActor(c.one, c.walk, c.skin), 1e-4f));
    EXPECT_TRUE(playsTheSame(actorpass::scaled(wave, s), playActor(c.one, c.wave, c.skin), 1e-4f));
}

// Test names may not contain a decimal point, so the factors are spelled out as words.
INSTANTIATE_TEST_SUITE_P(ScaleActors, ScaledPlayback, testing::Values(2.0f, 0.25f, 1.0f),
                         [](const testing::TestParamInfo<float>& info) {
                             return info.param == 2.0f   ? std::string("Double")
                                    : info.param == 1.0f ? std::string("One")
                                                         : std::string("Quarter");
                         });

// Geometry, a translation list and a whole transform source are each made reachable by two routes.
// The factor is 3, so something scaled twice would come out 9 times as large and fail clearly.
TEST(ScaleActors, SharedGeometryListsAndSourcesAreScaledOnce)
{
    AnimatedCharacters c;
    // A second skin drawing the same body; Wave's hips move along Walk's
    // translation list; Wave's head plays Walk's head source.
    zuSmartPointer<Qel::Sg::zuSkin> second = optest::make<Qel::Sg::zuSkin>("SecondSkin");
    second->setSkinnedGraph(c.body);
    c.database->getSkinList()->append(second);
    auto* walkHips = AnimatedCharacters::sequenceOf(c.walk, "hips");
    AnimatedCharacters::sequenceOf(c.wave, "hips")->setTranslationList(walkHips->getTranslationList());
    c.wave->getAnimationTrack(c.wave->getTrackIndex("head"))
        ->setSource(c.walk->getAnimationTrack(c.walk->getTrackIndex("head"))->getSource());
    const std::vector<zuVec3f> body = positionsOf(c.body), hips = translationsOf(walkHips);

    zuSmartPointer<zuScaleActors> pass = newPass<zuScaleActors>();
    pass->setScale(3.0f);
    ASSERT_TRUE(pass->applyInfo(c.database));
    EXPECT_THAT(positionsOf(c.body), PointsNear(times(body, 3)));
    EXPECT_THAT(translationsOf(walkHips), PointsNear(times(hips, 3)));
    // Still two geometries, body and hat, although the body is now drawn by two skins.
    EXPECT_EQ(pass->getSkinGeometryList()->getCount(), 2);
}

// What moves the vertices inside a skin's graph is scaled with them, each
// once though two skins share the graph: a transform and a joint (matrix
// and a joint's bind pose), a blend-matrix select's skeleton matrices; a
// texture transform stays. A skeleton listed twice is scaled once.
TEST(ScaleActors, TransformsJointsAndSelectsInSkinsAndASharedSkeletonAreScaledOnce)
{
    AnimatedCharacters c;
    // An identity matrix with a translation; the translation is the part that scaling should
    // change.
    auto translation = [](const zuVec3f& t) {
        zuMatrix44f m = zuMatrix44f::identity();
        m.setTranslation(t);
        return m;
    };
    auto* graph = Qel::Sg::zuGroup::dynamicCast(c.skin->getSkinnedGraph());
    ASSERT_NE(graph, nullptr);
    auto rigid = optest::make<Qel::Sg::zuTransform>("rigid");
    auto joint = optest::make<Qel::Sg::zuJoint>("joint");
    auto uv = optest::make<Qel::Sg::zuTransform>("uv");
    // The three matrices and the bind inverse have translations that differ from one another, so a
    // mix-up between nodes shows.
    const zuMatrix44f rigidMatrix = translation(zuVec3f(1, 2, 3)),
                      jointMatrix = translation(zuVec3f(0, 1, 0)),
                      bindInverse = translation(zuVec3f(0, -1, 0)),
                      uvMatrix = translation(zuVec3f(0.5f, 0, 0));
    rigid->setMatrix(&rigidMatrix);
    joint->setMatrix(&jointMatrix);
    joint->setInverseTransform(&bindInverse);
    uv->setMatrix(&uvMatrix);
    // Makes this transform move texture coordinates instead of vertices, which is why its offset
    // of 0.5 has to survive the pass.
    uv->setTarget(Qel::Sg::zuTransform::TEXTURE_MATRIX_0);
    // The nodes are chained, joint under rigid and uv under joint, so the pass has to go below a
    // node it has already scaled.
    graph->appendChild(rigid);
    rigid->appendChild(joint);
    joint->appendChild(uv);
    c.bodyPalette->setSkeletonTransform(translation(zuVec3f(0, 0, 4)), translation(zuVec3f(0, 0, -4)));
    zuSmartPointer<Qel::Sg::zuSkin> second = optest::make<Qel::Sg::zuSkin>("SecondSkin");
    // The second skin draws the same graph, and the skeleton is appended to the list once more
    // below. Either would cause double scaling if visits were not remembered.
    second->setSkinnedGraph(graph);
    c.database->getSkinList()->append(second);
    c.database->getSkeletonList()->append(c.skeleton);
    // Copied before the pass, as the skeleton's own value is scaled in place.
    const zuVec3f rest = *c.skeleton->getBoneTranslation(1);

    zuSmartPointer<zuScaleActors> pass = newPass<zuScaleActors>();
    pass->setScale(2.0f);
    ASSERT_TRUE(pass->applyInfo(c.database));
    // Each matrix has its own translation scaled by the factor, nested or not: (1, 2, 3) becomes
    // (2, 4, 6), where a second visit would give (4, 8, 12).
    EXPECT_TRUE(rigid->getMatrix()->getTranslation().equals(zuVec3f(2, 4, 6), 1e-6f));
    EXPECT_TRUE(joint->getMatrix()->getTranslation().equals(zuVec3f(0, 2, 0), 1e-6f));
    EXPECT_TRUE(joint->getInverseTransform()->getTranslation().equals(zuVec3f(0, -2, 0), 1e-6f));
    EXPECT_TRUE(uv->getMatrix()->getTranslation().equals(zuVec3f(0.5f, 0, 0), 1e-6f));
    const zuMatrix44f *skeletonTransform = nullptr, *skeletonInverse = nullptr;
    c.bodyPalette->getSkeletonTransform(skeletonTransform, skeletonInverse);
    EXPECT_TRUE(skeletonTransform->getTranslation().equals(zuVec3f(0, 0, 8), 1e-6f));
    EXPECT_TRUE(skeletonInverse->getTranslation().equals(zuVec3f(0, 0, -8), 1e-6f));
    EXPECT_TRUE(c.skeleton->getBoneTranslation(1)->equals(rest * 2, 1e-6f));
}

TEST(ScaleActors, PackedSequencesScaleAndOtherSourcesAreNamed)
{
    AnimatedCharacters c;
    auto* hips = AnimatedCharacters::sequenceOf(c.wave, "hips");
    zuSmartPointer<Qel::Sg::zuCompressedAnimationSequenceQS> packed =
        zuAdopt(Qel::Sg::zuCompressedAnimationSequenceQS::_instantiate());
    // The packed source is made from Wave's hips sequence and then takes its place on the track.
    ASSERT_TRUE(packed->configure(hips));
    std::vector<zuVec3f> before;
    // The baseline is read from the packed keys and not from the sequence they came from, so what
    // packing itself changed does not count against the scaling.
    for (int k = 0; k < packed->getKeyFrameCount(); ++k) before.push_back(*packed->getTranslation(k));
    c.wave->getAnimationTrack(c.wave->getTrackIndex("hips"))->setSource(packed);
    zuSmartPointer<Qel::Sg::zuInverseKinematicsSource> solver =
        zuAdopt(Qel::Sg::zuInverseKinematicsSource::_instantiate());
    // A source of a class the pass does not scale. It has to be named in a warning, while the rest
    // of the database is scaled as usual.
    c.wave->getAnimationTrack(c.wave->getTrackIndex("spine"))->setSource(solver);

    zuSmartPointer<zuScaleActors> pass = newPass<zuScaleActors>();
    pass->setScale(2.0f);
    const std::string out = optest::captured([&] { EXPECT_TRUE(pass->applyInfo(c.database)); });
    for (int k = 0; k < packed->getKeyFrameCount(); ++k)
        EXPECT_TRUE(packed->getTranslation(k)->equals(before[size_t(k)] * 2, 1e-4f)) << k;
    // The whole output is compared, so this also checks that the packed sequence caused no
    // warning.
    EXPECT_EQ(out, "  WARNING : track \"spine\" of animation \"Wave\": a transform source of class "
                   "zuInverseKinematicsSource is not scaled\n");
}

TEST(ScaleActors, OnlyAnimationDatabasesAreScaled)
{
    AnimatedCharacters c;
    zuSmartPointer<zuScaleActors> pass = newPass<zuScaleActors>();
    pass->setScale(2.0f);
    EXPECT_TRUE(pass->canOptimize(static_cast<Qel::Core::zuInfo*>(c.database)));
    EXPECT_FALSE(pass->canOptimize(static_cast<Qel::Core::zuInfo*>(c.actorInfo)));
    EXPECT_FALSE(pass->applyInfo(c.actorInfo));
    EXPECT_FALSE(pass->applyInfo(c.sceneInfo));
    // With a tolerance of 0 the rest offset has to be exactly what it was: the two refused infos
    // changed nothing.
    EXPECT_TRUE(c.skeleton->getBoneTranslation(1)->equals(zuVec3f(0, 1, 0), 0));
}

// ---- actor bounds -------------------------------------------------------------------------------

struct StepCase {
    const char* name;
    // The sample spacing in seconds, in single precision.
    float sampleRate;
    // The same spacing in whole nanoseconds, cut towards zero.
    int64_t step;
    bool accepted;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

// The steps follow from the nearest single-precision values. 0.2f is about 0.20000000298, which
// gives 200000002 ns. 1e-9f lies slightly below one nanosecond and is cut to 0, so it is refused,
// while 2e-9f lies slightly below two and gives 1.
const StepCase kStepCases[] = {
    {"FifthOfASecond", 0.2f, 200000002, true},
    {"OneSecond", 1.0f, 1000000000, true},
    {"HalfASecond", 0.5f, 500000000, true},
    {"TwoNanoseconds", 2e-9f, 1, true},
    {"OneNanosecondInSinglePrecision", 1e-9f, 0, false},
    {"HalfANanosecond", 5e-10f, 0, false},
    {"Zero", 0.0f, 0, false},
    {"Negative", -0.2f, -200000002, false},
};

class SampleStep : public testing::TestWithParam<StepCase> {};

// Checks the conversion by itself first and then configure, which has to refuse a step below 1. A
// refusal prints a message and leaves the pass without a traversal; an accepted rate prints
// nothing.
TEST_P(SampleStep, TruncatesAndRefusesBelowOneNanosecond)
{
    const StepCase& c = GetParam();
    EXPECT_EQ(zuCreateActorBounds::sampleStep(c.sampleRate), c.step);
    zuSmartPointer<zuCreateActorBounds> pass = newPass<zuCreateActorBounds>();
    pass->setSampleRate(c.sampleRate);
    bool accepted = false;
    const std::string out = optest::captured([&] { accepted = pass->configure(0); });
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(out.empty(), c.accepted) << out;
    if (!c.accepted) {
        EXPECT_NE(out.find("below one nanosecond"), std::string::npos) << out;
    }
    EXPECT_EQ(pass->getTraversal() != nullptr, c.accepted);
}

INSTANTIATE_TEST_SUITE_P(ActorBounds, SampleStep, testing::ValuesIn(kStepCases),
                         [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

// An animation whose hips slide from z = 0 at 0 s to z = 1 at 1 s (every
// bone follows them), lasting `duration`.
zuSmartPointer<zuAnimation> slide(int64_t duration)
{
    zuSmartPointer<zuAnimation> a = optest::make<zuAnimation>("Slide");
    a->setDuration(duration);
    zuSmartPointer<zuAnimationTrack> t = optest::make<zuAnimationTrack>("hips");
    t->setConstantQuaternion(Qel::Math::zuVec4f(0, 0, 0, 1));
    // The keys stay at 0 s and 1 s whatever the duration, so the hips' z at a sample equals its
    // time in seconds. That lets a test read the last sample time off the box.
    t->setSource(makeSequence(zuTransformSequence::TRANSLATION | zuTransformSequence::QUATERNION_ROTATION,
                              {0, 1}, {zuVec3f(0, 0, 0), zuVec3f(0, 0, 1)}, {}));
    a->addTrack(t, true);
    return a;
}

struct SamplingCase {
    const char* name;
    int64_t duration;
    float lastZ; // the hips' z at the last sample; negative: nothing sampled
};

void PrintTo(const SamplingCase& c, std::ostream* os) { *os << c.name; }

// No rate is set in this test; the rows count on a step of 200000002 ns. One second takes samples
// 0 to 4, the last near 0.8 s, because the next would fall at 1000000010 ns. Four steps are
// 800000008 ns: a duration of exactly that leaves the fifth sample out, and one nanosecond more
// lets it in.
const SamplingCase kSamplingCases[] = {
    {"OneSecondFiveSamples", kSecond, 0.8f},
    {"FourStepsExactlyEndBeforeTheFifth", 4 * 200000002, 0.6f},
    {"OneNanosecondMoreTakesTheFifth", 4 * 200000002 + 1, 0.8f},
    {"OneNanosecondOnlyTheStart", 1, 0.0f},
    {"ZeroDurationSamplesNothing", 0, -1.0f},
    {"NegativeDurationSamplesNothing", -kSecond, -1.0f},
};

class Sampling : public testing::TestWithParam<SamplingCase> {};

TEST_P(Sampling, StartsAtZeroAndStopsBeforeTheDuration)
{
    const SamplingCase& s = GetParam();
    AnimatedCharacters c;
    zuSmartPointer<zuCreateActorBounds> pass = newPass<zuCreateActorBounds>();
    ASSERT_TRUE(pass->configure(0));
    pass->extendActorBoundByAnimation(c.one, slide(s.duration));
    const zuAABox* bound = zuAABox::dynamicCast(c.one->getBound());
    ASSERT_NE(bound, nullptr);
    // With no sample taken the box stays empty, its minimum above its maximum in each axis. The
    // actor still receives it as its bound.
    if (s.lastZ < 0) {
        EXPECT_EQ(bound->getMin(), zuVec3f(1e20f, 1e20f, 1e20f));
        EXPECT_EQ(bound->getMax(), zuVec3f(-1e20f, -1e20f, -1e20f));
        return;
    }
    EXPECT_NEAR(bound->getMin().z, 0.0f, 1e-6f);
    EXPECT_NEAR(bound->getMax().z, s.lastZ, 2e-3f);
    // Bone 0 (the root, at the origin) is left out: the hips sit at y = 0
    // and the spine, neck and head above them.
    EXPECT_NEAR(bound->getMin().y, 0.0f, 1e-6f);
    EXPECT_NEAR(bound->getMax().y, 1.1f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(ActorBounds, Sampling, testing::ValuesIn(kSamplingCases),
                         [](const testing::TestParamInfo<SamplingCase>& info) { return info.param.name; });

TEST(ActorBounds, ScaleFactorMultipliesTheBoxAboutTheOrigin)
{
    // Two separate sets of characters, because the pass extends an actor's bound in place and the
    // second run must not start from the first one's box.
    AnimatedCharacters plain, enlarged;
    zuSmartPointer<zuCreateActorBounds> pass = newPass<zuCreateActorBounds>();
    ASSERT_TRUE(pass->configure(0));
    // Runs before a factor is set, so this box is the unscaled one the other is measured against.
    pass->extendActorBoundByAnimation(plain.one, plain.walk);
    pass->setScaleFactor(1.1f);
    pass->extendActorBoundByAnimation(enlarged.one, enlarged.walk);
    const auto* a = zuAABox::dynamicCast(plain.one->getBound());
    const auto* b = zuAABox::dynamicCast(enlarged.one->getBound());
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(b->getMin().equals(a->getMin() * 1.1f, 1e-6f));
    EXPECT_TRUE(b->getMax().equals(a->getMax() * 1.1f, 1e-6f));
    // Minimum and maximum are both multiplied, which is not the same as growing the box around its
    // centre: a y range of 1 to 2 becomes 1.1 to 2.2, not 0.95 to 2.05.
    EXPECT_GT(a->getMax().y, 1.0f); // not centred on the origin: the centre moves too
}

TEST(ActorBounds, ASingleBoneActorKeepsTheEmptyBoxScaled)
{
    // A skeleton with nothing but a root. Bone 0 does not count towards the box, so no sample can
    // extend it.
    zuSmartPointer<zuSkeleton> lone = optest::make<zuSkeleton>("Lone");
    lone->appendBone("root", -1);
    lone->setBoneTranslationCount(1);
    zuSmartPointer<zuAnimationCombiner> combiner = optest::make<zuAnimationCombiner>("LoneMixer");
    ASSERT_TRUE(combiner->configure(lone));
    zuSmartPointer<zuActor> actor = optest::make<zuActor>("lone");
    actor->configure(combiner);
    zuSmartPointer<zuCreateActorBounds> pass = newPass<zuCreateActorBounds>();
    ASSERT_TRUE(pass->configure(0));
    pass->setScaleFactor(1.1f);
    pass->extendActorBoundByAnimation(actor, slide(kSecond));
    const auto* bound = zuAABox::dynamicCast(actor->getBound());
    ASSERT_NE(bound, nullptr);
    // The factor is applied to the empty box as well. Its minimum stays above its maximum, so it
    // still reads as empty.
    EXPECT_EQ(bound->getMin(), zuVec3f(1e20f, 1e20f, 1e20f) * 1.1f);
    EXPECT_EQ(bound->getMax(), zuVec3f(-1e20f, -1e20f, -1e20f) * 1.1f);
}

// The box of an actor extended by each animation in turn.
zuSmartPointer<zuAABox> expectedBox(const std::vector<zuAnimation*>& animations)
{
    // Characters of its own, so the box does not depend on what the calling test did to its
    // actors.
    AnimatedCharacters fresh;
    zuSmartPointer<zuCreateActorBounds> pass = newPass<zuCreateActorBounds>();
    // EXPECT and not ASSERT, since googletest's ASSERT macros can't be used in a function that
    // returns a value.
    EXPECT_TRUE(pass->configure(0));
    for (zuAnimation* a : animations) pass->extendActorBoundByAnimation(fresh.one, a);
    // Returns a copy, as the characters that own the bound go away at the end of this function.
    return zuAdopt(static_cast<zuAABox*>(zuAABox::dynamicCast(fresh.one->getBound())->createCopy()));
}

struct OrderCase {
    const char* name;
    std::vector<int> infos; // 0: the database "Hero", 1: a second database, 2: the actor info
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// The actor info comes last, first and in between. The boxes have to agree in each case, so the
// pass must keep the actors for later animations and the animations for later actors.
const OrderCase kOrderCases[] = {
    {"InfoAfterBothDatabases", {0, 1, 2}},
    {"InfoBeforeBothDatabases", {2, 0, 1}},
    {"InfoBetweenTheDatabases", {1, 2, 0}},
};

class InfoOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(InfoOrder, EveryActorMeetsEveryAnimationOfEveryDatabaseOnce)
{
    AnimatedCharacters c;
    zuSmartPointer<zuAnimation> slideAnimation = slide(kSecond);
    zuSmartPointer<zuAnimationDatabase> second = optest::make<zuAnimationDatabase>("Props");
    second->getAnimationList()->append(slideAnimation);
    // Bounds the actors had before are discarded when their info comes.
    c.one->setBound(box(zuVec3f(-50, -50, -50), zuVec3f(50, 50, 50)));
    c.two->setBound(box(zuVec3f(-50, -50, -50), zuVec3f(50, 50, 50)));

    zuSmartPointer<zuCreateActorBounds> pass = newPass<zuCreateActorBounds>();
    ASSERT_TRUE(pass->configure(0));
    // The order matches the numbers in OrderCase::infos, which index this array.
    Qel::Core::zuInfo* infos[] = {c.database, second, c.actorInfo};
    for (int i : GetParam().infos) EXPECT_TRUE(pass->applyInfo(infos[i]));
    EXPECT_FALSE(pass->applyInfo(c.sceneInfo));

    // Built by extending one actor directly by the three animations, without going through infos.
    // Both actors are held against this one box.
    const zuSmartPointer<zuAABox> expected = expectedBox({c.walk, c.wave, slideAnimation});
    for (zuActor* actor : {c.one.get(), c.two.get()}) {
        const auto* bound = zuAABox::dynamicCast(actor->getBound());
        ASSERT_NE(bound, nullptr) << actor->getName();
        EXPECT_TRUE(bound->getMin().equals(expected->getMin(), 1e-6f)) << actor->getName();
        EXPECT_TRUE(bound->getMax().equals(expected->getMax(), 1e-6f)) << actor->getName();
    }
    // Makes sure the comparison can fail: had the old bounds of 50 been kept, the actors' boxes
    // would be larger than the expected one.
    EXPECT_LT(expected->getMax().y, 50.0f);
}

INSTANTIATE_TEST_SUITE_P(ActorBounds, InfoOrder, testing::ValuesIn(kOrderCases),
                         [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST(ActorBounds, ActorsKeepTheirSystemAndPlayAsBefore)
{
    AnimatedCharacters c;
    // Played before the pass, so the playback below shows whether sampling left the actor in a
    // changed state.
    const Playback before = playActor(c.one, c.walk, c.skin);
    zuSmartPointer<zuCreateActorBounds> pass = newPass<zuCreateActorBounds>();
    ASSERT_TRUE(pass->configure(0));
    EXPECT_TRUE(pass->applyInfo(c.actorInfo));
    EXPECT_TRUE(pass->applyInfo(c.database));
    // Both actors share one combiner, and each must still have it after being sampled.
    EXPECT_EQ(c.one->getAnimationSystem(), c.combiner.get());
    EXPECT_EQ(c.two->getAnimationSystem(), c.combiner.get());
    EXPECT_TRUE(playsTheSame(before, playActor(c.one, c.walk, c.skin), 1e-6f));
    // Every bone position of the sampled times lies in the box.
    const auto* bound = zuAABox::dynamicCast(c.one->getBound());
    ASSERT_NE(bound, nullptr);
    // Steps by the same 200000002 ns as the pass does with the rate left unset, so these are the
    // times it sampled. A pose between two samples may reach outside the box and is not checked.
    for (int64_t t = 0; t < c.walk->getDuration(); t += 200000002) {
        zuSmartPointer<Qel::Sg::zuCommonTraversal> traversal =
            zuAdopt(Qel::Sg::zuCommonTraversal::_instantiate());
        traversal->setUserTimeState(true);
        traversal->setTimeAsLong(t);
        c.one->updateAnimation(traversal);
        // Starts at 1 because the box leaves out the root, which therefore need not lie inside it.
        for (int b = 1; b < c.one->getBoneCount(); ++b)
            EXPECT_TRUE(bound->containsPoint(c.one->getBoneMatrix(unsigned(b))->getTranslation()))
                << t << " " << b;
    }
}

} // namespace
