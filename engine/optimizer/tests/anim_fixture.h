// One animation database made in code for the tests of the animation
// passes, and a playback check that samples what the animations make of a
// character before and after a pass.
//
// The database "Hero":
//   skeleton "Body": root - hips - spine - neck - head (a chain), rest
//     translations (0,0,0) (0,1,0) (0,0.5,0) (0,0.4,0) (0,0.2,0); hips,
//     spine and head are joints 0, 1 and 2 (inverse bind poses from the
//     rest pose); root and neck are plain bones.
//   animation "Walk" (2 s, keys every 0.5 s): "hips" translates and turns
//     (its translation used), "spine" turns A A A B B (a run of repeated
//     key frames), "neck" has no source (constant identity), "head" turns
//     with the time list of "hips" (equal values, its own list), "tail"
//     names no bone.
//   animation "Wave" (1 s, keys every 0.25 s): "hips" translates like
//     Walk's (equal values, its own list) and turns otherwise, "spine" and
//     "head" turn.
//   skin "BodySkin": group "skinRoot" holding a blend-matrix select
//     "bodyPalette" (palette 0 1 2) over geometry "body" (four triangles,
//     each vertex on palette entries 0 and 2: joint 1 drives no vertex), and
//     a bone select "hatSelect" of bone 4 over geometry "hat" (rigid).
//   appearance "Look" with the skin; combiner "Mixer" on the skeleton,
//     playing "Walk", in the database's and the actor info's lists.
// The actors "one" (placed at the origin) and "two" (placed at x = 5)
// share the combiner and sit in group "scene"; actor info "actors" lists
// them with the database; scene info "sceneInfo" holds the scene.
#pragma once

#include <zusg/zuActor.h>
#include <zusg/zuSceneInfo.h>
#include <zusg/zuSg.h>
#include <zutest/ReportRecorder.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace animfx {

using Qel::Core::zuSmartPointer;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuQuaternionf;
using Qel::Math::zuVec3f;

constexpr int64_t kSecond = 1000000000;

// A unit quaternion turning `degrees` about `axis`.
zuQuaternionf turn(float degrees, const zuVec3f& axis);

// Key k of the hips' translations in both animations: a sway along z
// with a bob.
zuVec3f hipsTranslation(int k);

// A key-frame sequence driving `channels` with one key per time (seconds),
// play mode REPEAT, duration the last time, translations LINEAR and
// rotations SLERP. Translations and rotations are taken from the lists
// when the channel is driven (missing entries: zero, identity).
zuSmartPointer<Qel::Sg::zuTransformSequence1_5> makeSequence(unsigned char channels,
                                                             const std::vector<double>& times,
                                                             const std::vector<zuVec3f>& translations,
                                                             const std::vector<zuQuaternionf>& rotations);

// The name of a table case (each case type has a `name`), for the test's
// name.
template <class Case> std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

struct AnimatedCharacters {
    zuSmartPointer<Qel::Sg::zuAnimationDatabase> database;
    zuSmartPointer<Qel::Sg::zuSkeleton> skeleton;
    zuSmartPointer<Qel::Sg::zuAnimation> walk, wave;
    zuSmartPointer<Qel::Sg::zuSkin> skin;
    zuSmartPointer<Qel::Sg::zuGeometry> body, hat;
    zuSmartPointer<Qel::Sg::zuBlendMatrixSelect> bodyPalette;
    zuSmartPointer<Qel::Sg::zuModelViewMatrixBoneSelect> hatSelect;
    zuSmartPointer<Qel::Sg::zuAppearance> look;
    zuSmartPointer<Qel::Sg::zuAnimationCombiner> combiner;
    zuSmartPointer<Qel::Sg::zuActor> one, two;
    zuSmartPointer<Qel::Sg::zuGroup> scene;
    zuSmartPointer<Qel::Sg::zuActorInfo> actorInfo;
    zuSmartPointer<Qel::Sg::zuSceneInfo> sceneInfo;

    AnimatedCharacters();
    AnimatedCharacters(const AnimatedCharacters&) = delete;
    AnimatedCharacters& operator=(const AnimatedCharacters&) = delete;

    // The key-frame sequence of a track of an animation (null when the
    // track has none or another kind of source).
    static Qel::Sg::zuTransformSequence1_5* sequenceOf(Qel::Sg::zuAnimation* a, const char* track);
};

// Collects the reports made while it lives and keeps them off the output.
using zutest::ReportRecorder;

// What a character looks like at one time: the world matrix of every bone
// by name and the world positions of the skin's vertices (blended ones in
// walk order, then rigid ones).
struct Pose {
    int64_t time = 0;
    std::map<std::string, zuMatrix44f> bones;
    std::vector<zuVec3f> skinned;
};
using Playback = std::vector<Pose>;

// The 20 sample times of an animation: k x duration / 19 for k = 0 .. 19
// (both ends included), each at the nearest whole step of 2^18 ns (the
// steps animations are played in).
std::vector<int64_t> sampleTimes(const Qel::Sg::zuAnimation* animation);

// Plays `animation` by evaluating its tracks directly, as the matrices of
// their sources (the centre of rotation applied): each bone of `skeleton`
// takes the track of its name (exact name) or stays at rest; a track
// without its translation bit takes the bone's rest translation in place of
// its own translation channel; a track without a source gives its constant
// rotation (and, with the bit, its constant translation). Bones are in the
// skeleton's root space; the skin's vertices through its joints.
Playback playTracks(Qel::Sg::zuAnimation* animation, Qel::Sg::zuSkeleton* skeleton, Qel::Sg::zuSkin* skin);

// Plays `animation` on the actor through its animation system (the
// combiner and the skeleton, as drawing does), bones it does not drive at
// rest; matrices are placed by the actor's transform.
Playback playActor(Qel::Sg::zuActor* actor, Qel::Sg::zuAnimation* animation, Qel::Sg::zuSkin* skin);

// Passes when both playbacks hold the same times, every bone of `before`
// has a bone in `after` (under its name, or the name `renamed` gives it)
// whose matrix lies within `tolerance` per element, and both hold the same
// number of skinned vertices, each within `tolerance` per component. The
// message names the first differences.
testing::AssertionResult playsTheSame(const Playback& before, const Playback& after, float tolerance,
                                      const std::map<std::string, std::string>& renamed = {});

} // namespace animfx
