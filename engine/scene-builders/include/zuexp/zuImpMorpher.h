// The morph module of the module-based geometry builder: morph targets over
// the positions of its group. The group's geometry becomes a morph instance
// over a morph base that holds the group's vertices and, per target, the
// displacements of the vertices that a target moves.
#pragma once

#include <zuexp/zuImpGeometryModule.h>
#include <zuexp/zuImpMorphTarget.h>

namespace Qel::Exp {

class zuImpMorpher : public zuImpGeometryModule {
    ZU_DECLARE_CLASS(zuImpMorpher)
public:
    // The morph instance of the group, or null (no positions module).
    zuSmartPointer<zuNode> createGeometryNode(zuImpVertexTable* table, zuIndexArray* indices,
                                              zuVertexArray* vertices) override;

    // Slots for n targets; new slots stay empty until used.
    void setTargetCount(int n);
    int getTargetCount() const { return _targetData ? _targetData->getCount() : 0; }
    // The target of slot t, made on first use; null for a slot that does not
    // exist.
    zuImpMorphTarget* getTargetData(int t);
    zuImpMorphTargetList* getTargetList() const { return _targetData; }
    void setTargetDeltaCount(int t, int n);
    void setTargetVertexDelta(int t, int i, const zuVec3f& delta);
    void setTargetVertexIndex(int t, int i, int position);
    void setTargetNormalDeltaCount(int t, int n);
    void setTargetNormalDelta(int t, int i, const zuVec3f& delta);
    void setTargetNormalIndex(int t, int i, int position);
    void setWeightCoef(int t, float weight);
    void setWeightKey(int t, float time, float value);
    void setWeightKey(int t, float time, float value, float cp1, float cp2);
    void setUseBezierInterpolation(bool on) { _useBezierInterpolation = on; }
    bool getUseBezierInterpolation() const { return _useBezierInterpolation; }

    // Fills the base's targets from the group's vertices: with forced
    // indices one entry per output vertex, else one per corner of the group
    // in group order (the base then holds one vertex per corner). Null, with
    // the error "Morpher without positions in %s", when the group has no
    // positions module.
    zuSmartPointer<Qel::Sg::zuMorphInstance> buildIndexedMorphGeometry(Qel::Sg::zuMorphBase* base,
                                                                       zuImpVertexTable* table);
    // The weight sequence (null when no target is animated).
    zuSmartPointer<Qel::Sg::zuMorphSequence> buildMorphSequence() const;

    ZU_FIELD_HANDLE(ObjectRef, targetData);
    ZU_FIELD_HANDLE(Bool, useBezierInterpolation);

protected:
    zuSmartPointer<zuImpMorphTargetList> _targetData; // created
    bool _useBezierInterpolation;
};

} // namespace Qel::Exp
