// The attributes every environment-map shader of the family draws with:
// the base class's four (made by its initStaticAttrs) and the Direct3D 8
// class's (made by its initStaticAttrs, the pixel programs only where the
// device has them). One struct, made with the family's first shader and
// released with its last; each attribute is null until it is made.
#pragma once

#include "effectshaders.h"
#include "sharedattrs.h"

#include <zucore/zuAttr.h>

namespace Qel::Sg {

struct zuEnvironmentMapSharedAttrs {
    static constexpr int kUnits = 4;

    Qel::Attrs::zuTextureStateAttr* _texEnableStage0 = nullptr;
    Qel::Attrs::zuBlendStateAttr* _blendingEnable = nullptr;
    Qel::Attrs::zuBlendStateAttr* _blendingDisable = nullptr;
    Qel::Attrs::zuAlphaStateAttr* _alphaTestDisable = nullptr;

    Qel::Attrs::zuTextureMatrixStateAttr* _textureMatrixEnableStage[kUnits] = {};
    Qel::Attrs::zuTextureStateAttr* _texDisableStage0 = nullptr;
    Qel::Attrs::zuTextureStateAttr* _texEnableStage[kUnits] = {}; // units 1 to 3
    Qel::Attrs::zuLightingStateAttr* _lightingDisable = nullptr;
    Qel::Attrs::zuColorMaskAttr* _alphaColorMask = nullptr;
    Qel::Attrs::zuPixelPipelineModeAttr* _pixelShaderEnable = nullptr;
    Qel::Attrs::zuPixelShaderBindAttr* _glossDiffusePixelShaderBind = nullptr;
    Qel::Attrs::zuPixelShaderBindAttr* _glossPixelShaderBind = nullptr;
    Qel::Attrs::zuPixelShaderBindAttr* _glossDiffuseShadowPixelShaderBind = nullptr;
    Qel::Attrs::zuPixelShaderBindAttr* _glossShadowPixelShaderBind = nullptr;

    zuEnvironmentMapSharedAttrs() = default;
    zuEnvironmentMapSharedAttrs(const zuEnvironmentMapSharedAttrs&) = delete;
    zuEnvironmentMapSharedAttrs& operator=(const zuEnvironmentMapSharedAttrs&) = delete;
    ~zuEnvironmentMapSharedAttrs() { releaseAll(); }

    // Releases every attribute made (the Direct3D 8 ones first) and clears its slot.
    void releaseAll()
    {
        for (auto*& a : _textureMatrixEnableStage) zuDropShared(a);
        zuDropShared(_texDisableStage0);
        for (auto*& a : _texEnableStage) zuDropShared(a);
        zuDropShared(_lightingDisable);
        zuDropShared(_alphaColorMask);
        zuDropShared(_pixelShaderEnable);
        zuDropShared(_glossDiffusePixelShaderBind);
        zuDropShared(_glossPixelShaderBind);
        zuDropShared(_glossDiffuseShadowPixelShaderBind);
        zuDropShared(_glossShadowPixelShaderBind);
        zuDropShared(_texEnableStage0);
        zuDropShared(_blendingEnable);
        zuDropShared(_blendingDisable);
        zuDropShared(_alphaTestDisable);
    }
};

using zuEnvironmentMapShared = zuSharedStatics<zuEnvironmentMapSharedAttrs>;

// The family's attributes for a shader that exists (made when missing).
inline zuEnvironmentMapSharedAttrs& zuEnvironmentMapAttrs() { return *zuEnvironmentMapShared::ensure(); }

} // namespace Qel::Sg
