// The scene's shared render states: each getter makes its attribute on the
// first call and hands out the same object afterwards, so that every
// builder of a scene points at one attribute per state.
#pragma once

#include <zuexp/zuImpId.h>

#include <zucore/zuRasterAttrs.h>
#include <zucore/zuStateAttrs.h>

namespace Qel::Exp {

class zuImpAttrBuilder : public zuObject {
    ZU_DECLARE_CLASS(zuImpAttrBuilder)
public:
    // Face culling of back faces (face 0) or front faces (face 1), on; and
    // face culling off.
    Qel::Attrs::zuCullFaceAttr* getBackFaceCullingEnable();
    Qel::Attrs::zuCullFaceAttr* getFrontFaceCullingEnable();
    Qel::Attrs::zuCullFaceAttr* getFaceCullingDisable();
    Qel::Attrs::zuLightingStateAttr* getLightingEnable();
    Qel::Attrs::zuLightingStateAttr* getLightingDisable();

    ZU_FIELD_HANDLE(ObjectRef, backFaceCullingEnable);
    ZU_FIELD_HANDLE(ObjectRef, frontFaceCullingEnable);
    ZU_FIELD_HANDLE(ObjectRef, faceCullingDisable);
    ZU_FIELD_HANDLE(ObjectRef, lightingEnable);
    ZU_FIELD_HANDLE(ObjectRef, lightingDisable);

protected:
    zuSmartPointer<Qel::Attrs::zuCullFaceAttr> _backFaceCullingEnable;
    zuSmartPointer<Qel::Attrs::zuCullFaceAttr> _frontFaceCullingEnable;
    zuSmartPointer<Qel::Attrs::zuCullFaceAttr> _faceCullingDisable;
    zuSmartPointer<Qel::Attrs::zuLightingStateAttr> _lightingEnable;
    zuSmartPointer<Qel::Attrs::zuLightingStateAttr> _lightingDisable;
};

} // namespace Qel::Exp
