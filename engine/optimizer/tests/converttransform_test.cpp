// Transform conversion (static matrices, dropped channels, thinned keys,
// LINEAR methods) on transform nodes, and centre-of-rotation removal on the
// shared animation database: the "_CoR" bone and track, every skeleton and
// animation following, a second run changing nothing; both leave what is
// drawn or played the same.
#include "anim_fixture.h"
#include "opt_fixture.h"

#include <zusg/zuJoint.h>
#include <zusg/zuTransform.h>

namespace optest {
namespace {

using namespace animfx;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuTransform;
using Qel::Sg::zuTransformSequence;
using Qel::Sg::zuTransformSequence1_5;

// The channels are single bits, so a case can combine them with | and the checks can test them
// with &.
constexpr unsigned char kT = zuTransformSequence::TRANSLATION;
constexpr unsigned char kQ = zuTransformSequence::QUATERNION_ROTATION;
constexpr unsigned char kS = zuTransformSequence::SCALE;

// ---- transform conversion ---------------------------------------------------------------------

// The transform's matrix at `time`: its source's, or its own without one.
zuMatrix44f matrixAt(zuTransform* t, int64_t time)
{
    // The source is evaluated into a copy of the node's own matrix, so sampling leaves the node
    // unchanged.
    zuMatrix44f m = *t->getMatrix();
    if (t->getTransformSource()) t->getTransformSource()->getMatrix(m, time);
    return m;
}

// One sequence on a transform node and what conversion should leave of it. Keys are half a second
// apart, and their number is the longer of translations and degrees.
struct ConvertCase {
    const char* name;
    unsigned char channels;
    std::vector<zuVec3f> translations;
    std::vector<float> degrees; // about y, one per key
    std::vector<zuVec3f> scales;
    bool bezier;
    // Expected: the source kept, its channels and key count.
    bool keepsSource;
    // This and the key count are compared only when the source is kept; otherwise the table holds
    // 0.
    unsigned char channelsAfter;
    int keysAfter;
    // Largest difference allowed between playback before and after. A negative value skips the
    // comparison.
    float playTolerance;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

const zuVec3f kOrigin(0, 0, 0), kRight(1, 0, 0), kUp(0, 1, 0), kOne(1, 1, 1);

// Small changes count as none: translations between 0.9992 and 1.0005 with a turn of 0.1 degree
// still become one static matrix. A constant channel is dropped when it is zero or unit, but a
// constant translation of (1, 0, 0) has to stay. In RepeatedKeysThinned only the middle of the
// three equal keys goes, leaving 0, 1, 1.5 and 2 seconds; both ends of a run are needed to hold
// the value. The BEZIER case has no playback check because straight segments do not follow the
// curve.
const ConvertCase kConvertCases[] = {
    {"NoKeys", kT | kQ, {}, {}, {}, false, false, 0, 0, 0},
    {"OneKey", kT | kQ, {kRight}, {30}, {}, false, false, 0, 0, 1e-6f},
    {"WithinTolerances",
     kT | kQ,
     {kRight, {1.0005f, 0, 0}, {0.9992f, 0, 0}},
     {10, 10.1f, 10},
     {},
     false,
     false,
     0,
     0,
     0.01f},
    // Rotations interpolated LINEAR after SLERP: 10 degree steps differ a little.
    {"ZeroTranslationDropped",
     kT | kQ,
     {kOrigin, kOrigin, kOrigin},
     {0, 10, 20},
     {},
     false,
     true,
     kQ,
     3,
     1e-3f},
    {"TranslationOneKept",
     kT | kQ,
     {kRight, kRight, kRight},
     {0, 10, 20},
     {},
     false,
     true,
     kQ | kT,
     3,
     1e-3f},
    {"UnitScaleDropped",
     kT | kQ | kS,
     {kOrigin, kUp, kRight},
     {0, 0, 0},
     {kOne, kOne, kOne},
     false,
     true,
     kT,
     3,
     1e-6f},
    {"BezierBecomesLinear", kT, {kOrigin, kUp, kRight}, {}, {}, true, true, kT, 3, -1},
    {"RepeatedKeysThinned",
     kT | kQ,
     {kOrigin, kOrigin, kOrigin, kUp, kUp},
     {0, 0, 0, 0, 0},
     {},
     false,
     true,
     kT,
     4,
     1e-6f},
};

class ConvertTable : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTable, SimplifiesTheSequenceAndDrawsTheSame)
{
    const ConvertCase& k = GetParam();
    registerTestClasses();
    std::vector<double> times;
    std::vector<zuQuaternionf> turns;
    // Either list may be the shorter one: BezierBecomesLinear gives no degrees at all, so the
    // missing turns below are filled with 0 degrees.
    const size_t n = std::max(k.translations.size(), k.degrees.size());
    for (size_t i = 0; i < n; ++i) {
        times.push_back(0.5 * double(i));
        turns.push_back(turn(i < k.degrees.size() ? k.degrees[i] : 0.0f, kUp));
    }
    auto s = makeSequence(k.channels, times, k.translations, turns);
    for (size_t i = 0; i < k.scales.size(); ++i) s->setScale(int(i), &k.scales[i]);
    if (k.bezier) s->setInterpolationMethod(zuTransformSequence::TRANSLATION, zuTransformSequence::BEZIER);
    auto node = make<zuTransform>("moving");
    zuMatrix44f own;
    // A position no key uses, so it is clear afterwards whether the node's matrix was kept, as
    // with no keys, or replaced by the sequence's.
    own.makeTranslation(7, 8, 9);
    node->setMatrix(&own);
    node->setTransformSource(s);
    std::vector<zuMatrix44f> before;
    // Samples every 0.1 s from 0 to 1.9 s. Three keys end at 1 s, so the time after the last key
    // is compared too. They must be taken now, since the pass changes the sequence in place.
    for (int i = 0; i < 20; ++i) before.push_back(matrixAt(node, kSecond * i / 10));

