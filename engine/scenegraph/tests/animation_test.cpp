/*
 * Checks how an animation's tracks are matched by name to the bones of a hierarchy, and how the
 * resulting binding is then swapped and reflected for mirrored playback. Most binding tests build
 * a hierarchy and an animation with the fixture, bind them, and compare the whole per-bone state
 * as vectors indexed by bone. A binding obtained through bind lives in its animation's binding
 * list, so the raw pointers used here need that animation alive. Further tests cover transition
 * definitions, which refer to a base animation without owning it, and round trips through ZUB
 * files in memory.
 */
#include "animation_fixture.h"

#include <string>

namespace sgtest {

// These two lists are the hierarchy's entire own state; the round-trip test below reads bone count
// and names back from them.
ZU_CLASS(zuTestBoneHierarchy, zuAnimationHierarchy, Qel::Core::ZU_CONCRETE, ZU_FIELD(names).created(),
         ZU_FIELD(parents).created())

namespace {

using Qel::Core::zuZUBFile;
using RT = zuAnimationBinding::ReflectionType;

// Entry i is the track that drives bone i, or -1 when the bone is unbound. Comparing whole vectors
// also catches changes to bones a test did not mean to touch.
std::vector<int> trackIndexes(const zuAnimationBinding* b)
{
    std::vector<int> v;
    for (int i = 0; i < b->getBoneCount(); ++i) v.push_back(b->getBoneTrackIndex(i));
    return v;
}

// Entry i is the plane code of bone i: -1 for none, 0 for PlaneYZ, 1 for PlaneXZ, 2 for PlaneXY.
std::vector<int> reflections(const zuAnimationBinding* b)
{
    std::vector<int> v;
    for (int i = 0; i < b->getBoneCount(); ++i) v.push_back(b->getBoneReflectionType(i));
    return v;
}

// ---- tracks and names -------------------------------------------------------------

TEST(AnimationTracks, IndexMatchesCaseExactlyWhileTrackByNameIgnoresCase)
{
    auto a = makeAnimation("Walk", {"root", "l_arm", "Head"});
    EXPECT_EQ(a->getTrackIndex("Head"), 2);
    EXPECT_EQ(a->getTrackIndex("head"), -1);
    // The two lookups differ on purpose: "HEAD" finds track 2 here, while getTrackIndex above
    // refuses "head". Binding follows the exact rule.
    EXPECT_EQ(a->getAnimationTrack("HEAD"), a->getAnimationTrack(2));
    EXPECT_EQ(a->getAnimationTrack("neck"), nullptr);
    EXPECT_EQ(a->getTrackName(1), std::string("l_arm"));
    EXPECT_EQ(a->getTrackName(3), nullptr);
}

TEST(AnimationTracks, TranslationMaskFollowsAddedAndRemovedTracks)
{
    auto a = makeAnimation("Walk", {"root", "l_arm"});
    EXPECT_EQ(a->getUseAnimationTransBoolArray(), nullptr);
    a->setUseAnimationTranslationBool(0, true); // no mask: nothing changes
    EXPECT_FALSE(a->getUseAnimationTranslationBool(0));
    EXPECT_EQ(a->getUseAnimationTransBoolArray(), nullptr);

    // The first track added with true brings the mask into being, and the two tracks already there
    // must read as false in it.
    a->addTrack(makeTrack("r_arm"), true);
    a->addTrack(makeTrack("head"), false);
    const bool expected[] = {false, false, true, false};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a->getUseAnimationTranslationBool(i), expected[i]) << i;

