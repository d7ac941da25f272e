// The shared animation database and its playback check: the database holds
// what the animation passes' tests rely on, the direct evaluation of the
// tracks plays as the actors do, and the check sees a changed pose.
#include "anim_fixture.h"

namespace animfx {
namespace {

using namespace Qel::Sg;

TEST(AnimationFixture, HoldsASkeletonTwoAnimationsASkinAndTwoActorsOnOneCombiner)
{
    AnimatedCharacters c;
    EXPECT_EQ(c.skeleton->getBoneCount(), 5);
    EXPECT_EQ(c.skeleton->getJointCount(), 3);
    EXPECT_EQ(c.database->getAnimationList()->getCount(), 2);
    EXPECT_EQ(c.database->getSkinList()->getCount(), 1);
    EXPECT_EQ(c.actorInfo->getActorList()->getCount(), 2);
    EXPECT_EQ(c.one->getAnimationSystem(), c.two->getAnimationSystem());
    EXPECT_EQ(c.walk->getTrackCount(), 5);
    EXPECT_EQ(c.walk->getTrackIndex("tail"), 4);
    EXPECT_EQ(c.skeleton->findBoneIndex("tail"), -1);
    EXPECT_EQ(AnimatedCharacters::sequenceOf(c.walk, "spine")->getKeyFrameCount(), 5);
    EXPECT_EQ(AnimatedCharacters::sequenceOf(c.walk, "neck"), nullptr);
}

TEST(AnimationFixture, TheTracksPlayAsTheActorsDo)
{
    AnimatedCharacters c;
    for (zuAnimation* a : {c.walk.get(), c.wave.get()}) {
        const Playback tracks = playTracks(a, c.skeleton, c.skin);
        ASSERT_EQ(tracks.size(), 20u);
        EXPECT_EQ(tracks.front().bones.size(), 5u);
        EXPECT_EQ(tracks.front().skinned.size(), 15u);
        EXPECT_TRUE(playsTheSame(tracks, playActor(c.one, a, c.skin), 1e-4f)) << a->getName();
    }
    // The second actor stands 5 units along x.
    const Playback one = playActor(c.one, c.walk, c.skin), two = playActor(c.two, c.walk, c.skin);
    EXPECT_NEAR(two[3].bones.at("head").m[3][0] - one[3].bones.at("head").m[3][0], 5.0f, 1e-5f);
}

TEST(AnimationFixture, TheCheckNamesAMovedBoneAndAMovedVertex)
{
    AnimatedCharacters c;
    const Playback before = playTracks(c.walk, c.skeleton, c.skin);
    const zuVec3f lifted(0, 0.6f, 0);
    c.skeleton->setBoneTranslation(2, &lifted);
    const Playback after = playTracks(c.walk, c.skeleton, c.skin);
    const testing::AssertionResult r = playsTheSame(before, after, 1e-4f);
    ASSERT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("bone \"spine\""), std::string::npos) << r.message();
    EXPECT_NE(std::string(r.message()).find("vertex"), std::string::npos) << r.message();
    EXPECT_TRUE(playsTheSame(before, after, 0.2f));
}

} // namespace
} // namespace animfx
