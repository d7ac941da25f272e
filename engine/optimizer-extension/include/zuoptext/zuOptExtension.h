// The optimizer extension library libZUOptExtension: a plug-in of further
// optimization passes (namespace Qel::OptExtension). No program links
// against it: the engine core's plug-in loader loads it from the
// "Optimizations" repository and calls createLibraryObject, whose library
// object registers the passes with Qel::zuOptExtensionLibrary_zezRegister.
// From then on scripts name the passes like libZUOpt's own.
#pragma once

#include <zuopt/zuOpt.h>
#include <zuoptext/zuBlendWeightRules.h>
#include <zuoptext/zuClearMaterialSpecular.h>
#include <zuoptext/zuCollectLight.h>
#include <zuoptext/zuCombineVertexBlendMatrixListAttrs.h>
#include <zuoptext/zuConvertGeometryAttr.h>
#include <zuoptext/zuConvertMorphInstance.h>
#include <zuoptext/zuCreateLod.h>
#include <zuoptext/zuEmpty.h>
#include <zuoptext/zuExportGeometry.h>
#include <zuoptext/zuGatherVertexArray.h>
#include <zuoptext/zuGeometryStatistics.h>
#include <zuoptext/zuImageExternal.h>
#include <zuoptext/zuInstanceGeometriesByName.h>
#include <zuoptext/zuNameUnique.h>
#include <zuoptext/zuReduceBlendWeights.h>
#include <zuoptext/zuReflectAnimations.h>
#include <zuoptext/zuRemoveNames.h>
#include <zuoptext/zuRemoveParentList.h>
#include <zuoptext/zuRemoveVertexComponent.h>
#include <zuoptext/zuScalePerVertexColors.h>
#include <zuoptext/zuTextureStatistics.h>
#include <zuoptext/zuUseDisplayList.h>
#include <zuoptext/zuUseMipmap.h>

namespace Qel {

// Registers the library's pass classes in the library's fixed order.
void zuOptExtensionLibrary_zezRegister();
// Sets the library-initialized flag.
void _zuOptExtensionLibrary_Init();
bool _zuOptExtensionLibrary_IsInitialized();

namespace OptExtension {

// The fixed registration order: the class names and their register
// functions (null while a class is not part of the library yet).
int zuOptExtensionGetRegistrationCount();
const Qel::Opt::zuOptRegistration& zuOptExtensionGetRegistration(int index);

} // namespace OptExtension
} // namespace Qel

// Called by the engine core's plug-in loader: stores a library object whose
// register function is Qel::zuOptExtensionLibrary_zezRegister.
extern "C" void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out);
