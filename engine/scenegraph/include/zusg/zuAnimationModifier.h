// Modifiers that override, pre- or post-multiply one bone's matrix with a
// transform node.
#pragma once

#include <zusg/zuTransform.h>

namespace Qel::Sg {

// Only stores the bone index, transform and mode; no matrix is computed here, and the setters
// check neither the index nor a null transform.
class zuAnimationModifier : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuAnimationModifier)
public:
    // `_type` stores these numbers as a plain int, so renumbering them changes the meaning of
    // values already stored.
    enum ModifierType { kPre = 0, kPost = 1, kOverride = 2, kOverrideOrientation = 3 };
    static zuMetaEnum* getModifierTypeMetaEnum();

    void configure(int boneIndex, zuTransform* t, ModifierType type)
    {
        _boneIndex = boneIndex;
        _transform = t;
        _type = type;
    }
    int getBoneIndex() const { return _boneIndex; }
    void setBoneIndex(int i) { _boneIndex = i; }
    zuTransform* getTransform() const { return _transform; }
    void setTransform(zuTransform* t) { _transform = t; }
    ModifierType getType() const { return ModifierType(_type); }
    void setType(ModifierType t) { _type = t; }

    ZU_FIELD_HANDLE(Int, boneIndex);
    ZU_FIELD_HANDLE(ObjectRef, transform);
    ZU_FIELD_HANDLE(Enum, type);

protected:
    int _boneIndex;
    // Counted reference: the transform stays alive while this modifier holds it.
    zuSmartPointer<zuTransform> _transform;
    int _type;
};

// The form in which zuAnimationHierarchy::update takes modifiers; entries carry their own bone
// index, so list position does not select the bone.
class zuAnimationModifierList : public Qel::Core::zuTObjectList<zuAnimationModifier> {
    ZU_DECLARE_CLASS(zuAnimationModifierList)
};

} // namespace Qel::Sg
