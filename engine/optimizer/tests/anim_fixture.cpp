/*
 * Builds a small animated character set in code and plays its animations into lists of poses, so
 * that a test can compare the playback before and after a change. The constructor joins one
 * skeleton, two animations, a skin, a combiner and two actors into a database and infos. A pose is
 * computed in two ways: playTracks works it out from the tracks and the skeleton, while playActor
 * lets an actor update itself. Both pass their matrices to the same vertex walk, and playsTheSame
 * compares the resulting samples by bone name and vertex index.
 */
#include "anim_fixture.h"

#include "skinned_character.h"

#include <zucore/zuGeometryAttrs.h>
#include <zusg/zuCommonTraversal.h>

#include <cmath>
#include <sstream>

namespace animfx {

using Qel::Core::zuAdopt;
using Qel::Gfx::zuVertexArray;
using namespace Qel::Sg;

namespace {

template <class T> zuSmartPointer<T> named(const char* name)
{
    zuSmartPointer<T> p = zuAdopt(T::_instantiate());
    p->setName(name);
    return p;
}

// A null source makes a track that holds a constant rotation, here the identity. Tracks with a
// source get the constant too, but localMatrix reads it only when there is no source.
zuSmartPointer<zuAnimationTrack> track(const char* name, zuTransformSource* source)
{
    zuSmartPointer<zuAnimationTrack> t = named<zuAnimationTrack>(name);
    t->setSource(source);
    t->setConstantQuaternion(Qel::Math::zuVec4f(0, 0, 0, 1));
    return t;
}

// Only the hips tracks carry translation keys. The tracks that just turn leave the translation to
// the skeleton's rest place.
constexpr unsigned char kMoveAndTurn =
    zuTransformSequence::TRANSLATION | zuTransformSequence::QUATERNION_ROTATION;
constexpr unsigned char kTurn = zuTransformSequence::QUATERNION_ROTATION;

const zuVec3f kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

// Five places, one for each of the five key times that both animations use for the hips.
std::vector<zuVec3f> hipsPath()
{
    std::vector<zuVec3f> path;
    for (int k = 0; k < 5; ++k) path.push_back(hipsTranslation(k));
    return path;
}

// The tracks cover the different cases for a bone: translation and turn (hips), turn only (spine,
// head), a constant without a source (neck), and a track whose name is no bone of the skeleton
// (tail).
zuSmartPointer<zuAnimation> makeWalk()
{
    zuSmartPointer<zuAnimation> a = named<zuAnimation>("Walk");
    a->setDuration(2 * kSecond);
    const std::vector<double> times = {0, 0.5, 1, 1.5, 2};
    std::vector<zuQuaternionf> hipsTurns, headTurns;
    for (int k = 0; k < 5; ++k) {
        // The hips turn from 0 to 40 degrees in steps of 10, and the head from 0 to -32 in steps
        // of 8.
        hipsTurns.push_back(turn(10.0f * float(k), kY));
        headTurns.push_back(turn(-8.0f * float(k), kZ));
    }
    // The spine stands at 5 degrees up to 1 s, turns to 25 by 1.5 s and stays there. The key at
    // 0.5 s lies between two equal keys and adds nothing to the motion.
    const zuQuaternionf a5 = turn(5, kX), b25 = turn(25, kX);
    // The last argument says whether the bone takes its translation from the track. localMatrix
    // reads it back and uses the rest translation where it is false.
    a->addTrack(track("hips", makeSequence(kMoveAndTurn, times, hipsPath(), hipsTurns)), true);
    a->addTrack(track("spine", makeSequence(kTurn, times, {}, {a5, a5, a5, b25, b25})), false);
    a->addTrack(track("neck", nullptr), false);
    a->addTrack(track("head", makeSequence(kTurn, times, {}, headTurns)), false);
    a->addTrack(track("tail", makeSequence(kTurn, {0, 1, 2}, {}, {a5, b25, a5})), false);
    return a;
}

// Half as long as the other animation and without a neck track, so the neck has to stand at rest
// while this one plays.
zuSmartPointer<zuAnimation> makeWave()
{
    zuSmartPointer<zuAnimation> a = named<zuAnimation>("Wave");
    a->setDuration(kSecond);
    const std::vector<double> times = {0, 0.25, 0.5, 0.75, 1};
    std::vector<zuQuaternionf> hipsTurns, spineTurns, headTurns;
    for (int k = 0; k < 5; ++k) {
        hipsTurns.push_back(turn(-6.0f * float(k), kY));
        // The remainder makes the spine swing back: 0, 15, 30, 0, 15 degrees.
        spineTurns.push_back(turn(15.0f * float(k % 3), kZ));
        headTurns.push_back(turn(12.0f * float(k), kX));
    }
    a->addTrack(track("hips", makeSequence(kMoveAndTurn, times, hipsPath(), hipsTurns)), true);
    a->addTrack(track("spine", makeSequence(kTurn, times, {}, spineTurns)), false);
    a->addTrack(track("head", makeSequence(kTurn, times, {}, headTurns)), false);
    return a;
}

// Five bones in a chain, each appended after its parent, which playTracks relies on. The optional
// third argument is the joint index: hips 0, spine 1, head 2. Root and neck drive no vertices, so
// bone and joint numbers differ.
zuSmartPointer<zuSkeleton> makeBody()
{
    zuSmartPointer<zuSkeleton> s = named<zuSkeleton>("Body");
    s->appendBone("root", -1);
    s->appendBone("hips", 0, 0);
    s->appendBone("spine", 1, 1);
    s->appendBone("neck", 2);
    s->appendBone("head", 3, 2);
    // Offsets from the parent bone, not heights above the root.
    const zuVec3f rest[] = {{0, 0, 0}, {0, 1, 0}, {0, 0.5f, 0}, {0, 0.4f, 0}, {0, 0.2f, 0}};
    s->setBoneTranslationCount(5);
    for (int i = 0; i < 5; ++i) s->setBoneTranslation(i, &rest[i]);
    s->allocateInverseJointArray(3);
    // Each joint's bind pose is its rest place above the root.
    const float heights[] = {1.0f, 1.5f, 2.1f};
    // The heights are sums of the rest offsets, for the head 1 + 0.5 + 0.4 + 0.2 = 2.1. The
    // inverse bind matrix moves down by that height, so in the rest pose it cancels the bone's
    // matrix and the vertices stay where they were modelled.
    for (int k = 0; k < 3; ++k) {
        zuMatrix44f inverseBind;
        inverseBind.makeTranslation(0, -heights[k], 0);
        s->setInverseJointMatrix(k, &inverseBind);
    }
    return s;
}

// Four triangles whose vertices blend palette entries 0 and 2 (0.6 / 0.4,
// alternating).
zuSmartPointer<zuVertexArray> bodyVertices()
{
    std::vector<skinned::Influences> vertices(12);
    for (int v = 0; v < 12; ++v) {
        // Even vertices follow the hips with 0.6 and the head with 0.4, odd ones the other way
        // round. Swapping the indices and not the weights makes a mix-up of slots visible in the
        // playback. Entry 1, the spine, is used by no vertex.
        if (v % 2 == 0)
            vertices[size_t(v)] = {{0.6f, 0.4f}, {0, 2}};
        else
            vertices[size_t(v)] = {{0.6f, 0.4f}, {2, 0}};
    }
    zuSmartPointer<zuVertexArray> a = skinned::makeVertices(vertices, 2);
    // Heights run from 0.9 to 2.0, along the stretch between the hips and the head.
    for (int v = 0; v < 12; ++v)
        a->setPosition(v, zuVec3f(0.1f * float(v % 4), 0.9f + 0.1f * float(v), 0.05f * float(v % 3)));
    return a;
}

// The format has no weights, so these vertices take the rigid branch of the playback. Their
// positions are in the space of the bone that carries them and need no inverse bind matrix.
zuSmartPointer<zuVertexArray> hatVertices()
{
    zuSmartPointer<zuVertexArray> a = zuAdopt(zuVertexArray::create(skinned::skinnedFormat(0), 3));
    const zuVec3f corners[] = {{0, 0.1f, 0}, {0.2f, 0.1f, 0}, {0, 0.3f, 0.1f}};
    for (int v = 0; v < 3; ++v) a->setPosition(v, corners[v]);
    return a;
}

// ---- playback ----------------------------------------------------------------------------------

// The world positions of the skin's vertices for the given bone and blend
// matrices, in walk order (blended vertices under blend-matrix selects,
// rigid ones under bone selects). The walk keeps its own stack.
std::vector<zuVec3f> skinnedVertices(zuSkin* skin, const std::vector<zuMatrix44f>& bones,
                                     const std::vector<zuMatrix44f>& blend, const zuMatrix44f& place)
{
    std::vector<zuVec3f> out;
    if (!skin || !skin->getSkinnedGraph()) return out;
    // The state a node inherits from its ancestors. Each stack entry carries its own copy, so a
    // select affects its own subtree and not its siblings.
    struct Step {
        zuNode* node;
        const zuBlendMatrixSelect* palette;
        int bone;
    };
    std::vector<Step> stack{{skin->getSkinnedGraph(), nullptr, -1}};
    std::vector<Step> order;
    while (!stack.empty()) {
        Step s = stack.back();
        stack.pop_back();
        // A select replaces the inherited palette before the node's children are pushed, so the
        // innermost one counts.
        if (auto* select = zuBlendMatrixSelect::dynamicCast(s.node)) s.palette = select;
        if (auto* select = zuModelViewMatrixBoneSelect::dynamicCast(s.node))
            s.bone = select->getMatrixIndex();
        if (auto* geometry = zuGeometry::dynamicCast(s.node)) {
            for (int g = 0; g < geometry->getGeometryAttrCount(); ++g) {
                auto* attr = Qel::Attrs::zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(g));
                const zuVertexArray* va = attr ? attr->getVertexArray() : nullptr;
                for (int v = 0; va && v < va->getVertexCount(); ++v) {
                    const zuVec3f p = va->getPosition(v);
                    zuVec3f at(0, 0, 0);
                    // Blending needs both a palette and weights. Geometry without weights falls
                    // through to the bone select, and with neither the position is used as it is.
                    if (s.palette && va->getWeightCount() > 0) {
                        for (int k = 0; k < va->getWeightCount(); ++k) {
                            const int entry = va->getBlendIndex(v, k);
                            // A vertex index is a slot in the palette, and the palette gives the
                            // joint. A slot past its end gives -1 and is skipped below.
                            const int joint = entry < s.palette->getBlendMatrixIndexCount()
                                                  ? s.palette->getBlendMatrixIndex(entry)
                                                  : -1;
                            if (joint < 0 || joint >= int(blend.size())) continue;
                            // For body vertex 0 this sums 0.6 times the place under joint 0 and
                            // 0.4 times the place under joint 2. A skipped influence is not made
                            // up for by the others, so losing one moves the vertex and shows as a
                            // difference.
                            at = at + blend[size_t(joint)].transformPoint(p) * va->getWeight(v, k);
                        }
                    } else if (s.bone >= 0 && s.bone < int(bones.size())) {
                        at = bones[size_t(s.bone)].transformPoint(p);
                    } else {
                        at = p;
                    }
                    // The actor's own transform is applied once, to the finished point, so the
                    // bone and blend matrices passed in must not contain it.
                    out.push_back(place.transformPoint(at));
                }
            }
        }
        // Children are pushed last to first so that the first is popped first. The vertices then
        // come out in child order, which matters because two playbacks are compared index by
        // index.
        if (auto* group = zuGroup::dynamicCast(s.node))
            for (int c = group->getChildCount() - 1; c >= 0; --c)
                stack.push_back({group->getChild(c), s.palette, s.bone});
    }
    return out;
}

// The blend matrices of a skeleton for bone matrices in its root space.
std::vector<zuMatrix44f> blendMatrices(const zuSkeleton* skeleton, const std::vector<zuMatrix44f>& bones)
{
    // Joints that no bone refers to keep the identity. The lower bound of 0 stops a negative count
    // from turning into a huge size.
    std::vector<zuMatrix44f> blend(size_t(std::max(0, skeleton->getJointCount())), zuMatrix44f::identity());
    for (int b = 0; b < skeleton->getBoneCount(); ++b) {
        const int j = skeleton->getBoneInfo(b)->getBlendMatrixIndex();
        // Passes over bones without a joint, such as the neck, and joints without an inverse bind
        // matrix.
        if (j < 0 || j >= int(blend.size()) || j >= skeleton->getInvJointArrayCount()) continue;
        // The left factor acts first: the vertex goes from bind pose to joint space and then with
        // the bone. For the hips at rest, -1 and +1 in height cancel.
        blend[size_t(j)].multiply(*skeleton->getInverseJointMatrix(j), bones[size_t(b)]);
    }
    return blend;
}

// The local matrix of bone b from its track at `time` (matrix semantics).
zuMatrix44f localMatrix(zuAnimation* animation, const zuSkeleton* skeleton, int b, int64_t time)
{
    const zuVec3f rest = *skeleton->getBoneTranslation(b);
    zuMatrix44f m;
    m.makeIdentity();
    // Tracks are found by bone name, so a renamed bone without a renamed track falls back to rest.
    // A bone without a track gets its rest translation and no rotation, like the neck in "Wave".
    const int index = animation->getTrackIndex(skeleton->getBoneName(b));
    zuAnimationTrack* t = index >= 0 ? animation->getAnimationTrack(index) : nullptr;
    if (!t) {
        m.setTranslation(rest);
        return m;
    }
    const bool ownTranslation = animation->getUseAnimationTranslationBool(index);
    if (zuTransformSource* source = t->getSource()) {
        source->getMatrix(m, time);
        if (!ownTranslation) {
            // The bone's rest translation in place of the translation channel.
            zuQuaternionf q;
            zuVec3f channel(0, 0, 0);
            // Only the translation is wanted here. It starts as zero, so a source that leaves it
            // unwritten takes nothing away in the next line.
            source->getQuaternionAndTranslation(q, channel, time);
            // Just the channel's share is exchanged for the rest translation; any other offset in
            // the source's matrix stays.
            m.setTranslation(m.getTranslation() - channel + rest);
        }
        return m;
    }
    // A track without a source holds one pose at all times. Its constant translation counts only
    // if the track is set to use its own.
    const Qel::Math::zuVec4f& c = *t->getConstantQuaternion();
    zuQuaternionf(c.x, c.y, c.z, c.w).getMatrix(m);
    m.setTranslation(ownTranslation ? *t->getConstantTranslation() : rest);
    return m;
}

// Writes the sixteen numbers row by row; the condition puts a space before each but the first.
std::string matrixText(const zuMatrix44f& m)
{
    std::ostringstream s;
    s << "[";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) s << (r || c ? " " : "") << m.m[r][c];
    return s.str() + "]";
}

} // namespace

