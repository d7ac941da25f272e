/*
 * Hands out colour attributes for materials. getColor shares one attribute among materials of
 * equal diffuse colour through a pool keyed by that colour, but a material with a data pump gets
 * an attribute of its own, because the pump entry ties it to that one material.
 */
#include <zuexp/zuImpColorBuilder.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

namespace Qel::Exp {

using Qel::Attrs::zuColorAttr;
using Qel::Core::zuAdopt;

// ---- colours -----------------------------------------------------------------------------

zuSmartPointer<zuColorAttr> zuImpColorBuilder::createColor(const zuVec4f& color)
{
    zuSmartPointer<zuColorAttr> a = zuAdopt(zuColorAttr::_instantiateFromPool(nullptr));
    a->setColor(color);
    return a;
}

zuSmartPointer<zuColorAttr> zuImpColorBuilder::getColor(zuImpMaterial* material)
{
    if (!material) return {};
    if (material->hasDataPump()) {
        zuSmartPointer<zuColorAttr> a = createColor(material->getDiffuse());
        material->appendToInfo(zuImpDataPumpInfoOnce(_dataPumps, "zuColorAttr", _root), a, "_diffuse",
                               "_color");
        return a;
    }
    // One probe object serves every lookup, so a hit creates nothing new.
    _testId->setColor(material->getDiffuse());
    if (zuColorAttr* shared = _colorPool->get(_testId.get())) return zuSmartPointer<zuColorAttr>(shared);
    zuSmartPointer<zuColorAttr> a = createColor(material->getDiffuse());
    // The pool gets a fresh id and not the probe, whose colour changes with the next lookup.
    zuSmartPointer<zuImpColorId> id = zuAdopt(zuImpColorId::_instantiateFromPool(nullptr));
    id->setColor(material->getDiffuse());
    _colorPool->insert(a, id);
    return a;
}

ZU_CLASS(impColorAttrPool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(zuImpColorBuilder, zuObject, ZU_CONCRETE, ZU_FIELD(root), ZU_FIELD(dataPumps),
         ZU_FIELD(colorPool).created(), ZU_FIELD(testId).created().runTime())

} // namespace Qel::Exp
