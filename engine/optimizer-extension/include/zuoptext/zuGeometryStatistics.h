// The geometry statistics pass: changes nothing; prints one line per
// geometry attribute and morph instance with its vertex format, counts,
// primitive type and whether its blend weights are sorted.
#pragma once

#include <zuoptext/zuExtensionBase.h>

#include <string>

namespace Qel::Gfx {
class zuVertexArray;
}

namespace Qel::OptExtension {

class zuGeometryStatistics : public Qel::Opt::zuOptTraverseGraph {
    ZU_DECLARE_CLASS(zuGeometryStatistics)
public:
    bool configure(int) override { return true; }
    // Dispatches on zuGeometry nodes and derived ones; prints the key and
    // the header.
    bool preTraverse() override;
    // Prints the node's lines; RECURSE_TREE.
    GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>& node) override;
    bool postTraverse() override { return true; }

    // ---- virtual operation after zuOptTraverseGraph's ----
    // Whether every vertex's weights fall from slot to slot (never rise);
    // `smallest` is the lowest slot-0 weight over all vertices (1.0 when
    // there is none).
    virtual bool isWeightSorted(const Qel::Gfx::zuVertexArray* vertexArray, float& smallest);

    // The name printed for a primitive type ("" for an unknown value).
    static const char* primitiveTypeName(int type);
    // The line's two texts: the vertex format and counts, then the weight
    // statistic.
    std::string describeCounts(uint32_t format, int vertexCount, int primitiveCount, int primitiveType,
                               int attrIndex) const;
    std::string describeWeights(const Qel::Gfx::zuVertexArray* vertexArray);

protected:
    void printAttr(const Qel::Gfx::zuVertexArray* vertexArray, int primitiveCount, int primitiveType,
                   int attrIndex, const zuNode* node, const char* suffix);
};

} // namespace Qel::OptExtension
