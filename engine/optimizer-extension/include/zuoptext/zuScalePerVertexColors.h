// The vertex-colour scaling pass: multiplies the red, green and blue of
// every vertex colour of the geometry attributes of geometry nodes by
// `_scaleFactor` (alpha unchanged).
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::OptExtension {

class zuScalePerVertexColors : public Qel::Opt::zuOptTraverseGraph {
    ZU_DECLARE_CLASS(zuScalePerVertexColors)
public:
    // A colour scale that is not negative.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    bool configure(int) override { return true; }
    // Dispatches on zuGeometry nodes and derived ones.
    bool preTraverse() override;
    // Scales the colours of the node's attributes; a vertex array shared by
    // several attributes or nodes is scaled once per run.
    GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>& node) override;
    bool postTraverse() override { return true; }

    // Scales the colours of one vertex array (nothing without colours).
    static void scaleColors(Qel::Gfx::zuVertexArray* vertexArray, float factor);

    float getScaleFactor() const { return _scaleFactor; }
    void setScaleFactor(float f) { _scaleFactor = f; }

    ZU_FIELD_HANDLE(Float, scaleFactor);
    ZU_FIELD_HANDLE(ObjectRef, scaledArrays);

protected:
    float _scaleFactor;
    zuSmartPointer<Qel::Core::zuObjectList> _scaledArrays; // created, run time
};

} // namespace Qel::OptExtension
