// The animation track and key-frame passes on the shared animation
// database: unused tracks, list sharing within tolerances, runs of repeated
// key frames (with lists shared between sequences copied before an edit),
// sequences without key frames, interpolation methods; each pass leaves
// the animations playing the same.
#include "anim_fixture.h"
#include "opt_fixture.h"

namespace optest {
namespace {

using namespace animfx;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuTransformSequence;
using Qel::Sg::zuTransformSequence1_5;

// Registers the test classes before the instance is made, so a test can ask for a pass without any
// set-up of its own.
template <class Pass> zuSmartPointer<Pass> pass()
{
    registerTestClasses();
    return make<Pass>();
}

// What the fixture plays at the moment of construction: each animation evaluated straight from its
// tracks, then Walk on actor one and Wave on actor two. The results are held by value, so an
// object built before a pass runs is a baseline that the pass can't alter.
struct Playbacks {
    Playback walk, wave, walkOnActor, waveOnActor;
    explicit Playbacks(AnimatedCharacters& c)
        : walk(playTracks(c.walk, c.skeleton, c.skin)), wave(playTracks(c.wave, c.skeleton, c.skin)),
          walkOnActor(playActor(c.one, c.walk, c.skin)), waveOnActor(playActor(c.two, c.wave, c.skin))
    {}
};

// Both animations play within `tolerance` of `before`, evaluated directly
// and on the actors.
void expectPlaysAsBefore(AnimatedCharacters& c, const Playbacks& before, float tolerance)
{
    // Plays everything again from the tracks as they stand now, so this has to be called after the
    // pass under test and with a baseline taken before it.
    const Playbacks after(c);
    EXPECT_TRUE(playsTheSame(before.walk, after.walk, tolerance));
    EXPECT_TRUE(playsTheSame(before.wave, after.wave, tolerance));
    EXPECT_TRUE(playsTheSame(before.walkOnActor, after.walkOnActor, tolerance));
    EXPECT_TRUE(playsTheSame(before.waveOnActor, after.waveOnActor, tolerance));
}

// ---- unused tracks ----------------------------------------------------------------------------

TEST(OptimizeActorAnimations, RemovesATrackNamingNoBoneAndRebindsItsAnimation)
{
    AnimatedCharacters c;
    const Playbacks before(c);
    auto p = pass<zuOptimizeActorAnimations>();
    // With sharing off, removing tracks is the step under test, and the playback can be held to
    // 1e-6 rather than to a sharing tolerance.
    p->setShareAnimationData(false);
    EXPECT_TRUE(p->applyInfo(c.database));
    // Walk starts with five tracks and loses "tail"; Wave's three tracks stay.
    EXPECT_EQ(c.walk->getTrackCount(), 4);
    EXPECT_EQ(c.walk->getTrackIndex("tail"), -1);
    EXPECT_EQ(c.wave->getTrackCount(), 3);
    // Every bone is bound to the track of its name.
    Qel::Sg::zuAnimationBinding* binding = nullptr;
    // An assertion that stops the test, because the loop below dereferences the binding this call
    // fills in.
    ASSERT_GE(c.walk->getBinding(c.skeleton, binding), 0);
    // Bone 0 is left out; bones 1 to 4 match Walk's four remaining tracks. The check goes through
    // the binding and compares names, since removing a track can shift the indices of those behind
    // it, and a binding left as it was would then point at the wrong track.
    for (int bone = 1; bone < 5; ++bone)
        EXPECT_STREQ(c.walk->getTrackName(binding->getBoneTrackIndex(bone)), c.skeleton->getBoneName(bone));
    // "hips" keeps its translation bit.
    EXPECT_TRUE(c.walk->getUseAnimationTranslationBool(c.walk->getTrackIndex("hips")));
    expectPlaysAsBefore(c, before, 1e-6f);
}

TEST(OptimizeActorAnimations, ADatabaseWithoutSkeletonsKeepsItsTracks)
{
    AnimatedCharacters c;
    // Without a skeleton there are no bone names to hold the tracks against, so even "tail" has to
    // survive. The pass still answers true and reports why it kept them.
    c.database->getSkeletonList()->removeAll();
    auto p = pass<zuOptimizeActorAnimations>();
    // Has to exist before applyInfo runs in order to record its report.
    ReportRecorder reports;
    EXPECT_TRUE(p->applyInfo(c.database));
    EXPECT_EQ(c.walk->getTrackCount(), 5);
    EXPECT_EQ(c.wave->getTrackCount(), 3);
    EXPECT_NE(reports.all().find("animation database \"Hero\" has no skeleton: its tracks are kept"),
              std::string::npos)
        << reports.all();
}

TEST(OptimizeActorAnimations, AnswersFalseForOtherInfos)
{
    AnimatedCharacters c;
    auto p = pass<zuOptimizeActorAnimations>();
    EXPECT_FALSE(p->applyInfo(c.actorInfo));
    EXPECT_FALSE(p->canOptimize(static_cast<Qel::Core::zuInfo*>(c.sceneInfo.get())));
    EXPECT_TRUE(p->canOptimize(static_cast<Qel::Core::zuInfo*>(c.database.get())));
    // Still five tracks, "tail" among them: the refused info did not lead the pass to the
    // database.
    EXPECT_EQ(c.walk->getTrackCount(), 5);
}

// ---- sharing ----------------------------------------------------------------------------------

// Wave's hips differ from Walk's in one value by `delta`: a translation
// component, a rotation angle (degrees) or a key time (ns).
struct ShareCase {
    const char* name;
    enum Kind { kTranslation, kRotation, kTime } kind;
    double delta;
    // Whether the list holding the moved value ends up shared. The other two lists are equal in
    // each row and are expected to be shared regardless.
    bool shared;
    // How far playback may drift: loose where lists that differ slightly become one, 1e-6 where
    // the differing list stays separate.
    float playTolerance;
};

// Googletest prints a parameter through this overload, so a failure shows the row's name instead
// of raw bytes.
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

const ShareCase kShareCases[] = {
    {"TranslationOff0_0005", ShareCase::kTranslation, 0.0005, true, 0.001f},
    {"TranslationOff0_002", ShareCase::kTranslation, 0.002, false, 1e-6f},
    {"RotationOff0_2Degrees", ShareCase::kRotation, 0.2, true, 0.01f},
    {"RotationOff1Degree", ShareCase::kRotation, 1.0, false, 1e-6f},
    {"TimeOff50us", ShareCase::kTime, 50000, true, 0.001f},
    {"TimeOff200us", ShareCase::kTime, 200000, false, 1e-6f},
};

class ShareTable : public testing::TestWithParam<ShareCase> {};

// Makes the two hips sequences agree in rotations and times, moves a single value, and then tells
// sharing by comparing list pointers, not contents.
TEST_P(ShareTable, SharesListsEqualWithinTheTolerance)
{
    const ShareCase& k = GetParam();
    AnimatedCharacters c;
    zuTransformSequence1_5* walkHips = AnimatedCharacters::sequenceOf(c.walk, "hips");
    zuTransformSequence1_5* waveHips = AnimatedCharacters::sequenceOf(c.wave, "hips");
    // Wave's hips take Walk's rotations and times (as copies), then one
    // value is moved.
    for (int i = 0; i < 5; ++i) {
        waveHips->setQuaternion(i, walkHips->getQuaternion(i));
        waveHips->setTimeAsLong(i, walkHips->getTimeAsLong(i));
    }
    // The key times now come from Walk, so the durations of the animation and of the sequence
    // follow them.
    c.wave->setDuration(c.walk->getDuration());
    waveHips->setDuration(walkHips->getDuration());
    if (k.kind == ShareCase::kTranslation) {
        // Key 2 is the middle one of five. The value is copied, changed and written back, so
        // Walk's list is not touched.
        zuVec3f v = *waveHips->getTranslation(2);
        v.y += float(k.delta);
        waveHips->setTranslation(2, &v);
    } else if (k.kind == ShareCase::kRotation) {
        // The extra turn is multiplied onto the rotation already there, so old and new differ by
        // exactly delta degrees whatever the old rotation was.
        const zuQuaternionf q = turn(float(k.delta), zuVec3f(1, 0, 0)) * *waveHips->getQuaternion(2);
        waveHips->setQuaternion(2, &q);
    } else {
        waveHips->setTimeAsLong(2, waveHips->getTimeAsLong(2) + int64_t(k.delta));
    }
    // The lists have to be separate objects here; otherwise equal pointers after the pass would
    // prove nothing.
    ASSERT_NE(walkHips->getTranslationList(), waveHips->getTranslationList());
    const Playbacks before(c);

    auto p = pass<zuOptimizeActorAnimations>();
    EXPECT_TRUE(p->applyInfo(c.database));

    const bool translation = walkHips->getTranslationList() == waveHips->getTranslationList();
    const bool rotation = walkHips->getQuaternionList() == waveHips->getQuaternionList();
    const bool time = walkHips->getTimeList() == waveHips->getTimeList();
    // For a channel the row did not move, the left side is true and sharing is expected.
    // TranslationOff0_002, for example, expects separate translation lists but shared rotation and
    // time lists.
    EXPECT_EQ(translation, k.kind != ShareCase::kTranslation || k.shared);
    EXPECT_EQ(rotation, k.kind != ShareCase::kRotation || k.shared);
    EXPECT_EQ(time, k.kind != ShareCase::kTime || k.shared);
    // The first sequence met keeps its lists.
    EXPECT_EQ(*walkHips->getTranslation(2), hipsTranslation(2));
    // Shared within the tolerances, the animations play as before within
    // what the tolerance lets a value move (a 0.2 degree turn moves a
    // point 2 units away by 0.007).
    expectPlaysAsBefore(c, before, k.playTolerance);
}

INSTANTIATE_TEST_SUITE_P(OptimizeActorAnimations, ShareTable, testing::ValuesIn(kShareCases),
                         caseName<ShareCase>);

// Key times carry no channel values, so sequences that drive different channels can use one time
// list when their times agree. Pointer equality is the proof, since equal contents would also hold
// for separate copies.
TEST(OptimizeActorAnimations, SharesTimeListsBetweenSequencesOfOtherChannels)
{
    AnimatedCharacters c;
    auto p = pass<zuOptimizeActorAnimations>();
    EXPECT_TRUE(p->applyInfo(c.database));
    zuTransformSequence1_5* hips = AnimatedCharacters::sequenceOf(c.walk, "hips");
    zuTransformSequence1_5* head = AnimatedCharacters::sequenceOf(c.walk, "head");
    EXPECT_EQ(hips->getTimeList(), head->getTimeList());
    EXPECT_EQ(hips->getTimeList(), AnimatedCharacters::sequenceOf(c.walk, "spine")->getTimeList());
    // Equal translations across the two animations, hips' rotations not.
    zuTransformSequence1_5* waveHips = AnimatedCharacters::sequenceOf(c.wave, "hips");
    EXPECT_EQ(hips->getTranslationList(), waveHips->getTranslationList());
    EXPECT_NE(hips->getQuaternionList(), waveHips->getQuaternionList());
}

// ---- key frames -------------------------------------------------------------------------------

// Key frames written as letters: A and B two distinct values of every
// driven channel; channels as the sequence drives them.
struct KeyCase {
    const char* name;
    unsigned char channels;
    const char* keys;
    // The keys left afterwards, in the same letters.
    const char* expected;
    // The answer expected from optimizeTransformSequence1_5: whether it looked at the sequence at
    // all.
    bool examined;
    // The value expected in its reference argument, which is true for rotation-only sequences
    // whose keys are all equal.
    bool constant;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

constexpr unsigned char kQ = zuTransformSequence::QUATERNION_ROTATION;
constexpr unsigned char kT = zuTransformSequence::TRANSLATION;

// A run of three or more equal keys shrinks to its first and last, so ABBBBBA becomes ABBA; both
// ends are needed to hold the value over the run's full time. A constant sequence that drives
// rotation alone is flagged and keeps its keys, while one that also drives translation is thinned
// to two keys and not flagged.
const KeyCase kKeyCases[] = {
    {"RunOfThreeLosesItsMiddle", kQ, "AAABB", "AABB", true, false},
    {"LongRunKeepsItsEnds", kQ | kT, "ABBBBBA", "ABBA", true, false},
    {"TwoKeysStay", kQ, "AA", "AA", true, true},
    {"TwoDistinctKeysStay", kQ | kT, "AB", "AB", true, false},
    {"ConstantRotationIsNotThinned", kQ, "AAAA", "AAAA", true, true},
    {"ConstantMovingKeysThinned", kQ | kT, "AAAA", "AA", true, false},
    {"OneKeyIsNotExamined", kQ, "A", "A", false, false},
    {"ScaleIsNotExamined", kQ | zuTransformSequence::SCALE, "AAAB", "AAAB", false, false},
    {"EulerIsNotExamined", zuTransformSequence::EULER_ROTATION, "AAAB", "AAAB", false, false},
};

class KeyTable : public testing::TestWithParam<KeyCase> {};

// Builds a sequence with one key per letter, 0.1 s apart. A is a height of 1 and a turn of 5
// degrees about x, B a height of 2 and a turn of 25 degrees, so the letters differ in both
// channels.
zuSmartPointer<zuTransformSequence1_5> lettered(unsigned char channels, const std::string& keys)
{
    std::vector<double> times;
    std::vector<zuVec3f> moves;
    std::vector<zuQuaternionf> turns;
    for (size_t i = 0; i < keys.size(); ++i) {
        const bool a = keys[i] == 'A';
        times.push_back(0.1 * double(i));
        moves.push_back(a ? zuVec3f(0, 1, 0) : zuVec3f(0, 2, 0));
        turns.push_back(turn(a ? 5.0f : 25.0f, zuVec3f(1, 0, 0)));
    }
    auto s = makeSequence(channels, times, moves, turns);
    for (size_t i = 0; i < keys.size(); ++i) {
        // Scale and Euler values are set afterwards because makeSequence takes neither. They
        // differ in x, 1 for A and 2 for B, which letters reads back for Euler keys.
        const zuVec3f value = keys[i] == 'A' ? zuVec3f(1, 1, 1) : zuVec3f(2, 1, 1);
        if (channels & zuTransformSequence::SCALE) s->setScale(int(i), &value);
        if (channels & zuTransformSequence::EULER_ROTATION) s->setEulerRotation(int(i), &value);
    }
    return s;
}

// The reverse of lettered: reads the keys back from the quaternions if the sequence drives them,
// otherwise from the Euler x value. A key without a value reads as B.
std::string letters(const zuTransformSequence1_5* s)
{
    std::string out;
    const zuQuaternionf a = turn(5, zuVec3f(1, 0, 0));
    const bool quaternions = s->getComponentChannels() & kQ;
    for (int i = 0; i < s->getKeyFrameCount(); ++i) {
        const zuQuaternionf* q = s->getQuaternion(i);
        const zuVec3f* e = s->getEulerRotation(i);
        // The absolute value is taken because q and -q are the same rotation. Turns of 5 and 25
        // degrees about one axis have a dot product of cos(10 degrees), about 0.985, well below
        // the limit, so B is not mistaken for A.
        out += (quaternions ? q && std::fabs(q->dot(a)) > 0.99999f : e && e->x == 1.0f) ? 'A' : 'B';
    }
    return out;
}

TEST_P(KeyTable, ThinsRunsOfEqualKeyFrames)
{
    const KeyCase& k = GetParam();
    auto p = pass<zuOptimizeActorKeyframes>();
    auto s = lettered(k.channels, k.keys);
    // Starts as the opposite of what is expected, so a call that never writes the flag fails the
    // check.
    bool constant = !k.constant;
    EXPECT_EQ(p->optimizeTransformSequence1_5(s, constant), k.examined);
    EXPECT_EQ(constant, k.constant);
    EXPECT_EQ(letters(s), k.expected);
}

INSTANTIATE_TEST_SUITE_P(OptimizeActorKeyframes, KeyTable, testing::ValuesIn(kKeyCases), caseName<KeyCase>);

TEST(OptimizeActorKeyframes, ThinsTheDatabaseAndPlaysTheSame)
{
    AnimatedCharacters c;
    const Playbacks before(c);
    auto p = pass<zuOptimizeActorKeyframes>();
    EXPECT_TRUE(p->applyInfo(c.database));
    EXPECT_FALSE(p->applyInfo(c.sceneInfo));
    // Spine holds a run of equal keys and loses one, while the hips' keys all stay.
    EXPECT_EQ(AnimatedCharacters::sequenceOf(c.walk, "spine")->getKeyFrameCount(), 4);
    EXPECT_EQ(AnimatedCharacters::sequenceOf(c.walk, "hips")->getKeyFrameCount(), 5);
    expectPlaysAsBefore(c, before, 1e-5f);
}

TEST(OptimizeActorKeyframes, ASharedListIsCopiedBeforeItsKeyFramesGo)
{
    AnimatedCharacters c;
    // Sharing runs first so that spine, hips and head use one time list. Taking a key time out of
    // that list in place would put the hips and the head out of step with their own values.
    auto share = pass<zuOptimizeActorAnimations>();
    ASSERT_TRUE(share->applyInfo(c.database));
    zuTransformSequence1_5* spine = AnimatedCharacters::sequenceOf(c.walk, "spine");
    zuTransformSequence1_5* hips = AnimatedCharacters::sequenceOf(c.walk, "hips");
    ASSERT_EQ(spine->getTimeList(), hips->getTimeList());
    // Taken after sharing, so the comparison at the end measures the effect of thinning alone.
    const Playbacks before(c);
    auto thin = pass<zuOptimizeActorKeyframes>();
    EXPECT_TRUE(thin->applyInfo(c.database));
    EXPECT_EQ(spine->getKeyFrameCount(), 4);
    // The others keep their five keys in step with their values.
    EXPECT_EQ(hips->getKeyFrameCount(), 5);
    EXPECT_EQ(hips->getTimeList()->getCount(), hips->getTranslationList()->getCount());
    EXPECT_NE(spine->getTimeList(), hips->getTimeList());
    // Spine moved to a list of its own; the sequences that were not thinned go on sharing the old
    // one.
    EXPECT_EQ(AnimatedCharacters::sequenceOf(c.walk, "head")->getTimeList(), hips->getTimeList());
    expectPlaysAsBefore(c, before, 1e-5f);
}

TEST(OptimizeActorKeyframes, ATrackWithoutKeyFramesLosesItsSourceAndHoldsTheIdentity)
{
    AnimatedCharacters c;
    Qel::Sg::zuAnimationTrack* head = c.wave->getAnimationTrack(c.wave->getTrackIndex("head"));
    // A source that drives rotation but has no key at all.
    head->setSource(makeSequence(kQ, {}, {}, {}));
    // A unit quaternion far from the identity (a turn of 120 degrees), so the reset to (0, 0, 0,
    // 1) checked below can't be mistaken for the value the track had before.
    head->setConstantQuaternion(Qel::Math::zuVec4f(0.5f, 0.5f, 0.5f, 0.5f));
    auto p = pass<zuOptimizeActorKeyframes>();
    EXPECT_TRUE(p->optimizeAnimation(c.wave));
    EXPECT_EQ(head->getSource(), nullptr);
    EXPECT_EQ(*head->getConstantQuaternion(), Qel::Math::zuVec4f(0, 0, 0, 1));
    // The head then stays at rest.
    const Playback played = playTracks(c.wave, c.skeleton, c.skin);
    // With no rotation of its own the head is its rest offset, 0.2 up, carried along by the neck.
    // The neck is taken from the same sample, so the expectation holds whatever pose the neck is
    // in.
    zuMatrix44f neck = played[7].bones.at("neck"), head7 = played[7].bones.at("head"), rest;
    rest.makeTranslation(0, 0.2f, 0);
    zuMatrix44f expected;
    expected.multiply(rest, neck);
    EXPECT_TRUE(head7.equals(expected, 1e-5f));
}

// ---- interpolation methods --------------------------------------------------------------------

TEST(ChangeInterpolationMethod, DefaultsSetEveryDrivenChannelToNone)
{
    AnimatedCharacters c;
    // The fixture's sequence is swapped for one with Euler rotation and translation. Its Euler
    // method is LINEAR beforehand, so a change by the pass would show at the end of the test.
    auto euler = lettered(zuTransformSequence::EULER_ROTATION | kT, "AB");
    euler->setInterpolationMethod(zuTransformSequence::EULER_ROTATION, zuTransformSequence::LINEAR);
    c.wave->getAnimationTrack(c.wave->getTrackIndex("spine"))->setSource(euler);
    auto p = pass<zuChangeInterpolationMethod>();
    EXPECT_EQ(p->getTranslationInterpolationMethod(), 0);
    // The scene info is enough for the pass to reach the sequences of both animations.
    EXPECT_TRUE(p->applyInfo(c.sceneInfo));
    for (zuAnimation* a : {c.walk.get(), c.wave.get()})
        for (int i = 0; i < a->getTrackCount(); ++i)
            if (auto* s = zuTransformSequence1_5::dynamicCast(a->getAnimationTrack(i)->getSource())) {
                if (s->getComponentChannels() & kT) {
                    EXPECT_EQ(s->getInterpolationMethod(zuTransformSequence::TRANSLATION), 0)
                        << a->getTrackName(i);
                }
                if (s->getComponentChannels() & kQ) {
                    EXPECT_EQ(s->getInterpolationMethod(zuTransformSequence::QUATERNION_ROTATION), 0)
                        << a->getTrackName(i);
                }
            }
    // The Euler method is left alone, although the same sequence's translation was set to 0 in the
    // loop above.
    EXPECT_EQ(euler->getInterpolationMethod(zuTransformSequence::EULER_ROTATION),
              zuTransformSequence::LINEAR);
    // Stepped: between two keys the hips hold the first.
    zuQuaternionf q;
    zuVec3f v;
    // A quarter of a second falls between the first two keys. A blend would give a value between
    // them, so an exact match with key 0 shows the stepping.
    AnimatedCharacters::sequenceOf(c.walk, "hips")->getQuaternionAndTranslation(q, v, kSecond / 4);
    EXPECT_EQ(v, hipsTranslation(0));
    EXPECT_FLOAT_EQ(std::fabs(q.dot(turn(0, zuVec3f(0, 1, 0)))), 1.0f);
}

TEST(ChangeInterpolationMethod, SetsTheConfiguredMethodPerChannel)
{
    auto s = lettered(kQ | kT | zuTransformSequence::SCALE, "AB");
    auto p = pass<zuChangeInterpolationMethod>();
    // Translation gets a method different from the other two, so a setting applied to the wrong
    // channel would be noticed.
    p->setTranslationInterpolationMethod(zuTransformSequence::BEZIER);
    p->setRotationInterpolationMethod(zuTransformSequence::LINEAR);
    p->setScaleInterpolationMethod(zuTransformSequence::LINEAR);
    // Hands the sequence straight to the visitor, with no info or animation around it.
    p->visitor(s);
    EXPECT_EQ(s->getInterpolationMethod(zuTransformSequence::TRANSLATION), zuTransformSequence::BEZIER);
    EXPECT_EQ(s->getInterpolationMethod(zuTransformSequence::QUATERNION_ROTATION),
              zuTransformSequence::LINEAR);
    EXPECT_EQ(s->getInterpolationMethod(zuTransformSequence::SCALE), zuTransformSequence::LINEAR);
}

} // namespace
} // namespace optest
