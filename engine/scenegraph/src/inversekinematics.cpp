/*
 * Bends a chain of bones or joints so that its end reaches for a goal. One solver yields two
 * rotations, for the start and the middle, and two users share it: the animation, whose sources
 * feed skeleton tracks, and the solver node, which works on joints in the scene graph. Both read
 * the current pose, move it into the space above the chain's start, solve, and multiply the
 * rotations onto solutions kept from earlier solves. The final matrices are the rest matrices
 * turned by those solutions. In the scene graph the solve uses matrices that the handle and joint
 * traversals stored, so those must have run before.
 */
#include <zusg/zuInverseKinematics.h>

#include <zusg/zuCommonTraversal.h>

#include "memoryref.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Qel::Sg {

namespace {

constexpr float kTiny = 0.00001f;
constexpr float kHalfTurn = 3.14159274f;

zuMatrix44f withoutTranslation(const zuMatrix44f& m)
{
    // Works on a copy, so that the rest or frame matrix passed in keeps its translation.
    zuMatrix44f r = m;
    r.removeTranslation();
    return r;
}

zuMatrix44f matrixOf(const zuQuaternionf& q)
{
    zuMatrix44f m;
    q.getMatrix(m);
    return m;
}

// (rest without translation) x solution, the rest translation put back.
zuMatrix44f turnedRest(const zuMatrix44f& rest, const zuMatrix44f& solution)
{
    // The rest translation is left out of the product because the solution would otherwise swing
    // it around the parent; put back unchanged, it keeps the bone's length.
    zuMatrix44f r;
    r.multiply(withoutTranslation(rest), solution);
    r.setTranslation(rest.getTranslation());
    return r;
}

// solution[0] x= the start rotation; solution[1] x= the middle rotation
// carried into the start bone's frame R (R x middle x R^-1).
void accumulate(zuMatrix44f& first, zuMatrix44f& second, const zuMatrix44f& startFrame,
                const zuQuaternionf& qs, const zuQuaternionf& qm)
{
    // The rotations are added to the earlier ones rather than replacing them, because the solver
    // starts from a pose that already contains those. Resetting a solution between solves would
    // lose part of the pose.
    first.postMultiply(matrixOf(qs));
    const zuMatrix44f r = withoutTranslation(startFrame);
    zuMatrix44f inverse;
    inverse.affineInvert(r);
    zuMatrix44f turn;
    turn.multiply(r, matrixOf(qm));
    turn.postMultiply(inverse);
    second.postMultiply(turn);
}

} // namespace

// ---- rules ----------------------------------------------------------------------------------------

namespace zuInverseKinematicsRules {

zuQuaternionf axisAngle(const zuVec3f& axis, float angle)
{
    const float length2 = axis.lengthSquared();
    // An axis too short to have a direction gives the identity, which makes calls with a zero
    // cross product harmless.
    if (length2 <= kTiny) return zuQuaternionf(0, 0, 0, 1);
    // The core's quaternions turn row vectors by +angle (x onto y about z).
    float s = std::sin(angle / 2);
    // Axes need not have unit length. For axis (0, 0, 2) and a half turn, s goes from 1 to 0.5,
    // which gives z = 1 and w = 0.
    if (std::fabs(length2 - 1) > kTiny) s /= std::sqrt(length2);
    return zuQuaternionf(s * axis.x, s * axis.y, s * axis.z, std::cos(angle / 2));
}

zuQuaternionf twoVector(const zuVec3f& a, const zuVec3f& b)
{
    const float p = a.length() * b.length();
    if (std::fabs(p) <= kTiny) return zuQuaternionf(0, 0, 0, 1);
    // Rounding can push the cosine just past 1 or -1, outside the range of the arc cosine, so it
    // is clamped.
    const float c = std::clamp(a.dot(b) / p, -1.0f, 1.0f);
    const float angle = Qel::Math::zuArcCos(c);
    zuVec3f axis = a.cross(b);
    // Opposite vectors have no usable cross product, so an axis across `a` is built from its
    // largest component, which cannot be zero here. For a = (1, 0, 0), i is 0 and the axis becomes
    // (0, 1, 0), about which the half turn is made.
    if (c < 0 && axis.length() < kTiny) {
        int i;
        if (std::fabs(a.x) > std::fabs(a.y))
            i = std::fabs(a.x) > std::fabs(a.z) ? 0 : 2;
        else
            i = std::fabs(a.z) < std::fabs(a.y) ? 1 : 2;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        axis[i] = -a[j];
        axis[j] = a[i];
        axis[k] = 0;
    }
    return axisAngle(axis, angle);
}

bool parallel(const zuVec3f& a, const zuVec3f& b)
{
    // The outer absolute value makes vectors that point in opposite directions count as parallel
    // too.
    return std::fabs(std::fabs(a.normalized().dot(b.normalized())) - 1) <= kTiny;
}

} // namespace zuInverseKinematicsRules

