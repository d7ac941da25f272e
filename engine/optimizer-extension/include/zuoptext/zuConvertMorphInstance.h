// The morph conversion pass: replaces each old-style morph instance
// (zuMorphInstance: sparse displacement targets over a morph base) by a
// zuMorphInstance2 whose morphed geometry attribute holds dense position
// (and normal) targets.
#pragma once

#include <zuoptext/zuExtensionBase.h>

#include <zusg/zuMorph.h>

namespace Qel::OptExtension {

class zuConvertMorphInstance : public Qel::Opt::zuOptReplaceNode {
    ZU_DECLARE_CLASS(zuConvertMorphInstance)
public:
    bool configure(int) override { return true; }
    zuMetaObject* getNodeMeta() override;
    // The new instance, or none (the node stays, with a report) for an
    // instance that is not one geometry attribute over a morph base with a
    // vertex array.
    void replaceNode(zuSmartPointer<zuNode> node, zuSmartPointer<zuNode>& replacement) override;

    // A dense target of n vectors: displacement k at the vertex number of
    // index entry k (the end marker and numbers at or past n left out, the
    // latter counted in `skipped`), zero elsewhere.
    static zuSmartPointer<Qel::Math::zuVec3fList> denseTarget(const Qel::Math::zuVec3fList* displacements,
                                                              const Qel::Core::zuIntList* indices, int n,
                                                              int& skipped);

protected:
    // Step of replaceNode: the checks with their reports.
    bool canConvert(Qel::Sg::zuMorphInstance* instance);
};

} // namespace Qel::OptExtension
