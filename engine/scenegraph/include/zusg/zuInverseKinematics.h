// Inverse kinematics: two-bone chains bent so that their end reaches a
// goal, by one shared solver. As an animation, three tracks of an actor's
// skeleton (a bone, its first child and that child's first child) are fed
// by sources handing out the solved matrices to the combiner; the goal is
// a scene transform (recorded while drawn), a bone or a fixed matrix. As
// nodes, joints form chains, a handle names a chain's ends and is its goal,
// and a solver node solves its handles' chains each time it is drawn.
// Solutions accumulate from solve to solve.
#pragma once

#include <zusg/zuActor.h>
#include <zusg/zuAnimationSequence.h>
#include <zusg/zuJoint.h>

namespace Qel::Sg {

// The solver's rules, exposed for tests: rotations as quaternions in the
// core's convention.
namespace zuInverseKinematicsRules {
// Identity for an axis of (nearly) zero length.
zuQuaternionf axisAngle(const zuVec3f& axis, float angle);
// The rotation turning a onto b (a perpendicular axis for opposite vectors).
zuQuaternionf twoVector(const zuVec3f& a, const zuVec3f& b);
// Same or opposite direction.
bool parallel(const zuVec3f& a, const zuVec3f& b);
} // namespace zuInverseKinematicsRules

class zuInverseKinematicsAnimation;

// Hands the animation's matrix of one chain position to the combiner: the
// rest matrix on the first request, the solved one afterwards (a request
// for position 0 solves first). The time is not used.
class zuInverseKinematicsSource : public zuAnimationSequence {
    ZU_DECLARE_CLASS(zuInverseKinematicsSource)
public:
    // False when the animation is gone or the position lies outside it.
    bool getMatrix(zuMatrix44f& m, int64_t time) override;
    unsigned char getComponentChannels() const override { return 3; }
    int getTranslationCount() const override { return 0; }
    const zuVec3f* getTranslation(int) const override { return nullptr; }
    void removeTranslationChannel() override {}
    int getScaleCount() const override { return 0; }
    const zuVec3f* getScale(int) const override { return nullptr; }
    void removeScaleChannel() override {}
    int64_t getKeyframeTimeOffset() override { return 0; }
    int64_t getTimeAsLong(int) const override { return 0; }
    uint64_t getDuration() override { return 0; }

    void setInverseKinematicsAnimation(zuInverseKinematicsAnimation* a) { _inverseKinematicsAnimation = a; }
    zuInverseKinematicsAnimation* getInverseKinematicsAnimation() const
    {
        return _inverseKinematicsAnimation;
    }
    void setBoneIndex(unsigned int i) { _boneIndex = i; }
    unsigned int getBoneIndex() const { return _boneIndex; }
    void setEvaluated(bool on) { _evaluated = on; }
    bool getEvaluated() const { return _evaluated; }

    void postFileRead() override { _inverseKinematicsAnimation.attach(); }
    void userCopyShallow(const zuObject*) override { _inverseKinematicsAnimation.attach(); }
    void userCopyDeep(const zuObject*) override { _inverseKinematicsAnimation.attach(); }
    void userResetFields(bool) override { _inverseKinematicsAnimation.attach(); }

    ZU_FIELD_HANDLE(ObjectRef, inverseKinematicsAnimation);
    ZU_FIELD_HANDLE(UnsignedInt, boneIndex);
    ZU_FIELD_HANDLE(Bool, evaluated);

protected:
    Qel::Core::zuWeakPointer<zuInverseKinematicsAnimation> _inverseKinematicsAnimation;
    uint32_t _boneIndex;
    bool _evaluated;
};

class zuInverseKinematicsAnimation : public zuAnimation {
    ZU_DECLARE_CLASS(zuInverseKinematicsAnimation)
public:
    // ---- virtual operations ----
    virtual int getChainLength() const { return kChainLength; }
    // False when the actor's skeleton has no bone of that name.
    virtual bool configure(zuActor* actor, const char* boneName);
    // The chain: the bone, its first child and that child's first child.
    // False, nothing changed, without an actor skeleton, for a bone outside
    // it or a branch too short for the chain.
    virtual bool configure(zuActor* actor, int bone);
    // One solve towards the goal (false, nothing changed, without a
    // configured chain or when an index leaves the actor's bones).
    virtual bool update();
    virtual void twoBoneInverseKinematicSolver(const zuVec3f& start, const zuVec3f& middle,
                                               const zuVec3f& end, const zuVec3f& goal, const zuVec3f& pole,
                                               float twist, zuQuaternionf& startRotation,
                                               zuQuaternionf& middleRotation);