using namespace zuInverseKinematicsRules;

void zuInverseKinematicsSolver::twoBoneInverseKinematicSolver(const zuVec3f& start, const zuVec3f& middle,
                                                              const zuVec3f& end, const zuVec3f& goal,
                                                              const zuVec3f& pole, float twist,
                                                              zuQuaternionf& startRotation,
                                                              zuQuaternionf& middleRotation)
{
    zuVec3f u = middle - start, w = end - middle;
    const zuVec3f d = goal - start, f = end - start;
    // The part of the upper bone across the start-to-end line.
    const float f2 = f.lengthSquared();
    // Kept for the case where the bent chain lies along the goal line and the upper bone no longer
    // shows to which side the chain bends.
    const zuVec3f across = f2 > 0 ? u - f * (f.dot(u) / f2) : u;
    // Bend about the bones' plane normal (the pole for a straight chain).
    const float bent = u.angle(w);
    zuVec3f bendAxis = pole;
    if (std::fabs(bent) > kTiny) bendAxis = u.cross(w).normalized();
    const float lu = u.length(), lw = w.length();
    // The law of cosines, for the angle between the bone directions, so 0 means a straight chain.
    // With both bones 1 long, a squared goal distance of 2 gives c = 0 and a right angle; a goal
    // at distance 3 gives 3.5, clamped to 1, so the chain stretches straight towards it. A bone of
    // zero length counts as straight.
    float c = (lu > 0 && lw > 0) ? (d.lengthSquared() - lu * lu - lw * lw) / (2 * lu * lw) : 1.0f;
    c = std::clamp(c, -1.0f, 1.0f);
    const float wanted = Qel::Math::zuArcCos(c);
    zuMatrix44f r;
    // Only the difference from the present bend is applied, since the input points already contain
    // the present one.
    r.makeRotationRadians(wanted - bent, bendAxis);
    middleRotation.setMatrix(r);
    w = r.transformVector(w);
    // Aim the bent chain's end at the goal.
    const zuVec3f bentEnd = u + w;
    // After the bend the chain's end is as far from the start as the goal, if the goal is in
    // reach, so one rotation about the start brings it there.
    const zuQuaternionf qa = twoVector(bentEnd, d);
    const zuMatrix44f aim = matrixOf(qa);
    u = aim.transformVector(u);
    if (parallel(u, d)) u = aim.transformVector(across);
    // Turn the bend plane towards the pole.
    zuQuaternionf qb(0, 0, 0, 1);
    const float d2 = d.lengthSquared();
    // With the pole along the goal line, or the goal on the start, there is no plane to turn
    // towards and qb stays the identity.
    if (!parallel(pole, d) && d2 != 0) {
        // Both vectors lose their part along d, so the turn between them is about d and leaves the
        // chain's end on the goal line.
        const zuVec3f a = u - d * (d.dot(u) / d2);
        const zuVec3f b = pole - d * (d.dot(pole) / d2);
        const float ab = a.length() * b.length();
        // For opposite vectors twoVector would choose an axis of its own, which need not be d and
        // could take the end off the goal. The half turn is therefore made about d directly.
        if (ab > 0 && std::fabs(a.dot(b) / ab + 1) < kTiny)
            qb = axisAngle(d, kHalfTurn);
        else
            qb = twoVector(a, b);
    }
    // The twist also turns about the start-to-goal line, so it swings the middle joint around
    // without moving the end off that line.
    const zuQuaternionf qt = axisAngle(d, twist);
    // Aim first, then the pole turn, then the twist (the core's product
    // applies its right operand first).
    startRotation = qt * (qb * qa);
}

