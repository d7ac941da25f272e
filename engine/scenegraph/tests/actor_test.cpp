/*
 * Checks how actors play animations, draw a skin under bone matrices, share or leave the
 * combiner's bone cache, and come back from a file. ActorFixture builds one database, skeleton,
 * skin and combiner, and the actors made through actor() share them, so an animation set on one
 * poses the others too. Most tests draw with frame() and compare the recorded text, while the
 * skeleton's update counter shows how often the bones were computed. CompiledSkin builds on this
 * fixture and holds a compiled graph to the states drawn by a plain walk of the same nodes.
 */
#include "character_fixture.h"
#include "render_fixture.h"

namespace sgtest {

ZU_CLASS(zuCountingSkeleton, zuSkeleton, Qel::Core::ZU_CONCRETE)

namespace {

// A database "Hero" holding a counting skeleton root-a-b-c, the animation
// "Bend" turning a and c, an appearance "Plain" whose skin draws geometry
// under a bone select of bone 3, and actors on one shared combiner.
struct ActorFixture : TraversalFixture {
    void SetUp() override
    {
        TraversalFixture::SetUp();
        zuTestTurnSource::zezRegister();
        skeleton = makeCountingSkeleton();
        db = make<zuAnimationDatabase>("Hero");
        db->getSkeletonList()->append(skeleton);
        // Bone b gets no track and keeps its rest pose, so bone 3 shows its own turn as well as
        // one inherited from a, two levels up.
        bend = makeTurnAnimation("Bend", {"a", "c"}, 90.f);
        db->getAnimationList()->append(bend);
        skin = make<zuSkin>("body");
        auto select = make<zuModelViewMatrixBoneSelect>("hand");
        // Bone 3 is c, the end of the chain, so the matrix the skin is drawn with depends on each
        // animated bone.
        select->setMatrixIndex(3);
        select->appendChild(geometry("g"));
        skin->setSkinnedGraph(select);
        appearance = make<zuAppearance>("Plain");
        appearance->configure(skin);
        db->getAppearanceList()->append(appearance);
        combiner = make<zuAnimationCombiner>("Mixer");
        // The combiner is tied to the skeleton once, here; actor() then hands out the same
        // combiner each time.
        combiner->configure(skeleton);
    }
    // Actors from here differ only in name until the test gives them a placement, modifiers or an
    // animation.
    zuSmartPointer<zuActor> actor(const char* name)
    {
        auto a = make<zuActor>(name);
        a->configure(combiner, db);
        a->setAppearance(appearance);
        return a;
    }
    zuSmartPointer<zuCountingSkeleton> skeleton;
    zuSmartPointer<zuAnimationDatabase> db;
    zuSmartPointer<zuAnimation> bend;
    zuSmartPointer<zuSkin> skin;
    zuSmartPointer<zuAppearance> appearance;
    zuSmartPointer<zuAnimationCombiner> combiner;
};

TEST_F(ActorFixture, DrawsItsSkinWithTheBoneOverItsPlacement)
{
    auto hero = actor("hero");
    ASSERT_TRUE(hero->setAnimation("Bend"));
    zuMatrix44f place;
    // The bones move only in x and y, so the 100 in z can come from the placement alone.
    place.makeTranslation(0, 0, 100);
    hero->setTransform(&place);
    // Bone 3 = c x b x a: a and c turn 90 degrees about z (rest translations (i, 1, 0)), so
    // c's (3, 1) and b's (2, 1) turn to (-1, 3) and (-1, 2) on a's (1, 1).
    EXPECT_EQ(frame(hero), std::string("mv(-1,6,100) time geo:g ") + kFrameEnd);
    zuMatrix44f world;
    ASSERT_TRUE(hero->getBoneMatrixInWorldSpace(3, world));
    EXPECT_NEAR(world.getTranslation().x, -1.f, 1e-5f);
    // The bones are numbered 0 to 3, so 4 is the first index past the end and must be refused.
    EXPECT_FALSE(hero->getBoneMatrixInWorldSpace(4, world));
}

TEST_F(ActorFixture, TwoActorsSharingACombinerRunTheSkeletonOncePerFrame)
{
    auto one = actor("one"), two = actor("two");
    // Only the first actor is given the animation; the second follows through the shared combiner.
    one->setAnimation(bend);
    auto root = group({one, two});
    frame(root);
    EXPECT_EQ(skeleton->updates, 1);
    // Bones computed for one time serve both actors. Moving the clock makes them stale, and the
    // next frame adds one update, not two.
    t->setTime(kSec);
    frame(root);
    EXPECT_EQ(skeleton->updates, 2);
    EXPECT_FALSE(one->getActorCacheUsed());
    // The pointers are equal: without modifiers an actor reads the combiner's array itself and not
    // a copy.
    EXPECT_EQ(one->getBoneMatrixCacheArray(), combiner->getBoneMatrixArray());
}

TEST_F(ActorFixture, AModifierSwitchesAnActorToItsOwnCache)
{
    auto plain = actor("plain"), modified = actor("modified");
    plain->setAnimation(bend);
    auto lift = make<zuTransform>();
    zuMatrix44f up;
    up.makeTranslation(0, 50, 0);
    lift->setMatrix(&up);
    auto modifier = make<zuAnimationModifier>();
    // The modifier is attached to bone 3 only, and only in one actor, so the shared result must
    // stay free of it.
    modifier->configure(3, lift, zuAnimationModifier::kPost);
    modified->addModifier(modifier);
    auto root = group({plain, modified});
    frame(root);
    // The lift after c's turn, before b's and a's: (3, 51) turns to (-51, 3) on (0, 3).
    EXPECT_NEAR(modified->getBoneMatrix(3)->getTranslation().x, -51.f, 1e-4f);
    // The height is the same 6 as without the lift, since a's 90 degree turn carries the 50
    // upwards into x: -1 - 50 = -51.
    EXPECT_NEAR(modified->getBoneMatrix(3)->getTranslation().y, 6.f, 1e-4f);
    EXPECT_NEAR(plain->getBoneMatrix(3)->getTranslation().x, -1.f, 1e-4f);
    EXPECT_TRUE(modified->getActorCacheUsed());
    EXPECT_FALSE(plain->getActorCacheUsed());
    EXPECT_NE(modified->getBoneMatrixCacheArray(), combiner->getBoneMatrixArray());
    // One frame costs two updates here: one for the shared cache and one for the modified actor's
    // own.
    EXPECT_EQ(skeleton->updates, 2);
    modified->removeAllModifiers();
    t->setTime(kSec);
    frame(root);
    EXPECT_FALSE(modified->getActorCacheUsed());
    // From 2 to 3 is a single update for the new time, so both actors are back on the shared
    // cache.
    EXPECT_EQ(skeleton->updates, 3);
}

// Blend indices need not lie below the joint count: two inverse joints
// driving blend matrices 7 and 3 give blend arrays of eight.
TEST_F(ActorFixture, BlendIndicesPastTheJointCountReachTheirBlendMatrices)
{
    skeleton->getBoneInfo(1)->setBlendMatrixIndex(7);
    skeleton->getBoneInfo(3)->setBlendMatrixIndex(3);
    ASSERT_TRUE(skeleton->allocateInverseJointArray(2));
    // With identity inverse joints a blend matrix equals its bone's matrix, which is why the
    // comparisons below can be exact.
    const zuMatrix44f identity = zuMatrix44f::identity();
    skeleton->setInverseJointMatrix(0, &identity);
    skeleton->setInverseJointMatrix(1, &identity);
    // The fixture configured the combiner before the blend indices were set, so it is configured
    // again to size its arrays for index 7.
    ASSERT_TRUE(combiner->configure(skeleton));
    auto hero = actor("hero");
    ASSERT_TRUE(hero->setAnimation("Bend"));
    EXPECT_EQ(hero->getBlendMatrixCount(), 8);
    frame(hero);
    EXPECT_EQ(*hero->getBlendMatrix(7), *hero->getBoneMatrix(1));
    EXPECT_EQ(*hero->getBlendMatrix(3), *hero->getBoneMatrix(3));
    // The equalities above would also hold for matrices that were never filled; the -1 proves that
    // this one carries the animated pose.
    EXPECT_NEAR(hero->getBlendMatrix(3)->getTranslation().x, -1.f, 1e-5f);
}

TEST_F(ActorFixture, SegmentOverridesStayPairedAndMatchWithoutCase)
{
    // The graphs are added in the order b, a, c under names that sort as arm, cape, sword, so a
    // list that sorted its names but left its graphs in place would fail.
    auto b = make<zuNode>("b"), a = make<zuNode>("a"), c = make<zuNode>("c");
    appearance->addSegmentOverride("Sword", b);
    appearance->addSegmentOverride("arm", a);
    appearance->addSegmentOverride("Cape", c);
    ASSERT_EQ(appearance->getSegmentOverrideCount(), 3);
    // Names come back in lower case and in alphabetical order, whatever was passed in.
    const char* names[] = {"arm", "cape", "sword"};
    zuNode* graphs[] = {a, c, b};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(appearance->getSegmentOverrideName(i), names[i]);
        EXPECT_EQ(appearance->getSegmentOverrideGraphList()->get(i), graphs[i]);
    }
    EXPECT_TRUE(appearance->removeSegmentOverride("CAPE"));
    EXPECT_FALSE(appearance->removeSegmentOverride("cape"));
    // Slot 1 held the graph of cape. Finding sword's graph there shows that the graph list closed
    // up together with the names.
    EXPECT_EQ(appearance->getSegmentOverrideGraphList()->get(1), b.get());
}

TEST_F(ActorFixture, SegmentOverridesReplaceSegmentsOfTheSkinWhileDrawn)
{
    auto segment = make<zuSegment>("Blade");
    segment->appendChild(geometry("plain"));
    auto select = zuModelViewMatrixBoneSelect::dynamicCast(skin->getSkinnedGraph());
    select->appendChild(segment);
    // The override is spelled differently from the segment's "Blade", so the match must ignore
    // case.
    appearance->addSegmentOverride("BLADE", geometry("fire"));
    auto hero = actor("hero");
    // No animation is set, so the bones keep their rest translations: 1 + 2 + 3 = 6 in x and 1 + 1
    // + 1 = 3 in y. The segment's own child, geo:plain, must not appear.
    EXPECT_EQ(frame(hero), std::string("mv(6,3,0) time geo:g geo:fire ") + kFrameEnd);
    // The overrides are with the traversal only while the actor draws; one left behind would
    // change the segments of whatever is drawn next.
    EXPECT_EQ(t->getSegmentOverrideCount("blade"), 0);
}

TEST_F(ActorFixture, AppearanceAndSkeletonByName)
{
    auto hero = actor("hero");
    auto other = make<zuAppearance>("Other");
    hero->setAppearance(other);
    // A name that is not found must leave the present appearance in place, which is why another
    // one was set first.
    EXPECT_FALSE(hero->setAppearanceByName("Missing"));
    EXPECT_EQ(hero->getAppearance(), other.get());
    EXPECT_TRUE(hero->setAppearanceByName("Plain"));
    EXPECT_EQ(hero->getAppearance(), appearance.get());
    EXPECT_FALSE(hero->setSkeleton("Nobody"));
    ASSERT_TRUE(hero->setSkeleton("Hero"));
    EXPECT_EQ(hero->getAnimationSystem(), combiner.get()); // already on that skeleton
    auto fresh = make<zuActor>("fresh");
    // This actor has no combiner yet. It gets the database first, because configure() is given
    // only a name to look up.
    fresh->setAnimationDatabase(db);
    ASSERT_TRUE(fresh->configure("Hero"));
    EXPECT_TRUE(fresh->configured());
    EXPECT_EQ(fresh->getBoneCount(), 4);
    // Joints are counted apart from bones: the skeleton has four bones but two joints.
    EXPECT_EQ(fresh->getJointCount(), 2);
    EXPECT_FALSE(fresh->configure("Nobody"));
}

TEST_F(ActorFixture, SetSkeletonByReferenceSizesTheCaches)
{
    auto hero = make<zuActor>("hero");
    // Starting with two bones makes the later change to four a real test: bone 3, which the skin
    // needs, does not exist in the first skeleton.
    auto small = makeSkeleton({{"root", -1}, {"a", 0}});
    ASSERT_TRUE(hero->setSkeletonByReference(small));
    ASSERT_TRUE(hero->configured());
    ASSERT_TRUE(hero->setSkeletonByReference(skeleton));
    // The actor was never given the fixture's combiner, so it must be running on another one.
    EXPECT_NE(hero->getAnimationSystem(), combiner.get());
    // Forcing the actor's own cache makes it fill its own arrays and not read the combiner's, so a
    // size left over from the two-bone skeleton would show.
    hero->setForceActorCacheUse(true);
    hero->setAppearance(appearance);
    hero->setAnimation(bend);
    EXPECT_EQ(frame(hero), std::string("mv(-1,6,0) time geo:g ") + kFrameEnd);
}

TEST_F(ActorFixture, PlayingAndBlending)
{
    auto hero = actor("hero");
    EXPECT_FALSE(hero->blendToAnimation(bend)); // nothing played: it just plays
    EXPECT_EQ(combiner->getCurrentAnimationCount(), 1);
    auto wave = makeTurnAnimation("Wave", {"b"}, 10.f);
    EXPECT_TRUE(hero->blendToAnimation(wave));
    // Both animations count while the blend from one to the other runs.
    EXPECT_EQ(combiner->getCurrentAnimationCount(), 2);
    // An unknown name must fail before the combiner is touched, so the two blending animations
    // stay.
    EXPECT_FALSE(hero->setAnimation("Missing"));
    EXPECT_EQ(combiner->getCurrentAnimationCount(), 2);
    // No mirrored binding: refused, the combiner plays on.
    EXPECT_FALSE(hero->setAnimationReflected(bend));
    EXPECT_FALSE(hero->blendToAnimationReflected(bend));
    EXPECT_EQ(combiner->getCurrentAnimationCount(), 2);
    // A plain set ends the blend: both earlier entries go and one remains.
    EXPECT_TRUE(hero->setAnimation(bend));
    EXPECT_EQ(combiner->getCurrentAnimationCount(), 1);
}

// A skin of the character: geometry under bone 3 and under bone 2 (moved
// along by a plain transform), vertex-blended geometry under a blend select
// of joints 1 and 0, and geometry under no select.
struct CompiledSkin : ActorFixture {
    void SetUp() override
    {
        ActorFixture::SetUp();
        zuCompiledGraph::zezRegister();
        auto blending = named<zuVertexBlendStateAttr>("vb:on");
        blending->setState(2);
        auto body = make<zuBlendMatrixSelect>("body");
        body->setBlendMatrixIndexCount(2);
        // The slots are deliberately crossed, slot 0 to joint 1 and slot 1 to joint 0. A replay
        // that used slot numbers as joint numbers would put the wrong matrices in the palette.
        body->setBlendMatrixIndex(0, 1);
        body->setBlendMatrixIndex(1, 0);
        body->appendAttr(blending);
        body->appendChild(geometry("body"));
        auto hand = make<zuModelViewMatrixBoneSelect>("hand");
        hand->setMatrixIndex(3);
        hand->appendChild(geometry("glove"));
        auto forearm = make<zuModelViewMatrixBoneSelect>("forearm");
        forearm->setMatrixIndex(2);
        auto strap = make<zuTransform>("strap");
        zuMatrix44f along;
        // The offset lies below the bone select, so placing the strap takes bone 2's matrix and
        // this shift together. Losing either one would change the drawn state.
        along.makeTranslation(0.5f, 0, 0);
        strap->setMatrix(&along);
        strap->appendChild(geometry("strap"));
        forearm->appendChild(strap);
        // The order matters to the tests: the states drawn follow it, and body is the third.
        content = {hand, forearm, body, geometry("loose")};
        // Unlike bend, this also turns b, so bone 2 has a turn of its own.
        swing = makeTurnAnimation("Swing", {"a", "b", "c"}, 20.f, 4 * kSec, 45.f);
    }
    // Puts the same nodes under a group of the wanted class. The children are shared and not
    // copied, so a walked and a compiled skin differ only in their parent.
    template <class G> zuSmartPointer<G> skinGraph()
    {
        auto g = make<G>("skin");
        for (auto& c : content) g->appendChild(c);
        return g;
    }
    std::vector<zuSmartPointer<zuNode>> content;
    zuSmartPointer<zuAnimation> swing;
};

TEST_F(CompiledSkin, ReplaysInsideTheActorAsTheSkinIsWalked)
{
    auto walked = skinGraph<zuGroup>();
    auto compiled = skinGraph<zuCompiledGraph>();
    auto hero = actor("hero");
    hero->setAnimation(swing);
    zuMatrix44f place;
    place.makeTranslation(0, 0, 100);
    hero->setTransform(&place);
    // The later times check that a compiled list takes the current bone matrices and not those of
    // the pose it was first drawn in.
    for (double s : {0.0, 0.5, 1.25}) {
        // The clock is set once for both draws, so the walk and the replay see the same pose.
        t->setTime(int64_t(s * double(kSec)));
        skin->setSkinnedGraph(walked);
        const std::vector<std::string> expected = drawnStates(step(hero));
        ASSERT_EQ(expected.size(), 4u);
        // Entry 2 is body. Without this check the comparison would still pass if both ways of
        // drawing lost the blend matrices.
        EXPECT_NE(expected[2].find("blend/0=["), std::string::npos) << expected[2];
        skin->setSkinnedGraph(compiled);
        EXPECT_EQ(drawnStates(step(hero)), expected) << "at " << s << " s";
        // Drawing the children as a fallback would give the same states, so the result code is
        // what shows that the compiled list was used.
        EXPECT_EQ(compiled->getLastCompileResult(), zuCompiledGraph::kNone);
    }
    EXPECT_TRUE(compiled->isSkin());
    EXPECT_EQ(compiled->getBound(), nullptr); // the skin moves with the bones
}

TEST_F(CompiledSkin, PalettesThatDoNotServeDrawTheChildren)
{
    ReportRecorder quiet;
    auto walked = skinGraph<zuGroup>();
    auto compiled = skinGraph<zuCompiledGraph>();
    // Outside an actor: no palettes, the selects draw nothing.
    const std::vector<std::string> outside = drawnStates(step(walked));
    // Only "loose" hangs under no select, so it is the one thing drawn.
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_EQ(drawnStates(step(compiled)), outside);
    EXPECT_EQ(compiled->traverse(t), zuCompiledGraph::kSkinGraphEncountered);
    // The answer is not kept: inside the actor the compiled list is drawn.
    auto hero = actor("hero");
    skin->setSkinnedGraph(compiled);
    // The same compiled graph that just refused now gets palettes from the actor and draws all
    // four pieces.
    EXPECT_EQ(drawnStates(step(hero)).size(), 4u);
    EXPECT_EQ(compiled->getLastCompileResult(), zuCompiledGraph::kNone);

    // A bone outside the palette: that select draws nothing, the rest as walked.
    auto far = make<zuModelViewMatrixBoneSelect>("far");
    // The skeleton's bones end at 3, so 7 has no matrix in the palette.
    far->setMatrixIndex(7);
    far->appendChild(geometry("far"));
    // Content grows before the new graphs are built, so both hold five children.
    content.push_back(far);
    auto walkedFar = skinGraph<zuGroup>();
    auto compiledFar = skinGraph<zuCompiledGraph>();
    skin->setSkinnedGraph(walkedFar);
    const std::vector<std::string> expected = drawnStates(step(hero));
    // Five children still give four states, because the select with the missing bone draws
    // nothing.
    EXPECT_EQ(expected.size(), 4u);
    skin->setSkinnedGraph(compiledFar);
    EXPECT_EQ(drawnStates(step(hero)), expected);

    // Selects beside a vertex-blend matrix list do not compile.
    auto list = make<zuVertexBlendMatrixListAttr>();
    list->setMatrixCount(1);
    content.push_back(attrSet({list}, {geometry("joint skinned")}));
    auto mixed = skinGraph<zuCompiledGraph>();
    EXPECT_EQ(mixed->compile(nullptr), zuCompiledGraph::kSkinGraphEncountered);
    EXPECT_FALSE(mixed->compiled());
}

TEST_F(ActorFixture, ActorWithDatabaseAndAppearanceRoundTripsThroughZub)
{
    // Constant tracks travel whole (the test's turn sources keep their angle outside the file).
    auto pose = make<zuAnimation>("Pose");
    pose->addTrack(makeTrack("a", 0.5f), false);
    pose->addTrack(makeTrack("c", -0.25f), false);
    db->getAnimationList()->append(pose);
    auto hero = actor("hero");
    hero->setAnimation(pose);
    db->getCombinerList()->append(combiner);
    auto info = make<zuActorInfo>("actors");
    info->setActor(hero);
    info->setAnimationDatabase(db);
    info->getActorList()->append(hero);
    // Drawn before writing, this is the text the loaded actor has to reproduce.
    std::string before = frame(hero);
    before.replace(before.find("geo:g"), 5, "zuGeometryAttr"); // read attributes go by class name
    auto out = make<Qel::Core::zuZUBFile>();
    // Only the info object is added; the actor and the database travel because it refers to them.
    out->addObject(info);
    std::string bytes;
    ASSERT_EQ(out->writeToMemory(bytes), 1) << out->getLastError();
    auto in = make<Qel::Core::zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size()), 1) << in->getLastError();
    auto* read = zuActorInfo::dynamicCast(in->getRoot(0));
    ASSERT_NE(read, nullptr);
    zuActor* again = read->getActor();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->getAppearance(), nullptr);
    EXPECT_STREQ(again->getAppearance()->getName(), "Plain");
    // This compares pointers: the actor and its database must share one appearance after loading,
    // not hold two equal copies.
    EXPECT_EQ(again->getAnimationDatabase()->getAppearance("Plain"), again->getAppearance());
    EXPECT_EQ(again->getBoneCount(), 4);
    EXPECT_TRUE(again->configured());
    // No animation is set on the loaded actor, so equal text means that the pose, the bones and
    // the skin all came back from the file.
    EXPECT_EQ(frame(again), before);
}

} // namespace
} // namespace sgtest