// The height alternates between 1.0 and 1.1 while z grows by 0.2: key 0 is (0, 1, 0), key 1 (0,
// 1.1, 0.2) and key 4 (0, 1, 0.8).
zuVec3f hipsTranslation(int k) { return zuVec3f(0.0f, 1.0f + 0.1f * float(k % 2), 0.2f * float(k)); }

zuQuaternionf turn(float degrees, const zuVec3f& axis)
{
    zuQuaternionf q;
    q.makeRotationRadians(degrees * float(M_PI / 180.0), axis);
    return q;
}

// Builds a sequence with one key per entry of times, which must ascend because the last one
// becomes the duration. A value list shorter than times is filled up with zero translations or
// identity rotations, so a caller can pass {} for a channel it does not use.
zuSmartPointer<zuTransformSequence1_5> makeSequence(unsigned char channels, const std::vector<double>& times,
                                                    const std::vector<zuVec3f>& translations,
                                                    const std::vector<zuQuaternionf>& rotations)
{
    zuSmartPointer<zuTransformSequence1_5> s = zuAdopt(zuTransformSequence1_5::_instantiate());
    s->setComponentChannels(channels);
    s->setKeyFrameCount(int(times.size()));
    for (int i = 0; i < int(times.size()); ++i) {
        // Seconds become whole time units by rounding, since a cut could put a key one unit early.
        s->setTimeAsLong(i, int64_t(std::llround(times[size_t(i)] * double(kSecond))));
        if (channels & zuTransformSequence::TRANSLATION) {
            const zuVec3f v = size_t(i) < translations.size() ? translations[size_t(i)] : zuVec3f(0, 0, 0);
            s->setTranslation(i, &v);
        }
        if (channels & zuTransformSequence::QUATERNION_ROTATION) {
            const zuQuaternionf q =
                size_t(i) < rotations.size() ? rotations[size_t(i)] : zuQuaternionf(0, 0, 0, 1);
            s->setQuaternion(i, &q);
        }
    }
    if (channels & zuTransformSequence::TRANSLATION)
        s->setInterpolationMethod(zuTransformSequence::TRANSLATION, zuTransformSequence::LINEAR);
    if (channels & zuTransformSequence::QUATERNION_ROTATION)
        s->setInterpolationMethod(zuTransformSequence::QUATERNION_ROTATION, zuTransformSequence::SLERP);
    s->setPlayMode(zuTransformSequence::REPEAT);
    if (!times.empty()) s->setDuration(uint64_t(std::llround(times.back() * double(kSecond))));
    return s;
}