// ---- the animation's source -----------------------------------------------------------------------

bool zuInverseKinematicsSource::getMatrix(zuMatrix44f& m, int64_t)
{
    zuInverseKinematicsAnimation* a = _inverseKinematicsAnimation;
    if (!a) return false;
    // The first call hands out the rest matrix without solving, as the solve reads the skeleton's
    // bone matrices and needs a pose to start from.
    if (!_evaluated) {
        const zuMatrix44f* rest = a->getInitialMatrix(_boneIndex);
        if (!rest) return false;
        _evaluated = true;
        m = *rest;
        return true;
    }
    // The source of chain bone 0 solves for the whole chain, and the others just read what it
    // left. Bone 0 must therefore be asked first, or the others return the results of the previous
    // solve. If the solve fails, the last results stay in use.
    if (_boneIndex == 0) a->update();
    const zuMatrix44f* result = a->getResultMatrix(_boneIndex);
    if (!result) return false;
    m = *result;
    return true;
}

// ---- the animation --------------------------------------------------------------------------------

int zuInverseKinematicsAnimation::getSkeletonBoneIndex(unsigned int i) const
{
    // The answer is -1 before the chain is configured or for a position past its end.
    return i < unsigned(_skeletonBoneIndexArray._count) ? _skeletonBoneIndexArray._data[i] : -1;
}

int zuInverseKinematicsAnimation::getSkeletonParentBoneIndex(unsigned int i) const
{
    return i < unsigned(_skeletonParentBoneIndexArray._count) ? _skeletonParentBoneIndexArray._data[i] : -1;
}

void zuInverseKinematicsAnimation::initializeNonPersistentFields()
{
    // Solutions and results are sized from the chain length and start as identity, so a new solve
    // has no earlier rotation to build on.
    const int n = getChainLength();
    zuSetMemoryRefCount(_solutionMatrixArray, n);
    zuSetMemoryRefCount(_resultMatrixArray, n);
    for (int i = 0; i < _solutionMatrixArray._count; ++i) _solutionMatrixArray._data[i].makeIdentity();
    for (int i = 0; i < _resultMatrixArray._count; ++i) _resultMatrixArray._data[i].makeIdentity();
}

bool zuInverseKinematicsAnimation::chainReady() const
{
    // update reads these arrays without further count checks, so each must cover the whole chain,
    // including those that came from a file.
    const int n = getChainLength();
    return _initialMatrixArray._count >= n && _solutionMatrixArray._count >= n &&
           _resultMatrixArray._count >= n && _skeletonBoneIndexArray._count >= n &&
           _skeletonParentBoneIndexArray._count >= n;
}

void zuInverseKinematicsAnimation::postFileRead()
{
    zuAnimation::postFileRead();
    _actor.attach();
    // The arrays must be sized before the rest matrices are copied in. The copy stops at the
    // shorter array; results beyond it stay identity.
    initializeNonPersistentFields();
    // Result matrices start at the rest pose the file holds.
    for (int i = 0; i < std::min(_resultMatrixArray._count, _initialMatrixArray._count); ++i)
        _resultMatrixArray._data[i] = _initialMatrixArray._data[i];
}

bool zuInverseKinematicsAnimation::configure(zuActor* actor, const char* boneName)
{
    zuAnimationHierarchy* h =
        actor && actor->getAnimationSystem() ? actor->getAnimationSystem()->getSkeleton() : nullptr;
    // A missing actor, animation system or skeleton ends up as bone -1, the same failure as an
    // unknown name.
    const int bone = h ? h->findBoneIndex(boneName) : -1;
    return bone >= 0 && configure(actor, bone);
}

