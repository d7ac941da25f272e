/*
 * Checks how a combiner mixes several animations into one pose per bone, with expected angles
 * simple enough to work out by hand. A test adds animations to a combiner configured on a small
 * body, updates it at chosen clock times and reads back states, per-bone stacks and matrices. Each
 * update advances the fades and may promote, pause or remove states, so the order of update calls
 * within a test matters. Other tests cover the state clock on its own, allocation in a repeated
 * cycle and a round trip through a file. The macro has to be defined before the allocation
 * counter's header is included, since a header sees just the definitions above it.
 */
#define SGTEST_ALLOC_COUNTER_ELSEWHERE
#include "alloc_counter.h"
#include "combiner_fixture.h"
#include "sequence_fixture.h"

#include <string>

namespace sgtest {

// The class is declared in a header that another fixture header includes too, so this definition
// sits in a source file rather than beside the declaration.
ZU_CLASS(zuTestTurnSource, zuTransformSource, Qel::Core::ZU_CONCRETE)

// A turning source that, asked for its rotation, first updates another
// combiner at its own clock's time.
class zuTestNestingSource : public zuTestTurnSource {
    ZU_DECLARE_CLASS(zuTestNestingSource)
public:
    // Just this short form is overridden. The inherited hint form calls fill directly, so the
    // nested update runs when the outer combiner blends and asks without a hint, not when it plays
    // a single state.
    bool getQuaternion(zuQuaternionf& q, int64_t time) override
    {
        if (inner) inner->update(innerClock, nullptr);
        return zuTestTurnSource::getQuaternion(q, time);
    }
    // Raw pointers: the test that sets them keeps the inner combiner and its clock alive for as
    // long as the outer one may be updated.
    zuAnimationCombiner* inner;
    zuTraversal* innerClock;
};
ZU_CLASS(zuTestNestingSource, zuTestTurnSource, Qel::Core::ZU_CONCRETE)

namespace {

using State = zuAnimationState;
using Qel::Core::zuZUBFile;

// A configured combiner on the six-bone body and a clock.
struct CombinerFixture : ::testing::Test {
    void SetUp() override
    {
        // makeTurn creates its sources through the class's meta object, so the class is registered
        // before any test body asks for one.
        zuTestTurnSource::zezRegister();
        body = makeBody();
        combiner = make<zuAnimationCombiner>("combiner");
        ASSERT_TRUE(combiner->configure(body));
    }
    // Runs a real update at global time t in nanoseconds and returns the matrices, indexed by
    // bone. Asking again for the same time gives the cached pose, so a test that wants a new
    // evaluation has to move the time on.
    zuMatrix44f* at(int64_t t) { return combiner->update(clock.at(t), nullptr); }
    // This updates too. Where a test must look at a pose without advancing anything, it reads
    // getAnimationCacheMatrixArray instead.
    float degrees(int64_t t, int bone) { return degreesOf(at(t)[bone]); }
    zuAnimationCombinerBoneInfoList* stack(int bone) { return combiner->getBoneInfoList(bone); }
    // The index follows the order of addition and shifts when an earlier state is removed, so
    // state(0) may mean another animation after a removal.
    State* state(int i) { return combiner->getAnimationStateList()->get(i); }