    // Solution and result matrices back to the identity.
    void initializeNonPersistentFields();
    void postFileRead() override;
    void userCopyShallow(const zuObject*) override { _actor.attach(); }
    void userCopyDeep(const zuObject*) override { _actor.attach(); }
    void userResetFields(bool) override { _actor.attach(); }

    // ---- goals ----
    // A recorder appended under the transform records the goal.
    void assignGoalTransform(zuTransform* transform);
    // The transform of that name below `root`, or null.
    static zuTransform* assignGoalTransform(zuNode* root, const char* name);
    // The recorder leaves its parent; nothing without one.
    void removeGoalTransform();

    zuActor* getActor() const { return _actor; }
    zuTransformRecorder* getRecorder() const { return _recorder; }
    void setRecorder(zuTransformRecorder* r) { _recorder = r; }
    int getGoalBoneIndex() const { return _goalBoneIndex; }
    void setGoalBoneIndex(int i) { _goalBoneIndex = i; }
    const zuMatrix44f* getGoalMatrix() const { return &_goalMatrix; }
    void setGoalMatrix(const zuMatrix44f& m) { _goalMatrix = m; }
    const zuVec3f* getSolverPoleVector() const { return &_solverPoleVector; }
    void setSolverPoleVector(const zuVec3f& v) { _solverPoleVector = v; }
    float getSolverTwistValue() const { return _solverTwistValue; }
    void setSolverTwistValue(float t) { _solverTwistValue = t; }
    // Entry i of the chain arrays (null outside them).
    const zuMatrix44f* getInitialMatrix(unsigned int i) const { return entry(_initialMatrixArray, i); }
    const zuMatrix44f* getSolutionMatrix(unsigned int i) const { return entry(_solutionMatrixArray, i); }
    const zuMatrix44f* getResultMatrix(unsigned int i) const { return entry(_resultMatrixArray, i); }
    int getSkeletonBoneIndex(unsigned int i) const;
    int getSkeletonParentBoneIndex(unsigned int i) const;

    ZU_FIELD_HANDLE(MemoryRef, initialMatrixArray);
    ZU_FIELD_HANDLE(MemoryRef, solutionMatrixArray);
    ZU_FIELD_HANDLE(MemoryRef, resultMatrixArray);
    ZU_FIELD_HANDLE(MemoryRef, skeletonBoneIndexArray);
    ZU_FIELD_HANDLE(MemoryRef, skeletonParentBoneIndexArray);
    ZU_FIELD_HANDLE(ObjectRef, actor);
    ZU_FIELD_HANDLE(ObjectRef, recorder);
    ZU_FIELD_HANDLE(Int, goalBoneIndex);
    ZU_FIELD_HANDLE(Matrix44f, goalMatrix);
    ZU_FIELD_HANDLE(Vec3f, solverPoleVector);
    ZU_FIELD_HANDLE(Float, solverTwistValue);

    static constexpr int kChainLength = 3;

protected:
    static const zuMatrix44f* entry(const Qel::Core::zuMemoryRef<zuMatrix44f>& a, unsigned int i)
    {
        return i < unsigned(a._count) ? a._data + i : nullptr;
    }
    // Whether every array holds the chain.
    bool chainReady() const;

    Qel::Core::zuMemoryRef<zuMatrix44f> _initialMatrixArray;
    Qel::Core::zuMemoryRef<zuMatrix44f> _solutionMatrixArray;
    Qel::Core::zuMemoryRef<zuMatrix44f> _resultMatrixArray;
    Qel::Core::zuMemoryRef<int32_t> _skeletonBoneIndexArray;
    Qel::Core::zuMemoryRef<int32_t> _skeletonParentBoneIndexArray;
    Qel::Core::zuWeakPointer<zuActor> _actor;
    zuSmartPointer<zuTransformRecorder> _recorder;
    int32_t _goalBoneIndex;
    zuMatrix44f _goalMatrix;
    zuVec3f _solverPoleVector;
    float _solverTwistValue;
};

// A joint of a node chain: its transform is its rest matrix turned by the
// accumulated solution.
class zuInverseKinematicsJoint : public zuJoint {
    ZU_DECLARE_CLASS(zuInverseKinematicsJoint)
public:
    // The rest matrix (and the transform).
    void setMatrix(const zuMatrix44f* m) override;
    // The time is not used: ikUpdate.
    void update(int64_t time) override;
    void ikUpdate();
    const zuMatrix44f* getInitialTransform() const { return &_initialMatrix; }
    zuMatrix44f* getIKSolution() { return &_ikSolution; }
    const zuMatrix44f* getExclusiveTransformMatrix() const { return &_exclusiveTransform; }
    void setExclusiveTransformMatrix(const zuMatrix44f& m) { _exclusiveTransform = m; }