// Builds from the bottom up: skeleton and animations, then the skin, then the database that lists
// them, then the combiner and actors configured with it, and last the infos.
AnimatedCharacters::AnimatedCharacters()
{
    // Comes before the first object is made, so the classes are registered when the builders below
    // create their instances.
    Qel::Sg::zuZezRegisterForZUBFiles();
    skeleton = makeBody();
    walk = makeWalk();
    wave = makeWave();

    body = skinned::makeGeometry("body", skinned::makeTriangleAttr(bodyVertices()));
    // Slot and joint numbers are the same in this palette; a change that compacts it has to
    // rewrite the vertex indices with it.
    bodyPalette = skinned::makeSelect("bodyPalette", {0, 1, 2});
    bodyPalette->appendChild(body);
    hat = skinned::makeGeometry("hat", skinned::makeTriangleAttr(hatVertices()));
    hatSelect = named<zuModelViewMatrixBoneSelect>("hatSelect");
    // This is a bone index, 4 for the head, and not the head's joint index, which is 2.
    hatSelect->setMatrixIndex(4);
    hatSelect->appendChild(hat);
    zuSmartPointer<zuGroup> skinRoot = named<zuGroup>("skinRoot");
    skinRoot->appendChild(bodyPalette);
    skinRoot->appendChild(hatSelect);
    skin = named<zuSkin>("BodySkin");
    skin->setSkinnedGraph(skinRoot);
    look = named<zuAppearance>("Look");
    look->configure(skin);

    database = named<zuAnimationDatabase>("Hero");
    database->getSkeletonList()->append(skeleton);
    database->getAnimationList()->append(walk);
    database->getAnimationList()->append(wave);
    database->getSkinList()->append(skin);
    database->getAppearanceList()->append(look);
    walk->bind(skeleton);
    wave->bind(skeleton);

    // One combiner serves both actors, so cached matrices written to it while one plays are there
    // for the other as well.
    combiner = named<zuAnimationCombiner>("Mixer");
    combiner->configure(skeleton);
    database->getCombinerList()->append(combiner);

    scene = named<zuGroup>("scene");
    const char* names[] = {"one", "two"};
    for (int i = 0; i < 2; ++i) {
        zuSmartPointer<zuActor> actor = named<zuActor>(names[i]);
        actor->configure(combiner, database);
        actor->setAppearance(look);
        zuMatrix44f place;
        // Actor "one" stands at the origin and "two" 5 units along x, which lets a playback of
        // "two" show whether the actor's transform is applied.
        place.makeTranslation(5.0f * float(i), 0, 0);
        actor->setTransform(&place);
        scene->appendChild(actor);
        (i == 0 ? one : two) = actor;
    }
    // Only the first actor gets an animation here; the second is left without one.
    one->setAnimation(walk);

    actorInfo = named<zuActorInfo>("actors");
    actorInfo->getActorList()->append(one);
    actorInfo->getActorList()->append(two);
    actorInfo->setAnimationDatabase(database);
    actorInfo->getCombinerList()->append(combiner);
    actorInfo->getAppearanceList()->append(look);
    sceneInfo = named<zuSceneInfo>("sceneInfo");
    sceneInfo->setSceneGraph(scene);
}

