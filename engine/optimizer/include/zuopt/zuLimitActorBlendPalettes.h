// The actor palette-limiting pass: below every blend-matrix select whose
// palette (bone indices) holds more than `_maxBlendMatrixCount` entries,
// the geometry is split into pieces that each use at most that many
// matrices, and every geometry gets a select of its own holding only the
// bones it uses. Dynamic geometry is not split but gets its own select too.
#pragma once

#include <zuopt/zuBlendPaletteSplit.h>
#include <zuopt/zuOptPassBases.h>

namespace Qel::Opt {

class zuLimitActorBlendPalettes : public zuOptVisitObject {
    ZU_DECLARE_CLASS(zuLimitActorBlendPalettes)
public:
    // A palette holds at least one matrix.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    bool configure(int) override { return true; }
    // Splits below the select when its palette is over the limit (at most
    // 256, the reach of byte indices).
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    unsigned int getMaxBlendMatrixCount() const { return _maxBlendMatrixCount; }
    void setMaxBlendMatrixCount(unsigned int n) { _maxBlendMatrixCount = n; }

    ZU_FIELD_HANDLE(UnsignedInt, maxBlendMatrixCount);

protected:
    uint32_t _maxBlendMatrixCount;
};

} // namespace Qel::Opt