    // Later flags have to move down with their tracks: r_arm goes from 2 to 1 and takes its true
    // along, head from 3 to 2. Index 3 is then past the end, so the last removal fails.
    ASSERT_TRUE(a->removeTrack(1));
    EXPECT_EQ(a->getTrackCount(), 3);
    EXPECT_TRUE(a->getUseAnimationTranslationBool(1));
    EXPECT_FALSE(a->getUseAnimationTranslationBool(2));
    EXPECT_FALSE(a->removeTrack(3));
}

// ---- binding by name ------------------------------------------------------------------

TEST(AnimationBinding, BindsBonesByExactTrackName)
{
    auto h = makeBody();
    auto a = makeAnimation("Wave", {"R_ARM", "l_arm", "root"});
    zuAnimationBinding* b = nullptr;
    EXPECT_EQ(a->bind(h, b), 2);
    ASSERT_NE(b, nullptr);
    // Bone 0 (root) gets track 2 and bone 1 (l_arm) track 1. Bone 3 stays at -1 because "R_ARM"
    // differs from "r_arm" in case, which also leaves track 0 without a bone.
    EXPECT_EQ(trackIndexes(b), (std::vector<int>{2, 1, -1, -1, -1, -1}));
    EXPECT_EQ(b->getBindCount(), 2);
    EXPECT_EQ(b->getBoneIndexOfTrack(1), 1);
    EXPECT_EQ(b->getBoneIndexOfTrack(0), -1);
    EXPECT_EQ(a->getAnimationTrack(b, 0), a->getAnimationTrack(2));
    EXPECT_EQ(a->getAnimationTrack(b, 3), nullptr);

    // Binding the same hierarchy again must hand back the existing binding rather than append a
    // second one.
    zuAnimationBinding* again = nullptr;
    EXPECT_EQ(a->bind(h, again), 2);
    EXPECT_EQ(again, b);
    EXPECT_EQ(a->getBindingList()->getCount(), 1);
}

TEST(AnimationBinding, NothingBoundKeepsNoBinding)
{
    auto h = makeBody();
    auto a = makeAnimation("Other", {"tail", "wing"});
    // A non-null starting value, never dereferenced, proves that the call itself writes null when
    // no bone matches.
    zuAnimationBinding* b = reinterpret_cast<zuAnimationBinding*>(&b);
    EXPECT_EQ(a->createAndAppendNewBinding(h, b), 0);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(a->getBindingList()->getCount(), 0);
    EXPECT_EQ(a->getAnimationTrack(h.get(), 0), nullptr);
}

TEST(AnimationBinding, ConfigureStartsEveryBoneUnboundAndRefusesASecondHierarchy)
{
    auto h = makeBody();
    auto b = make<zuAnimationBinding>();
    EXPECT_FALSE(b->configure(nullptr));
    ASSERT_TRUE(b->configure(h));
    EXPECT_EQ(trackIndexes(b), std::vector<int>(6, -1));
    // A binding keeps its first hierarchy: the second is refused and the old pointer stays. A
    // hierarchy without bones is refused as well, as is null.
    EXPECT_FALSE(b->configure(makeBody()));
    EXPECT_EQ(b->getHierarchy(), h.get());

    auto empty = makeHierarchy({});
    EXPECT_FALSE(make<zuAnimationBinding>()->configure(empty));
}

TEST(AnimationBinding, RemovingATrackRebindsByName)
{
    auto h = makeBody();
    auto a = makeAnimation("Wave", {"root", "l_arm", "r_arm", "head"});
    zuAnimationBinding* b = nullptr;
    a->bind(h, b);
    ASSERT_TRUE(a->removeTrack(1));
    // Without l_arm the tracks are root 0, r_arm 1 and head 2, so the indexes held for r_arm and
    // head must drop by one. The existing binding is updated in place, and b stays usable.
    EXPECT_EQ(trackIndexes(b), (std::vector<int>{0, -1, -1, 1, -1, 2}));
    EXPECT_EQ(b->getBindCount(), 3);
}

// ---- reflection codes and swaps ---------------------------------------------------------

TEST(AnimationBinding, ReflectionCodesReadBackAsTypes)
{
    auto h = makeBody();
    auto b = make<zuAnimationBinding>();
    b->configure(h);
    EXPECT_FALSE(b->isReflected());
    EXPECT_EQ(b->getBoneReflectionType(0), -1);
    const int types[] = {-1, zuAnimationBinding::PlaneYZ, zuAnimationBinding::PlaneXZ,
                         zuAnimationBinding::PlaneXY};
    for (int bone = 0; bone < 4; ++bone) b->setBoneReflectionType(bone, types[bone]);
    EXPECT_TRUE(b->isReflected());
    EXPECT_EQ(reflections(b), (std::vector<int>{-1, 0, 1, 2, -1, -1}));
    b->setBoneReflectionType(9, zuAnimationBinding::PlaneXY); // outside: ignored
    // Clearing the codes does not clear the reflected state: each bone reads -1, yet isReflected
    // stays true until removeSwapsAndReflections is called.
    b->removeReflections();
    EXPECT_EQ(reflections(b), std::vector<int>(6, -1));
    EXPECT_TRUE(b->isReflected());
    b->removeSwapsAndReflections();
    EXPECT_FALSE(b->isReflected());
}

TEST(AnimationBinding, SwapListKeepsBoneZeroAndSurvivesReplays)
{
    auto h = makeBody();
    auto a = makeAnimation("Wave", {"root", "l_arm", "r_arm", "head"});
    zuAnimationBinding* b = nullptr;
    a->bind(h, b);
    ASSERT_TRUE(b->swapAndReflectBones("root", "head", zuAnimationBinding::PlaneXZ));
    ASSERT_TRUE(b->reflectBone(1, zuAnimationBinding::PlaneYZ));
    // Binding by name gives {0, 1, -1, 2, -1, 3}; exchanging bones 0 and 5 turns that into the
    // vector here. Reflecting bone 1 alone moves no track.
    const std::vector<int> swapped{3, 1, -1, 2, -1, 0};
    EXPECT_EQ(trackIndexes(b), swapped);
    const int32_t* s = b->getChainSwapList()->getData();
    // Each operation takes three entries: two bones stored as -(bone + 1), then the plane code.
    // Root and head, 0 and 5, become -1, -6 with code 1; bone 1 reflected alone is paired with
    // itself as -2, -2 with code 0. The offset keeps bone 0 distinct, since plain negation would
    // leave it 0.
    EXPECT_EQ(std::vector<int>(s, s + 6), (std::vector<int>{-1, -6, 1, -2, -2, 0}));

    b->applySwapListToBinding();
    b->applySwapListToBinding();
    EXPECT_EQ(trackIndexes(b), swapped);
    EXPECT_EQ(reflections(b), (std::vector<int>{1, 0, -1, -1, -1, 1}));

    // The new track has index 4, so binding by name gives {0, 1, 4, 2, -1, 3}. Replaying the list
    // then exchanges bones 0 and 5 again, and the reflection codes must come out as before.
    a->addTrack(makeTrack("l_hand"), false); // rebinds by name and replays
    EXPECT_EQ(trackIndexes(b), (std::vector<int>{3, 1, 4, 2, -1, 0}));
    EXPECT_EQ(reflections(b), (std::vector<int>{1, 0, -1, -1, -1, 1}));
}

TEST(AnimationBinding, ChainsExchangeBoneByBone)
{
    auto h = makeBody();
    auto a = makeAnimation("Wave", {"l_arm", "l_hand", "r_arm", "r_hand"});
    zuAnimationBinding* b = nullptr;
    a->bind(h, b);
    ASSERT_TRUE(b->swapAndReflectChains("l_arm", "r_arm", zuAnimationBinding::PlaneYZ));
    // The chains are walked in step: l_arm with r_arm, then l_hand with r_hand. The start {-1, 0,
    // 1, 2, 3, -1} so becomes {-1, 2, 3, 0, 1, -1}.
    EXPECT_EQ(trackIndexes(b), (std::vector<int>{-1, 2, 3, 0, 1, -1}));
    EXPECT_EQ(reflections(b), (std::vector<int>{-1, 0, 0, 0, 0, -1}));
    // The chain from root covers the whole body, so code 2 replaces the earlier 0 and also reaches
    // the unbound root and head. Track indexes stay put, as nothing is exchanged.
    ASSERT_TRUE(b->reflectChain("root", zuAnimationBinding::PlaneXY));
    EXPECT_EQ(trackIndexes(b), (std::vector<int>{-1, 2, 3, 0, 1, -1}));
    EXPECT_EQ(reflections(b), std::vector<int>(6, 2));
}

TEST(AnimationBinding, UnknownBonesChangeNothing)
{
    auto h = makeBody();
    auto a = makeAnimation("Wave", {"l_arm", "r_arm"});
    zuAnimationBinding* b = nullptr;
    a->bind(h, b);
    EXPECT_FALSE(b->swapAndReflectBones("l_arm", "tail", zuAnimationBinding::PlaneYZ));
    EXPECT_FALSE(b->reflectBone("tail", zuAnimationBinding::PlaneYZ));
    EXPECT_FALSE(b->swapAndReflectChains("tail", "r_arm", zuAnimationBinding::PlaneYZ));
    // Bone 6 is one past the last, the nearest index that must be refused.
    EXPECT_FALSE(b->reflectChain(6, zuAnimationBinding::PlaneYZ));
    EXPECT_FALSE(b->swapAndReflectBones(-1, 0, zuAnimationBinding::PlaneYZ));
    EXPECT_EQ(trackIndexes(b), (std::vector<int>{-1, 0, -1, 1, -1, -1}));
    EXPECT_FALSE(b->isReflected());
    // Refused calls must not leave even an empty swap list behind.
    EXPECT_EQ(b->getChainSwapList(), nullptr);

    // With no hierarchy configured there are no bone names to resolve, so the named call fails and
    // reflect answers 0.
    auto unbound = make<zuAnimationBinding>();
    EXPECT_FALSE(unbound->reflectBone("l_arm", zuAnimationBinding::PlaneYZ));
    EXPECT_EQ(unbound->reflect(zuAnimationBinding::PlaneYZ), 0);
}

// ---- mirror conventions ---------------------------------------------------------------

struct MirrorCase {
    // Doubles as the generated test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // The first name becomes the root and the others its children. The same list names the tracks,
    // so before mirroring each bone's track index equals its bone index.
    std::vector<const char*> bones;
    int pairs;                  // what reflect(type) answers
    std::vector<int> swappedTo; // per bone, the bone whose track it gets
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the struct's raw bytes.
void PrintTo(const MirrorCase& c, std::ostream* os) { *os << c.name; }

class MirrorConventions : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorConventions, StrictWinnerIsApplied)
{
    const MirrorCase& c = GetParam();
    std::vector<std::pair<const char*, int>> bones;
    for (const char* n : c.bones) bones.emplace_back(n, bones.empty() ? -1 : 0);
    auto h = makeHierarchy(bones);
    auto a = makeAnimation("Mirror", c.bones);
    zuAnimationBinding* b = nullptr;
    // The result counts bound bones, not mirrored pairs, so it is the full bone count even where
    // no pair is found.
    ASSERT_EQ(a->bindReflected(h, b, zuAnimationBinding::PlaneYZ), int(c.bones.size()));
    std::vector<int> expected;
    // Bone and track indexes coincide at the start, so the source bone's number can be compared
    // directly as a track index.
    for (int from : c.swappedTo) expected.push_back(from);
    EXPECT_EQ(trackIndexes(b), expected);
    EXPECT_EQ(b->isReflected(), c.pairs > 0);
    zuAnimationBinding* reflected = nullptr;
    EXPECT_EQ(a->getReflectedBinding(h, reflected) >= 0, c.pairs > 0);
    if (c.pairs > 0) {
        EXPECT_EQ(b->reflect(zuAnimationBinding::PlaneYZ), 0) << "already reflected";
    }
}

// A naming convention is applied only if it finds strictly more pairs than the others. In
// tie_gives_nothing the prefix and suffix forms find one pair each, so nothing is swapped. L_Arm
// with r_arm in the first case shows that pairing ignores case, unlike binding by name.
INSTANTIATE_TEST_SUITE_P(
    Bindings, MirrorConventions,
    ::testing::Values(
        MirrorCase{"prefix_l_r", {"pelvis", "l_leg", "r_leg", "L_Arm", "r_arm"}, 2, {0, 2, 1, 4, 3}},
        MirrorCase{"left_right_anywhere", {"spine", "armLeft", "armRight", "head"}, 1, {0, 2, 1, 3}},
        MirrorCase{"suffix_l_r", {"hip", "leg_l", "leg_r", "foot_l", "foot_r"}, 2, {0, 2, 1, 4, 3}},
        MirrorCase{"tie_gives_nothing", {"hip", "l_leg", "r_leg", "arm_l", "arm_r"}, 0, {0, 1, 2, 3, 4}},
        MirrorCase{"no_pairs", {"hip", "spine", "head"}, 0, {0, 1, 2}}),
    [](const ::testing::TestParamInfo<MirrorCase>& i) { return std::string(i.param.name); });

TEST(AnimationBinding, UnpairedRightBoneIsReflectedInPlace)
{
    auto h = makeHierarchy({{"root", -1}, {"l_arm", 0}, {"r_arm", 0}, {"r_eye", 0}});
    auto a = makeAnimation("Look", {"root", "l_arm", "r_arm", "r_eye"});
    zuAnimationBinding* b = nullptr;
    a->bind(h, b);
    // testIdentifiers only counts pairs; the binding is still unreflected afterwards.
    EXPECT_EQ(b->testIdentifiers("l_", "r_", true), 1);
    EXPECT_FALSE(b->isReflected());
    EXPECT_EQ(b->reflect("l_", "r_", true, zuAnimationBinding::PlaneXZ), 1);
    // The arms exchange tracks 1 and 2, while r_eye, having no l_eye, keeps track 3 but still gets
    // the plane code. The answer above is 1 because it counts pairs, not the three reflected
    // bones. Root carries neither prefix and stays at -1.
    EXPECT_EQ(trackIndexes(b), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(reflections(b), (std::vector<int>{-1, 1, 1, 1}));
}

// ---- transitions ------------------------------------------------------------------------

TEST(AnimationTransitions, DefinitionNamesItsBaseWithoutHoldingIt)
{
    auto walk = make<zuAnimation>("Walk");
    auto run = make<zuAnimation>("Run");
    // The count is compared while the definition exists and again after it is gone, so neither
    // taking a reference nor dropping one too many goes unnoticed.
    const int before = walk->getRefCount();
    {
        auto d = make<zuAnimationTransitionDefinition>();
        auto p = make<zuAnimationTransitionParams>();
        p->configure(0.0f, 1.0f, 500, 20);
        d->configure(walk, p);
        EXPECT_EQ(walk->getRefCount(), before);
        run->getTransitionDefinitionList()->append(d);
        EXPECT_TRUE(run->hasTransitionDefinitionFrom(walk));
        EXPECT_FALSE(walk->hasTransitionDefinitionFrom(run));
        EXPECT_TRUE(run->removeTransitionDefinition(d));
        EXPECT_FALSE(run->hasTransitionDefinitionFrom(walk));
    }
    EXPECT_EQ(walk->getRefCount(), before);

    auto point = make<zuAnimationTransitionPoint>();
    point->configure(200, 0.25f, 0.75f, 1000, 40);
    // No params object was passed in; the point makes its own from the values given to configure.
    ASSERT_NE(point->getTransitionParams(), nullptr);
    EXPECT_EQ(point->getTransitionParams()->getEndRatio(), 0.75f);
    EXPECT_EQ(point->getTransitionParams()->getTargetStartTime(), 40);
}

// ---- files ----------------------------------------------------------------------------------

TEST(AnimationFiles, AnimationWithBindingsAndTransitionsRoundTrips)
{
    zuZezRegisterForZUBFiles();
    auto h = makeBody();
    auto walk = makeAnimation("Walk", {"root", "l_arm", "r_arm"});
    auto wave = makeAnimation("Wave", {"l_arm", "l_hand"});
    // Added with true and a qx of 0.5, so that both the translation mask and the track's own data
    // have a non-default value to check after reading.
    wave->addTrack(makeTrack("head", 0.5f), true);
    wave->setPriority(7);
    wave->setDuration(2000000000);
    zuAnimationBinding* b = nullptr;
    wave->bindReflected(h, b, zuAnimationBinding::PlaneXZ);
    b->swapAndReflectBones(0, 5, zuAnimationBinding::PlaneXY);
    auto d = make<zuAnimationTransitionDefinition>();
    d->configure(walk);
    d->addTransitionPoint(make<zuAnimationTransitionPoint>());
    wave->getTransitionDefinitionList()->append(d);
    auto list = make<zuAnimationList>();
    // The base animation goes into the same list as the definition that names it, letting the read
    // definition be checked against the read walk, back->get(0).
    list->append(walk);
    list->append(wave);

    auto out = make<zuZUBFile>();
    out->addObject(list);
    std::string bytes;
    ASSERT_EQ(out->writeToMemory(bytes), 1) << out->getLastError();
    auto in = make<zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size(), zuAnimationList::getClassMetaSafe()), 1)
        << in->getLastError();
    // The cast result is a raw pointer into what the file object read, so `in` has to outlive the
    // checks below.
    auto* back = zuAnimationList::dynamicCast(in->getEntry(0)->getObject());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getCount(), 2);
    zuAnimation* w = back->get(1);
    EXPECT_EQ(std::string(w->getName()), "Wave");
    EXPECT_EQ(w->getPriority(), 7);
    EXPECT_EQ(w->getDuration(), 2000000000);
    EXPECT_TRUE(w->getUseAnimationTranslationBool(2));
    EXPECT_EQ(w->getAnimationTrack(2)->getConstantQuaternion()->x, 0.5f);
    ASSERT_EQ(w->getBindingList()->getCount(), 1);
    zuAnimationBinding* rb = w->getBindingList()->get(0);
    // Compared with the live binding rather than fixed numbers: the automatic mirroring and the
    // later swap of bones 0 and 5 must both survive.
    EXPECT_EQ(trackIndexes(rb), trackIndexes(b));
    EXPECT_EQ(reflections(rb), reflections(b));
    EXPECT_EQ(rb->getHierarchy()->getBoneCount(), 6);
    EXPECT_EQ(std::string(rb->getHierarchy()->getBoneName(4)), "r_hand");
    ASSERT_EQ(w->getTransitionDefinitionList()->getCount(), 1);
    // Pointer equality matters here: the reference must resolve to the walk in the read list, not
    // to a second copy.
    EXPECT_EQ(w->getTransitionDefinitionList()->get(0)->getBaseAnimation(), back->get(0));
    EXPECT_EQ(w->getTransitionDefinitionList()->get(0)->getTransitionPointList()->getCount(), 1);
}

} // namespace
} // namespace sgtest

