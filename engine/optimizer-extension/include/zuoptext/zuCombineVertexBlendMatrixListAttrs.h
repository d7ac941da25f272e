// The blend-matrix combination pass: per skeleton (each top-most joint of
// the graph with the joints below it), every vertex blend matrix list
// attribute whose matrices all belong to that skeleton gets the skeleton's
// whole list of blending matrices, and the blend indices of the vertices
// drawn under it are renumbered into that list.
#pragma once

#include <zuoptext/zuExtensionBase.h>

#include <zucore/zuUtils.h>

namespace Qel::Sg {
class zuJoint;
}

namespace Qel::OptExtension {

class zuCombineVertexBlendMatrixListAttrs : public Qel::Opt::zuOptBase {
    ZU_DECLARE_CLASS(zuCombineVertexBlendMatrixListAttrs)
public:
    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // One combination per top-most joint; false for a null root.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // Appends the top-most nodes of `type` under `node` (a node of the type
    // is not searched further; only groups have children).
    static void findNodes(zuNode* node, const zuMetaObject* type, Qel::Sg::zuNodeList* list);
    // Adds the joint's blending matrix and those of the joints below it.
    void fillMatrixList(Qel::Sg::zuJoint* joint);
    // Renumbers and rewrites the matrix lists that `_matrices` covers.
    void combineMatrixLists(zuNode* root);

    Qel::Utils::zuMatrixObjectList* getMatrices() const { return _matrices; }

    ZU_FIELD_HANDLE(ObjectRef, matrices);

protected:
    // The combined list being built for one skeleton, sorted by address;
    // not written to files.
    zuSmartPointer<Qel::Utils::zuMatrixObjectList> _matrices;
};

} // namespace Qel::OptExtension
