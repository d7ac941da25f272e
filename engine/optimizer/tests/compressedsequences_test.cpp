// Conversion of key-frame sequences into 16-bit compressed ones, for the
// tracks of animations and the sources of transform nodes: which class is
// made, what is left alone, which lists are shared and when sharing starts
// afresh; the animations play the same within the quantisation step.
#include "anim_fixture.h"
#include "opt_fixture.h"

#include <zusg/zuTransform.h>

namespace optest {
namespace {

using namespace animfx;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationTrack;
using Qel::Sg::zuCompressedAnimationSequenceQS;
using Qel::Sg::zuCompressedBezierAnimationSequenceQS;
using Qel::Sg::zuTransformSequence;
using Qel::Sg::zuTransformSequence1_5;

// Builds key-frame sequences, runs the compression passes over animation tracks and transform
// nodes, and looks at the sources found there afterwards. Playback is recorded before a pass and
// compared after it, because the pass replaces the sources in place. Each pass also keeps a list
// of the value lists it has met, through which equal ones are shared; configure empties it, so it
// has to be called before a run. The channel masks and the time step are common to the helpers and
// tests below.
constexpr unsigned char kQ = zuTransformSequence::QUATERNION_ROTATION;
constexpr unsigned char kT = zuTransformSequence::TRANSLATION;
// Times count in nanoseconds, so one time code is 8388608 ns, about 8.39 ms. A signed 16-bit code
// reaches 32767 steps, or about 274.9 s.
constexpr int64_t kTimeStep = int64_t(1) << 23;

// Returns a pass ready to run: the test classes are registered and configure has cleared its
// lists. Sharing is left at its default, on.
zuSmartPointer<zuConvertAnimationsToCompressedSequencesQS> trackPass()
{
    registerTestClasses();
    auto p = make<zuConvertAnimationsToCompressedSequencesQS>();
    p->configure(0);
    return p;
}

// Null means either that the track does not exist or that its source is of another class, so a
// test for null alone does not tell the two apart.
zuCompressedAnimationSequenceQS* compressedOf(zuAnimation* a, const char* track)
{
    const int i = a->getTrackIndex(track);
    return i < 0 ? nullptr
                 : zuCompressedAnimationSequenceQS::dynamicCast(a->getAnimationTrack(i)->getSource());
}

// Every key time of both animations moved to the nearest time code, so the
// compressed times are exact and only the values are quantised.
void moveKeysOntoTheTimeCodes(AnimatedCharacters& c)
{
    // Adding half a step before the integer division rounds to the nearest code: 500000000 ns
    // becomes code 60, or 503316480 ns. The division truncates toward zero, so this holds for
    // times from zero up. Tracks without a key-frame sequence are skipped.
    for (zuAnimation* a : {c.walk.get(), c.wave.get()})
        for (int i = 0; i < a->getTrackCount(); ++i)
            if (zuTransformSequence1_5* s = AnimatedCharacters::sequenceOf(a, a->getTrackName(i)))
                for (int k = 0; k < s->getKeyFrameCount(); ++k)
                    s->setTimeAsLong(k, (s->getTimeAsLong(k) + kTimeStep / 2) / kTimeStep * kTimeStep);
}

TEST(ConvertAnimationsToCompressedSequences, PlaysTheSameWithinTheQuantisationStep)
{
    AnimatedCharacters c;
    moveKeysOntoTheTimeCodes(c);
    // Recorded after the keys were moved, so that the move itself does not count as an error, and
    // before the pass swaps the sources.
    const Playback walk = playActor(c.one, c.walk, c.skin), wave = playActor(c.one, c.wave, c.skin);
    auto p = trackPass();
    EXPECT_TRUE(p->applyInfo(c.sceneInfo));
    // The largest quantisation step of any converted value.
    float step = 0;
    int converted = 0;
    for (zuAnimation* a : {c.walk.get(), c.wave.get()})
        for (int i = 0; i < a->getTrackCount(); ++i)
            if (zuCompressedAnimationSequenceQS* q = compressedOf(a, a->getTrackName(i))) {
                ++converted;
                // Both kinds of step count, since a bone's matrix takes its error from translation
                // and rotation alike.
                step = std::max({step, q->getTranslationStep(), q->getQuaternionStep()});
            }
    // Guards the comparison below, which would pass trivially if nothing had been converted.
    EXPECT_EQ(converted, 7);
    // The neck's track is there but has no source after the pass, so it is not among the seven.
    EXPECT_EQ(c.walk->getAnimationTrack(c.walk->getTrackIndex("neck"))->getSource(), nullptr);
    // A step of zero would leave no tolerance and mean that no quantisation was reported.
    ASSERT_GT(step, 0.0f);
    // A bone's matrix is off by a few steps per bone above it (4 at most).
    EXPECT_TRUE(playsTheSame(walk, playActor(c.one, c.walk, c.skin), 8 * step)) << "step " << step;
    EXPECT_TRUE(playsTheSame(wave, playActor(c.one, c.wave, c.skin), 8 * step)) << "step " << step;
}

// Which class a key-frame sequence becomes.
struct ClassCase {
    // channels says which methods count: the 0 given for a missing channel is not read. bezier is
    // the expected outcome.
    const char* name;
    unsigned char channels;
    int translationMethod, rotationMethod;
    bool bezier;
};

void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

// The translation's method alone decides. A Bezier rotation without translation still gives the
// plain compressed class, and so does a stepped translation.
const ClassCase kClassCases[] = {
    {"LinearTranslation", kT | kQ, zuTransformSequence::LINEAR, zuTransformSequence::SLERP, false},
    {"BezierTranslation", kT | kQ, zuTransformSequence::BEZIER, zuTransformSequence::SLERP, true},
    {"BezierTranslationAlone", kT, zuTransformSequence::BEZIER, 0, true},
    {"BezierRotationOnly", kQ, 0, zuTransformSequence::BEZIER, false},
    {"SteppedTranslation", kT | kQ, zuTransformSequence::NONE, zuTransformSequence::NONE, false},
};

class ClassTable : public testing::TestWithParam<ClassCase> {};

TEST_P(ClassTable, MakesTheClassOfItsTranslation)
{
    const ClassCase& k = GetParam();
    // Translations and rotations are passed in every case; the channel mask says which of them the
    // sequence is to carry.
    auto s = makeSequence(k.channels, {0, 0.5, 1}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
                          {turn(0, {0, 0, 1}), turn(30, {0, 0, 1}), turn(60, {0, 0, 1})});
    if (k.channels & kT)
        s->setInterpolationMethod(zuTransformSequence::TRANSLATION,
                                  zuTransformSequence::INTERPOLATION_METHOD(k.translationMethod));
    if (k.channels & kQ)
        s->setInterpolationMethod(zuTransformSequence::QUATERNION_ROTATION,
                                  zuTransformSequence::INTERPOLATION_METHOD(k.rotationMethod));
    auto track = make<zuAnimationTrack>("bone");
    track->setSource(s);
    auto p = trackPass();
    // The visitor is called directly on one track, so no scene info or animation is needed around
    // it.
    static_cast<zuOptVisitObject*>(p.get())->visitor(track);
    auto* made = zuCompressedAnimationSequenceQS::dynamicCast(track->getSource());
    ASSERT_NE(made, nullptr);
    // The cast above accepts both compressed classes, so this second cast is what tells the Bezier
    // one from the plain one.
    EXPECT_EQ(zuCompressedBezierAnimationSequenceQS::dynamicCast(made) != nullptr, k.bezier);
    EXPECT_EQ(made->getComponentChannels(), k.channels);
    // Conversion only changes how keys are stored: three go in and three come out.
    EXPECT_EQ(made->getKeyFrameCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(ConvertAnimationsToCompressedSequences, ClassTable, testing::ValuesIn(kClassCases),
                         caseName<ClassCase>);

TEST(ConvertAnimationsToCompressedSequences, LeavesOtherSourcesAlone)
{
    AnimatedCharacters c;
    auto p = trackPass();
    ASSERT_TRUE(p->applyInfo(c.sceneInfo));
    zuCompressedAnimationSequenceQS* head = compressedOf(c.walk, "head");
    ASSERT_NE(head, nullptr);
    // A second pass finds nothing of the key-frame kind.
    auto again = trackPass();
    EXPECT_TRUE(again->applyInfo(c.sceneInfo));
    // The same object is still in place, so the second pass did not wrap or rebuild it.
    EXPECT_EQ(compressedOf(c.walk, "head"), head);
    // The second pass is a fresh one, so an empty list shows that it converted no sequence of its
    // own.
    EXPECT_EQ(again->getLists()->getCount(), 0);
}

TEST(ConvertAnimationsToCompressedSequences, EqualListsEndAsOneTheFirstMet)
{
    AnimatedCharacters c;
    auto p = trackPass();
    ASSERT_TRUE(p->applyInfo(c.sceneInfo));
    // The checks below compare addresses, not values: sharing means that two sequences hold the
    // very same list object.
    zuCompressedAnimationSequenceQS *hips = compressedOf(c.walk, "hips"),
                                    *spine = compressedOf(c.walk, "spine"),
                                    *head = compressedOf(c.walk, "head"),
                                    *waveHips = compressedOf(c.wave, "hips");
    // Walk's tracks of five keys share one time list; Wave's hips share the
    // translation codes (equal values) but not the times.
    EXPECT_EQ(hips->getCompressedTimeList(), spine->getCompressedTimeList());
    EXPECT_EQ(hips->getCompressedTimeList(), head->getCompressedTimeList());
    EXPECT_EQ(hips->getCompressedTranslationList(), waveHips->getCompressedTranslationList());
    EXPECT_NE(hips->getCompressedTimeList(), waveHips->getCompressedTimeList());
    // The kept list is the first of its values in the pass's list.
    const int kept = p->getLists()->find(hips->getCompressedTimeList());
    ASSERT_GE(kept, 0);
    // Had a later duplicate been kept, an earlier entry of equal values would turn up here.
    for (int i = 0; i < kept; ++i)
        EXPECT_FALSE(
            zuCompressedListSharing::ushortListsEqual(p->getLists()->get(i), hips->getCompressedTimeList()));
}

TEST(ConvertAnimationsToCompressedSequences, WithoutSharingEachKeepsItsListsAndNoneIsNoted)
{
    AnimatedCharacters c;
    auto p = trackPass();
    // Has to be switched off before the run, as sharing takes place while tracks are converted.
    p->setShareLists(false);
    ASSERT_TRUE(p->applyInfo(c.sceneInfo));
    // With sharing on, these two tracks end with one time list, so different addresses here are
    // the work of the switch and not of different times.
    EXPECT_NE(compressedOf(c.walk, "hips")->getCompressedTimeList(),
              compressedOf(c.walk, "spine")->getCompressedTimeList());
    EXPECT_EQ(p->getLists()->getCount(), 0);
}

TEST(ConvertAnimationsToCompressedSequences, EveryRunStartsWithNoListMet)
{
    AnimatedCharacters c;
    auto p = trackPass();
    ASSERT_TRUE(p->applyInfo(c.sceneInfo));
    EXPECT_GT(p->getLists()->getCount(), 0);
    // Configuring the same pass again must drop what it met, or a second run would hand out lists
    // that belong to the first.
    EXPECT_TRUE(p->configure(0));
    EXPECT_EQ(p->getLists()->getCount(), 0);
}

TEST(ConvertAnimationsToCompressedSequences, KeysBeyondTheTimeCodesStayUncompressed)
{
    AnimatedCharacters c;
    zuTransformSequence1_5* spine = AnimatedCharacters::sequenceOf(c.walk, "spine");
    // Key 4 is the last of five. At 300 s it would need code 35763, well past the 32767 that fits.
    spine->setTimeAsLong(4, 300 * kSecond);
    ReportRecorder reports;
    auto p = trackPass();
    ASSERT_TRUE(p->applyInfo(c.sceneInfo));
    // The sequence is left whole, as the same object, rather than being clipped or losing the key.
    // The pass still succeeds and converts the other tracks, such as hips.
    EXPECT_EQ(AnimatedCharacters::sequenceOf(c.walk, "spine"), spine);
    EXPECT_NE(compressedOf(c.walk, "hips"), nullptr);
    EXPECT_NE(reports.all().find("track \"spine\": key 4 lies at 300.000 s, beyond the +-274.9 s"),
              std::string::npos)
        << reports.all();
}

TEST(ConvertAnimationsToCompressedSequences, ListEqualityComparesCountsAndValues)
{
    registerTestClasses();
    auto list = [](std::initializer_list<uint16_t> values) {
        auto l = make<Qel::Core::zuUnsignedShortList>();
        l->append(values);
        return l;
    };
    EXPECT_TRUE(zuCompressedListSharing::ushortListsEqual(list({}), list({})));
    EXPECT_TRUE(zuCompressedListSharing::ushortListsEqual(list({1, 2}), list({1, 2})));
    // Order counts, so the same values in another order are a different list. The next line shows
    // that a matching start is not enough either.
    EXPECT_FALSE(zuCompressedListSharing::ushortListsEqual(list({1, 2}), list({2, 1})));
    EXPECT_FALSE(zuCompressedListSharing::ushortListsEqual(list({1, 2}), list({1, 2, 3})));
    const Qel::Core::zuUnsignedShortList* shared = nullptr;
    auto lists = make<zuUnsignedShortListList>();
    // A sequence may lack a list, for instance of a channel it does not have. Null is then refused
    // and nothing is noted for later sharing.
    EXPECT_FALSE(zuCompressedListSharing::shareList(lists, nullptr, shared));
    EXPECT_EQ(lists->getCount(), 0);
}

TEST(AnimationPasses, AScriptOfThePassesThinsPacksAndKeepsThePlayback)
{
    AnimatedCharacters c;
    moveKeysOntoTheTimeCodes(c);
    // Gives the centre-of-rotation pass something to remove. It is set before the playback is
    // recorded, so the reference already contains its effect.
    AnimatedCharacters::sequenceOf(c.walk, "spine")->setCenterOfRotation(zuVec3f(0, 0.3f, 0.1f));
    const Playback walk = playTracks(c.walk, c.skeleton, c.skin),
                   wave = playTracks(c.wave, c.skeleton, c.skin);
    registerTestClasses();
    auto manager = newManager();
    // The script's passes work on the infos in the manager's file, so the scene, the database and
    // the actor all have to be entered there. The casts give the braces one common element type.
    for (Qel::Core::zuInfo* info : {static_cast<Qel::Core::zuInfo*>(c.sceneInfo.get()),
                                    static_cast<Qel::Core::zuInfo*>(c.database.get()),
                                    static_cast<Qel::Core::zuInfo*>(c.actorInfo.get())})
        manager->getOptInterface()->getFile()->getInfoList()->append(info);
    bool result = false;
    // Compression stands last because it replaces the key-frame sequences, which the passes before
    // it still have to read and change.
    const std::string out = runScript(manager,
                                      "[OPTIMIZE]\noptimizationCount = 5\nhierarchyCheck = false\n"
                                      "[OPTIMIZATION1]\nname = zuOptimizeActorKeyframes\n"
                                      "[OPTIMIZATION2]\nname = zuOptimizeActorAnimations\n"
                                      "[OPTIMIZATION3]\nname = zuRemoveCenterOfRotation\n"
                                      "[OPTIMIZATION4]\nname = zuConvertTransform\n"
                                      "[OPTIMIZATION5]\nname = zuConvertAnimationsToCompressedSequencesQS\n",
                                      nullptr, &result);
    EXPECT_TRUE(result) << out;
    // A pass that was skipped or not recognised would lower this count, even if the playback still
    // agreed.
    EXPECT_EQ(manager->getOptManager()->getLastRunCounts().applied, 5) << out;
    EXPECT_EQ(c.walk->getTrackIndex("tail"), -1);
    // Removing the centre of rotation adds a bone to the skeleton, which the comparison below has
    // to know about.
    EXPECT_GE(c.skeleton->findBoneIndex("spine_CoR"), 0);
    EXPECT_NE(compressedOf(c.walk, "spine"), nullptr);
    // Compressed, the bones stay within a few quantisation steps.
    const std::map<std::string, std::string> renamed = {{"spine", "spine_CoR"}};
    // The matrices recorded for "spine" are compared with those of "spine_CoR" after the run. The
    // tolerance is a fixed 0.01, as no step sizes are gathered here.
    EXPECT_TRUE(playsTheSame(walk, playActor(c.one, c.walk, c.skin), 0.01f, renamed));
    EXPECT_TRUE(playsTheSame(wave, playActor(c.one, c.wave, c.skin), 0.01f));
}

// ---- transforms -------------------------------------------------------------------------------

// Two transforms with equal sequences of two keys, the second at time
// code 120.
struct TwoTransforms {
    // 120 codes are 1006632960 ns, about 1.007 s. As a whole number of codes, the last key's time
    // survives compression exactly.
    static constexpr int64_t kEnd = 120 * kTimeStep;
    zuSmartPointer<zuGroup> root = make<zuGroup>("root");
    zuSmartPointer<Qel::Sg::zuTransform> a = make<Qel::Sg::zuTransform>("a"),
                                         b = make<Qel::Sg::zuTransform>("b");
    zuSmartPointer<zuSceneInfo> info = make<zuSceneInfo>("info");
    TwoTransforms()
    {
        registerTestClasses();
        for (auto* t : {a.get(), b.get()}) {
            // Each transform gets a sequence of its own, so lists found in common afterwards can
            // only come from sharing. The factor 1e-9 turns nanoseconds into the seconds that
            // makeSequence expects.
            t->setTransformSource(makeSequence(kT | kQ, {0, double(kEnd) * 1e-9}, {{0, 0, 0}, {1, 2, 3}},
                                               {turn(0, {0, 1, 0}), turn(40, {0, 1, 0})}));
            root->appendChild(t);
        }
        info->setSceneGraph(root);
    }
};

TEST(ConvertTransformsToCompressedSequences, ConvertsTransformSourcesAndSharesTheirLists)
{
    TwoTransforms t;
    auto p = make<zuConvertTransformsToCompressedSequencesQS>();
    ASSERT_TRUE(p->configure(0));
    // Sampled before the pass, which puts another object in place of the source. The 20 samples
    // run from 0 to kEnd inclusive, since i = 19 gives exactly kEnd.
    std::vector<zuMatrix44f> before(20);
    for (int i = 0; i < 20; ++i)
        t.a->getTransformSource()->getMatrix(before[size_t(i)], TwoTransforms::kEnd * i / 19);
    EXPECT_TRUE(p->applyInfo(t.info));
    auto* a = zuCompressedAnimationSequenceQS::dynamicCast(t.a->getTransformSource());
    auto* b = zuCompressedAnimationSequenceQS::dynamicCast(t.b->getTransformSource());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getCompressedTimeList(), b->getCompressedTimeList());
    EXPECT_EQ(a->getCompressedQuaternionList(), b->getCompressedQuaternionList());
    EXPECT_EQ(a->getCompressedTranslationList(), b->getCompressedTranslationList());
    // The keys lie on time codes: the matrices stay within a few steps.
    const float step = std::max(a->getTranslationStep(), a->getQuaternionStep());
    for (int i = 0; i < 20; ++i) {
        zuMatrix44f after;
        a->getMatrix(after, TwoTransforms::kEnd * i / 19);
        EXPECT_TRUE(before[size_t(i)].equals(after, 4 * step)) << "sample " << i << ", step " << step;
    }
}

TEST(ConvertTransformsToCompressedSequences, HonoursShareListsOff)
{
    TwoTransforms t;
    auto p = make<zuConvertTransformsToCompressedSequencesQS>();
    ASSERT_TRUE(p->configure(0));
    p->setShareLists(false);
    EXPECT_TRUE(p->applyInfo(t.info));
    auto* a = zuCompressedAnimationSequenceQS::dynamicCast(t.a->getTransformSource());
    auto* b = zuCompressedAnimationSequenceQS::dynamicCast(t.b->getTransformSource());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both transforms have equal key times, so two separate lists show that none was shared.
    EXPECT_NE(a->getCompressedTimeList(), b->getCompressedTimeList());
    EXPECT_EQ(p->getLists()->getCount(), 0);
}

TEST(CompressedSequencePasses, RegisterUnderTheVisitPassWithTheirOwnListsAndSharingOn)
{
    for (zuMetaObject* meta : {zuConvertAnimationsToCompressedSequencesQS::getClassMetaSafe(),
                               zuConvertTransformsToCompressedSequencesQS::getClassMetaSafe()}) {
        SCOPED_TRACE(meta->getName());
        EXPECT_EQ(meta->getParent(), zuOptVisitObject::getClassMetaSafe());
        ASSERT_NE(meta->getMetaField("_lists"), nullptr);
        ASSERT_NE(meta->getMetaField("_shareLists"), nullptr);
    }
    auto animations = make<zuConvertAnimationsToCompressedSequencesQS>();
    auto transforms = make<zuConvertTransformsToCompressedSequencesQS>();
    EXPECT_TRUE(animations->getShareLists());
    EXPECT_TRUE(transforms->getShareLists());
    ASSERT_NE(animations->getLists(), nullptr);
    ASSERT_NE(transforms->getLists(), nullptr);
    // Each pass owns a separate list object, so what one has met cannot leak into the other. The
    // casts to zuObject compare the two as plain objects.
    EXPECT_NE(static_cast<zuObject*>(animations->getLists()), static_cast<zuObject*>(transforms->getLists()));
}

} // namespace
} // namespace optest
