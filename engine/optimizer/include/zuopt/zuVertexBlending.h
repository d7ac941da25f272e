// The vertex-blending palette-limiting pass: an attribute set whose
// vertex-blend matrix list holds more than `_maxBlendMatrixCount` matrices
// loses that attribute; the geometry below is split into pieces that each
// use at most that many matrices, and every geometry goes below an
// attribute set "VertexBlending" of its own whose matrix list holds only
// the matrices it uses. Locked geometry is not split but gets its own set.
#pragma once

#include <zuopt/zuBlendPaletteSplit.h>
#include <zuopt/zuOptPassBases.h>

namespace Qel::Opt {

class zuVertexBlending : public zuOptVisitObject {
    ZU_DECLARE_CLASS(zuVertexBlending)
public:
    // A palette holds at least one matrix.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    bool configure(int) override { return true; }
    // Splits below the set when the first attribute of exactly the class
    // zuVertexBlendMatrixListAttr holds more matrices than the limit (at
    // most 256, the reach of byte indices). A geometry node holding such an
    // attribute itself is left alone: it has no geometry below it.
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    unsigned int getMaxBlendMatrixCount() const { return _maxBlendMatrixCount; }
    void setMaxBlendMatrixCount(unsigned int n) { _maxBlendMatrixCount = n; }

    ZU_FIELD_HANDLE(UnsignedInt, maxBlendMatrixCount);

protected:
    uint32_t _maxBlendMatrixCount;
};

} // namespace Qel::Opt