bool zuInverseKinematicsAnimation::configure(zuActor* actor, int bone)
{
    zuAnimationHierarchy* h =
        actor && actor->getAnimationSystem() ? actor->getAnimationSystem()->getSkeleton() : nullptr;
    const int n = getChainLength();
    if (!h || bone < 0 || bone >= h->getBoneCount() || n < 2) return false;
    // The chain first: a branch too short for it changes nothing.
    std::vector<int> chain{bone};
    while (int(chain.size()) < n) {
        // A fresh cursor for each bone takes that bone's first child, so at a fork the chain
        // follows the first branch.
        int cursor = 0;
        const int child = h->getChild(chain.back(), cursor);
        if (child < 0) return false;
        chain.push_back(child);
    }
    _actor = actor;
    initializeNonPersistentFields();
    if (!zuSetMemoryRefCount(_initialMatrixArray, n) || !zuSetMemoryRefCount(_skeletonBoneIndexArray, n) ||
        !zuSetMemoryRefCount(_skeletonParentBoneIndexArray, n))
        return false;
    while (getTrackCount() > 0) removeTrack(getTrackCount() - 1);
    for (int i = 0; i < n; ++i) {
        const int b = chain[size_t(i)];
        _skeletonBoneIndexArray._data[i] = b;
        _skeletonParentBoneIndexArray._data[i] = h->getParent(b);
        // The rest matrix holds the bone's translation with no rotation; a bone without a stored
        // translation keeps the identity.
        zuMatrix44f rest = zuMatrix44f::identity();
        if (b < h->getBoneTranslationCount()) rest.setTranslation(*h->getBoneTranslation(b));
        _initialMatrixArray._data[i] = rest;
        _solutionMatrixArray._data[i].makeIdentity();
        _resultMatrixArray._data[i] = rest;
        zuSmartPointer<zuInverseKinematicsSource> source =
            Qel::Core::zuAdopt(zuInverseKinematicsSource::_instantiateFromPool(getMemoryPool()));
        source->setInverseKinematicsAnimation(this);
        // This is the position in the chain, not the skeleton's bone number: the source uses it
        // for the chain arrays, and position 0 is the one that starts the solve.
        source->setBoneIndex(unsigned(i));
        zuSmartPointer<zuAnimationTrack> track =
            Qel::Core::zuAdopt(zuAnimationTrack::_instantiateFromPool(getMemoryPool()));
        track->setName(h->getBoneName(b));
        track->setSource(source);
        addTrack(track, false);
    }
    return true;
}

void zuInverseKinematicsAnimation::twoBoneInverseKinematicSolver(const zuVec3f& start, const zuVec3f& middle,
                                                                 const zuVec3f& end, const zuVec3f& goal,
                                                                 const zuVec3f& pole, float twist,
                                                                 zuQuaternionf& startRotation,
                                                                 zuQuaternionf& middleRotation)
{
    zuInverseKinematicsSolver::twoBoneInverseKinematicSolver(start, middle, end, goal, pole, twist,
                                                             startRotation, middleRotation);
}

