// The parameters of a multi-resolution mesh, kept to be set and stored.
#pragma once

#include <zuexp/zuImpId.h>

namespace Qel::Exp {

// A plain record without behaviour of its own: public members hold count limits, weights and
// evaluation settings, and a field handle exposes each one. Nothing here checks a range or ties
// one value to another.
class zuImpMultiResolutionMeshAttrs : public zuObject {
    ZU_DECLARE_CLASS(zuImpMultiResolutionMeshAttrs)
public:
    // Each handle repeats its member's name without the underscore and states its type, so
    // renaming or retyping a member means changing its handle too.
    ZU_FIELD_HANDLE(UnsignedInt, minimumPolygonCount);
    ZU_FIELD_HANDLE(UnsignedInt, minimumVertexCount);
    ZU_FIELD_HANDLE(UnsignedInt, placementPolicy);
    ZU_FIELD_HANDLE(Float, weightPosition);
    ZU_FIELD_HANDLE(Float, weightNormal);
    ZU_FIELD_HANDLE(Float, weightColor);
    ZU_FIELD_HANDLE(Float, weightTexture0);
    ZU_FIELD_HANDLE(Float, weightTexture1);
    ZU_FIELD_HANDLE(Float, weightTexture2);
    ZU_FIELD_HANDLE(Float, weightTexture3);
    ZU_FIELD_HANDLE(Float, weightArea);
    ZU_FIELD_HANDLE(Float, weightAngle);
    ZU_FIELD_HANDLE(Float, weightVolume);
    ZU_FIELD_HANDLE(UnsignedInt, evaluationPolicy);
    ZU_FIELD_HANDLE(Vec3f, evaluationCenter);
    ZU_FIELD_HANDLE(Float, evaluationNear);
    ZU_FIELD_HANDLE(Float, evaluationFar);

    uint32_t _minimumPolygonCount;
    uint32_t _minimumVertexCount;
    // Held as a bare integer; no enum here limits the values.
    uint32_t _placementPolicy;
    float _weightPosition;
    float _weightNormal;
    float _weightColor;
    // Four separate members, not an array, so each has its own handle.
    float _weightTexture0;
    float _weightTexture1;
    float _weightTexture2;
    float _weightTexture3;
    float _weightArea;
    float _weightAngle;
    float _weightVolume;
    uint32_t _evaluationPolicy;
    zuVec3f _evaluationCenter;
    float _evaluationNear;
    float _evaluationFar;
};

} // namespace Qel::Exp
