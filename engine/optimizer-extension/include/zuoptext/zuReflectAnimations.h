// The animation reflection pass: mirrors every animation of an animation
// database across a plane, all bindings alike or, with both name markers
// given, with left and right bindings swapped.
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::OptExtension {

class zuReflectAnimations : public Qel::Opt::zuOptBase {
    ZU_DECLARE_CLASS(zuReflectAnimations)
public:
    // The mirror plane; the values of the scene graph's
    // zuAnimationBinding::ReflectionType.
    enum ReflectionType { PlaneYZ = 0, PlaneXZ = 1, PlaneXY = 2 };
    static Qel::Core::zuMetaEnum* getReflectionTypeMetaEnum();

    // Reflects the animations of an animation database; false for any
    // other info.
    bool applyInfo(zuInfo* info) override;
    // The pass never works on a plain graph.
    bool apply(zuSmartPointer<zuNode>&) override { return false; }
    bool canOptimize(zuNode*) override { return false; }
    // True only for an animation database.
    bool canOptimize(zuInfo* info) override;
    bool configure(int) override { return true; }

    const char* getLeftIdentString() const { return _leftIdentString.c_str(); }
    const char* getRightIdentString() const { return _rightIdentString.c_str(); }
    int getReflectionType() const { return _reflectionType; }

    ZU_FIELD_HANDLE(String, leftIdentString);
    ZU_FIELD_HANDLE(String, rightIdentString);
    ZU_FIELD_HANDLE(Enum, reflectionType);

protected:
    Qel::Core::zuStringRef _leftIdentString;
    Qel::Core::zuStringRef _rightIdentString;
    int32_t _reflectionType;
};

} // namespace Qel::OptExtension
