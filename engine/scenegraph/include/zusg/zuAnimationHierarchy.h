// The abstract bone hierarchy that animations bind to and that the combiner
// and actors drive.
#pragma once

#include <zusg/zuNode.h>

namespace Qel::Sg {

class zuActor;
class zuTraversal;
class zuAnimationModifierList;

// Bones answer counts, names and family relations; one rest translation per
// bone is kept in `_boneTranslationArray`. None of the non-virtual accessors
// checks its index.
class zuAnimationHierarchy : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuAnimationHierarchy)
public:
    // ---- virtual operations added after zuObject's, in slot order ----
    virtual void update(zuTraversal* t, zuActor* actor, const zuMatrix44f* local, zuMatrix44f* bones,
                        zuMatrix44f* blend, zuAnimationModifierList* modifiers) = 0;
    virtual int getBoneCount() const = 0;
    virtual int getJointCount() const = 0;
    virtual const char* getBoneName(int bone) const = 0;
    virtual int findBoneIndex(const char* name) const = 0;
    virtual int getParent(int bone) const = 0;
    // The next child of `bone` from `cursor` on (start at 0); -1 when none.
    virtual int getChild(int bone, int& cursor) const = 0;
    virtual int getChildCount(int bone) const = 0;
    virtual int getSpecifiedChild(int bone, int n) const = 0;
    // The size of the blend-matrix arrays that `update` writes: one matrix
    // per blend-matrix index (the joint count unless a hierarchy says more).
    virtual int getBlendMatrixCount() const { return getJointCount(); }

    zuVec3f* getBoneTranslation(int i) const { return _boneTranslationArray._data + i; }
    zuVec3f* getBoneTranslationNoCheck(int i) const { return _boneTranslationArray._data + i; }
    void setBoneTranslation(int i, const zuVec3f* v) { _boneTranslationArray._data[i] = *v; }
    void setBoneTranslationNoCheck(int i, const zuVec3f* v) { _boneTranslationArray._data[i] = *v; }
    zuVec3f* getBoneTranslationArray() const { return _boneTranslationArray._data; }
    int getBoneTranslationCount() const { return _boneTranslationArray._count; }
    // Gives the rest translations n entries (zeroed); false when out of memory.
    bool setBoneTranslationCount(int n);

    ZU_FIELD_HANDLE(MemoryRef, boneTranslationArray);

protected:
    Qel::Core::zuMemoryRef<zuVec3f> _boneTranslationArray;
};

} // namespace Qel::Sg