    zuSmartPointer<zuTestBoneHierarchy> body;
    zuSmartPointer<zuAnimationCombiner> combiner;
    ClockedTraversal clock;
};

// ---- adding ---------------------------------------------------------------------------------

TEST_F(CombinerFixture, FirstStatePlaysAsOverrideLaterOnesKeepTheirMode)
{
    auto walk = makeTurnAnimation("Walk", {"root", "l_arm"}, 10.f);
    auto wave = makeTurnAnimation("Wave", {"l_arm"}, 20.f);
    // Asks for kBlend on purpose: with nothing beneath it to blend over, the first state is turned
    // into an override. Wave, added second, keeps the mode it asked for.
    ASSERT_TRUE(combiner->add(walk, State::kBlend, State::kNone, State::kPlaying));
    ASSERT_TRUE(combiner->add(wave, State::kBlend, State::kManual, State::kPlaying));
    EXPECT_EQ(state(0)->getCombineMode(), State::kOverride);
    EXPECT_EQ(state(1)->getCombineMode(), State::kBlend);
    EXPECT_EQ(combiner->getAnimationState(wave), state(1));
    EXPECT_EQ(stack(1)->getCount(), 2);
    EXPECT_EQ(stack(2)->getCount(), 0);
    EXPECT_EQ(combiner->getBoneListBase(1), 0);
}

TEST_F(CombinerFixture, PerBonePrioritiesSkipUnboundBonesAndShortArraysAreRefused)
{
    // Tracks for root, l_hand and head; "neck" binds no bone.
    auto a = makeTurnAnimation("Nod", {"head", "neck", "root", "l_hand"}, 5.f);
    // Priorities go to the bound bones in bone order, not in track order. The tracks are listed as
    // head, neck, root, l_hand, yet root gets 10, l_hand 20 and head 30. Neck uses up no entry, so
    // three are enough for four tracks.
    const int three[] = {10, 20, 30};
    // Two entries cannot cover three bound bones. The refusal has to come before anything is
    // changed, which the empty state list and the empty root stack confirm.
    EXPECT_FALSE(combiner->add(a, State::kOverride, State::kNone, State::kPlaying, three, 2, true));
    EXPECT_EQ(combiner->getCurrentAnimationCount(), 0);
    EXPECT_EQ(stack(0)->getCount(), 0);
    EXPECT_FALSE(combiner->add(a, State::kOverride, State::kNone, State::kPlaying, nullptr, 3, true));

    ASSERT_TRUE(combiner->add(a, State::kOverride, State::kNone, State::kPlaying, three, 3, true));
    EXPECT_EQ(stack(0)->get(0)->getPriority(), 10); // root
    EXPECT_EQ(stack(2)->get(0)->getPriority(), 20); // l_hand
    EXPECT_EQ(stack(5)->get(0)->getPriority(), 30); // head
    EXPECT_EQ(stack(1)->getCount(), 0);

    // Without the per-bone flag the first entry serves every bone.
    auto b = makeTurnAnimation("Look", {"head", "root"}, 5.f);
    ASSERT_TRUE(combiner->add(b, State::kBlend, State::kManual, State::kPlaying, three, 1, false));
    // Look has priority 10 on the root as well, so it goes above Nod, its equal, and lands at
    // index 1.
    EXPECT_EQ(stack(0)->get(0)->getPriority(), 10);
    EXPECT_EQ(stack(0)->get(1)->getAnimationState()->getAnimation(), b.get());
}

TEST_F(CombinerFixture, StacksOrderByPriorityAndKeepAdditionOrderAmongEquals)
{
    auto low = makeTurnAnimation("Low", {"root"}, 1.f);
    auto first = makeTurnAnimation("First", {"root"}, 2.f);
    auto second = makeTurnAnimation("Second", {"root"}, 3.f);
    auto top = makeTurnAnimation("Top", {"root"}, 4.f);
    // The root stack grows as Top; First, Top; Low, First, Top; Low, First, Second, Top. The base
    // is the index of Top, the sole override, and so goes 0, 1, 2, 3.
    ASSERT_TRUE(combiner->add(top, State::kOverride, State::kNone, State::kPlaying, 9));
    ASSERT_TRUE(combiner->add(first, State::kBlend, State::kManual, State::kPlaying, 5));
    ASSERT_TRUE(combiner->add(low, State::kBlend, State::kManual, State::kPlaying, 1));
    ASSERT_TRUE(combiner->add(second, State::kBlend, State::kManual, State::kPlaying, 5));
    std::vector<std::string> order;
    for (int k = 0; k < stack(0)->getCount(); ++k)
        order.emplace_back(stack(0)->get(k)->getAnimationState()->getAnimation()->getName());
    EXPECT_EQ(order, (std::vector<std::string>{"Low", "First", "Second", "Top"}));
    // The override entry moved up with each insertion below it.
    EXPECT_EQ(combiner->getBoneListBase(0), 3);
    // An override inserted below the base does not take it.
    auto under = makeTurnAnimation("Under", {"root"}, 5.f);
    ASSERT_TRUE(combiner->add(under, State::kOverride, State::kNone, State::kPlaying, 0));
    // Under enters at index 0 and pushes Top from 3 to 4. The base stays with the uppermost
    // override.
    EXPECT_EQ(combiner->getBoneListBase(0), 4);
}

TEST_F(CombinerFixture, ConstantTrackMirroredAcrossPlaneXZ)
{
    auto a = make<zuAnimation>("Reach");
    auto t = make<zuAnimationTrack>("l_arm");
    t->setConstantQuaternion(Qel::Math::zuVec4f(0.1f, 0.2f, 0.3f, 0.9f));
    t->setConstantTranslation(zuVec3f(4.f, 5.f, 6.f));
    // Passing true goes with the expected translation (4, 5, 6) below. makeTurnAnimation passes
    // false, and its entries are expected to carry the bone's rest translation instead.
    a->addTrack(t, true);
    // No reflected binding exists for this body yet, so the call is refused and no state is left
    // behind. The same call succeeds once bindReflected has run.
    EXPECT_FALSE(combiner->addReflected(a, State::kOverride, State::kNone, State::kPlaying));
    EXPECT_EQ(combiner->getCurrentAnimationCount(), 0);

    zuAnimationBinding* b = nullptr;
    ASSERT_EQ(a->bindReflected(body, b, zuAnimationBinding::PlaneXZ), 1);
    ASSERT_TRUE(combiner->addReflected(a, State::kOverride, State::kNone, State::kPlaying));
    // l_arm's track now drives r_arm (bone 3), mirrored.
    ASSERT_EQ(stack(1)->getCount(), 0);
    ASSERT_EQ(stack(3)->getCount(), 1);
    zuAnimationCombinerBoneInfo* e = stack(3)->get(0);
    const zuQuaternionf& q = *e->getConstantQuaternion();
    // Mirroring across XZ negates the quaternion's x and z and keeps y and w, so (0.1, 0.2, 0.3,
    // 0.9) becomes (-0.1, 0.2, -0.3, 0.9). For a constant track this is done once, when the state
    // is added.
    EXPECT_FLOAT_EQ(q.x, -0.1f);
    EXPECT_FLOAT_EQ(q.y, 0.2f);
    EXPECT_FLOAT_EQ(q.z, -0.3f);
    EXPECT_FLOAT_EQ(q.w, 0.9f);
    EXPECT_EQ(*e->getConstantTranslation(), zuVec3f(4.f, 5.f, 6.f)); // the track's, its bit is set
    EXPECT_EQ(e->getTransformSource(), nullptr);
}

TEST_F(CombinerFixture, SourceTracksTakeReflectionAndRestTranslation)
{
    auto a = makeTurnAnimation("Swing", {"l_arm", "head"}, 30.f);
    zuAnimationBinding* b = nullptr;
    ASSERT_EQ(a->bindReflected(body, b, zuAnimationBinding::PlaneYZ), 2);
    ASSERT_TRUE(combiner->addReflected(a, State::kOverride, State::kNone, State::kPlaying, 4));
    zuAnimationCombinerBoneInfo* arm = stack(3)->get(0);
    // A source gives a new rotation at each time, so it cannot be mirrored in advance as a
    // constant can. The entry stores the plane instead, for use when the source is evaluated.
    EXPECT_EQ(arm->getReflect(), int(zuAnimationBinding::PlaneYZ));
    EXPECT_EQ(*arm->getConstantTranslation(), *body->getBoneTranslation(3));
    // The head's track stays on its own bone, and its entry keeps -1, the value for no reflection.
    EXPECT_EQ(stack(5)->get(0)->getReflect(), -1);
}

TEST_F(CombinerFixture, DynamicAndManualFormsWriteTheBlendFields)
{
    auto base = makeTurnAnimation("Base", {"root"}, 0.f);
    auto a = makeTurnAnimation("Dyn", {"root"}, 0.f);
    auto m = makeTurnAnimation("Man", {"root"}, 0.f);
    // Base takes the first place, where a state becomes an override, so that the two states under
    // test keep their blend mode.
    ASSERT_TRUE(combiner->add(base, State::kOverride, State::kNone, State::kPlaying));
    ASSERT_TRUE(combiner->addDynamic(a, State::kBlend, State::kEaseIn, State::kPlaying, 3, 0.25f, 0.75f,
                                     2 * kSec, kSec / 2));
    State* s = state(1);
    EXPECT_FLOAT_EQ(s->getBlendStartRatio(), 0.25f);
    // The state stores start and range rather than start and end: 0.75 - 0.25 = 0.5.
    EXPECT_FLOAT_EQ(s->getBlendRatioRange(), 0.5f);
    EXPECT_EQ(s->getBlendDuration(), 2 * kSec);
    EXPECT_EQ(s->getAnimationStartTime(), kSec / 2);
    // No update has run yet, so this is not a clock time. The update that starts a fade writes its
    // own time here, as the transition point test checks.
    EXPECT_EQ(s->getBlendStartTime(), 1);
    ASSERT_TRUE(combiner->addManual(m, State::kPaused, 7, 3 * kSec));
    State* manual = state(2);
    EXPECT_EQ(manual->getCombineMode(), State::kBlend);
    EXPECT_EQ(manual->getTransitionMode(), State::kManual);
    EXPECT_EQ(manual->getStatus(), State::kPaused);
    EXPECT_EQ(manual->getAnimationStartTime(), 3 * kSec);
    EXPECT_EQ(manual->getBlendDuration(), 0);
    EXPECT_EQ(stack(0)->get(1)->getPriority(), 3);
    EXPECT_EQ(stack(0)->get(2)->getPriority(), 7);
}

TEST_F(CombinerFixture, ReconfiguringReplacesTheStacks)
{
    auto a = makeTurnAnimation("Walk", {"root"}, 1.f);
    ASSERT_TRUE(combiner->add(a, State::kOverride, State::kNone, State::kPlaying));
    ASSERT_TRUE(combiner->configure(body));
    EXPECT_EQ(combiner->getBoneInfoListList()->getCount(), 6);
    EXPECT_EQ(combiner->getCurrentAnimationCount(), 0);
    EXPECT_EQ(stack(0)->getCount(), 0);
    // A null body is refused before the existing setup is torn down, so the six stacks are still
    // there afterwards.
    EXPECT_FALSE(combiner->configure(nullptr));
    EXPECT_EQ(combiner->getBoneInfoListList()->getCount(), 6);
}

// ---- playing ----------------------------------------------------------------------------------

TEST_F(CombinerFixture, EaseInFadesOverAThirdOfItsDurationThenBecomesTheBase)
{
    auto walk = makeTurnAnimation("Walk", {"root"}, 0.f);
    // No transition definition is given, so the fade lasts a third of this animation's 3 s, which
    // is 1 s. Starting at 1 s, it reaches ratio 0.5 at 1.5 s (45 degrees) and ratio 1 at 2 s (90
    // degrees).
    auto wave = makeTurnAnimation("Wave", {"root"}, 90.f, 3 * kSec);
    ASSERT_TRUE(combiner->add(walk, State::kOverride, State::kNone, State::kPlaying));
    EXPECT_NEAR(degrees(0, 0), 0.f, 1e-3);
    ASSERT_TRUE(combiner->add(wave, State::kBlend, State::kEaseIn, State::kPlaying));
    EXPECT_NEAR(degrees(kSec, 0), 0.f, 1e-3); // started at 1 s; its ratio comes next
    EXPECT_NEAR(degrees(kSec + kSec / 2, 0), 45.f, 0.1);
    EXPECT_EQ(state(1)->getCombineMode(), State::kBlend);
    EXPECT_NEAR(degrees(2 * kSec, 0), 90.f, 0.1);
    // At full ratio the state hides what lies beneath it, so it is promoted to override and the
    // root's base moves from Walk at index 0 to Wave at index 1.
    EXPECT_EQ(state(1)->getCombineMode(), State::kOverride);
    EXPECT_EQ(combiner->getBoneListBase(0), 1);
    EXPECT_NEAR(degrees(5 * kSec, 0), 90.f, 0.1);
}

TEST_F(CombinerFixture, EaseOutFadesAwayAndIsRemoved)
{
    auto walk = makeTurnAnimation("Walk", {"root"}, 0.f);
    auto wave = makeTurnAnimation("Wave", {"root"}, 60.f, 3 * kSec);
    ASSERT_TRUE(combiner->add(walk, State::kOverride, State::kNone, State::kPlaying));
    ASSERT_TRUE(combiner->add(wave, State::kBlend, State::kEaseOut, State::kPlaying));
    // This update starts the fade at time 0. Without it the fade would begin at the next update,
    // and the ratio at half a second would not be 0.5.
    at(0);
    EXPECT_NEAR(degrees(kSec / 2, 0), 30.f, 0.1);
    EXPECT_NEAR(state(1)->getCurrentBlendRatio(), 0.5f, 1e-3);
    // The fade lasts 1 s, a third of 3 s, and the ratio runs down from 1, so 60 degrees shows as
    // 30 half way. The update that reaches 0 also removes the state, so state(1) must not be used
    // after this line.
    EXPECT_NEAR(degrees(kSec, 0), 0.f, 1e-3);
    EXPECT_EQ(combiner->getCurrentAnimationCount(), 1);
    EXPECT_EQ(combiner->getAnimationState(wave), nullptr);
}

TEST_F(CombinerFixture, TweenPausesItsBase)
{
    auto walk = makeTurnAnimation("Walk", {"root"}, 0.f, 10 * kSec, 10.f); // 10 degrees a second
    auto pose = makeTurnAnimation("Pose", {"root"}, 90.f);
    auto def = make<zuAnimationTransitionDefinition>();
    auto params = make<zuAnimationTransitionParams>();
    // These parameters, found through the definition that names Walk as the base, replace the
    // default fade of a third of Pose's 1 s. With a fade of 2 s, one second in is ratio 0.5.
    params->configure(0.f, 1.f, 2 * kSec, 0);
    def->configure(walk, params);
    pose->getTransitionDefinitionList()->append(def);
    ASSERT_TRUE(combiner->add(walk, State::kOverride, State::kNone, State::kPlaying));
    EXPECT_NEAR(degrees(2 * kSec, 0), 20.f, 0.1);
    ASSERT_TRUE(combiner->add(pose, State::kTween, State::kEaseIn, State::kPlaying));
    at(2 * kSec);
    at(2 * kSec + kSec / 4);
    EXPECT_EQ(state(0)->getStatus(), State::kPaused);
    EXPECT_EQ(state(1)->getBaseState(), state(0));
    const int64_t frozen = state(0)->getLocalTime();
    // Half way: the base still shows its pose of 2 s (20 degrees).
    EXPECT_NEAR(degrees(3 * kSec, 0), 55.f, 0.2);
    EXPECT_EQ(state(0)->getLocalTime(), frozen);
}

// Transition points at 0.2 s and 0.8 s of a 1 s base cycle.
struct PointCase {
    const char* name;
    double baseAt;  // the base's time when the state is added
    double notYet;  // a global time at which the blend has not started
    double started; // one at which it has
    // Adds the later point first; the choice of the next point must not depend on the order of the
    // list.
    bool pointsSwapped;
};

// GoogleTest finds this overload by argument lookup, so it has to stay in the namespace of
// PointCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class TransitionPoints : public CombinerFixture, public ::testing::WithParamInterface<PointCase> {};

TEST_P(TransitionPoints, BlendWaitsForTheNextPoint)
{
    const PointCase& c = GetParam();
    auto walk = makeTurnAnimation("Walk", {"root"}, 0.f);
    auto wave = makeTurnAnimation("Wave", {"root"}, 90.f);
    auto def = make<zuAnimationTransitionDefinition>();
    def->configure(walk);
    auto early = make<zuAnimationTransitionPoint>();
    early->configure(kSec / 5, 0.f, 1.f, kSec, 0);
    auto late = make<zuAnimationTransitionPoint>();
    late->configure(4 * kSec / 5, 0.f, 1.f, kSec, 0);
    def->addTransitionPoint(c.pointsSwapped ? late : early);
    def->addTransitionPoint(c.pointsSwapped ? early : late);
    wave->getTransitionDefinitionList()->append(def);

    ASSERT_TRUE(combiner->add(walk, State::kOverride, State::kNone, State::kPlaying));
    // The check of the blend start time is exact, which holds because the update and the expected
    // value go through this same conversion and truncate alike.
    const auto ns = [](double s) { return int64_t(s * 1e9); };
    at(ns(c.baseAt));
    ASSERT_TRUE(combiner->add(wave, State::kBlend, State::kEaseIn, State::kPlaying));
    // One nanosecond later, because an update at an unchanged time evaluates nothing and the new
    // state would not be looked at.
    at(ns(c.baseAt) + 1);
    State* s = state(1);
    EXPECT_EQ(s->getStatus(), State::kAwaitingTransitionPoint);
    EXPECT_EQ(s->getBaseState(), state(0));
    at(ns(c.notYet));
    EXPECT_EQ(s->getStatus(), State::kAwaitingTransitionPoint);
    EXPECT_NEAR(degreesOf(combiner->getAnimationCacheMatrixArray()[0]), 0.f, 1e-3);
    at(ns(c.started));
    EXPECT_EQ(s->getStatus(), State::kPlaying);
    // The blend starts at the update that finds the point passed, not at the point itself: 0.801 s
    // is recorded, not 0.8 s.
    EXPECT_EQ(s->getBlendStartTime(), ns(c.started));
}

// Walk's time equals the global time here. From 0.5 s the next point is 0.8 s; from 0.9 s both
// points of the cycle are past, so the next one is 0.2 s into the second cycle, at 1.2 s.
INSTANTIATE_TEST_SUITE_P(
    Combiner, TransitionPoints,
    ::testing::Values(PointCase{"BaseAtHalfWaitsForEight", 0.5, 0.79, 0.801, false},
                      PointCase{"BaseAtHalfPointsInEitherOrder", 0.5, 0.79, 0.801, true},
                      PointCase{"BaseAtNineWaitsForNextCycle", 0.9, 1.19, 1.201, false},
                      PointCase{"BaseAtNinePointsInEitherOrder", 0.9, 1.19, 1.201, true}),
    [](const ::testing::TestParamInfo<PointCase>& i) { return std::string(i.param.name); });

TEST_F(CombinerFixture, CycleMatchingStretchesSpeedsAsTheTargetBlendsIn)
{
    auto walk = makeTurnAnimation("Walk", {"root"}, 0.f, kSec);
    auto run = makeTurnAnimation("Run", {"root"}, 90.f, 2 * kSec);
    ASSERT_TRUE(combiner->add(walk, State::kOverride, State::kNone, State::kPlaying));
    ASSERT_TRUE(combiner->addDynamic(run, State::kBlend, State::kEaseIn, State::kPlaying, 0.f, 1.f, kSec, 0));
    ASSERT_TRUE(combiner->makeCycleMatchTarget(state(1)));
    EXPECT_EQ(state(0)->getCycleMatchTargetState(), state(1));
    EXPECT_EQ(state(1)->getCycleMatchBaseDuration(), kSec);
    // The common cycle runs from the base duration of 1 s to the target's 2 s, so the range is 2 -
    // 1 = 1 s.
    EXPECT_EQ(state(1)->getCycleMatchDurationRange(), kSec);
    at(0);
    // Ratio 0: the common cycle is the walk's 1 s.
    EXPECT_FLOAT_EQ(state(1)->getTimeScale(), 2.f);
    EXPECT_FLOAT_EQ(state(0)->getTimeScale(), 1.f);
    at(kSec / 2);
    // Speed is a state's own duration over the common cycle. At ratio 0.5 that cycle is 1 + 0.5 x
    // 1 = 1.5 s, so Run plays at 2 / 1.5 and Walk at 1 / 1.5. Both then finish a cycle together.
    EXPECT_NEAR(state(1)->getTimeScale(), 2.f / 1.5f, 1e-5);
    EXPECT_NEAR(state(0)->getTimeScale(), 1.f / 1.5f, 1e-5);
    at(kSec);
    EXPECT_FLOAT_EQ(state(1)->getTimeScale(), 1.f);
    EXPECT_FLOAT_EQ(state(0)->getTimeScale(), 0.5f);

    // A manual target duration of 0 leaves the speeds as they are.
    state(1)->setManualCycleMatch(true);
    state(1)->setCycleMatchTargetDuration(0);
    at(2 * kSec);
    EXPECT_FLOAT_EQ(state(1)->getTimeScale(), 1.f);
    EXPECT_FLOAT_EQ(state(0)->getTimeScale(), 0.5f);
    ASSERT_TRUE(combiner->endCycleMatchTarget(state(1)));
    EXPECT_EQ(state(0)->getCycleMatchTargetState(), nullptr);
}

TEST_F(CombinerFixture, UnchangedTimeEvaluatesNothing)
{
    auto walk = makeTurnAnimation("Walk", {"root", "head"}, 10.f);
    ASSERT_TRUE(combiner->add(walk, State::kOverride, State::kNone, State::kPlaying));
    zuMatrix44f* first = at(kSec);
    const int calls = turnOf(walk, 0)->calls() + turnOf(walk, 1)->calls();
    // One request per track. The second update at the same time must return the same array and
    // leave this count as it is.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(at(kSec), first);
    EXPECT_EQ(turnOf(walk, 0)->calls() + turnOf(walk, 1)->calls(), calls);
    EXPECT_TRUE(combiner->getCacheValid());
    EXPECT_EQ(combiner->getCacheTime(), kSec);
    at(2 * kSec);
    EXPECT_EQ(turnOf(walk, 0)->calls(), 2);
}

TEST_F(CombinerFixture, NoStatesLeavesTheCacheUntouched)
{
    // A time that the test never asks for, so any write to the cache time would show.
    combiner->setCacheTime(-5);
    zuMatrix44f* m = at(kSec);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(combiner->getCacheTime(), -5);
    // Unbound bones keep their rest translation without rotation.
    EXPECT_EQ(m[2].m[3][0], body->getBoneTranslation(2)->x);
    EXPECT_EQ(m[2].m[0][0], 1.f);
    EXPECT_EQ(m[2].m[0][3], 0.f);
    EXPECT_EQ(m[2].m[3][3], 1.f);
}

TEST_F(CombinerFixture, SingleStateUsesHintsAndBlendingUsesTheShortForms)
{
    auto walk = makeTurnAnimation("Walk", {"root"}, 10.f, 4 * kSec, 10.f);
    walk->setUseAnimationTranslationBool(0, true); // no mask yet: stays off
    ASSERT_TRUE(combiner->add(walk, State::kOverride, State::kNone, State::kPlaying));
    EXPECT_NEAR(degrees(kSec, 0), 20.f, 0.1);
    EXPECT_EQ(turnOf(walk, 0)->hintCalls, 1);
    EXPECT_EQ(turnOf(walk, 0)->shortCalls, 0);
    // The source wrote its answer into the hint it was given, and the entry keeps it to pass on at
    // the next evaluation.
    EXPECT_EQ(stack(0)->get(0)->getLastKeyframe(), zuTestTurnSource::kHintAnswer);
    // The translation is the bone's rest translation.
    EXPECT_EQ(at(kSec)[0].m[3][0], body->getBoneTranslation(0)->x);

    auto wave = makeTurnAnimation("Wave", {"root"}, 90.f);
    ASSERT_TRUE(combiner->addManual(wave, State::kPlaying, 0));
    // A manual transition is not advanced by updates; the ratio stays where the caller puts it. At
    // 2 s Walk is at 10 + 2 x 10 = 30 degrees, and half way from there to 90 is 60.
    state(1)->setCurrentBlendRatio(0.5f);
    at(2 * kSec);
    EXPECT_EQ(turnOf(walk, 0)->hintCalls, 1);
    EXPECT_EQ(turnOf(walk, 0)->shortCalls, 1);
    EXPECT_EQ(turnOf(wave, 0)->shortCalls, 1);
    EXPECT_NEAR(degreesOf(combiner->getAnimationCacheMatrixArray()[0]), 60.f, 0.1);
}

// An animation whose bones all turn about z from 0 to `degrees` over two
// seconds, by key frames.
zuSmartPointer<zuAnimation> makeKeyedTurn(const char* name, zuAnimationHierarchy* body, float degrees)
{
    auto a = make<zuAnimation>(name);
    for (int b = 0; b < body->getBoneCount(); ++b) {
        auto s =
            makeSequence({0, 2}, zuTransformSequence::TRANSLATION | zuTransformSequence::QUATERNION_ROTATION,
                         zuTransformSequence::REPEAT);
        // Just the second key is written; the first stays as the sequence was made, without a
        // turn. The angle at t seconds is then degrees x t / 2, for example 80 x 0.25 = 20 at half
        // a second.
        const zuQuaternionf end = aboutZ(degrees);
        s->setQuaternion(1, &end);
        auto t = make<zuAnimationTrack>(body->getBoneName(b));
        t->setSource(s);
        a->addTrack(t, false);
    }
    a->setDuration(2 * kSec);
    return a;
}

// A combiner updated from inside another one's blended evaluation (by a
// source of the outer one) blends with storage of its own: both poses are
// those each gives on its own.
TEST_F(CombinerFixture, CombinerUpdatedWhileAnotherBlendsKeepsBothPoses)
{
    zuTestNestingSource::zezRegister();
    auto inner = make<zuAnimationCombiner>("inner");
    ASSERT_TRUE(inner->configure(body));
    ASSERT_TRUE(
        inner->add(makeKeyedTurn("Sway", body, 60.f), State::kOverride, State::kNone, State::kPlaying));
    ASSERT_TRUE(inner->addManual(makeKeyedTurn("Lean", body, -60.f), State::kPlaying, 0));
    inner->getAnimationStateList()->get(1)->setCurrentBlendRatio(0.5f);
    ASSERT_TRUE(inner->addManual(makeKeyedTurn("Roll", body, 40.f), State::kPlaying, 0));
    inner->getAnimationStateList()->get(2)->setCurrentBlendRatio(0.5f);
    ClockedTraversal innerClock;

    auto nesting = make<zuAnimation>("Nesting");
    auto track = make<zuAnimationTrack>("head");
    auto source = zuAdopt(
        static_cast<zuTestNestingSource*>(zuTestNestingSource::getClassMetaSafe()->createInstance(nullptr)));
    source->angle = 90.f;
    source->inner = inner;
    // This clock stays at 1 s, so the inner pose does not depend on the time of the outer update
    // that triggers it.
    source->innerClock = innerClock.at(kSec);
    track->setSource(source);
    nesting->addTrack(track, false);
    nesting->setDuration(kSec);
    ASSERT_TRUE(
        combiner->add(makeKeyedTurn("Walk", body, 80.f), State::kOverride, State::kNone, State::kPlaying));
    // The second state is what makes the outer combiner blend and so call the short form that
    // starts the nested update. With Nesting alone the hint form would be used and the inner
    // combiner would stay idle.
    ASSERT_TRUE(combiner->addManual(nesting, State::kPlaying, 0));
    state(1)->setCurrentBlendRatio(0.5f);

    const zuMatrix44f* outer = at(kSec / 2);
    // Walk at a quarter of its turn (20 degrees); the head half way to 90.
    EXPECT_NEAR(degreesOf(outer[0]), 20.f, 0.01);
    // 20 + 0.5 x (90 - 20) = 55. Storage shared with the nested update would let the inner pose
    // overwrite this one half way through.
    EXPECT_NEAR(degreesOf(outer[5]), 55.f, 0.01);
    // The inner one at one second: 30 and -30 blended to 0, then 20 half way.
    for (int b = 0; b < body->getBoneCount(); ++b)
        EXPECT_NEAR(degreesOf(inner->getAnimationCacheMatrixArray()[b]), 10.f, 0.01) << "bone " << b;
}

TEST_F(CombinerFixture, BlendedPoseFollowsStackChangesBetweenUpdates)
{
    auto walk = makeTurnAnimation("Walk", {"root", "head"}, 10.f);
    auto wave = makeTurnAnimation("Wave", {"root"}, 90.f);
    auto nod = makeTurnAnimation("Nod", {"head", "root"}, 40.f);
    ASSERT_TRUE(combiner->add(walk, State::kOverride, State::kNone, State::kPlaying));
    ASSERT_TRUE(combiner->addManual(wave, State::kPlaying, 0));
    state(1)->setCurrentBlendRatio(0.5f);
    // Half way from 10 to 90 is 50, while the head has Walk alone and stays at 10. Each later step
    // moves the clock on by a second, so that the changed stacks are evaluated again.
    EXPECT_NEAR(degrees(kSec, 0), 50.f, 0.01);
    EXPECT_NEAR(degreesOf(at(kSec)[5]), 10.f, 0.01);

    ASSERT_TRUE(combiner->addManual(nod, State::kPlaying, 0));
    state(2)->setCurrentBlendRatio(0.5f);
    // States apply in stack order, each over the result so far: the root goes 10, 50, then half
    // way to 40, which is 45. The head goes from 10 half way to 40, which is 25.
    EXPECT_NEAR(degrees(2 * kSec, 0), 45.f, 0.01);
    EXPECT_NEAR(degreesOf(at(2 * kSec)[5]), 25.f, 0.01);

    ASSERT_TRUE(combiner->remove(wave.get()));
    EXPECT_NEAR(degrees(3 * kSec, 0), 25.f, 0.01);

    // A base index set by hand, then recomputed.
    combiner->setBoneListBase(0, 1);
    // With base 1, evaluation starts at Nod, which then counts in full whatever its ratio: 40
    // degrees. Recomputing puts the base back on Walk, the override, and gives 10 + 0.5 x 30 = 25
    // again.
    EXPECT_NEAR(degrees(4 * kSec, 0), 40.f, 0.01);
    combiner->recomputeBoneListBases();
    EXPECT_NEAR(degrees(5 * kSec, 0), 25.f, 0.01);
}

TEST_F(CombinerFixture, RemovalLeavesAnOverrideSurvivor)
{
    auto a = makeTurnAnimation("A", {"root"}, 0.f);
    auto b = makeTurnAnimation("B", {"root", "head"}, 0.f);
    auto c = makeTurnAnimation("C", {"head"}, 0.f);
    ASSERT_TRUE(combiner->add(a, State::kOverride, State::kNone, State::kPlaying));
    ASSERT_TRUE(combiner->add(b, State::kBlend, State::kManual, State::kPlaying));
    ASSERT_TRUE(combiner->add(c, State::kBlend, State::kManual, State::kPlaying));
    EXPECT_FALSE(combiner->remove(make<zuAnimationState>().get()));
    auto stranger = makeTurnAnimation("D", {"root"}, 0.f);
    EXPECT_FALSE(combiner->remove(stranger.get()));
    ASSERT_TRUE(combiner->remove(a.get()));
    EXPECT_EQ(stack(0)->getCount(), 1);
    // Two states remain, neither an override, and their modes are left alone. The promotion comes
    // when the next removal leaves C as the sole survivor.
    EXPECT_EQ(state(0)->getCombineMode(), State::kBlend);
    ASSERT_TRUE(combiner->remove(combiner->getAnimationState(b)));
    ASSERT_EQ(combiner->getCurrentAnimationCount(), 1);
    EXPECT_EQ(state(0)->getCombineMode(), State::kOverride);
    EXPECT_EQ(stack(0)->getCount(), 0);
    EXPECT_EQ(combiner->getBoneListBase(5), 0);

    ASSERT_TRUE(combiner->add(a, State::kBlend, State::kManual, State::kPlaying));
    EXPECT_TRUE(combiner->removeAll());
    // The second call finds nothing to remove and reports that with false.
    EXPECT_FALSE(combiner->removeAll());
    EXPECT_EQ(stack(5)->getCount(), 0);
    EXPECT_FALSE(combiner->getCacheValid());
}

TEST_F(CombinerFixture, PooledStatesComeBackWithTheirDefaults)
{
    auto a = makeTurnAnimation("A", {"root"}, 0.f);
    ASSERT_TRUE(combiner->add(a, State::kOverride, State::kNone, State::kPlaying));
    State* s = state(0);
    // Dirties fields that adding an animation might not set, so a recycled state or entry that was
    // not reset would show them below. The pointer s belongs to the removed state, so the values
    // are read through a new lookup.
    s->setPlaySpeed(3.f, kSec);
    s->setIsCycleMatchTarget(true);
    s->setCurrentBlendRatio(0.7f);
    stack(0)->get(0)->setReflect(2);
    ASSERT_TRUE(combiner->removeAll());
    ASSERT_TRUE(combiner->add(a, State::kBlend, State::kEaseIn, State::kPlaying));
    State* again = state(0);
    EXPECT_FLOAT_EQ(again->getTimeScale(), 1.f);
    EXPECT_EQ(again->getTimeBias(), 0);
    EXPECT_FALSE(again->getIsCycleMatchTarget());
    EXPECT_FLOAT_EQ(again->getCurrentBlendRatio(), 0.f);
    EXPECT_TRUE(again->getNew());
    EXPECT_EQ(stack(0)->get(0)->getReflect(), -1);
    EXPECT_EQ(stack(0)->get(0)->getLastKeyframe(), 1);
}

TEST_F(CombinerFixture, SecondAddAndRemoveCycleAllocatesNothing)
{
    auto a = makeTurnAnimation("A", {"root", "l_arm", "head"}, 0.f);
    auto b = makeTurnAnimation("B", {"root", "r_arm"}, 30.f);
    auto cycle = [&](int64_t t) {
        combiner->add(a, State::kOverride, State::kNone, State::kPlaying);
        combiner->add(b, State::kBlend, State::kEaseIn, State::kPlaying);
        at(t);
        // The second update falls inside the fade of B, a third of its 1 s, so the cycle covers
        // blending as well as starting a state.
        at(t + kSec / 10);
        combiner->remove(b.get());
        combiner->removeAll();
    };
    // The first cycle may allocate, as it fills the pools and buffers. Counting starts after it,
    // so the second cycle has to manage with what is already there.
    cycle(0);
    AllocationCount count;
    cycle(kSec);
    EXPECT_EQ(count.count(), 0u);
}

TEST(AnimationStateClock, LongRunningHostKeepsStepPrecision)
{
    registerAnimationTestClasses();
    auto s = make<zuAnimationState>();
    const int64_t month = 30LL * 24 * 3600 * kSec;
    s->setAnimationTime(0, month);
    s->updateLocalTime(month + kSec);
    // One step of 2^18 ns at most; a single-precision clock is off by ~60 ms here.
    EXPECT_NEAR(double(s->getLocalTime()), double(kSec), double(1 << 18));
    // Changing the speed needs the current time so that the local time does not jump: it still
    // reads 1 s right after the change. The next second then counts double, giving 1 + 2 = 3 s.
    s->setPlaySpeed(2.f, month + kSec);
    s->updateLocalTime(month + kSec);
    EXPECT_NEAR(double(s->getLocalTime()), double(kSec), double(1 << 18));
    s->updateLocalTime(month + 2 * kSec);
    EXPECT_NEAR(double(s->getLocalTime()), double(3 * kSec), double(1 << 19));
}

TEST(AnimationStateClock, KeyframeTimeWrapsIntoTheCycle)
{
    registerAnimationTestClasses();
    auto a = make<zuAnimation>("A");
    a->setDuration(2 * kSec);
    a->setStartTime(kSec / 2);
    auto s = make<zuAnimationState>();
    // The 99 is a marker: without an animation the call returns 0 and must not write to the cycle
    // number.
    uint64_t cycle = 99, duration = 0;
    EXPECT_EQ(s->getLocalKeyframeTime(cycle, duration), 0); // no animation
    EXPECT_EQ(cycle, 99u);
    s->configure(a, State::kOverride, State::kNone, State::kPlaying);
    s->setLocalTime(5 * kSec + kSec / 2);
    // 5.5 s less two whole cycles of 2 s is 1.5 s, which lies within the cycle that runs from the
    // start time of 0.5 s to 2.5 s. Hence cycle number 2.
    EXPECT_EQ(s->getLocalKeyframeTime(cycle, duration), kSec / 2 + kSec);
    EXPECT_EQ(cycle, 2u);
    EXPECT_EQ(duration, uint64_t(2 * kSec));
    s->cacheCycleTime();
    EXPECT_EQ(s->getCachedCycleTime(), kSec / 2 + kSec);
    EXPECT_EQ(s->getCachedCycleNumber(), 2u);
}

// ---- files ----------------------------------------------------------------------------------------

TEST_F(CombinerFixture, CombinerWithStatesRoundTripsThroughZUB)
{
    zuZezRegisterForZUBFiles();
    auto walk = makeTurnAnimation("Walk", {"root", "head"}, 10.f);
    auto wave = make<zuAnimation>("Wave");
    auto t = make<zuAnimationTrack>("head");
    t->setConstantQuaternion(Qel::Math::zuVec4f(0.f, 0.f, 0.f, 1.f));
    wave->addTrack(t, false);
    ASSERT_TRUE(combiner->add(walk, State::kOverride, State::kNone, State::kPlaying, 2));
    ASSERT_TRUE(
        combiner->addDynamic(wave, State::kBlend, State::kEaseIn, State::kPlaying, 5, 0.f, 1.f, kSec, 0));
    at(kSec);
    // Set after the update, which would otherwise replace it with the ratio of the fade, so that
    // the file holds a known value.
    state(1)->setCurrentBlendRatio(0.25f);

    auto out = make<zuZUBFile>();
    out->addObject(combiner);
    std::string bytes;
    ASSERT_EQ(out->writeToMemory(bytes), 1) << out->getLastError();
    auto in = make<zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size(), zuAnimationCombiner::getClassMetaSafe()), 1)
        << in->getLastError();
    // A raw pointer to an object reached through the file's entry, so the file object stays in
    // scope until the last check.
    auto* back = zuAnimationCombiner::dynamicCast(in->getEntry(0)->getObject());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getCurrentAnimationCount(), 2);
    State* s = back->getAnimationStateList()->get(1);
    EXPECT_EQ(std::string(s->getAnimation()->getName()), "Wave");
    EXPECT_FLOAT_EQ(s->getCurrentBlendRatio(), 0.25f);
    EXPECT_EQ(s->getTransitionMode(), State::kEaseIn);
    EXPECT_EQ(back->getBoneInfoList(5)->getCount(), 2);
    // Compares addresses: the stack entry has to refer to the very state in the state list, not to
    // a second copy read from the file.
    EXPECT_EQ(back->getBoneInfoList(5)->get(1)->getAnimationState(), s);
    EXPECT_EQ(back->getBoneInfoList(5)->get(1)->getPriority(), 5);
    EXPECT_EQ(back->getBoneListBase(5), 0);
    EXPECT_TRUE(back->configured());
    EXPECT_NE(back->getBoneMatrixArray(), nullptr);
    EXPECT_EQ(back->getAnimationCacheMatrixArrayLength(), 6);
    // It plays on: the same blend as the original at the next time.
    ClockedTraversal clock2;
    // The combiner read back gets a clock of its own. By 2 s the 1 s fade begun at 1 s is
    // complete, so both heads should show Wave's constant rotation.
    const float original = degreesOf(combiner->update(clock.at(2 * kSec), nullptr)[5]);
    EXPECT_NEAR(degreesOf(back->update(clock2.at(2 * kSec), nullptr)[5]), original, 1e-3);
}

} // namespace
} // namespace sgtest
