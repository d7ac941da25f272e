// Registration of the math, graphics, attribute and utility classes as
// libraries (the hooks that readers of scene files call first).
#include <zucore/zuAttr.h>
#include <zucore/zuDriverDatabase.h>

#include <cstddef>

namespace Qel::Attrs {
// Wraps the one offset computation so that the warning suppression around it stays narrow. It
// holds no data and is not instantiated here; its static method is called by
// zuAttr::getRunTimeFieldOffset().
struct zuAttrLayout {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // offsetof is only conditionally supported for a class that is not standard layout, and GCC
    // warns about such a use. The push and pop confine the silenced warning to this expression, so
    // other uses in the file still warn.
    static size_t runTimeOffset() { return offsetof(zuAttr, _runTimeFieldRoom); }
#pragma GCC diagnostic pop
};
// Gives the distance in bytes from the start of a zuAttr to _runTimeFieldRoom. The compiler works
// it out from the class layout, so the result follows when members ahead of that field are added,
// removed or resized. No zuAttr object is needed.
size_t zuAttr::getRunTimeFieldOffset() { return zuAttrLayout::runTimeOffset(); }
} // namespace Qel::Attrs

namespace Qel {

// Reached through the graphics hook too, so a caller of the graphics or attribute hook need not
// call it first.
void libZUMath_zezRegister()
{
    using namespace Math;
    zuVec2fList::zezRegister();
    zuVec3fList::zezRegister();
    zuVec4fList::zezRegister();
    zuQuaternionfList::zezRegister();
    zuMatrix44fList::zezRegister();
    zuVec3fListList::zezRegister();
    zuVec4fListList::zezRegister();
    zuMatrixStack::zezRegister();
    zuVolume::zezRegister();
    zuAABox::zezRegister();
    zuRay::zezRegister();
    zuVolumeList::zezRegister();
    zuRayList::zezRegister();
}

// The graphics hook does not include these classes. A program that registers only math and
// graphics has to call this as well if it needs them; the attribute hook does so itself.
void libZUUtils_zezRegister()
{
    using namespace Utils;
    zuMatrixObject::zezRegister();
    zuMatrixObjectList::zezRegister();
    zuNonRefCountedMatrixObjectList::zezRegister();
    zuIntObject::zezRegister();
    zuFloatObject::zezRegister();
    zuBoolObject::zezRegister();
    zuVec3fObject::zezRegister();
    zuVec4fObject::zezRegister();
    zuDataPumpInterface::zezRegister();
    zuDataPump::zezRegister();
    zuDataPumpList::zezRegister();
    zuDataPumpInfo::zezRegister();
    zuDataPumpInfoList::zezRegister();
    zuDataPumpManager::zezRegister();
}

// Registers math and graphics together and is the shared body of the graphics and attribute hooks.
// A class added here therefore reaches both.
void Gfx::zuZezRegisterForZUBFiles()
{
    using namespace Gfx;
    // The attribute hook has no math call of its own and relies on this one. Without it, neither
    // that hook nor the graphics hook would register the math classes.
    libZUMath_zezRegister();
    zuClut::zezRegister();
    zuImage::zezRegister();
    zuExternalImageEntry::zezRegister();
    zuImageList::zezRegister();
    zuImageUtils::zezRegister();
    zuVertexArray::zezRegister();
    zuVertexArray2::zezRegister();
    zuIndexArray::zezRegister();
    zuPrimLengthArray::zezRegister();
    zuCapabilityManager::zezRegister();
    zuGenericCapabilityManager::zezRegister();
    zuVisualContextCapabilityManager::zezRegister();
    zuVisualContext::zezRegister();
    zuDriverToken::zezRegister();
    zuDriverDatabase::zezRegister();
}

// Adds nothing of its own: calling this or the function it forwards to registers the same set,
// math included.
void libZUGfx_zezRegister() { Gfx::zuZezRegisterForZUBFiles(); }

// The widest hook: math and graphics first, then utilities, then attributes. No flag guards
// against repeats, so libZUGfx_zezRegister() followed by this one makes the 13 math and 15
// graphics calls twice, 56 in place of 28.
void libZUAttrs_zezRegister()
{
    using namespace Attrs;
    Gfx::zuZezRegisterForZUBFiles();
    libZUUtils_zezRegister();
    // The attribute classes are listed by hand from here on. A new class left out still compiles,
    // but this hook will not register it, so add its call along with the class.
    zuAttr::zezRegister();
    zuAttrList::zezRegister();
    zuNonRefCountedAttrList::zezRegister();
    zuAttrListList::zezRegister();
    zuAttrDefaultManager::zezRegister();
    zuGenericAttrDefaultManager::zezRegister();
    zuVisualContextAttrDefaultManager::zezRegister();
    zuStateAttr::zezRegister();
    zuMatrixOptStateAttr::zezRegister();
    zuNormalizeNormalsStateAttr::zezRegister();
    zuClippingStateAttr::zezRegister();
    zuBlendStateAttr::zezRegister();
    zuAlphaStateAttr::zezRegister();
    zuLightingStateAttr::zezRegister();
    zuDepthStateAttr::zezRegister();
    zuDepthWriteStateAttr::zezRegister();
    zuStencilStateAttr::zezRegister();
    zuTextureStateAttr::zezRegister();
    zuTextureMatrixStateAttr::zezRegister();
    zuVisualAttribute::zezRegister();
    zuMatrixAttr::zezRegister();
    zuModelViewMatrixAttr::zezRegister();
    zuProjectionMatrixAttr::zezRegister();
    zuTextureMatrixAttr::zezRegister();
    zuTexGenMatrixAttr::zezRegister();
    zuVertexBlendMatrixAttr::zezRegister();
    zuTimeAttr::zezRegister();
    zuVertexBlendStateAttr::zezRegister();
    zuVertexBlendMatrixListAttr::zezRegister();
    zuBlendMatricesAttr::zezRegister();
    zuBlendMatrixPaletteAttr::zezRegister();
    zuLightAttr::zezRegister();
    zuLightList::zezRegister();
    zuLightStateAttr::zezRegister();
    zuLightStateAttrList::zezRegister();
    zuGeometryAttr::zezRegister();
    zuGeometryAttr1_5::zezRegister();
    zuGeometryAttr2::zezRegister();
    zuVector3MorphData::zezRegister();
    zuMorphedGeometryAttr::zezRegister();
    zuParticleAttr::zezRegister();
    zuGeometrySetAttr::zezRegister();
    zuRenderListAttr::zezRegister();
    zuDisplayListAttr::zezRegister();
    zuTextureAttr::zezRegister();
    zuTextureList::zezRegister();
    zuTextureCubeAttr::zezRegister();
    zuTextureBindAttr::zezRegister();
    zuTextureFunctionAttr::zezRegister();
    zuTextureCoordSourceAttr::zezRegister();
    zuTextureUnloadAttr::zezRegister();
    zuMipMapAttr::zezRegister();
    zuTextureAddressModeAttr::zezRegister();
    zuMacroTextureRegionAttr::zezRegister();
    zuBlendFunctionAttr::zezRegister();
    zuAlphaFunctionAttr::zezRegister();
    zuCullFaceAttr::zezRegister();
    zuColorAttr::zezRegister();
    zuColorMaskAttr::zezRegister();
    zuMaterialAttr::zezRegister();
    zuPolygonModeAttr::zezRegister();
    zuShadeModelAttr::zezRegister();
    zuMaterialModeAttr::zezRegister();
    zuStencilFunctionAttr::zezRegister();
    zuClearAttr::zezRegister();
    zuViewportAttr::zezRegister();
    zuRenderDestinationAttr::zezRegister();
    zuSetRenderDestinationAttr::zezRegister();
    zuCopyRenderDestinationAttr::zezRegister();
    zuVertexPipelineModeAttr::zezRegister();
    zuPixelPipelineModeAttr::zezRegister();
    zuVertexShaderBindAttr::zezRegister();
    zuPixelShaderAttr::zezRegister();
    zuPixelShaderBindAttr::zezRegister();
    zuPixelShaderConstantAttr::zezRegister();
    zuVectorConstantAttr::zezRegister();
    // List classes have calls of their own, apart from those of zuModelViewMatrixAttr and
    // zuBlendMatrixPaletteAttr above.
    zuModelViewMatrixAttrList::zezRegister();
    zuBlendMatrixPaletteAttrList::zezRegister();
}

} // namespace Qel
