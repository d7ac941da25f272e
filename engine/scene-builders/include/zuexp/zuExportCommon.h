// The scene builders library libZUExportCommon: its entry points and all of
// its headers.
//
// libZUExportCommon_zezRegister walks the library's fixed order of 119 class
// names and registers the classes the library carries (classes also
// register on first use). The engine core's plug-in loader reaches it
// through createLibraryObject.
#pragma once

#include <zuexp/zuImpAnimatedGroupBuilder.h>
#include <zuexp/zuImpActorBuilder.h>
#include <zuexp/zuImpActorBuilder2.h>
#include <zuexp/zuImpActorManager.h>
#include <zuexp/zuImpAttrBuilder.h>
#include <zuexp/zuImpBuilderUtils.h>
#include <zuexp/zuImpBumpMapShaderBuilder.h>
#include <zuexp/zuImpCameraBuilder.h>
#include <zuexp/zuImpCartoonShaderBuilder.h>
#include <zuexp/zuImpColorBuilder.h>
#include <zuexp/zuImpCubicEnvironmentMapShaderBuilder.h>
#include <zuexp/zuImpFileStructure.h>
#include <zuexp/zuImpGeometryBuilder.h>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpGenericShaderBuilder.h>
#include <zuexp/zuImpGeometryModule.h>
#include <zuexp/zuImpGeometrySkin.h>
#include <zuexp/zuImpId.h>
#include <zuexp/zuImpIkBuilders.h>
#include <zuexp/zuImpJointBuilder.h>
#include <zuexp/zuImpLightBuilder.h>
#include <zuexp/zuImpLodBuilder.h>
#include <zuexp/zuImpMaterial.h>
#include <zuexp/zuImpMorphTarget.h>
#include <zuexp/zuImpMorpher.h>
#include <zuexp/zuImpMultiResolutionMeshAttrs.h>
#include <zuexp/zuImpMultiTextureShaderBuilder.h>
#include <zuexp/zuImpPlanarShadowBuilder.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpShaderBuilder.h>
#include <zuexp/zuImpShaderChannel.h>
#include <zuexp/zuImpShaderDump.h>
#include <zuexp/zuImpShaderManager.h>
#include <zuexp/zuImpShadowBuilder.h>
#include <zuexp/zuImpSkeletonManager.h>
#include <zuexp/zuImpSkin.h>
#include <zuexp/zuImpSortedObjectPool.h>
#include <zuexp/zuImpTexture.h>
#include <zuexp/zuImpTextureFilter.h>
#include <zuexp/zuImpTextureMapBuilder.h>
#include <zuexp/zuImpTextureSourceBuilder.h>
#include <zuexp/zuImpTransformBuilder.h>
#include <zuexp/zuImpTreeBuilder.h>
#include <zuexp/zuImpTriangle.h>
#include <zuexp/zuImpVertex3D.h>
#include <zuexp/zuImpVertexTable.h>
#include <zuexp/zuImpViewer.h>

#include <zucore/zuPlugin.h>

namespace Qel {

// Registers the library's classes in their fixed order (once each).
void libZUExportCommon_zezRegister();
// Sets the library-initialized flag.
void _libZUExportCommon_Init();
bool _libZUExportCommon_IsInitialized();

namespace Exp {

// One entry of the registration order: the class name and its register
// function, null while the class is not part of the library yet.
struct zuExpRegistration {
    const char* name;
    Qel::Core::zuVoidFn zezRegister;
};
int zuExpGetRegistrationCount();
const zuExpRegistration& zuExpGetRegistration(int index);

} // namespace Exp
} // namespace Qel

// Called by the engine core's plug-in loader: stores a library object whose
// register function is Qel::libZUExportCommon_zezRegister.
extern "C" void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out);
