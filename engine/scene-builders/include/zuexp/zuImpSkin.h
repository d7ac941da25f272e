// The skin of a first-generation geometry builder: a dense table of one
// weight per bone and position, the joint builder of each bone and the
// bind transform of the skinned mesh.
#pragma once

#include <zuexp/zuImpJointBuilder.h>

namespace Qel::Exp {

using Qel::Core::zuFloatList;
using Qel::Core::zuFloatListList;

class zuImpSkin : public zuObject {
    ZU_DECLARE_CLASS(zuImpSkin)
public:
    // Blend indices are 8 bits: a skin of more bones is built unskinned.
    static constexpr int kMaxBones = 256;

    // n new empty weight lists and n bone slots; call before setVertexCount.
    void setBoneCount(int n);
    // Sizes every bone's list to n positions.
    void setVertexCount(int n);
    int getBoneCount() const { return _boneCount; }
    int getVertexCount() const { return _vertexCount; }
    // Bone and position outside the table: ignored (0 for getWeight).
    void setWeight(int bone, int position, float w);
    void addWeight(int bone, int position, float w);
    float getWeight(int bone, int position) const;
    void resetWeight();
    zuFloatList* getWeightList(int bone) const;
    void setBone(int i, zuImpJointBuilder* joint);
    zuImpJointBuilder* getBone(int i) const { return (_bones && i >= 0) ? _bones->get(i) : nullptr; }
    void setTransform(const zuMatrix44f& transform, const zuMatrix44f& inverse);
    void getTransform(zuMatrix44f& transform, zuMatrix44f& inverse) const;
    const zuMatrix44f& getTransform() const { return _transform; }

    // The transforms back to the identity.
    void userResetFields(bool fromCreation) override;

    ZU_FIELD_HANDLE(ObjectRef, weights);
    ZU_FIELD_HANDLE(ObjectRef, offsets);
    ZU_FIELD_HANDLE(Int, boneCount);
    ZU_FIELD_HANDLE(Int, vertexCount);
    ZU_FIELD_HANDLE(ObjectRef, bones);
    ZU_FIELD_HANDLE(Matrix44f, transform);
    ZU_FIELD_HANDLE(Matrix44f, inverseTransform);

protected:
    zuSmartPointer<zuFloatListList> _weights; // created
    zuSmartPointer<Qel::Math::zuVec3fListList> _offsets;
    int32_t _boneCount;
    int32_t _vertexCount;
    zuSmartPointer<zuImpJointBuilderList> _bones; // created
    zuMatrix44f _transform;
    zuMatrix44f _inverseTransform;
};

// Whether every element of the transform lies within the smallest normal
// float of the identity's.
bool zuImpIsIdentityTransform(const zuMatrix44f& m);
// A blend weight as written: above 1 by less than 0.0001 it is exactly 1.
float zuImpBlendWeight(float w);
// A normal turned by a normal matrix, of length 1 again (0 stays 0).
zuVec3f zuImpTransformNormal(const zuMatrix44f& normalMatrix, const zuVec3f& n);

} // namespace Qel::Exp