    ZU_FIELD_HANDLE(Matrix44f, initialMatrix);
    ZU_FIELD_HANDLE(Matrix44f, ikSolution);
    ZU_FIELD_HANDLE(Matrix44f, exclusiveTransform);

protected:
    zuMatrix44f _initialMatrix;
    zuMatrix44f _ikSolution;
    zuMatrix44f _exclusiveTransform;
};

class zuInverseKinematicsJointList : public Qel::Core::zuTObjectList<zuInverseKinematicsJoint> {
    ZU_DECLARE_CLASS(zuInverseKinematicsJointList)
};

// The goal of a chain from its first to its end joint.
class zuInverseKinematicsHandle : public zuTransform {
    ZU_DECLARE_CLASS(zuInverseKinematicsHandle)
public:
    void setInverseKinematicsChain(zuInverseKinematicsJoint* first, zuInverseKinematicsJoint* end);
    // The chain's length, built first when empty: from the end joint up
    // through first parents that are IK joints to the first joint.
    int getJointCount();
    zuInverseKinematicsJoint* getJoint(int i) const { return _ikChain->get(i); }
    const zuMatrix44f* getGlobalTransformMatrix() const { return &_globalTransform; }
    void setGlobalTransformMatrix(const zuMatrix44f& m) { _globalTransform = m; }
    zuInverseKinematicsJoint* getFirstJoint() const { return _firstJoint; }
    zuInverseKinematicsJoint* getEndJoint() const { return _endJoint; }

    ZU_FIELD_HANDLE(ObjectRef, firstJoint);
    ZU_FIELD_HANDLE(ObjectRef, endJoint);
    ZU_FIELD_HANDLE(ObjectRef, ikChain);
    ZU_FIELD_HANDLE(Matrix44f, globalTransform);

protected:
    zuSmartPointer<zuInverseKinematicsJoint> _firstJoint;
    zuSmartPointer<zuInverseKinematicsJoint> _endJoint;
    zuSmartPointer<zuInverseKinematicsJointList> _ikChain;
    zuMatrix44f _globalTransform;
};

class zuInverseKinematicsHandleList : public Qel::Core::zuTObjectList<zuInverseKinematicsHandle> {
    ZU_DECLARE_CLASS(zuInverseKinematicsHandleList)
};

class zuInverseKinematicsSolver : public zuNode {
    ZU_DECLARE_CLASS(zuInverseKinematicsSolver)
public:
    // Solves every handle's chain once; false when a chain of fewer than
    // two joints was left alone.
    virtual bool solve();

    void appendChain(zuInverseKinematicsHandle* h) { _ikHandles->append(h); }
    int getIKChainCount() const { return _ikHandles->getCount(); }
    // The first joint of handle i's chain, or null.
    zuInverseKinematicsJoint* getTopJoint(int i) const;
    zuInverseKinematicsHandleList* getHandles() const { return _ikHandles; }

    static void twoBoneInverseKinematicSolver(const zuVec3f& start, const zuVec3f& middle, const zuVec3f& end,
                                              const zuVec3f& goal, const zuVec3f& pole, float twist,
                                              zuQuaternionf& startRotation, zuQuaternionf& middleRotation);

    ZU_FIELD_HANDLE(ObjectRef, ikHandles);

protected:
    zuSmartPointer<zuInverseKinematicsHandleList> _ikHandles;
};

// Render-traversal functions: the handle records its model-view matrix as
// its goal and is drawn as a transform; a joint records the matrix above
// it and walks as a joint; the solver solves, then walks each chain from
// its first joint under that joint's recorded matrix.
ZU_TRAVERSAL_RETURN zuCommonTraverseInverseKinematicsHandle(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseInverseKinematicsJoint(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseInverseKinematicsSolver(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
