// The blend-weight reduction pass: lowers the number of blend weights per
// vertex of skinned vertex arrays (of geometry attributes and morph
// instances), after ordering each vertex's weights by value or by the
// distance of their bones, and renormalizes the weights kept.
#pragma once

#include <zuoptext/zuExtensionBase.h>

#include <zucore/zuVertexArray.h>

#include <string>

namespace Qel::Sg {
class zuSkeleton;
}

namespace Qel::OptExtension {

using Qel::Gfx::zuVertexArray;

class zuReduceBlendWeights : public Qel::Opt::zuOptTraverseGraph {
    ZU_DECLARE_CLASS(zuReduceBlendWeights)
public:
    // At most the weights a vertex format holds; a weight threshold that is not negative.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    enum WEIGHT_SORT_METHOD { NO_SORT = 0, SORT_BY_WEIGHT = 1, SORT_BY_DISTANCE_TO_BONE = 2 };
    static Qel::Core::zuMetaEnum* getWEIGHT_SORT_METHODMetaEnum();

    // Prints the notes and warnings; false only for SORT_BY_DISTANCE_TO_BONE
    // without a skeleton name.
    bool configure(int section) override;
    using zuOptTraverseGraph::canOptimize;
    // The base test, or an animation database.
    bool canOptimize(zuInfo* info) override;
    // An animation database becomes the database of the walk first; its
    // skinned graphs are walked once.
    bool applyInfo(zuInfo* info) override;
    // Dispatches on zuGeometry and derived nodes.
    bool preTraverse() override;
    GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>& node) override;
    bool postTraverse() override { return true; }

    // The steps on one vertex array, in the pass's settings.
    void sortBlendWeights(zuVertexArray* array);
    void sortBlendWeightsByBoneDistance(zuVertexArray* array, Qel::Sg::zuSkeleton* skeleton);
    // The array with `count` weights less the negligible slots (and as many
    // blend indices), re-laid in place; unchanged when nothing is dropped.
    zuSmartPointer<zuVertexArray> reduceBlendWeights(zuVertexArray* array, int count);
    void normalizeBlendWeights(zuVertexArray* array);

    int getWeightSortMethod() const { return _weightSortMethod; }
    void setWeightSortMethod(int m) { _weightSortMethod = m; }
    uint32_t getBlendWeightCount() const { return _blendWeightCount; }
    void setBlendWeightCount(uint32_t n) { _blendWeightCount = n; }
    Qel::Sg::zuAnimationDatabase* getAnimationDatabase() const { return _animationDatabase; }

    ZU_FIELD_HANDLE(Enum, weightSortMethod);
    ZU_FIELD_HANDLE(String, skeletonName);
    ZU_FIELD_HANDLE(UnsignedInt, blendWeightCount);
    ZU_FIELD_HANDLE(Float, weightThreshold);
    ZU_FIELD_HANDLE(Bool, notifyOfError);
    ZU_FIELD_HANDLE(ObjectRef, animationDatabase);

protected:
    // Sorts, reduces and normalizes one vertex array; a reduced array goes
    // to its holder through `replace`. `name` begins the sort messages,
    // `reducedName` the reduced and skipped ones.
    template <class Replace>
    void treatArray(zuVertexArray* array, const std::string& name, const std::string& reducedName,
                    Replace replace);

    int32_t _weightSortMethod;
    Qel::Core::zuStringRef _skeletonName;
    uint32_t _blendWeightCount;
    float _weightThreshold;
    bool _notifyOfError;
    zuSmartPointer<Qel::Sg::zuAnimationDatabase> _animationDatabase;
};

} // namespace Qel::OptExtension