bool zuInverseKinematicsAnimation::update()
{
    zuActor* actor = _actor;
    if (!actor || !chainReady()) return false;
    // An actor with a cache of its own is read from there, otherwise the matrices come from its
    // animation system. Either pointer can be null, which ends the update below with the old
    // results kept.
    const zuMatrix44f* bones = actor->wantsActorCache() ? actor->getBoneMatrixCacheArray()
                               : actor->getAnimationSystem()
                                   ? actor->getAnimationSystem()->getBoneMatrixArray()
                                   : nullptr;
    const int count = actor->getBoneCount();
    auto inRange = [count](int b) { return b >= 0 && b < count; };
    if (!bones) return false;
    for (int i = 0; i < kChainLength; ++i)
        if (!inRange(_skeletonBoneIndexArray._data[i])) return false;
    zuVec3f s = bones[_skeletonBoneIndexArray._data[0]].getTranslation();
    zuVec3f m = bones[_skeletonBoneIndexArray._data[1]].getTranslation();
    zuVec3f e = bones[_skeletonBoneIndexArray._data[2]].getTranslation();
    zuVec3f g = _goalMatrix.getTranslation();
    // The goal is taken from the recorder first, then from the goal bone, and from the goal matrix
    // if neither is set.
    if (_recorder) {
        zuMatrix44f toActor;
        // The actor's model-view matrix times the inverse view leaves its model-to-world matrix.
        // The inverse of that takes the recorded world position into the actor's space, where the
        // bone positions are.
        toActor.multiply(*actor->getMvmWhenTraversed(), *actor->getInverseViewWhenTraversed());
        zuMatrix44f inverse;
        inverse.affineInvert(toActor);
        const zuVec3f world = _recorder->getMatrix()->getTranslation();
        inverse.transformPoints(&world, &g, 1);
    } else if (_goalBoneIndex != -1) {
        if (!inRange(_goalBoneIndex)) return false;
        g = bones[_goalBoneIndex].getTranslation();
    }
    // Into the space of the chain's parent bone (bone matrices are already
    // relative to the root).
    const int parent = _skeletonParentBoneIndexArray._data[0];
    // Parent 0 is the root, whose space the positions are in already, and a negative number means
    // no parent; neither needs the conversion. The goal is converted with the bones, since the
    // solver compares them.
    if (parent > 0 && inRange(parent)) {
        zuMatrix44f p0;
        p0.invert(bones[parent]);
        s = p0.transformPoint(s);
        m = p0.transformPoint(m);
        e = p0.transformPoint(e);
        g = p0.transformPoint(g);
    }
    zuQuaternionf qs, qm;
    twoBoneInverseKinematicSolver(s, m, e, g, _solverPoleVector, _solverTwistValue, qs, qm);
    // This needs the start bone's frame from the previous result, so it must run before the loop
    // below overwrites the results.
    accumulate(_solutionMatrixArray._data[0], _solutionMatrixArray._data[1], _resultMatrixArray._data[0], qs,
               qm);
    // Only the first two solutions are changed by a solve. The other bones keep the identity, so
    // their results stay at the rest matrix and they follow their parents.
    for (int i = 0; i < getChainLength(); ++i)
        _resultMatrixArray._data[i] = turnedRest(_initialMatrixArray._data[i], _solutionMatrixArray._data[i]);
    return true;
}

void zuInverseKinematicsAnimation::assignGoalTransform(zuTransform* transform)
{
    if (!transform) return;
    zuSmartPointer<zuTransformRecorder> recorder =
        Qel::Core::zuAdopt(zuTransformRecorder::_instantiateFromPool(getMemoryPool()));
    // As a child of the transform, the recorder is visited under the transform's matrix, and
    // update reads its position from there.
    transform->appendChild(recorder);
    _recorder = recorder;
}

zuTransform* zuInverseKinematicsAnimation::assignGoalTransform(zuNode* root, const char* name)
{
    // This overload just looks the transform up and attaches nothing; the type passed to the
    // search is what allows the cast.
    return static_cast<zuTransform*>(zuNode::findNamedNodeOfType(root, name, zuTransform::getClassMeta()));
}

void zuInverseKinematicsAnimation::removeGoalTransform()
{
    if (!_recorder) return;
    // The recorder is taken out of the scene graph before the reference is dropped. From then on
    // update falls back to the goal bone or the goal matrix.
    if (_recorder->getParentCount() > 0)
        if (auto* parent = zuGroup::dynamicCast(_recorder->getParent(0)))
            parent->removeChild(_recorder.get());
    _recorder = nullptr;
}

// ---- node chains ----------------------------------------------------------------------------------

void zuInverseKinematicsJoint::setMatrix(const zuMatrix44f* m)
{
    if (!m) return;
    // The matrix set from outside becomes the rest matrix. The next update rebuilds _m from it and
    // the solution, so a solution already present still turns the new matrix.
    _initialMatrix = *m;
    zuJoint::setMatrix(m);
}