// Gives null for a null animation, for a name without a track and for a source of another class,
// so a test has to check the result before using it.
zuTransformSequence1_5* AnimatedCharacters::sequenceOf(zuAnimation* a, const char* name)
{
    const int index = a ? a->getTrackIndex(name) : -1;
    zuAnimationTrack* t = index >= 0 ? a->getAnimationTrack(index) : nullptr;
    return t ? zuTransformSequence1_5::dynamicCast(t->getSource()) : nullptr;
}

// Twenty times spread evenly from the start to the end of the animation. A null animation or a
// duration of 0 gives twenty samples at time 0.
std::vector<int64_t> sampleTimes(const zuAnimation* animation)
{
    std::vector<int64_t> times;
    const int64_t d = animation ? animation->getDuration() : 0;
    // Animations are played at whole steps of 2^18 ns.
    constexpr int64_t kStep = int64_t(1) << 18;
    // Multiplying before dividing keeps the fraction, and adding half a step rounds to the nearest
    // step. With a duration of 1,000,000,000 and k = 1, 52,631,578 becomes 201 steps, or
    // 52,690,944.
    for (int k = 0; k < 20; ++k) times.push_back((d * k / 19 + kStep / 2) / kStep * kStep);
    return times;
}

// Computes the poses without an actor, so the result depends on the tracks, skeleton and skin
// alone. The matrices are in the skeleton's root space. The skeleton must not be null, but the
// skin may be, which gives no vertices.
Playback playTracks(zuAnimation* animation, zuSkeleton* skeleton, zuSkin* skin)
{
    Playback playback;
    const int n = skeleton->getBoneCount();
    for (int64_t time : sampleTimes(animation)) {
        Pose pose;
        pose.time = time;
        std::vector<zuMatrix44f> bones(size_t(n), zuMatrix44f::identity());
        // Bone 0 is left out and keeps the identity, so it defines the space of all the others.
        for (int b = 1; b < n; ++b) {
            const zuMatrix44f local = localMatrix(animation, skeleton, b, time);
            const int parent = skeleton->getParent(b);
            // A parent's matrix must be finished before its child uses it, hence parent < b. Under
            // bone 0 the local matrix is already the result, since that bone is the identity.
            if (parent > 0 && parent < b)
                bones[size_t(b)].multiply(local, bones[size_t(parent)]);
            else
                bones[size_t(b)] = local;
        }
        // Stored by name and not by index, so a playback can still be compared after bones were
        // reordered or removed.
        for (int b = 0; b < n; ++b) pose.bones[skeleton->getBoneName(b)] = bones[size_t(b)];
        pose.skinned = skinnedVertices(skin, bones, blendMatrices(skeleton, bones), zuMatrix44f::identity());
        playback.push_back(std::move(pose));
    }
    return playback;
}

