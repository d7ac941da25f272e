// Lights and the attributes that switch them on.
#pragma once

#include <zucore/zuAttrBase.h>

namespace Qel::Attrs {

class zuLightAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuLightAttr)
public:
    enum Type { kDirectional = 0, kPoint = 1, kSpot = 2 };
    ZU_ATTR_VALUE(Int, int32_t, type, Type)
    ZU_ATTR_VALUE(Vec3f, zuVec3f, position, Position)
    ZU_ATTR_VALUE(Vec3f, zuVec3f, direction, Direction) // (0, 0, -1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, ambient, Ambient)     // (0, 0, 0, 1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, diffuse, Diffuse)     // (1, 1, 1, 1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, specular, Specular)   // (1, 1, 1, 1)
    ZU_ATTR_VALUE(Float, float, cutoff, Cutoff)         // degrees, 180
    ZU_ATTR_VALUE(Float, float, falloff, Falloff)
    ZU_ATTR_VALUE(Vec3f, zuVec3f, attenuation, Attenuation) // constant, linear, quadratic: (1, 0, 0)
    ZU_ATTR_VALUE(Float, float, intensity, Intensity)       // 1
    // Position and direction in world space, set by the traversal (run-time).
    ZU_ATTR_VALUE(Vec3f, zuVec3f, worldPosition, WorldPosition)
    ZU_ATTR_VALUE(Vec3f, zuVec3f, worldDirection, WorldDirection)
public:
    bool isPositional() const { return _type == kPoint || _type == kSpot; }
    // World position and direction from the light's placement matrix
    // (position as a point, direction as a normalised vector).
    void updateWorld(const zuMatrix44f& m);
};

class zuLightList : public Qel::Core::zuTObjectList<zuLightAttr> {
    ZU_DECLARE_CLASS(zuLightList)
};

class zuLightStateAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuLightStateAttr)
    ZU_ATTR_VALUE(Bool, bool, enabled, Enabled) // true
public:
    zuLightAttr* getLight() const { return _light; }
    void setLight(zuLightAttr* l) { _light = l; }
    ZU_FIELD_HANDLE(ObjectRef, light);

protected:
    Qel::Core::zuSmartPointer<zuLightAttr> _light;
};
class zuLightStateAttrList : public Qel::Core::zuTObjectList<zuLightStateAttr> {
    ZU_DECLARE_CLASS(zuLightStateAttrList)
};

} // namespace Qel::Attrs