void zuInverseKinematicsJoint::update(int64_t) { ikUpdate(); }

void zuInverseKinematicsJoint::ikUpdate() { _m = turnedRest(_initialMatrix, _ikSolution); }

void zuInverseKinematicsHandle::setInverseKinematicsChain(zuInverseKinematicsJoint* first,
                                                          zuInverseKinematicsJoint* end)
{
    _firstJoint = first;
    _endJoint = end;
    // The joint list is a cache that getJointCount fills on demand; emptying it here makes the
    // next call walk the new chain.
    _ikChain->removeAll();
}

int zuInverseKinematicsHandle::getJointCount()
{
    // A filled list is returned as it is, so a later change of the joints' parents goes unnoticed
    // until the chain is set again.
    if (_ikChain->getCount() > 0 || !_firstJoint || !_endJoint) return _ikChain->getCount();
    if (_firstJoint == _endJoint) {
        _ikChain->append(_firstJoint);
        return 1;
    }
    // Up from the end joint; a joint met twice ends the walk.
    std::unordered_set<zuInverseKinematicsJoint*> seen;
    for (zuInverseKinematicsJoint* j = _endJoint; j && j != _firstJoint && seen.insert(j).second;) {
        // Inserting at the front turns the upward walk into root-to-end order: for A above B above
        // C, the list grows from C to B, C, and the line after the loop adds A.
        _ikChain->insert(0, j);
        j = j->getParentCount() > 0 ? zuInverseKinematicsJoint::dynamicCast(j->getParent(0)) : nullptr;
    }
    _ikChain->insert(0, _firstJoint);
    return _ikChain->getCount();
}

zuInverseKinematicsJoint* zuInverseKinematicsSolver::getTopJoint(int i) const
{
    zuInverseKinematicsHandle* h = _ikHandles->get(i);
    // getJointCount is called for its side effect as well: it builds the joint list that getJoint
    // reads.
    return h && h->getJointCount() > 0 ? h->getJoint(0) : nullptr;
}

bool zuInverseKinematicsSolver::solve()
{
    bool all = true;
    for (int k = 0; k < _ikHandles->getCount(); ++k) {
        zuInverseKinematicsHandle* h = _ikHandles->get(k);
        if (!h) continue;
        const int n = h->getJointCount();
        // A chain too short to bend makes the result false, but the remaining handles are still
        // solved.
        if (n < 2) {
            all = false;
            continue;
        }
        zuInverseKinematicsJoint* j0 = h->getJoint(0);
        zuInverseKinematicsJoint* j1 = h->getJoint(1);
        // The end is the last joint, however long the chain is. Joints between the second and the
        // last get no rotation of their own and move along rigidly.
        zuInverseKinematicsJoint* jn = h->getJoint(n - 1);
        auto place = [](zuInverseKinematicsJoint* j) {
            zuMatrix44f m;
            // A joint's own matrix times everything above it gives its place in the space of the
            // traversal that stored that matrix.
            m.multiply(*j->getMatrix(), *j->getExclusiveTransformMatrix());
            return m.getTranslation();
        };
        zuMatrix44f toStart;
        // Takes the points into the space just above the first joint, the same space that its own
        // matrix and solution work in. Whatever the joints and the goal have in common above that,
        // the view included, cancels out.
        toStart.invert(*j0->getExclusiveTransformMatrix());
        const zuVec3f s = toStart.transformPoint(place(j0)), m = toStart.transformPoint(place(j1));
        const zuVec3f e = toStart.transformPoint(place(jn));
        const zuVec3f g = toStart.transformPoint(h->getGlobalTransformMatrix()->getTranslation());
        zuQuaternionf qs, qm;
        twoBoneInverseKinematicSolver(s, m, e, g, zuVec3f(0, 0, 1), 0, qs, qm);
        accumulate(*j0->getIKSolution(), *j1->getIKSolution(), *j0->getMatrix(), qs, qm);
    }
    return all;
}

// ---- render-traversal functions -------------------------------------------------------------------

