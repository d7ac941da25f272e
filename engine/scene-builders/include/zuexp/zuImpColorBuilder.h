// The scene's colour attributes: one zuColorAttr per distinct diffuse
// colour of the materials, shared by every geometry; a material with data
// pumps gets a new attribute whose "_color" is driven by its "_diffuse"
// pump through the scene's "zuColorAttr" data-pump info.
#pragma once

#include <zuexp/zuImpMaterial.h>

namespace Qel::Exp {

class impColorAttrPool : public zuImpSortedTObjectPool<Qel::Attrs::zuColorAttr> {
    ZU_DECLARE_CLASS(impColorAttrPool)
};

class zuImpColorBuilder : public zuObject {
    ZU_DECLARE_CLASS(zuImpColorBuilder)
public:
    void setRoot(zuImpSceneGraphBuilder* root) { _root = root; }
    zuImpSceneGraphBuilder* getRoot() const { return _root; }
    // The colour attribute of the material's diffuse colour; null for a null
    // material.
    zuSmartPointer<Qel::Attrs::zuColorAttr> getColor(zuImpMaterial* material);
    // A new colour attribute.
    static zuSmartPointer<Qel::Attrs::zuColorAttr> createColor(const zuVec4f& color);
    Qel::Utils::zuDataPumpInfo* getDataPumps() const { return _dataPumps; }

    ZU_FIELD_HANDLE(ObjectRef, root);
    ZU_FIELD_HANDLE(ObjectRef, dataPumps);
    ZU_FIELD_HANDLE(ObjectRef, colorPool);
    ZU_FIELD_HANDLE(ObjectRef, testId);

protected:
    zuImpSceneGraphBuilder* _root; // not counted
    zuSmartPointer<Qel::Utils::zuDataPumpInfo> _dataPumps;
    zuSmartPointer<impColorAttrPool> _colorPool; // created
    zuSmartPointer<zuImpColorId> _testId;        // created, not persistent
};

} // namespace Qel::Exp
