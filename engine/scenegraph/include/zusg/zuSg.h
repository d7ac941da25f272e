// The scene-graph library: its entry points and all of its headers.
//
// libZUSg_zezRegister registers every class of the library with the engine
// core in the library's fixed order (classes also register on first use, so
// calling it is optional for code that names its classes). The engine core's
// plug-in loader reaches it through createLibraryObject.
#pragma once

#include <zusg/zuSgEnums.h>
#include <zusg/zuNode.h>
#include <zusg/zuGroup.h>
#include <zusg/zuTraversal.h>
#include <zusg/zuSelectors.h>
#include <zusg/zuObjectPool.h>
#include <zusg/zuAttrSet.h>
#include <zusg/zuAttrStack.h>
#include <zusg/zuSorter.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuUserInfo.h>
#include <zusg/zuSceneInfo.h>
#include <zusg/zuVertexArrayHelper.h>
#include <zusg/zuTransformSource.h>
#include <zusg/zuAnimationSequence.h>
#include <zusg/zuTransform.h>
#include <zusg/zuBoundingBoxesMaker.h>
#include <zusg/zuSgPrint.h>
#include <zusg/zuShader.h>
#include <zusg/zuShaderFactory.h>
#include <zusg/zuShaderData.h>
#include <zusg/zuShader2.h>
#include <zusg/zuShaderProcessor.h>
#include <zusg/zuShaderProcessors.h>
#include <zusg/zuIniShaderFactory.h>
#include <zusg/zuAnimationHierarchy.h>
#include <zusg/zuAnimationTransition.h>
#include <zusg/zuAnimationBinding.h>
#include <zusg/zuAnimation.h>
#include <zusg/zuAnimationModifier.h>
#include <zusg/zuHeap.h>
#include <zusg/zuMultiResolutionMesh.h>
#include <zusg/zuMorphSequence.h>
#include <zusg/zuMorph.h>
#include <zusg/zuFrustCullTraversal.h>
#include <zusg/zuIntersectTraversal.h>
#include <zusg/zuAnimationInfo.h>
#include <zusg/zuAnimationState.h>
#include <zusg/zuAnimationCombiner.h>
#include <zusg/zuSkeleton.h>
#include <zusg/zuSkin.h>
#include <zusg/zuJoint.h>
#include <zusg/zuAnimationDatabase.h>
#include <zusg/zuAppearance.h>
#include <zusg/zuActor.h>
#include <zusg/zuInverseKinematics.h>
#include <zusg/zuCompiledGraph.h>
#include <zusg/zuCompileTraversal.h>
#include <zusg/zuCartoonShader.h>
#include <zusg/zuDOFShader.h>
#include <zusg/zuEnvironmentMapShader2.h>
#include <zusg/zuMultiTextureShader.h>
#include <zusg/zuPlanarShadowShader.h>
#include <zusg/zuProjectiveShadowShader.h>
#include <zusg/zuSelfShadowShader.h>
#include <zusg/zuBumpMapShader.h>

namespace Qel {

// Registers the library's classes in their fixed order (once each).
void libZUSg_zezRegister();
// Sets the library-initialized flag.
void _libZUSg_Init();
bool _libZUSg_IsInitialized();

namespace Sg {

// One entry of the registration order: the class name and its register
// function, null while the class is not part of the library yet.
struct zuSgRegistration {
    const char* name;
    Qel::Core::zuVoidFn zezRegister;
};
int zuSgGetRegistrationCount();
const zuSgRegistration& zuSgGetRegistration(int index);

// Everything needed before reading or writing scene files.
void zuZezRegisterForZUBFiles();

} // namespace Sg
} // namespace Qel

// Called by the engine core's plug-in loader: stores a library object whose
// register function is Qel::libZUSg_zezRegister (the only reference left in
// `out`; what `out` held before is released).
extern "C" void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out);
