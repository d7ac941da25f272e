// The blend-weight reduction pass: skinned geometry below an attribute set
// with a vertex-blend matrix list keeps at most `_maxWeightCount` weights
// (and blend indices) per vertex. Weights below a threshold are dropped, the
// influences of each vertex are ordered (strongest or nearest joint first),
// the weakest are cut and the rest renormalised. A print-only mode reports
// the weight slots in use; levels of detail with fewer weights per level
// can be built under each such attribute set.
#pragma once

#include <zuopt/zuOptBase.h>

#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuUtils.h>

#include <string>
#include <vector>

namespace Qel::Opt {

using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuFloatList;

class zuReduceWeights : public zuOptBase {
    ZU_DECLARE_CLASS(zuReduceWeights)
public:
    // At most the weights a vertex format holds; a weight threshold that is not negative.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    enum REDUCE_WEIGHT_OPT_TYPE { USE_WEIGHT_VALUE = 1, USE_NEARBY_JOINT = 2 };
    enum REDUCE_WEIGHT_CREATE_LOD { NONE = 0, MAX_AND_NIM = 1, ALL = 2 };
    static Qel::Core::zuMetaEnum* getREDUCE_WEIGHT_OPT_TYPEMetaEnum();
    static Qel::Core::zuMetaEnum* getREDUCE_WEIGHT_CREATE_LODMetaEnum();

    using zuOptBase::canOptimize;
    // Reduces (or reports) the geometry below every attribute set with a
    // vertex-blend matrix list, then builds the levels of detail asked for;
    // false only when the range list runs out while levels are built. The
    // root is never replaced.
    bool apply(zuSmartPointer<zuNode>& root) override;
    // Parses `_lodRangeListString` into `_lodRangeList` (emptied first);
    // false, with a warning, when levels of detail are asked for and there
    // is no text.
    bool configure(int section) override;

    // The distances of a range text: numbers separated by commas or blanks,
    // read up to the first word that is not a number.
    static std::vector<float> parseRanges(const std::string& text);

    // Reduces one geometry attribute in place to at most `maxWeightCount`
    // weights per vertex; answers the weight slots it has afterwards, or 0
    // for an unknown ordering. Influences are thresholded and ordered only
    // when both `joints` and `blendMatrices` are given.
    unsigned int convertWeightGeometry(zuGeometryAttr* attr, unsigned int maxWeightCount,
                                       Qel::Sg::zuNodeList* joints,
                                       const Qel::Utils::zuMatrixObjectList* blendMatrices);
    // One line per weight slot: the vertices whose weight in it is above 0.
    void printWeight(zuGeometryAttr* attr);
    // The bind-pose position of the first joint whose blending matrix is
    // `matrix`; without one, a warning and the point at the largest float.
    static Qel::Math::zuVec3f getJointPosition(Qel::Sg::zuNodeList* joints,
                                               const Qel::Utils::zuMatrixObject* matrix);
    // A copy of the subtree whose attribute sets share the source's
    // attributes, except geometry nodes, which keep copies of their own.
    zuSmartPointer<zuNode> copyTreeShareAttrRef(zuSmartPointer<zuNode> node);

    bool getPrintOnly() const { return _printOnly; }
    void setPrintOnly(bool on) { _printOnly = on; }
    unsigned int getMaxWeightCount() const { return _maxWeightCount; }
    void setMaxWeightCount(unsigned int n) { _maxWeightCount = n; }
    float getThreshold() const { return _threshold; }
    void setThreshold(float t) { _threshold = t; }
    int getWeightOptType() const { return _weightOptType; }
    void setWeightOptType(int t) { _weightOptType = t; }
    int getCreateLod() const { return _createLod; }
    void setCreateLod(int c) { _createLod = c; }
    const char* getLodRangeListString() const { return _lodRangeListString.c_str(); }
    void setLodRangeListString(const char* text)
    {
        _lodRangeListString = text ? Qel::Core::zuStringRef(text) : Qel::Core::zuStringRef();
    }
    zuFloatList* getLodRangeList() const { return _lodRangeList; }

    ZU_FIELD_HANDLE(Bool, printOnly);
    ZU_FIELD_HANDLE(UnsignedInt, maxWeightCount);
    ZU_FIELD_HANDLE(Float, threshold);
    ZU_FIELD_HANDLE(Enum, weightOptType);
    ZU_FIELD_HANDLE(Enum, createLod);
    ZU_FIELD_HANDLE(String, lodRangeListString);
    ZU_FIELD_HANDLE(ObjectRef, lodRangeList);

private:
    // Puts a zuLod with the reduced copies under one attribute set; false
    // when the range list runs out.
    bool createLevels(Qel::Sg::zuAttrSet* set, unsigned int largestWeightCount);

protected:
    bool _printOnly;
    uint32_t _maxWeightCount;
    float _threshold;
    int32_t _weightOptType;
    int32_t _createLod;
    Qel::Core::zuStringRef _lodRangeListString;
    zuSmartPointer<zuFloatList> _lodRangeList; // created
};

} // namespace Qel::Opt
