/*
 * Hands out shared render attributes, each made on the first request and reused from then on.
 * Getters for a fixed state pass their own slot and settings to once(), while the texture matrix
 * getters keep one attribute per unit in a pool. The builder keeps a reference to what it hands
 * out, so a change to a returned attribute reaches everyone who uses it.
 */
#include <zuexp/zuImpAttrBuilder.h>

namespace Qel::Exp {

using namespace Qel::Attrs;
using Qel::Core::zuAdopt;

namespace {

// The attribute of a slot, made on the first call with `configure`.
template <class T, class F> T* once(zuSmartPointer<T>& slot, F configure)
{
    // The settings of the first call stay, as `configure` is skipped once the slot is filled. A
    // slot must therefore be used with one set of values, which the getters below keep to.
    if (!slot) {
        slot = zuAdopt(T::_instantiateFromPool(nullptr));
        configure(slot.get());
    }
    // The caller gets a plain pointer, and the reference stays with the slot.
    return slot;
}

zuCullFaceAttr* cullFace(zuSmartPointer<zuCullFaceAttr>& slot, int face, bool on)
{
    return once(slot, [&](zuCullFaceAttr* a) {
        a->setFace(face);
        a->setState(on);
    });
}

template <class T> T* state(zuSmartPointer<T>& slot, bool on)
{
    return once(slot, [&](T* a) { a->setState(on); });
}

zuMaterialModeAttr* materialMode(zuSmartPointer<zuMaterialModeAttr>& slot, int mode)
{
    return once(slot, [&](zuMaterialModeAttr* a) { a->setMode(mode); });
}

zuPolygonModeAttr* polygonMode(zuSmartPointer<zuPolygonModeAttr>& slot, int mode)
{
    return once(slot, [&](zuPolygonModeAttr* a) { a->setMode(mode); });
}

zuShadeModelAttr* shadeModel(zuSmartPointer<zuShadeModelAttr>& slot, int model)
{
    return once(slot, [&](zuShadeModelAttr* a) { a->setModel(model); });
}

} // namespace

zuVertexBlendStateAttr* zuImpAttrBuilder::getVertexBlendEnable()
{
    return once(_vertexBlendEnable, [](zuVertexBlendStateAttr* a) { a->setState(1); });
}
zuMaterialModeAttr* zuImpAttrBuilder::getAmbientDiffuseMaterialMode()
{
    return materialMode(_diffuseMaterialMode, 3);
}
zuMaterialModeAttr* zuImpAttrBuilder::getEmissiveMaterialMode()
{
    return materialMode(_emissiveMaterialMode, 5);
}
zuMaterialModeAttr* zuImpAttrBuilder::getNoMaterialMode() { return materialMode(_noMaterialMode, 0); }
zuCullFaceAttr* zuImpAttrBuilder::getBackFaceCullingEnable()
{
    return cullFace(_backFaceCullingEnable, 0, true);
}
zuCullFaceAttr* zuImpAttrBuilder::getFrontFaceCullingEnable()
{
    return cullFace(_frontFaceCullingEnable, 1, true);
}
// Needs a slot of its own: in a slot shared with an enabling getter, whichever state was asked for
// first would come back for both.
zuCullFaceAttr* zuImpAttrBuilder::getFaceCullingDisable() { return cullFace(_faceCullingDisable, 0, false); }
zuPolygonModeAttr* zuImpAttrBuilder::getFillPolygonMode() { return polygonMode(_fillPolygonMode, 0); }
zuPolygonModeAttr* zuImpAttrBuilder::getLinePolygonMode() { return polygonMode(_linePolygonMode, 1); }
zuPolygonModeAttr* zuImpAttrBuilder::getPointPolygonMode() { return polygonMode(_pointPolygonMode, 2); }
zuShadeModelAttr* zuImpAttrBuilder::getSmoothShadingMode() { return shadeModel(_smoothShadingMode, 1); }
zuShadeModelAttr* zuImpAttrBuilder::getFacetedShadingMode() { return shadeModel(_facetedShadingMode, 0); }
zuLightingStateAttr* zuImpAttrBuilder::getLightingEnable() { return state(_lightingEnable, true); }
zuLightingStateAttr* zuImpAttrBuilder::getLightingDisable() { return state(_lightingDisable, false); }

zuTextureMatrixStateAttr*
zuImpAttrBuilder::textureMatrixState(zuSmartPointer<impTextureMatrixStateAttrPool>& pool, int unit, bool on)
{
    // The key is the unit number alone, so enabled and disabled attributes need separate pools. In
    // a common pool a request could get the attribute with the opposite state.
    if (!pool) pool = zuAdopt(impTextureMatrixStateAttrPool::_instantiateFromPool(nullptr));
    // A reusable key for the lookup, which spares a new id on each call. It changes with the next
    // lookup, so a new entry gets an id of its own below.
    _tempIntId->setValue(unit);
    if (zuTextureMatrixStateAttr* shared = pool->get(_tempIntId.get())) return shared;
    zuSmartPointer<zuTextureMatrixStateAttr> a =
        zuAdopt(zuTextureMatrixStateAttr::_instantiateFromPool(nullptr));
    // The attribute takes the unit as 16 bits, so units must lie between 0 and 65535.
    a->setUnit(uint16_t(unit));
    a->setState(on);
    zuSmartPointer<zuImpIntId> id = zuAdopt(zuImpIntId::_instantiateFromPool(nullptr));
    id->setValue(unit);
    // The pool's reference keeps the attribute alive when `a` goes out of scope at the return.
    pool->insert(a, id);
    return a;
}

zuTextureMatrixStateAttr* zuImpAttrBuilder::getTextureMatrixEnable(int unit)
{
    return textureMatrixState(_textureMatrixEnable, unit, true);
}
zuTextureMatrixStateAttr* zuImpAttrBuilder::getTextureMatrixDisable(int unit)
{
    return textureMatrixState(_textureMatrixDisable, unit, false);
}

ZU_CLASS(impTextureMatrixStateAttrPool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(zuImpAttrBuilder, zuObject, ZU_CONCRETE, ZU_FIELD(vertexBlendEnable), ZU_FIELD(diffuseMaterialMode),
         ZU_FIELD(emissiveMaterialMode), ZU_FIELD(noMaterialMode), ZU_FIELD(backFaceCullingEnable),
         ZU_FIELD(frontFaceCullingEnable), ZU_FIELD(faceCullingDisable), ZU_FIELD(fillPolygonMode),
         ZU_FIELD(linePolygonMode), ZU_FIELD(pointPolygonMode), ZU_FIELD(smoothShadingMode),
         ZU_FIELD(facetedShadingMode), ZU_FIELD(lightingEnable), ZU_FIELD(lightingDisable),
         ZU_FIELD(tempIntId).created().runTime(), ZU_FIELD(textureMatrixEnable),
         ZU_FIELD(textureMatrixDisable))

} // namespace Qel::Exp