// Plays through the actor's own update and reads back the matrices it computed. The actor is left
// with this animation set. Without an animation system the playback is empty, which playsTheSame
// does not accept as a match.
Playback playActor(zuActor* actor, zuAnimation* animation, zuSkin* skin)
{
    Playback playback;
    zuAnimationHierarchy* h =
        actor->getAnimationSystem() ? actor->getAnimationSystem()->getAnimationHierarchy() : nullptr;
    if (!h) return playback;
    zuSmartPointer<zuCommonTraversal> t = zuAdopt(zuCommonTraversal::_instantiate());
    // Time is set by hand for each sample, so the result does not depend on a clock.
    t->setUserTimeState(true);
    t->setTimeAsLong(0);
    // Bones the animation does not drive stand at rest, not where an
    // animation played before left them.
    if (zuAnimationCombiner* combiner = actor->getCombiner();
        combiner && combiner->getAnimationCacheMatrixArray())
        for (int b = 0; b < h->getBoneCount(); ++b) {
            // The rest matrix holds a translation and no rotation, the same pose localMatrix gives
            // a bone without a track.
            zuMatrix44f rest;
            rest.makeTranslation(*h->getBoneTranslation(b));
            combiner->setAnimationCacheMatrix(b, &rest);
        }
    actor->setAnimation(animation);
    // The cached matrices were just overwritten and the animation changed, so an earlier result
    // must not be taken as current.
    if (zuAnimationCombiner* combiner = actor->getCombiner()) combiner->setCacheValid(false);
    for (int64_t time : sampleTimes(animation)) {
        t->setTimeAsLong(time);
        // Repeated for each sample, so that the update works out the new time and does not reuse
        // the actor's last pose.
        actor->setActorCacheUsed(false);
        actor->updateAnimation(t);
        Pose pose;
        pose.time = time;
        const int n = actor->getBoneCount();
        std::vector<zuMatrix44f> bones(static_cast<size_t>(n)), blend;
        for (int b = 0; b < n; ++b) {
            // Bone 0 is set to the identity and not asked from the actor, as in playTracks.
            bones[size_t(b)] = b == 0 ? zuMatrix44f::identity() : *actor->getBoneMatrix(unsigned(b));
            zuMatrix44f world;
            // The named bones are recorded in world space, while the list passed to the vertex
            // walk stays in the actor's space; that walk applies the transform itself, and doing
            // it here too would move "two" by 10 instead of 5.
            world.multiply(bones[size_t(b)], *actor->getTransform());
            pose.bones[h->getBoneName(b)] = world;
        }
        // The blend matrices come from the actor and are not recomputed from the skeleton, so the
        // actor's own joint handling is part of what is compared.
        for (int j = 0; j < actor->getJointCount(); ++j) blend.push_back(*actor->getBlendMatrix(unsigned(j)));
        pose.skinned = skinnedVertices(skin, bones, blend, *actor->getTransform());
        playback.push_back(std::move(pose));
    }
    return playback;
}