ZU_TRAVERSAL_RETURN zuCommonTraverseInverseKinematicsHandle(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    auto* handle = static_cast<zuInverseKinematicsHandle*>(object);
    handle->update(t->getTimeAsLong());
    // The handle's full matrix is stored before its children are traversed, because solve reads
    // the goal position from it.
    zuMatrix44f global = *handle->getMatrix();
    if (const zuModelViewMatrixAttr* top = t->getTopModelViewAttr()) global.postMultiply(top->getMatrix());
    handle->setGlobalTransformMatrix(global);
    return zuCommonTraverseTransform(t, handle);
}

ZU_TRAVERSAL_RETURN zuCommonTraverseInverseKinematicsJoint(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    auto* joint = static_cast<zuInverseKinematicsJoint*>(object);
    joint->update(t->getTimeAsLong());
    const zuModelViewMatrixAttr* top = t->getTopModelViewAttr();
    // At this point the stack holds the matrices above the joint but not its own, which is what
    // solve expects; it must be stored before the joint traversal below goes on.
    joint->setExclusiveTransformMatrix(top ? top->getMatrix() : zuMatrix44f::identity());
    return zuCommonTraverseJoint(t, joint);
}

ZU_TRAVERSAL_RETURN zuCommonTraverseInverseKinematicsSolver(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    auto* solver = static_cast<zuInverseKinematicsSolver*>(object);
    // Solving comes first, so that the joint updates in the loop below already use the new
    // solutions.
    solver->solve();
    for (int k = 0; k < solver->getIKChainCount(); ++k) {
        zuInverseKinematicsJoint* first = solver->getTopJoint(k);
        if (!first) continue;
        // The chain is traversed from here and not from its place in the graph, so the matrix
        // stored above its first joint is pushed for the visit and popped after it.
        t->pushMatrix(*first->getExclusiveTransformMatrix());
        zuCommonTraverseInverseKinematicsJoint(t, first);
        t->popMatrix();
    }
    return ZU_TRAVERSAL_CONTINUE;
}

#define ZUSG_IDENTITY_MATRIX setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})

ZU_CLASS(zuInverseKinematicsSource, zuAnimationSequence, ZU_CONCRETE, ZU_FIELD(inverseKinematicsAnimation),
         ZU_FIELD(boneIndex), ZU_FIELD(evaluated).runTime())
ZU_CLASS(zuInverseKinematicsAnimation, zuAnimation, ZU_CONCRETE, ZU_FIELD(initialMatrixArray),
         ZU_FIELD(solutionMatrixArray).runTime(), ZU_FIELD(resultMatrixArray).runTime(),
         ZU_FIELD(skeletonBoneIndexArray), ZU_FIELD(skeletonParentBoneIndexArray), ZU_FIELD(actor),
         ZU_FIELD(recorder), ZU_FIELD(goalBoneIndex).setDefault(-1),
         ZU_FIELD(goalMatrix).ZUSG_IDENTITY_MATRIX,
         ZU_FIELD(solverPoleVector).setDefaultElements<float>({0, 0, 1}), ZU_FIELD(solverTwistValue))
ZU_CLASS(zuInverseKinematicsJoint, zuJoint, ZU_CONCRETE, ZU_FIELD(initialMatrix).ZUSG_IDENTITY_MATRIX,
         ZU_FIELD(ikSolution).ZUSG_IDENTITY_MATRIX, ZU_FIELD(exclusiveTransform).ZUSG_IDENTITY_MATRIX)
ZU_CLASS(zuInverseKinematicsJointList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuInverseKinematicsHandle, zuTransform, ZU_CONCRETE, ZU_FIELD(firstJoint), ZU_FIELD(endJoint),
         ZU_FIELD(ikChain).created(), ZU_FIELD(globalTransform).ZUSG_IDENTITY_MATRIX)
ZU_CLASS(zuInverseKinematicsHandleList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuInverseKinematicsSolver, zuNode, ZU_CONCRETE, ZU_FIELD(ikHandles).created())

} // namespace Qel::Sg
