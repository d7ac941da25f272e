// The names of the extension library's passes in its registration order
// (reverse alphabetical order of the class names).
#pragma once

namespace exttest {

inline constexpr const char* kPassOrder[] = {
    "zuUseMipmap",
    "zuUseDisplayList",
    "zuTextureStatistics",
    "zuScalePerVertexColors",
    "zuRemoveVertexComponent",
    "zuRemoveParentList",
    "zuRemoveNames",
    "zuReflectAnimations",
    "zuReduceBlendWeights",
    "zuNameUnique",
    "zuInstanceGeometriesByName",
    "zuImageExternal",
    "zuGeometryStatistics",
    "zuGatherVertexArray",
    "zuExportGeometry",
    "zuEmpty",
    "zuCreateLod",
    "zuConvertMorphInstance",
    "zuConvertGeometryAttr",
    "zuCombineVertexBlendMatrixListAttrs",
    "zuCollectLight",
    "zuClearMaterialSpecular",
};

} // namespace exttest
