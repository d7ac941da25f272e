// Skeletons: the bone hierarchy of a character. A skeleton turns one
// frame's local bone matrices into bone matrices relative to its root and
// into the blend matrices of skinned geometry, answers the hierarchy
// questions of animation bindings, and offers bone edits.
#pragma once

#include <zusg/zuAnimationHierarchy.h>

namespace Qel::Sg {

class zuCompileTraversal;

// One bone: its name, its parent's index, the index of its blend matrix
// (-1 when it drives no vertices) and the flags of the node it came from.
class zuSkeletonBoneInfo : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuSkeletonBoneInfo)
public:
    int getParentIndex() const { return _parentIdx; }
    void setParentIndex(int i) { _parentIdx = i; }
    int getBlendMatrixIndex() const { return _bmIdx; }
    void setBlendMatrixIndex(int i) { _bmIdx = i; }
    int getFlags() const { return _flags; }
    void setFlags(int f) { _flags = f; }

    ZU_FIELD_HANDLE(Int, parentIdx);
    ZU_FIELD_HANDLE(Int, bmIdx);
    ZU_FIELD_HANDLE(Int, flags);

protected:
    int32_t _parentIdx;
    int32_t _bmIdx;
    int32_t _flags;
};

class zuSkeletonBoneInfoList : public Qel::Core::zuTObjectList<zuSkeletonBoneInfo> {
    ZU_DECLARE_CLASS(zuSkeletonBoneInfoList)
};

// Bones are numbered by their place in the bone list; a parent comes before
// its children and bone 0 is the root, whose matrix the actor supplies. The
// inverse joint (bind-pose) matrices are stored in bone order: the k-th
// belongs to the k-th bone above bone 0 that has a blend matrix.
class zuSkeleton : public zuAnimationHierarchy {
    ZU_DECLARE_CLASS(zuSkeleton)
public:
    // ---- zuAnimationHierarchy ----
    // bones[i] = local[i] (changed by the modifiers naming bone i) x
    // bones[parent] (a child of the root takes its matrix as it is);
    // blend[_bmIdx] = inverse joint x bones[i]. Bone 0 is neither read nor
    // written. `blend` holds getBlendMatrixCount() matrices. A bone whose
    // parent does not come before it, whose blend index lies outside that
    // array or that finds no inverse joint left is left as it is (reported
    // once per skeleton).
    void update(zuTraversal* t, zuActor* actor, const zuMatrix44f* local, zuMatrix44f* bones,
                zuMatrix44f* blend, zuAnimationModifierList* modifiers) override;
    int getBoneCount() const override { return _boneInfoList->getCount(); }
    int getJointCount() const override { return _jointCount; }
    // Null outside the bone list.
    const char* getBoneName(int bone) const override;
    // The first bone of that name, letter case ignored; -1 when none.
    int findBoneIndex(const char* name) const override;
    // -1 outside the bone list.
    int getParent(int bone) const override;
    int getChild(int parent, int& cursor) const override;
    int getChildCount(int parent) const override;
    int getSpecifiedChild(int parent, int n) const override;
    // One past the highest blend-matrix index of the bones, and at least the
    // joint count: blend indices need not lie below the number of inverse
    // joints (two inverse joints may drive blend matrices 7 and 3).
    int getBlendMatrixCount() const override;
    // Blend-matrix indices that files may give a bone: 0 to this.
    static constexpr int kMaxBlendMatrixIndex = 65535;

    zuSkeletonBoneInfo* getBoneInfo(int i) const { return _boneInfoList->get(i); }
    zuSkeletonBoneInfoList* getBoneInfoList() const { return _boneInfoList; }
    void setBoneInfoList(zuSkeletonBoneInfoList* l) { _boneInfoList = l; }
    // Appends a bone; answers its index.
    int appendBone(const char* name, int parent, int blendMatrixIndex = -1, int flags = 0);

    zuMatrix44f* getInverseJointMatrix(int k) const { return _invJointArray._data + k; }
    void setInverseJointMatrix(int k, const zuMatrix44f* m) { _invJointArray._data[k] = *m; }
    zuMatrix44f* getInvJointArray() const { return _invJointArray._data; }
    int getInvJointArrayCount() const { return _invJointArray._count; }
    void setJointCount(int n) { _jointCount = n; }
    // n zeroed matrices; _jointCount = n. False, nothing changed, when the
    // memory cannot be had.
    bool allocateInverseJointArray(int n);
    bool allocateBoneTranslationArray(int n) { return setBoneTranslationCount(n); }

    // ---- edits (the joint arrays and skins are left to the caller) ----
    // Children of the removed bone move to its parent; higher indices move
    // down by one; the rest translations follow. False for a bone outside
    // the list or bone 0 with other bones (they would lose their root).
    bool removeBone(int bone);
    bool removeBone(const char* name);
    // A new bone at parent + 1 that takes over every child of `parent`.
    // False for a parent outside the list.
    bool insertBone(const char* name, int parent, const zuVec3f& translation);

    // Fills the skeleton from the transform records of a compile traversal
    // that has walked a character graph.
    bool extractFromCompileTraversal(zuCompileTraversal* t, const char* name);

    // Parents, blend indices, joint count and rest translations brought in
    // range of what the file holds (each repair reported).
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, boneInfoList);
    ZU_FIELD_HANDLE(MemoryRef, invJointArray);
    ZU_FIELD_HANDLE(Int, jointCount);

protected:
    // Whether the arrays agree with the bones (checked once per change).
    bool checkLayout();

    zuSmartPointer<zuSkeletonBoneInfoList> _boneInfoList;
    Qel::Core::zuMemoryRef<zuMatrix44f> _invJointArray;
    int32_t _jointCount;
    bool _reported;
};

// The skeleton list of an animation database.
class zuSkeletonList : public Qel::Core::zuTObjectList<zuSkeleton> {
    ZU_DECLARE_CLASS(zuSkeletonList)
};

} // namespace Qel::Sg