    auto p = make<zuConvertTransform>();
    // The pass is driven by hand here, so its preparation has to be called before the node is
    // dispatched.
    ASSERT_TRUE(p->preTraverse());
    zuSmartPointer<zuNode> asNode(node.get());
    // The walk must go on into the children even when this node has lost its source.
    EXPECT_EQ(p->dispatch(asNode), zuOptTraverseGraph::RECURSE_TREE);

    EXPECT_EQ(node->getTransformSource() != nullptr, k.keepsSource);
    if (k.keepsSource) {
        EXPECT_EQ(int(s->getComponentChannels()), int(k.channelsAfter));
        EXPECT_EQ(s->getKeyFrameCount(), k.keysAfter);
        // Only channels still present are checked, as a dropped one has no keys left to
        // interpolate.
        for (unsigned char channel : {kT, kQ, kS}) {
            if (k.channelsAfter & channel) {
                EXPECT_EQ(s->getInterpolationMethod(zuTransformSequence::DRIVEN_CHANNEL(channel)),
                          zuTransformSequence::LINEAR);
            }
        }
    } else if (n == 0) {
        EXPECT_TRUE(node->getMatrix()->equals(own));
    } else {
        zuMatrix44f first;
        first.makeIdentity();
        // The local pointer keeps the sequence alive after the node has let go of it, so the
        // expected static matrix can be taken from time 0. Starting from identity leaves nothing
        // of the old (7, 8, 9).
        s->getMatrix(0, &first);
        EXPECT_TRUE(node->getMatrix()->equals(first));
    }
    // The case without keys is left out by n > 0, and its matrix has been checked above.
    for (int i = 0; k.playTolerance >= 0 && n > 0 && i < 20; ++i)
        EXPECT_TRUE(before[size_t(i)].equals(matrixAt(node, kSecond * i / 10), k.playTolerance))
            << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(ConvertTransform, ConvertTable, testing::ValuesIn(kConvertCases),
                         caseName<ConvertCase>);

// Both nodes have a single key and so become static. The joint lies below the outer transform, so
// it is reached only if converting the parent does not end the walk.
TEST(ConvertTransform, WalksIntoJointsAndBelowConvertedTransforms)
{
    registerTestClasses();
    auto joint = make<Qel::Sg::zuJoint>("joint");
    joint->setTransformSource(makeSequence(kQ, {0}, {}, {turn(20, kUp)}));
    auto outer = make<zuTransform>("outer");
    outer->setTransformSource(makeSequence(kT, {0}, {kRight}, {}));
    outer->appendChild(joint);
    auto info = make<zuSceneInfo>("info");
    info->setSceneGraph(outer);
    auto p = make<zuConvertTransform>();
    EXPECT_TRUE(p->applyInfo(info));
    EXPECT_EQ(outer->getTransformSource(), nullptr);
    EXPECT_EQ(joint->getTransformSource(), nullptr);
    EXPECT_NEAR(outer->getMatrix()->getTranslation().x, 1.0f, 1e-6f);
}

TEST(ConvertTransform, CopiesASharedListBeforeThinningIt)
{
    registerTestClasses();
    auto a = makeSequence(kT, {0, 1, 2, 3}, {kOrigin, kOrigin, kOrigin, kUp}, {});
    auto b = makeSequence(kT, {0, 1, 2, 3}, {kOrigin, kUp, kRight, kUp}, {});
    // Both sequences now use one time list. The pass drops the key at 1 s from the first, and
    // doing so in the shared list would leave the second with four translations and three times.
    b->setTimeList(a->getTimeList());
    auto node = make<zuTransform>("a");
    node->setTransformSource(a);
    auto p = make<zuConvertTransform>();
    zuSmartPointer<zuNode> asNode(node.get());
    p->dispatch(asNode);
    EXPECT_EQ(a->getKeyFrameCount(), 3);
    EXPECT_EQ(b->getKeyFrameCount(), 4);
    // The last time is still 3 s, so the untouched sequence has kept its times as well as its key
    // count.
    EXPECT_EQ(b->getTimeAsLong(3), 3 * kSecond);
}

// ---- centre of rotation -----------------------------------------------------------------------

zuSmartPointer<zuRemoveCenterOfRotation> corPass()
{
    registerTestClasses();
    return make<zuRemoveCenterOfRotation>();
}

// A centre of rotation put on one track of the walk animation, and whether the pass should turn it
// into a bone.
struct CentreCase {
    const char* name;
    const char* track;
    zuVec3f centre;
    bool moved;
};

void PrintTo(const CentreCase& c, std::ostream* os) { *os << c.name; }

// The components are compared one by one: (5e-7, -5e-7, 0) stays although its length is about
// 7e-7, while a single component of 1e-6 is moved. The other cases place the centre at different
// points of the bone chain.
const CentreCase kCentreCases[] = {
    {"SpineBelowTheThreshold", "spine", {4e-7f, 0, 0}, false},
    {"SpineAtTheThreshold", "spine", {5e-7f, -5e-7f, 0}, false},
    {"SpineAboveTheThreshold", "spine", {1e-6f, 0, 0}, true},
    {"SpineRotatingOffCentre", "spine", {0, 0.3f, 0.1f}, true},
    {"HipsWithTheirOwnTranslation", "hips", {0.2f, 0, -0.1f}, true},
    {"HeadAtTheEndOfTheChain", "head", {0, 0.1f, 0.05f}, true},
};

class CentreTable : public testing::TestWithParam<CentreCase> {};

TEST_P(CentreTable, ACentreBecomesABoneAndPlaysTheSame)
{
    const CentreCase& k = GetParam();
    AnimatedCharacters c;
    zuTransformSequence1_5* s = AnimatedCharacters::sequenceOf(c.walk, k.track);
    s->setCenterOfRotation(k.centre);
    // Recorded after the centre is set but before the pass runs, because the pass changes the
    // skeleton and the walk that these recordings come from.
    const Playback walk = playTracks(c.walk, c.skeleton, c.skin),
                   wave = playTracks(c.wave, c.skeleton, c.skin);
    const Playback waveOnActor = playActor(c.two, c.wave, c.skin);
    const std::string centreName = std::string(k.track) + "_CoR";

    auto p = corPass();
    EXPECT_TRUE(p->applyInfo(c.database));
    EXPECT_EQ(c.skeleton->getBoneCount(), k.moved ? 6 : 5);
    EXPECT_EQ(c.walk->getTrackCount(), k.moved ? 6 : 5);
    const int bone = c.skeleton->findBoneIndex(k.track);
    if (!k.moved) {
        // A centre too small to move is left exactly as it was, not cleared to zero.
        EXPECT_EQ(s->getCenterOfRotation(), k.centre);
        return;
    }
    EXPECT_EQ(s->getCenterOfRotation(), zuVec3f(0, 0, 0));
    // The new bone goes directly after the one it belongs to, so the bones behind it move up by
    // one index. An index taken before the pass may no longer fit; bones should be looked up by
    // name.
    ASSERT_EQ(c.skeleton->findBoneIndex(centreName.c_str()), bone + 1);
    EXPECT_EQ(c.skeleton->getParent(bone + 1), bone);
    Qel::Sg::zuAnimationTrack* centre = c.walk->getAnimationTrack(centreName.c_str());
    ASSERT_NE(centre, nullptr);
    // The centre track needs no keys: its translation is the negated centre and its rotation is
    // the identity, both constant.
    EXPECT_EQ(centre->getSource(), nullptr);
    EXPECT_EQ(*centre->getConstantTranslation(), -k.centre);
    EXPECT_EQ(*centre->getConstantQuaternion(), Qel::Math::zuVec4f(0, 0, 0, 1));
    EXPECT_TRUE(c.walk->getUseAnimationTranslationBool(c.walk->getTrackIndex(centreName.c_str())));
    // The centre bone stands where the bone stood; its children, skinned
    // vertices and rigid parts follow it. Both ways of playing agree.
    const std::map<std::string, std::string> renamed = {{k.track, centreName}};
    // The map tells the comparison to look for the recorded bone under its new name, as the
    // original bone now stands at the centre of rotation.
    EXPECT_TRUE(playsTheSame(walk, playTracks(c.walk, c.skeleton, c.skin), 1e-5f, renamed));
    EXPECT_TRUE(playsTheSame(walk, playActor(c.one, c.walk, c.skin), 1e-5f, renamed));
    // The other animation, bound again, plays as before.
    EXPECT_TRUE(playsTheSame(wave, playTracks(c.wave, c.skeleton, c.skin), 1e-5f));
    EXPECT_TRUE(playsTheSame(waveOnActor, playActor(c.two, c.wave, c.skin), 1e-5f));
}

INSTANTIATE_TEST_SUITE_P(RemoveCenterOfRotation, CentreTable, testing::ValuesIn(kCentreCases),
                         caseName<CentreCase>);

// After the first run the centre is zero, so the second finds nothing to move. Without that, each
// run would add another bone.
TEST(RemoveCenterOfRotation, ASecondRunChangesNothing)
{
    AnimatedCharacters c;
    AnimatedCharacters::sequenceOf(c.walk, "spine")->setCenterOfRotation(zuVec3f(0, 0.3f, 0.1f));
    auto p = corPass();
    ASSERT_TRUE(p->applyInfo(c.database));
    const Playback once = playTracks(c.walk, c.skeleton, c.skin);
    const int bones = c.skeleton->getBoneCount(), tracks = c.walk->getTrackCount();
    EXPECT_TRUE(p->applyInfo(c.database));
    EXPECT_EQ(c.skeleton->getBoneCount(), bones);
    EXPECT_EQ(c.walk->getTrackCount(), tracks);
    // A tolerance of 0 asks for identical playback, as no value should have been computed again.
    EXPECT_TRUE(playsTheSame(once, playTracks(c.walk, c.skeleton, c.skin), 0.0f));
}

TEST(RemoveCenterOfRotation, ABoneAndTrackOfThatNameInAnyCaseAreReused)
{
    AnimatedCharacters c;
    const zuVec3f centre(0, 0.3f, 0.1f);
    zuTransformSequence1_5* spine = AnimatedCharacters::sequenceOf(c.walk, "spine");
    spine->setCenterOfRotation(centre);
    // Index 2 is the spine. The spelling differs on purpose from the name the pass builds, and so
    // does that of the track below.
    ASSERT_TRUE(c.database->insertBone(c.skeleton, "SPINE_cor", 2, zuVec3f(0, 0, 0)));
    auto existing = make<Qel::Sg::zuAnimationTrack>("Spine_CoR");
    existing->setConstantQuaternion(Qel::Math::zuVec4f(0, 0, 0, 1));
    // The same constants the pass gives a centre track of its own, so the existing track already
    // fits the centre.
    existing->setConstantTranslation(-centre);
    c.walk->addTrack(existing, true);
    auto p = corPass();
    ASSERT_TRUE(p->applyInfo(c.database));
    EXPECT_EQ(c.skeleton->getBoneCount(), 6);
    EXPECT_EQ(c.walk->getTrackCount(), 6);
    // The keys carry the rest translation and the centre all the same.
    EXPECT_EQ(spine->getCenterOfRotation(), zuVec3f(0, 0, 0));
    ASSERT_NE(spine->getTranslation(0), nullptr);
    // The centre (0, 0.3, 0.1) added to a rest translation of (0, 0.5, 0) gives (0, 0.8, 0.1).
    EXPECT_TRUE(spine->getTranslation(0)->equals(zuVec3f(0, 0.8f, 0.1f), 1e-6f));
}

TEST(RemoveCenterOfRotation, EverySkeletonGetsTheCentreBone)
{
    AnimatedCharacters c;
    auto second = make<Qel::Sg::zuSkeleton>("Shadow");
    // The parent index is the count before the bone is added: -1 for the root, then 0 and 1, which
    // makes a simple chain.
    for (const char* name : {"root", "hips", "spine"}) second->appendBone(name, second->getBoneCount() - 1);
    second->setBoneTranslationCount(3);
    c.database->getSkeletonList()->append(second);
    // Binding the walk to the second skeleton shows that the pass goes through the database's
    // skeletons and not just the one bound last.
    c.walk->bind(second);
    AnimatedCharacters::sequenceOf(c.walk, "spine")->setCenterOfRotation(zuVec3f(0, 0.3f, 0));
    auto p = corPass();
    ASSERT_TRUE(p->applyInfo(c.database));
    EXPECT_EQ(c.skeleton->findBoneIndex("spine_CoR"), 3);
    EXPECT_EQ(second->findBoneIndex("spine_CoR"), 3);
    // Two skeletons gain a bone, but the animation gains a single track, since both bones are
    // found by the same name.
    EXPECT_EQ(c.walk->getTrackCount(), 6);
}

TEST(RemoveCenterOfRotation, ATrackWithoutABoneKeepsItsCentreWithAMessage)
{
    AnimatedCharacters c;
    zuTransformSequence1_5* tail = AnimatedCharacters::sequenceOf(c.walk, "tail");
    tail->setCenterOfRotation(zuVec3f(0, 1, 0));
    // Has to exist before the pass runs in order to catch its message.
    ReportRecorder reports;
    auto p = corPass();
    // The unmatched track is reported but is no failure: the result stays true and the centre, the
    // bones and the tracks are left alone.
    EXPECT_TRUE(p->applyInfo(c.database));
    EXPECT_EQ(tail->getCenterOfRotation(), zuVec3f(0, 1, 0));
    EXPECT_EQ(c.skeleton->getBoneCount(), 5);
    EXPECT_EQ(c.walk->getTrackCount(), 5);
    EXPECT_NE(reports.all().find("track \"tail\" of animation \"Walk\" drives no bone of a skeleton"),
              std::string::npos)
        << reports.all();
    // The pass works on the animation database, so it answers false for the info of an actor.
    EXPECT_FALSE(p->applyInfo(c.actorInfo));
}

} // namespace
} // namespace optest
