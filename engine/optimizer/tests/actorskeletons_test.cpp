// Skeleton optimisation, actor rebinding and skin compiling on the
// animation database made in code.
#include "actor_pass.h"
#include "skinned_character.h"

#include <zuopt/zuCompileActorSkins.h>
#include <zuopt/zuOptimizeActorSkeletons.h>
#include <zuopt/zuRebindActors.h>

#include <zucore/zuMatrixAttrs.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuCompiledGraph.h>
#include <zusg/zuJoint.h>

namespace {

using namespace animfx;
using actorpass::newPass;
using Qel::Core::zuAdopt;
using Qel::Core::zuIntList;
using Qel::Math::zuVec4f;
using Qel::Opt::zuCompileActorSkins;
using Qel::Opt::zuOptimizeActorSkeletons;
using Qel::Opt::zuRebindActors;
using Qel::Sg::zuActor;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationCombiner;
using Qel::Sg::zuAnimationTrack;
using Qel::Sg::zuSkeleton;

// Lists a select's palette in entry order: the position is the index a vertex stores, the value is
// the joint it stands for. {0, 0, 1} means that entry 2 leads to joint 1.
std::vector<int> paletteOf(const Qel::Sg::zuBlendMatrixSelect* select)
{
    std::vector<int> out;
    for (int i = 0; i < select->getBlendMatrixIndexCount(); ++i)
        out.push_back(select->getBlendMatrixIndex(i));
    return out;
}

// The joint number of each bone, in bone order. A plain bone, which no vertex can be blended with,
// shows as -1.
std::vector<int> jointsOf(const zuSkeleton* s)
{
    std::vector<int> out;
    for (int b = 0; b < s->getBoneCount(); ++b) out.push_back(s->getBoneInfo(b)->getBlendMatrixIndex());
    return out;
}

std::vector<std::string> bonesOf(const zuSkeleton* s)
{
    std::vector<std::string> out;
    for (int b = 0; b < s->getBoneCount(); ++b) out.push_back(s->getBoneName(b));
    return out;
}

// Track names in track order, with a "+" after those that take their translation from the
// animation. One comparison thus checks the order, the names and the translation flag together.
std::vector<std::string> tracksOf(const zuAnimation* a)
{
    std::vector<std::string> out;
    for (int t = 0; t < a->getTrackCount(); ++t)
        out.push_back(std::string(a->getTrackName(t)) + (a->getUseAnimationTranslationBool(t) ? "+" : ""));
    return out;
}

// The playback without the poses of one bone.
Playback without(Playback playback, const std::string& bone)
{
    // The playback was passed by value, so the erasing touches only this copy. A pose that has no
    // such bone is left as it is.
    for (Pose& pose : playback) pose.bones.erase(bone);
    return playback;
}

// Plays the animation on a new actor with a new combiner on the skeleton
// (a combiner keeps the last pose of bones the animation does not drive).
Playback playFresh(AnimatedCharacters& c, zuAnimation* animation)
{
    zuSmartPointer<zuAnimationCombiner> combiner = optest::make<zuAnimationCombiner>("Probe");
    // Configured for the skeleton as it is now, so a playback made after a pass fits the new bone
    // count.
    EXPECT_TRUE(combiner->configure(c.skeleton));
    zuSmartPointer<zuActor> probe = optest::make<zuActor>("probe");
    probe->configure(combiner, c.database);
    return playActor(probe, animation, c.skin);
}

// Both animations played on an actor and through their tracks.
struct Playbacks {
    // Reference playbacks, all taken in the constructor. Build this before running a pass, because
    // expectSame() plays the same animations again on the changed database and compares the two.
    Playback walk, wave, walkTracks, waveTracks;
    explicit Playbacks(AnimatedCharacters& c)
        : walk(playFresh(c, c.walk)), wave(playFresh(c, c.wave)),
          walkTracks(playTracks(c.walk, c.skeleton, c.skin)),
          waveTracks(playTracks(c.wave, c.skeleton, c.skin))
    {}
    // A copy of the references with one bone dropped from all four. It is needed when a pass
    // removes that bone, since the later playbacks no longer hold a pose for it.
    Playbacks without(const std::string& bone) const
    {
        Playbacks p = *this;
        // The leading :: is needed: inside the struct the plain name finds this member, which
        // hides the free function that takes a Playback.
        for (Playback* b : {&p.walk, &p.wave, &p.walkTracks, &p.waveTracks}) *b = ::without(*b, bone);
        return p;
    }
    // Replays both animations on a new actor and through their tracks, then compares with the
    // stored references. A tolerance of 0 demands identical results, for passes that must not
    // recompute any pose.
    void expectSame(AnimatedCharacters& c, float tolerance) const
    {
        EXPECT_TRUE(playsTheSame(walk, playFresh(c, c.walk), tolerance)) << "Walk on an actor";
        EXPECT_TRUE(playsTheSame(wave, playFresh(c, c.wave), tolerance)) << "Wave on an actor";
        EXPECT_TRUE(playsTheSame(walkTracks, playTracks(c.walk, c.skeleton, c.skin), tolerance))
            << "Walk's tracks";
        EXPECT_TRUE(playsTheSame(waveTracks, playTracks(c.wave, c.skeleton, c.skin), tolerance))
            << "Wave's tracks";
    }
};

// The head turns by constant rotations in both animations (no sources), so
// that the neck and its child are static.
void makeHeadStatic(AnimatedCharacters& c)
{
    // Clearing the source removes the keys, and the constant quaternion then holds the rotation.
    // The angles differ, 20 degrees in Walk and -35 in Wave, so a fold that used one animation's
    // head rotation for the other would show in the playbacks.
    for (zuAnimation* a : {c.walk.get(), c.wave.get()}) {
        zuAnimationTrack* head = a->getAnimationTrack(a->getTrackIndex("head"));
        head->setSource(nullptr);
        const zuQuaternionf q = turn(a == c.walk ? 20.0f : -35.0f, zuVec3f(1, 0, 1));
        head->setConstantQuaternion(zuVec4f(q.x, q.y, q.z, q.w));
    }
    // The neck leans in Walk.
    const zuQuaternionf lean = turn(30.0f, zuVec3f(0, 0, 1));
    // With the neck turned, the head's place relative to the spine is no longer the sum of two
    // rest translations, so folding the neck away has to change the head's translation in Walk
    // too.
    c.walk->getAnimationTrack(c.walk->getTrackIndex("neck"))
        ->setConstantQuaternion(zuVec4f(lean.x, lean.y, lean.z, lean.w));
}

// Makes a pass with its two steps switched separately, so that a test can run joint conversion or
// bone removal alone.
zuSmartPointer<zuOptimizeActorSkeletons> skeletonPass(bool convert, bool remove)
{
    zuSmartPointer<zuOptimizeActorSkeletons> pass = newPass<zuOptimizeActorSkeletons>();
    pass->setConvertUnusedJointsToBones(convert);
    pass->setRemoveUnusedBones(remove);
    return pass;
}

// ---- joints to bones ----------------------------------------------------------------------------

TEST(OptimizeActorSkeletons, AnUnreferencedJointBecomesABoneAndJointsRenumber)
{
    AnimatedCharacters c;
    const Playbacks before(c);
    // Copied by value, since the pass rewrites the skeleton's array of inverse joint matrices and
    // a kept pointer could then show another joint's matrix.
    const zuMatrix44f hipsBind = *c.skeleton->getInverseJointMatrix(0),
                      headBind = *c.skeleton->getInverseJointMatrix(2);
    EXPECT_TRUE(skeletonPass(true, false)->applyInfo(c.database));

    // Joint 1 (the spine) drives no vertex: the head's joint 2 becomes 1.
    EXPECT_EQ(jointsOf(c.skeleton), (std::vector<int>{-1, 0, -1, -1, 1}));
    EXPECT_EQ(c.skeleton->getJointCount(), 2);
    ASSERT_EQ(c.skeleton->getInvJointArrayCount(), 2);
    // The array closes up along with the numbers: the hips keep slot 0 and the head's matrix moves
    // from slot 2 to slot 1. Tolerance 0, as the matrices are moved and not computed again.
    EXPECT_TRUE(c.skeleton->getInverseJointMatrix(0)->equals(hipsBind, 0));
    EXPECT_TRUE(c.skeleton->getInverseJointMatrix(1)->equals(headBind, 0));
    // The palette was {0, 1, 2}. It keeps its length, so the indices stored in the vertices stay
    // valid: entry 2 now leads to the head's new joint 1, and entry 1, which no vertex names,
    // falls back to 0.
    EXPECT_EQ(paletteOf(c.bodyPalette), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(c.skeleton->getBoneCount(), 5); // every plain bone is kept: animated or under one
    before.expectSame(c, 1e-5f);
}

// One change to the fixture, made before the pass runs, and the joints it should leave. Joint 1 of
// the spine is the one in question: {-1, 0, -1, -1, 1} means it was converted, {-1, 0, 1, -1, 2}
// that it stayed.
struct UseCase {
    const char* name;
    std::function<void(AnimatedCharacters&)> change;
    std::vector<int> joints; // each bone's joint after the pass
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of UseCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const UseCase& c, std::ostream* os) { *os << c.name; }

// A geometry under the skin's root (no palette) whose vertices name entry 1.
void addLooseGeometry(AnimatedCharacters& c)
{
    auto loose = skinned::makeGeometry("loose", skinned::makeTriangleAttr(skinned::makeVertices(
                                                    {{{1.0f}, {1}}, {{1.0f}, {1}}, {{1.0f}, {1}}}, 1)));
    Qel::Sg::zuGroup::dynamicCast(c.skin->getSkinnedGraph())->appendChild(loose);
}

// A joint node "spine" in the skin whose blending matrix a vertex-blend list
// holds at entry `entry`, over a geometry naming entry 0; `placed`: the
// list's matrix is the joint's.
void addBlendList(AnimatedCharacters& c, bool placed)
{
    zuSmartPointer<Qel::Utils::zuMatrixObject> matrix = zuAdopt(Qel::Utils::zuMatrixObject::_instantiate());
    zuSmartPointer<Qel::Sg::zuJoint> joint = optest::make<Qel::Sg::zuJoint>("spine");
    // The matrix object is the only link between the list and the skeleton: the list holds
    // matrices and no joint numbers, so the pass has to find the joint node that has the same
    // object as its blending matrix.
    joint->setBlendingMatrix(matrix);
    zuSmartPointer<Qel::Attrs::zuVertexBlendMatrixListAttr> list =
        zuAdopt(Qel::Attrs::zuVertexBlendMatrixListAttr::_instantiate());
    list->setMatrixCount(1);
    if (placed)
        list->setMatrix(0, matrix);
    else
        list->setMatrix(0, zuAdopt(Qel::Utils::zuMatrixObject::_instantiate()));
    zuSmartPointer<Qel::Sg::zuAttrSet> set = optest::make<Qel::Sg::zuAttrSet>("blendList");
    set->appendAttr(list);
    // Each vertex has one weight of 1 on entry 0, the only entry in the list.
    set->appendChild(skinned::makeGeometry("listed", skinned::makeTriangleAttr(skinned::makeVertices(
                                                         {{{1.0f}, {0}}, {{1.0f}, {0}}, {{1.0f}, {0}}}, 1))));
    auto* root = Qel::Sg::zuGroup::dynamicCast(c.skin->getSkinnedGraph());
    root->appendChild(joint);
    root->appendChild(set);
}

// Both blend list cases expect the same joints, though for different reasons: joint 1 is the only
// one the fixture leaves unreferenced, so keeping the spine and keeping every joint look alike
// here.
const UseCase kUseCases[] = {
    {"NoSelectAboveReferencesNothing", addLooseGeometry, {-1, 0, -1, -1, 1}},
    {"AVertexBlendListReferencesItsJoints",
     [](AnimatedCharacters& c) { addBlendList(c, true); },
     {-1, 0, 1, -1, 2}},
    {"AnUnplacedListMatrixKeepsEveryJoint",
     [](AnimatedCharacters& c) { addBlendList(c, false); },
     {-1, 0, 1, -1, 2}},
    {"IndicesPastThePaletteIgnored",
     [](AnimatedCharacters& c) {
         // A palette of one entry that names joint 1. The vertices below hold 7, 200 and 1, all
         // past its only valid index 0, so none of them reaches the spine and its joint is still
         // converted.
         auto odd = skinned::makeSelect("short", {1});
         odd->appendChild(
             skinned::makeGeometry("far", skinned::makeTriangleAttr(skinned::makeVertices(
                                              {{{1.0f}, {7}}, {{1.0f}, {200}}, {{1.0f}, {1}}}, 1))));
         Qel::Sg::zuGroup::dynamicCast(c.skin->getSkinnedGraph())->appendChild(odd);
     },
     {-1, 0, -1, -1, 1}},
    {"APaletteNamingTheJointKeepsIt",
     [](AnimatedCharacters& c) {
         // Entry 1 of this palette is joint 1, and the first vertex names entry 1. That single
         // vertex is enough to keep the spine's joint; the other two go through entry 0 to joint
         // 2.
         auto select = skinned::makeSelect("spinePalette", {2, 1});
         select->appendChild(
             skinned::makeGeometry("spineSkin", skinned::makeTriangleAttr(skinned::makeVertices(
                                                    {{{1.0f}, {1}}, {{1.0f}, {0}}, {{1.0f}, {0}}}, 1))));
         Qel::Sg::zuGroup::dynamicCast(c.skin->getSkinnedGraph())->appendChild(select);
     },
     {-1, 0, 1, -1, 2}},
};

class JointUse : public testing::TestWithParam<UseCase> {};

TEST_P(JointUse, KeepsReferencedJoints)
{
    AnimatedCharacters c;
    GetParam().change(c);
    EXPECT_TRUE(skeletonPass(true, false)->applyInfo(c.database));
    EXPECT_EQ(jointsOf(c.skeleton), GetParam().joints);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(OptimizeActorSkeletons, JointUse, testing::ValuesIn(kUseCases),
                         [](const testing::TestParamInfo<UseCase>& info) { return info.param.name; });

TEST(OptimizeActorSkeletons, SkeletonsDisagreeingOnAJointAreLeftAlone)
{
    AnimatedCharacters c;
    zuSmartPointer<zuSkeleton> other =
        zuAdopt(static_cast<zuSkeleton*>(c.skeleton->createCopy(Qel::Core::kCopyDeep)));
    // The copy swaps the joints of the spine and the head. Joint 1 now means the spine in one
    // skeleton and the head in the other, so no single renumbering of the shared palettes would
    // suit both.
    other->getBoneInfo(2)->setBlendMatrixIndex(2);
    other->getBoneInfo(4)->setBlendMatrixIndex(1);
    c.database->getSkeletonList()->append(other);
    // Leaving the joints alone is not a failure: the pass still returns true, and both the
    // skeleton and the palette keep their numbers.
    EXPECT_TRUE(skeletonPass(true, false)->applyInfo(c.database));
    EXPECT_EQ(jointsOf(c.skeleton), (std::vector<int>{-1, 0, 1, -1, 2}));
    EXPECT_EQ(paletteOf(c.bodyPalette), (std::vector<int>{0, 1, 2}));
}

// ---- bone removal -------------------------------------------------------------------------------

TEST(OptimizeActorSkeletons, AStaticBoneIsFoldedIntoItsChildAndRemoved)
{
    AnimatedCharacters c;
    makeHeadStatic(c);
    // The neck is about to be removed, so its own poses are taken out of the references. The
    // remaining bones have to end up where they were.
    const Playbacks before = Playbacks(c).without("neck");
    EXPECT_TRUE(skeletonPass(false, true)->applyInfo(c.database));

    EXPECT_EQ(bonesOf(c.skeleton), (std::vector<std::string>{"root", "hips", "spine", "head"}));
    // The head moves from index 4 to 3 and hangs from the neck's former parent, the spine at 2.
    // The bone select that draws the hat has to follow to 3, or the hat would leave the head.
    EXPECT_EQ(c.skeleton->getParent(3), 2);
    EXPECT_EQ(c.hatSelect->getMatrixIndex(), 3);
    // The neck's track is gone and the head's now carries its own translation. Walk's "tail" track
    // names no bone of this skeleton and is kept as it is.
    EXPECT_EQ(tracksOf(c.walk), (std::vector<std::string>{"hips+", "spine", "head+", "tail"}));
    EXPECT_EQ(tracksOf(c.wave), (std::vector<std::string>{"hips+", "spine", "head+"}));
    // The head's new rest translation is the sum of both old ones, 0.4 for the neck and 0.2 for
    // the head. Walk's lean is not part of it; that goes into Walk's track.
    EXPECT_TRUE(c.skeleton->getBoneTranslation(3)->equals(zuVec3f(0, 0.6f, 0), 1e-6f));
    // The database's combiner, configured again for the smaller skeleton,
    // still plays Walk.
    ASSERT_EQ(c.combiner->getCurrentAnimationCount(), 1);
    EXPECT_EQ(c.combiner->getAnimationStateList()->get(0)->getAnimation(), c.walk.get());
    EXPECT_EQ(c.combiner->getBoneCount(), 4);
    before.expectSame(c, 1e-5f);
}

TEST(OptimizeActorSkeletons, ABoneWithTwoChildrenFoldsIntoBoth)
{
    AnimatedCharacters c;
    makeHeadStatic(c);
    ASSERT_TRUE(c.database->insertBone(c.skeleton, "jaw", 3, zuVec3f(0.1f, 0, 0.05f)));
    ASSERT_EQ(bonesOf(c.skeleton),
              (std::vector<std::string>{"root", "hips", "spine", "neck", "jaw", "head"}));
    // The jaw, a second child of the neck, stays by its flag.
    c.skeleton->getBoneInfo(5)->setParentIndex(3);
    c.skeleton->getBoneInfo(4)->setFlags(zuOptimizeActorSkeletons::kKeepBoneFlag);
    const Playbacks before = Playbacks(c).without("neck");
    // Both steps run here. The spine's joint is converted as well, yet the spine stays, because it
    // is animated.
    EXPECT_TRUE(skeletonPass(true, true)->applyInfo(c.database));

    EXPECT_EQ(bonesOf(c.skeleton), (std::vector<std::string>{"root", "hips", "spine", "jaw", "head"}));
    EXPECT_EQ(c.skeleton->getParent(3), 2);
    EXPECT_EQ(c.skeleton->getParent(4), 2);
    // The jaw needs a translating track of its own, since Walk's lean also moves it away from its
    // rest place under the spine. Like the head, it ends with one in both animations.
    EXPECT_EQ(tracksOf(c.walk), (std::vector<std::string>{"hips+", "spine", "head+", "tail", "jaw+"}));
    EXPECT_EQ(tracksOf(c.wave), (std::vector<std::string>{"hips+", "spine", "head+", "jaw+"}));
    before.expectSame(c, 1e-5f);
}

struct KeptCase {
    const char* name;
    std::function<void(AnimatedCharacters&)> change;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

// The neck is the bone in question throughout. The first case leaves the head keyed; the others
// make the head static, which alone would let the neck be removed, and then add one reason to keep
// it.
const KeptCase kKeptCases[] = {
    {"AKeyedChildKeepsItsParent", [](AnimatedCharacters&) {}},
    {"FlagSixtyFourKeepsTheBone",
     [](AnimatedCharacters& c) {
         makeHeadStatic(c);
         c.skeleton->getBoneInfo(3)->setFlags(64);
     }},
    {"ABoneSelectDrawingWithTheBoneKeepsIt",
     [](AnimatedCharacters& c) {
         makeHeadStatic(c);
         // Bone 3 is the neck. A select that draws with its matrix would have nothing to point at
         // once the bone was gone.
         c.hatSelect->setMatrixIndex(3);
     }},
    {"AKeyedBoneStays",
     [](AnimatedCharacters& c) {
         makeHeadStatic(c);
         // The neck is keyed in Wave only and stays constant in Walk. Keys in a single animation
         // are enough to keep the bone.
         c.wave->addTrack(optest::make<zuAnimationTrack>("neck").get(), false);
         c.wave->getAnimationTrack(c.wave->getTrackIndex("neck"))
             ->setSource(makeSequence(Qel::Sg::zuTransformSequence::QUATERNION_ROTATION, {0, 1}, {}, {}));
     }},
    {"ABoneOfTwoSkeletonsStays",
     [](AnimatedCharacters& c) {
         makeHeadStatic(c);
         c.database->getSkeletonList()->append(
             zuAdopt(static_cast<zuSkeleton*>(c.skeleton->createCopy(Qel::Core::kCopyDeep))));
     }},
};

class KeptBones : public testing::TestWithParam<KeptCase> {};

TEST_P(KeptBones, StayInTheSkeleton)
{
    AnimatedCharacters c;
    GetParam().change(c);
    const Playbacks before(c);
    EXPECT_TRUE(skeletonPass(false, true)->applyInfo(c.database));
    EXPECT_EQ(bonesOf(c.skeleton), (std::vector<std::string>{"root", "hips", "spine", "neck", "head"}));
    // Tolerance 0: where the neck stays, the animations must not have been touched either, so a
    // fold that was begun and then given up would fail here.
    before.expectSame(c, 0);
}

INSTANTIATE_TEST_SUITE_P(OptimizeActorSkeletons, KeptBones, testing::ValuesIn(kKeptCases),
                         [](const testing::TestParamInfo<KeptCase>& info) { return info.param.name; });

// Reaches the pass's fold of one child.
struct Fold : zuOptimizeActorSkeletons {
    static bool push(zuOptimizeActorSkeletons* pass, zuAnimation* a, const char* parent, const char* child,
                     zuSkeleton* s)
    {
        // Naming the member through Fold satisfies the access check for a protected member, while
        // the resulting pointer still has the base class's type. It can therefore be called on a
        // pass that is not a Fold.
        return (pass->*(&Fold::pushBoneDown))(a, parent, child, s);
    }
};

TEST(OptimizeActorSkeletons, EveryKeyOfAKeyedChildStartsFromTheOriginalRestTranslation)
{
    AnimatedCharacters c;
    const zuQuaternionf lean = turn(30.0f, zuVec3f(0, 0, 1));
    c.walk->getAnimationTrack(c.walk->getTrackIndex("neck"))
        ->setConstantQuaternion(zuVec4f(lean.x, lean.y, lean.z, lean.w));
    auto* original = AnimatedCharacters::sequenceOf(c.walk, "head");
    std::vector<zuQuaternionf> keys;
    // The quaternions are copied out before the fold, so that the expected matrices and the check
    // of the original sequence at the end do not depend on what the fold writes.
    for (int k = 0; k < original->getKeyFrameCount(); ++k) keys.push_back(*original->getQuaternion(k));

    zuSmartPointer<zuOptimizeActorSkeletons> pass = skeletonPass(true, true);
    // Calls the fold directly, because the whole pass would not get this far: a keyed child such
    // as this head makes it keep the neck.
    ASSERT_TRUE(Fold::push(pass, c.walk, "neck", "head", c.skeleton));

    auto* folded = AnimatedCharacters::sequenceOf(c.walk, "head");
    ASSERT_NE(folded, original); // the track edits its own copy
    EXPECT_TRUE(c.walk->getUseAnimationTranslationBool(c.walk->getTrackIndex("head")));
    EXPECT_TRUE(c.skeleton->getBoneTranslation(4)->equals(zuVec3f(0, 0.2f, 0), 0)); // the rest stays
    // P is the neck's local matrix, its 30 degree lean with the rest translation of 0.4.
    zuMatrix44f P;
    lean.getMatrix(P);
    P.setTranslation(zuVec3f(0, 0.4f, 0));
    ASSERT_EQ(folded->getKeyFrameCount(), int(keys.size()));
    for (int k = 0; k < folded->getKeyFrameCount(); ++k) {
        zuMatrix44f M, expected;
        keys[size_t(k)].getMatrix(M);
        M.setTranslation(zuVec3f(0, 0.2f, 0));
        // The child's matrix comes first in the product. The head's rest of 0.2 is turned by the
        // lean and added to 0.4, giving a height of about 0.573 and a sideways shift of about 0.1,
        // the same for each key. A key that started from the previous key's result instead of from
        // 0.2 would land at a height of about 0.846.
        expected.multiply(M, P);
        EXPECT_TRUE(folded->getTranslation(k)->equals(expected.getTranslation(), 1e-6f)) << k;
        zuMatrix44f got;
        folded->getQuaternion(k)->getMatrix(got);
        got.setTranslation(*folded->getTranslation(k));
        EXPECT_TRUE(got.equals(expected, 1e-5f)) << k;
    }
    // The original keys are untouched.
    EXPECT_EQ(original->getTranslationCount(), 0);
    // Exact comparison through the dot product: between quaternions of equal length it reaches the
    // squared length only if the two are the same.
    for (int k = 0; k < original->getKeyFrameCount(); ++k)
        EXPECT_EQ(original->getQuaternion(k)->dot(keys[size_t(k)]), keys[size_t(k)].dot(keys[size_t(k)]))
            << k;
}

TEST(OptimizeActorSkeletons, OnlyAnimationDatabasesAreOptimized)
{
    AnimatedCharacters c;
    zuSmartPointer<zuOptimizeActorSkeletons> pass = skeletonPass(true, true);
    EXPECT_FALSE(pass->applyInfo(c.actorInfo));
    EXPECT_FALSE(pass->canOptimize(static_cast<Qel::Core::zuInfo*>(c.sceneInfo)));
    EXPECT_TRUE(pass->canOptimize(static_cast<Qel::Core::zuInfo*>(c.database)));
    // Still three joints. Had the database been optimised, the spine's would have been converted
    // and two would remain, so the refused calls changed nothing.
    EXPECT_EQ(c.skeleton->getJointCount(), 3);
}

// ---- rebinding ----------------------------------------------------------------------------------

// The bone matrices of the actor's current animation at 20 times from 0.
std::vector<zuMatrix44f> playCurrent(zuActor* actor)
{
    std::vector<zuMatrix44f> out;
    zuSmartPointer<Qel::Sg::zuCommonTraversal> t = zuAdopt(Qel::Sg::zuCommonTraversal::_instantiate());
    // The traversal takes the time set in the loop, which makes two runs comparable.
    t->setUserTimeState(true);
    for (int k = 0; k < 20; ++k) {
        // Steps of a tenth of a second, from 0 to 1.9 seconds. Multiplying before dividing keeps
        // the division from rounding the step itself.
        t->setTimeAsLong(int64_t(k) * kSecond / 10);
        // With the cache off, the matrices are worked out for this time and not taken from an
        // earlier update.
        actor->setActorCacheUsed(false);
        actor->updateAnimation(t);
        // Starts at 1, leaving out the root. The fixture's five bones give 4 matrices for each
        // time, 80 in all.
        for (int b = 1; b < actor->getBoneCount(); ++b) out.push_back(*actor->getBoneMatrix(unsigned(b)));
    }
    return out;
}

struct RebindCase {
    const char* name;
    bool useReflected;
    bool playing; // the old combiner plays Walk
};

void PrintTo(const RebindCase& c, std::ostream* os) { *os << c.name; }

const RebindCase kRebindCases[] = {
    {"Plain", false, true},
    {"ReflectedWithoutAMirror", true, true},
    {"NothingPlaying", false, false},
};

class Rebind : public testing::TestWithParam<RebindCase> {};

TEST_P(Rebind, SharersShareOneNewCombiner)
{
    const RebindCase& r = GetParam();
    // Two separate sets of characters: the expected matrices come from the reference, so playing
    // it does not disturb the combiner that is about to be replaced in the other.
    AnimatedCharacters fixture, reference;
    AnimatedCharacters& c = fixture;
    if (!r.playing) c.combiner->removeAll();
    const std::vector<zuMatrix44f> before = playCurrent(reference.one);

    zuSmartPointer<zuRebindActors> pass = newPass<zuRebindActors>();
    pass->setUseReflected(r.useReflected);
    EXPECT_TRUE(pass->applyInfo(c.actorInfo));

    zuAnimationCombiner* fresh = c.one->getCombiner();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, c.combiner.get());
    // Both actors shared one combiner before, and they must share its replacement. One new
    // combiner for each actor would make the list count below 2.
    EXPECT_EQ(c.two->getCombiner(), fresh);
    ASSERT_EQ(c.actorInfo->getCombinerList()->getCount(), 1);
    EXPECT_EQ(c.actorInfo->getCombinerList()->get(0), fresh);
    EXPECT_TRUE(fresh->configured());
    EXPECT_EQ(fresh->getAnimationHierarchy(), c.skeleton.get());
    if (!r.playing) {
        // With nothing playing there is no pose to compare; the new combiner just has to be
        // configured and empty.
        EXPECT_EQ(fresh->getCurrentAnimationCount(), 0);
        return;
    }
    ASSERT_EQ(fresh->getCurrentAnimationCount(), 1);
    EXPECT_EQ(fresh->getAnimationStateList()->get(0)->getAnimation(), c.walk.get());
    const std::vector<zuMatrix44f> after = playCurrent(c.one);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(after[i].equals(before[i], 1e-6f)) << i;
}

INSTANTIATE_TEST_SUITE_P(RebindActors, Rebind, testing::ValuesIn(kRebindCases),
                         [](const testing::TestParamInfo<RebindCase>& info) { return info.param.name; });

TEST(RebindActors, ActorsOfDifferentCombinersGetOneEachAndOtherInfosAreRefused)
{
    AnimatedCharacters c;
    zuSmartPointer<zuAnimationCombiner> own = optest::make<zuAnimationCombiner>("Own");
    ASSERT_TRUE(own->configure(c.skeleton));
    own->add(c.wave, Qel::Sg::zuAnimationState::kOverride, Qel::Sg::zuAnimationState::kNone,
             Qel::Sg::zuAnimationState::kPlaying);
    // The second actor gets a combiner of its own that plays Wave, while the first keeps the
    // fixture's, which plays Walk. The third actor, added below, has none.
    c.two->setAnimationSystem(own);
    zuSmartPointer<zuActor> bare = optest::make<zuActor>("bare");
    c.actorInfo->getActorList()->append(bare);

    zuSmartPointer<zuRebindActors> pass = newPass<zuRebindActors>();
    EXPECT_FALSE(pass->applyInfo(c.database));
    EXPECT_FALSE(pass->canOptimize(static_cast<Qel::Core::zuInfo*>(c.database)));
    EXPECT_TRUE(pass->applyInfo(c.actorInfo));
    // Three actors but two entries: the list follows the order of the actors and gets nothing for
    // the one without a combiner, which is left without one and does not make the pass fail.
    ASSERT_EQ(c.actorInfo->getCombinerList()->getCount(), 2);
    EXPECT_EQ(c.one->getCombiner(), c.actorInfo->getCombinerList()->get(0));
    EXPECT_EQ(c.two->getCombiner(), c.actorInfo->getCombinerList()->get(1));
    EXPECT_EQ(c.two->getCombiner()->getAnimationStateList()->get(0)->getAnimation(), c.wave.get());
    EXPECT_EQ(bare->getAnimationSystem(), nullptr);
}

// ---- compiled skins -----------------------------------------------------------------------------

TEST(CompileActorSkins, EachSkinHoldsACompiledGraphAboveItsGraph)
{
    AnimatedCharacters c;
    // A skin without a graph. The pass has to step over it and leave its graph null, without
    // putting an empty compiled graph there.
    zuSmartPointer<Qel::Sg::zuSkin> empty = optest::make<Qel::Sg::zuSkin>("Empty");
    c.database->getSkinList()->append(empty);
    const Playbacks before(c);
    // Holds a reference to the old graph, so that it can be compared by address with the compiled
    // graph's child after the skin's own pointer has been replaced.
    zuSmartPointer<Qel::Sg::zuNode> graph = c.skin->getSkinnedGraph();

    zuSmartPointer<zuCompileActorSkins> pass = newPass<zuCompileActorSkins>();
    EXPECT_FALSE(pass->applyInfo(c.actorInfo));
    EXPECT_TRUE(pass->applyInfo(c.database));
    auto* compiled = Qel::Sg::zuCompiledGraph::dynamicCast(c.skin->getSkinnedGraph());
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled->getPriorStateUsage(), int(Qel::Sg::zuCompiledGraph::kUsedAndRestored));
    ASSERT_EQ(compiled->getChildCount(), 1);
    EXPECT_EQ(compiled->getChild(0), graph.get());
    EXPECT_EQ(empty->getSkinnedGraph(), nullptr);
    // Tolerance 0: the pass only puts a node above the graph, so no pose may change at all.
    before.expectSame(c, 0);
}

} // namespace

// ---- the passes in a script -----------------------------------------------------------------------

TEST(ActorPasses, RunFromAScriptOverTheFilesInfos)
{
    AnimatedCharacters c;
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager = optest::newManager();
    // The element type is spelled out because the three pointers have different types, from which
    // no common one could be deduced.
    for (Qel::Core::zuInfo* info :
         std::initializer_list<Qel::Core::zuInfo*>{c.database, c.actorInfo, c.sceneInfo})
        manager->getOptInterface()->getFile()->getInfoList()->append(info);
    bool result = false;
    // The five passes run in the order of their sections on the same infos, so the checks below
    // look at their combined result.
    const std::string out =
        optest::runScript(manager,
                          "[OPTIMIZE]\noptimizationCount = 5\nhierarchyCheck = false\n"
                          "[OPTIMIZATION1]\nname = zuOptimizeActorSkeletons\n"
                          "removeUnusedBones = false\n"
                          "[OPTIMIZATION2]\nname = zuRebindActors\n"
                          "[OPTIMIZATION3]\nname = zuScaleActors\nscale = 2.0\n"
                          "[OPTIMIZATION4]\nname = zuCreateActorBounds\nsampleRate = 0.5\n"
                          "scaleFactor = 1.5\n"
                          "[OPTIMIZATION5]\nname = zuCompileActorSkins\n",
                          nullptr, &result);
    EXPECT_TRUE(result) << out;
    EXPECT_EQ(manager->getOptManager()->getLastRunCounts().applied, 5) << out;
    // The script switches off bone removal only. The drop from three joints to two shows that
    // joint conversion is on unless a script says otherwise.
    EXPECT_EQ(c.skeleton->getJointCount(), 2);
    EXPECT_NE(c.one->getCombiner(), c.combiner.get());
    EXPECT_EQ(c.one->getCombiner(), c.two->getCombiner());
    // Bone 1, the hips, rests at twice its former height of 1 because of the scale of 2.0.
    EXPECT_TRUE(c.skeleton->getBoneTranslation(1)->equals(zuVec3f(0, 2, 0), 1e-6f));
    ASSERT_NE(Qel::Math::zuAABox::dynamicCast(c.one->getBound()), nullptr);
    EXPECT_NE(Qel::Sg::zuCompiledGraph::dynamicCast(c.skin->getSkinnedGraph()), nullptr);

    // A sampling interval below one nanosecond leaves the bounds pass
    // unconfigured.
    optest::runScript(manager, "[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                               "[OPTIMIZATION1]\nname = zuCreateActorBounds\nsampleRate = 1e-10\n");
    // 1e-10 seconds is a tenth of a nanosecond, so the pass is counted as not configured.
    EXPECT_EQ(manager->getOptManager()->getLastRunCounts().notConfigured, 1);
}