namespace sgtest {
namespace {

TEST(AnimationTransitions, BaseClearedWhenItsAnimationIsDestroyed)
{
    zuZezRegisterForZUBFiles();
    auto run = make<zuAnimation>("Run");
    auto walk = make<zuAnimation>("Walk");
    auto d = make<zuAnimationTransitionDefinition>();
    d->configure(walk);
    run->getTransitionDefinitionList()->append(d);
    // The copy must be told of the base's destruction in its own right, so it is checked
    // separately from d.
    auto copy = zuAdopt(static_cast<zuAnimationTransitionDefinition*>(d->createCopy()));
    ASSERT_EQ(copy->getBaseAnimation(), walk.get());

    // Read back from a file holding both: the read base is watched too.
    auto list = make<zuAnimationList>();
    list->append(walk);
    list->append(run);
    auto out = make<Qel::Core::zuZUBFile>();
    out->addObject(list);
    std::string bytes;
    ASSERT_EQ(out->writeToMemory(bytes), 1);
    auto in = make<Qel::Core::zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size(), zuAnimationList::getClassMetaSafe()), 1);
    zuSmartPointer<zuAnimationList> back = zuAnimationList::dynamicCast(in->getEntry(0)->getObject());
    zuSmartPointer<zuAnimationTransitionDefinition> readDef =
        back->get(1)->getTransitionDefinitionList()->get(0);
    in = nullptr;
    // The smart pointers above keep the list and definition alive now that the file object is
    // released, and the base must still resolve.
    ASSERT_EQ(readDef->getBaseAnimation(), back->get(0));

    // The list and the output file go first because they can keep walk alive; only then does
    // clearing walk destroy it and null the base in both d and its copy.
    list = nullptr;
    out = nullptr;
    walk = nullptr;
    EXPECT_EQ(d->getBaseAnimation(), nullptr);
    EXPECT_EQ(copy->getBaseAnimation(), nullptr);
    // The read walk is held by its list alone, so removing it there destroys it, while readDef
    // keeps the definition alive to be examined.
    back->remove(0);
    EXPECT_EQ(readDef->getBaseAnimation(), nullptr);
}

} // namespace
} // namespace sgtest
