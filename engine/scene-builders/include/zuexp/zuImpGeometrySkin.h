// The skin module of the module-based geometry builder: weights per bone
// and position of one positions module, reduced by validateBlendData to a
// few influence slots per position that become the blend weights and blend
// indices of the vertex array. A skinned group does not enter the builder's
// node: its decorated node waits in `_skinGraphs` for the actor builder.
#pragma once

#include <zuexp/zuImpGeometryModule.h>
#include <zuexp/zuImpSkin.h>

namespace Qel::Exp {

using Qel::Core::zuFloatList;
using Qel::Core::zuFloatListList;
using Qel::Core::zuIntListList;

class zuImpGeometrySkin : public zuImpGeometryModule {
    ZU_DECLARE_CLASS(zuImpGeometrySkin)
public:
    // Weights at or below this are no influence.
    static constexpr float kWeightThreshold = 0.0001f;
    // Blend indices are 8 bits.
    static constexpr int kMaxBones = 256;
    // Influence slots the vertex format can hold.
    static constexpr int kMaxSlots = 15;

    // ---- module ----
    // Moves the module to the end of the group's module list.
    void validateGroup(zuImpVertexTable* table) override;
    // Blend weights and blend indices, one per influence slot.
    void configureVertexArray(zuImpVertexTable* table, zuVertexFormat* format) override;
    void setVertexData(zuImpVertexTable* table, zuVertexArray* vertices) override;
    // Bakes a bind transform that is not the identity into the positions and
    // normals.
    void validateVertexData(zuImpVertexTable* table, zuIndexArray* indices, zuVertexArray* vertices) override;
    // Vertex blending on in the attribute set; the node goes to
    // `_skinGraphs` and the group leaves the builder's node (null).
    zuSmartPointer<zuNode> decorateGeometryNode(zuImpVertexTable* table, zuNode* current,
                                                zuAttrSet* attributes, zuNode* geometry) override;

    // ---- weights ----
    // The positions the weights follow; the vertex count is theirs now.
    void setGeometryPositions(zuImpGeometryPositions* positions);
    zuImpGeometryPositions* getGeometryPositions() const { return _positions; }
    void setBoneCount(int n);
    int getBoneCount() const { return _weights ? _weights->getCount() : 0; }
    int getVertexCount() const { return _vertexCount; }
    void setMaxMatricesPerVertex(int n) { _maxMatricesPerVertex = n; }
    int getMaxMatricesPerVertex() const { return _maxMatricesPerVertex; }
    // A bone's list is made on first use; bone or position outside the
    // table: ignored (0 for getWeight).
    void setWeight(int bone, int position, float w);
    void addWeight(int bone, int position, float w);
    float getWeight(int bone, int position) const;
    void resetWeight();
    // Stores both; warns when the transform's determinant is off 1 by more
    // than 2^-21.
    void setTransform(const zuMatrix44f& transform, const zuMatrix44f& inverse);
    void getTransform(zuMatrix44f& transform, zuMatrix44f& inverse) const;
    Qel::Sg::zuNodeList* getSkinGraphList() const { return _skinGraphs; }
    // Normalises each position's weights by their sum and fills the
    // influence slots, strongest first.
    void validateBlendData();
    int getInfluenceSlotCount() const { return _influenceBones ? _influenceBones->getCount() : 0; }
    // The bone of slot k at a position (-1 for none).
    int getInfluenceBone(int slot, int position) const;

    void userResetFields(bool fromCreation) override;

    ZU_FIELD_HANDLE(ObjectRef, positions);
    ZU_FIELD_HANDLE(Int, vertexCount);
    ZU_FIELD_HANDLE(ObjectRef, weights);
    ZU_FIELD_HANDLE(ObjectRef, influenceBones);
    ZU_FIELD_HANDLE(Int, maxMatricesPerVertex);
    ZU_FIELD_HANDLE(ObjectRef, skinGraphs);
    ZU_FIELD_HANDLE(Matrix44f, transform);
    ZU_FIELD_HANDLE(Matrix44f, inverseTransform);

protected:
    zuFloatList* getBoneWeightList(int bone);
    zuIntList* getInfluenceBoneList(int slot);
    // The position of a vertex of the table (-1 when it has none).
    int positionOf(zuImpVertexTable* table, int vertex) const;

    zuSmartPointer<zuImpGeometryPositions> _positions;
    int32_t _vertexCount;
    zuSmartPointer<zuFloatListList> _weights; // created
    zuSmartPointer<zuIntListList> _influenceBones;
    int32_t _maxMatricesPerVertex;
    zuSmartPointer<Qel::Sg::zuNodeList> _skinGraphs; // created
    zuMatrix44f _transform;
    zuMatrix44f _inverseTransform;
};

} // namespace Qel::Exp