testing::AssertionResult playsTheSame(const Playback& before, const Playback& after, float tolerance,
                                      const std::map<std::string, std::string>& renamed)
{
    // An empty first playback is a failure, since two empty lists would otherwise count as equal.
    if (before.empty()) return testing::AssertionFailure() << "nothing was played before";
    if (before.size() != after.size())
        return testing::AssertionFailure()
               << before.size() << " samples before, " << after.size() << " after";
    int differences = 0;
    testing::AssertionResult r = testing::AssertionFailure();
    // Counts each difference but writes out only the first eight, so a broken animation does not
    // flood the log; the total is added at the end.
    auto note = [&](const std::string& text) {
        if (++differences <= 8) r << "\n  " << text;
    };
    for (size_t s = 0; s < before.size(); ++s) {
        const Pose &a = before[s], &b = after[s];
        const std::string at = "at " + std::to_string(double(a.time) / double(kSecond)) + " s: ";
        if (a.time != b.time) note(at + "sampled at another time");
        // Goes through the bones of the first playback, so a bone found only in the second is not
        // reported.
        for (const auto& [name, matrix] : a.bones) {
            // The map leads from old to new names; a bone that is not in it is looked up under its
            // old name.
            const auto rename = renamed.find(name);
            const std::string other = rename == renamed.end() ? name : rename->second;
            const auto found = b.bones.find(other);
            if (found == b.bones.end())
                note(at + "bone \"" + other + "\" is missing");
            else if (!matrix.equals(found->second, tolerance))
                note(at + "bone \"" + name + "\" " + matrixText(matrix) + " became " +
                     matrixText(found->second));
        }
        // With different counts the indices no longer pair up, so the vertices of this sample are
        // not compared one by one.
        if (a.skinned.size() != b.skinned.size()) {
            note(at + std::to_string(a.skinned.size()) + " skinned vertices before, " +
                 std::to_string(b.skinned.size()) + " after");
            continue;
        }
        for (size_t v = 0; v < a.skinned.size(); ++v)
            if (!a.skinned[v].equals(b.skinned[v], tolerance)) {
                std::ostringstream text;
                text << at << "vertex " << v << " (" << a.skinned[v].x << ", " << a.skinned[v].y << ", "
                     << a.skinned[v].z << ") became (" << b.skinned[v].x << ", " << b.skinned[v].y << ", "
                     << b.skinned[v].z << ")";
                note(text.str());
            }
    }
    // The result object was created as a failure to collect the text, so success has to be
    // returned as a new one.
    if (differences == 0) return testing::AssertionSuccess();
    r << "\n  " << differences << " differences in all";
    return r;
}

} // namespace animfx
