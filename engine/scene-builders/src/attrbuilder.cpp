#include <zuexp/zuImpAttrBuilder.h>

namespace Qel::Exp {

using Qel::Attrs::zuCullFaceAttr;
using Qel::Attrs::zuLightingStateAttr;
using Qel::Core::zuAdopt;

namespace {

zuCullFaceAttr* cullFace(zuSmartPointer<zuCullFaceAttr>& slot, int face, bool on)
{
    if (!slot) {
        slot = zuAdopt(zuCullFaceAttr::_instantiateFromPool(nullptr));
        slot->setFace(face);
        slot->setState(on);
    }
    return slot;
}

zuLightingStateAttr* lighting(zuSmartPointer<zuLightingStateAttr>& slot, bool on)
{
    if (!slot) {
        slot = zuAdopt(zuLightingStateAttr::_instantiateFromPool(nullptr));
        slot->setState(on);
    }
    return slot;
}

} // namespace

zuCullFaceAttr* zuImpAttrBuilder::getBackFaceCullingEnable()
{
    return cullFace(_backFaceCullingEnable, 0, true);
}
zuCullFaceAttr* zuImpAttrBuilder::getFrontFaceCullingEnable()
{
    return cullFace(_frontFaceCullingEnable, 1, true);
}
zuCullFaceAttr* zuImpAttrBuilder::getFaceCullingDisable() { return cullFace(_faceCullingDisable, 0, false); }
zuLightingStateAttr* zuImpAttrBuilder::getLightingEnable() { return lighting(_lightingEnable, true); }
zuLightingStateAttr* zuImpAttrBuilder::getLightingDisable() { return lighting(_lightingDisable, false); }

ZU_CLASS(zuImpAttrBuilder, zuObject, ZU_CONCRETE, ZU_FIELD(backFaceCullingEnable),
         ZU_FIELD(frontFaceCullingEnable), ZU_FIELD(faceCullingDisable), ZU_FIELD(lightingEnable),
         ZU_FIELD(lightingDisable))

} // namespace Qel::Exp
