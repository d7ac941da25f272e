// The optimizer library libZUOpt: its entry points and all of its headers.
//
// A host creates a zuDefaultManager, gives its optimization manager a loaded
// script (zuRegistry) and runs apply on a scene info, a graph root, or (after
// loadFile) the infos of a ZUB file. libZUOpt_zezRegister registers every
// class of the library in the library's fixed order; the engine core's
// plug-in loader reaches it through createLibraryObject.
#pragma once

#include <zuopt/zuActorSkinGraphs.h>
#include <zuopt/zuAttrEdit.h>
#include <zuopt/zuBlendPaletteSplit.h>
#include <zuopt/zuBlendWeightRule.h>
#include <zuopt/zuChildEdit.h>
#include <zuopt/zuCollapseGeometry.h>
#include <zuopt/zuCollapseHierarchy.h>
#include <zuopt/zuCollapseNode.h>
#include <zuopt/zuCompareAttr.h>
#include <zuopt/zuCompileActorSkins.h>
#include <zuopt/zuCompileGraph.h>
#include <zuopt/zuCompoundList.h>
#include <zuopt/zuConvertToCompressedSequences.h>
#include <zuopt/zuConvertTransform.h>
#include <zuopt/zuConvertImage.h>
#include <zuopt/zuCreateActorBounds.h>
#include <zuopt/zuCreateBoundingBoxes.h>
#include <zuopt/zuDefaultManager.h>
#include <zuopt/zuFieldItems.h>
#include <zuopt/zuFilterFun.h>
#include <zuopt/zuFilterImage.h>
#include <zuopt/zuFlattenHierarchy.h>
#include <zuopt/zuFlattenNode.h>
#include <zuopt/zuGenerateMacroTexture.h>
#include <zuopt/zuImageHistogram.h>
#include <zuopt/zuInterfaced.h>
#include <zuopt/zuInternalizeShader.h>
#include <zuopt/zuItemBase.h>
#include <zuopt/zuItemDataBase.h>
#include <zuopt/zuItemInterface.h>
#include <zuopt/zuIterateField.h>
#include <zuopt/zuIterateGraph.h>
#include <zuopt/zuIterateObject.h>
#include <zuopt/zuLimitActorBlendPalettes.h>
#include <zuopt/zuListeners.h>
#include <zuopt/zuLocks.h>
#include <zuopt/zuLogInterface.h>
#include <zuopt/zuMacroOpt.h>
#include <zuopt/zuMessages.h>
#include <zuopt/zuNormalizeTextureCoord.h>
#include <zuopt/zuObjectProperty.h>
#include <zuopt/zuOptBase.h>
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuOptManager.h>
#include <zuopt/zuOptimizeActorSkeletons.h>
#include <zuopt/zuOptPassBases.h>
#include <zuopt/zuOptimizeActorAnimations.h>
#include <zuopt/zuParameterSet.h>
#include <zuopt/zuParameterSetConstraint.h>
#include <zuopt/zuPhotoshopScript.h>
#include <zuopt/zuPromoteAttrs.h>
#include <zuopt/zuQuantizeImage.h>
#include <zuopt/zuRebindActors.h>
#include <zuopt/zuReduceWeights.h>
#include <zuopt/zuRemoveAttrs.h>
#include <zuopt/zuRemoveJoints.h>
#include <zuopt/zuRepairHierarchy.h>
#include <zuopt/zuReplaceAttr.h>
#include <zuopt/zuReplaceByGroup.h>
#include <zuopt/zuReplaceChild.h>
#include <zuopt/zuReplaceObject.h>
#include <zuopt/zuResizeImage.h>
#include <zuopt/zuScaleActors.h>
#include <zuopt/zuShareAttrs.h>
#include <zuopt/zuSpatialPartition.h>
#include <zuopt/zuSplitGeometries.h>
#include <zuopt/zuStatistics.h>
#include <zuopt/zuStripTriangles.h>
#include <zuopt/zuTransformAlpha.h>
#include <zuopt/zuTraversalItems.h>
#include <zuopt/zuVertexBlending.h>
#include <zusg/zuSg.h>

namespace Qel {

// Registers the library's classes in their fixed order (once each).
void libZUOpt_zezRegister();
// Sets the library-initialized flag.
void _libZUOpt_Init();
bool _libZUOpt_IsInitialized();
// Formats into a pooled string.
Qel::Core::zuStringRef zuSprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace Opt {

// One entry of the registration order: the class name and its register
// function, null while the class is not part of the library yet.
struct zuOptRegistration {
    const char* name;
    Qel::Core::zuVoidFn zezRegister;
};
int zuOptGetRegistrationCount();
const zuOptRegistration& zuOptGetRegistration(int index);

} // namespace Opt
} // namespace Qel

// Called by the engine core's plug-in loader: stores a library object whose
// register function is Qel::libZUOpt_zezRegister.
extern "C" void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out);
