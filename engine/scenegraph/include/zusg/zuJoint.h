// Joints: transform nodes that are bones of a joint graph, as exporters
// deliver characters. Each keeps the inverse of its bind-pose world matrix
// and a matrix object that vertex-blend lists point at, refreshed with the
// joint's skinning matrix while the joint graph is drawn.
#pragma once

#include <zucore/zuUtils.h>
#include <zusg/zuTransform.h>

namespace Qel::Sg {

class zuJoint : public zuTransform {
    ZU_DECLARE_CLASS(zuJoint)
public:
    // Identity until set.
    void setInverseTransform(const zuMatrix44f* m) { _inverseOriginalTransform = *m; }
    const zuMatrix44f* getInverseTransform() const { return &_inverseOriginalTransform; }
    Qel::Utils::zuMatrixObject* getBlendingMatrix() const { return _blendingMatrix; }
    void setBlendingMatrix(Qel::Utils::zuMatrixObject* m) { _blendingMatrix = m; }
    // The blending matrix = inverse bind pose x world (nothing without a
    // blending-matrix object).
    void computeBlendingMatrix(const zuMatrix44f* world);
    // Updates the joint for `time`, computes its blending matrix under
    // `parent` and walks the children: joints (of exactly this class) go on
    // with the joint walk, other children are drawn under the joint's
    // world matrix.
    void traverseJoint(zuTraversal* t, const zuMatrix44f& parent, int64_t time);

    ZU_FIELD_HANDLE(Matrix44f, inverseOriginalTransform);
    ZU_FIELD_HANDLE(ObjectRef, blendingMatrix);

protected:
    zuMatrix44f _inverseOriginalTransform;
    zuSmartPointer<Qel::Utils::zuMatrixObject> _blendingMatrix;
};

// Render-traversal function: the joint walk under the current model-view
// matrix (identity on an empty stack) at the traversal's time.
ZU_TRAVERSAL_RETURN zuCommonTraverseJoint(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
