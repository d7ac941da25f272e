#include <zuopt/zuOpt.h>

#include <zucore/zuPlugin.h>

#include <atomic>
#include <cstdarg>
#include <mutex>

namespace Qel {

namespace {
std::atomic<bool> gLibraryInitialized{false};
} // namespace

void _libZUOpt_Init() { gLibraryInitialized.store(true); }
bool _libZUOpt_IsInitialized() { return gLibraryInitialized.load(); }

Qel::Core::zuStringRef zuSprintf(const char* format, ...)
{
    Qel::Core::zuStringObj text;
    va_list args;
    va_start(args, format);
    text.vprintf(format ? format : "", args);
    va_end(args);
    return Qel::Core::zuStringRef(text.c_str());
}

namespace Opt {
namespace {

using Qel::Core::zuCompoundList;

#define ZUOPT_CLASS_ENTRY(X)                                                                                 \
    zuOptRegistration { #X, &X::zezRegister }
#define ZUOPT_PENDING(X)                                                                                     \
    zuOptRegistration { #X, nullptr }

// The fixed registration order of the library's classes. Entries without a
// register function are classes the library does not carry yet; they are
// skipped.
const zuOptRegistration kRegistrationOrder[] = {
    ZUOPT_CLASS_ENTRY(zuVertexBlending),
    ZUOPT_CLASS_ENTRY(zuTypeLock),
    ZUOPT_CLASS_ENTRY(zuTypeChangedListener),
    ZUOPT_CLASS_ENTRY(zuTransformAlpha),
    ZUOPT_CLASS_ENTRY(zuCompoundList),
    ZUOPT_CLASS_ENTRY(zuStripTriangles),
    ZUOPT_CLASS_ENTRY(zuStatistics),
    ZUOPT_CLASS_ENTRY(zuGenericNodeStatistics),
    ZUOPT_CLASS_ENTRY(zuGenericAttrStatistics),
    ZUOPT_CLASS_ENTRY(zuGenericNodeStatisticsList),
    ZUOPT_CLASS_ENTRY(zuGenericAttrStatisticsList),
    ZUOPT_CLASS_ENTRY(zuAllAttrStatistics),
    ZUOPT_CLASS_ENTRY(zuAllNodeStatistics),
    ZUOPT_CLASS_ENTRY(zuSplitGeometries),
    ZUOPT_CLASS_ENTRY(zuSpatialPartition),
    ZUOPT_CLASS_ENTRY(zuShareAttrs),
    ZUOPT_CLASS_ENTRY(zuSegmentLock),
    ZUOPT_CLASS_ENTRY(zuScaleActors),
    ZUOPT_CLASS_ENTRY(zuResizeImage),
    ZUOPT_CLASS_ENTRY(zuReplaceObject),
    ZUOPT_CLASS_ENTRY(zuReplacedObjectEvent),
    ZUOPT_CLASS_ENTRY(zuReplaceChildForNode),
    ZUOPT_CLASS_ENTRY(zuReplaceChild),
    ZUOPT_CLASS_ENTRY(zuReplacedChildEvent),
    ZUOPT_CLASS_ENTRY(zuReplaceByGroup),
    ZUOPT_CLASS_ENTRY(zuReplaceAttrForNode),
    ZUOPT_CLASS_ENTRY(zuReplaceAttr),
    ZUOPT_CLASS_ENTRY(zuRepairHierarchy),
    ZUOPT_CLASS_ENTRY(zuRemoveJoints),
    ZUOPT_CLASS_ENTRY(zuRemoveCenterOfRotation),
    ZUOPT_CLASS_ENTRY(zuRemoveAttrs),
    ZUOPT_CLASS_ENTRY(zuReduceWeights),
    ZUOPT_CLASS_ENTRY(zuRebindActors),
    ZUOPT_CLASS_ENTRY(zuCBBox),
    ZUOPT_CLASS_ENTRY(zuCBBoxList),
    ZUOPT_CLASS_ENTRY(zuImageHistogramBase),
    ZUOPT_CLASS_ENTRY(zuImageHistogram_LA),
    ZUOPT_CLASS_ENTRY(zuImageHistogram_RGB),
    ZUOPT_CLASS_ENTRY(zuImageHistogram_RGBA),
    ZUOPT_CLASS_ENTRY(zuQuantizeImage),
    ZUOPT_CLASS_ENTRY(zuPromoteAttrs),
    ZUOPT_CLASS_ENTRY(zuPhotoshopScript),
    ZUOPT_CLASS_ENTRY(zuParameterSetConstraint),
    ZUOPT_CLASS_ENTRY(zuParameterSetConstraintList),
    ZUOPT_CLASS_ENTRY(zuParameterSet),
    ZUOPT_CLASS_ENTRY(zuParameterSetList),
    ZUOPT_CLASS_ENTRY(zuParameterNonNull),
    ZUOPT_CLASS_ENTRY(zuParameterMatch),
    ZUOPT_CLASS_ENTRY(zuParameterExist),
    ZUOPT_CLASS_ENTRY(zuOptimizeActorSkinsInScenes),
    ZUOPT_CLASS_ENTRY(zuOptimizeActorSkeletons),
    ZUOPT_CLASS_ENTRY(zuOptimizeActorKeyframes),
    ZUOPT_CLASS_ENTRY(zuOptimizeActorAnimations),
    ZUOPT_CLASS_ENTRY(zuOptVisitObject),
    ZUOPT_CLASS_ENTRY(zuOptTraverseGraph),
    ZUOPT_CLASS_ENTRY(zuOptReplaceNode),
    ZUOPT_CLASS_ENTRY(zuOptManager),
    ZUOPT_CLASS_ENTRY(zuOptInterface),
    ZUOPT_CLASS_ENTRY(zuOptConfiguration),
    ZUOPT_CLASS_ENTRY(zuOptBase),
    ZUOPT_CLASS_ENTRY(zuObjectTraversal),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForNode),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForTransform),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForGroup),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForSwitch),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForLod),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForAttrSet),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForJoint),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForLightSet),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForLightStateSet),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForSegment),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForProjectiveShadowShader),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForUserInfo),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForCompiledGraph),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForTimeTransform),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForTransformRecorder),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForTimeSwitch),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForGeometry),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForActor),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForCartoonShader),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForBumpMapShader),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForEnvironmentMapShader),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForDOFShader),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForModelViewMatrixBoneSelect),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForBillboard),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForPlanarShadowShader),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForOverrideAttrSet),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForBlendMatrixSelect),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForMultiTextureShader),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForShader),
    ZUOPT_CLASS_ENTRY(zuObjectPropertyForCamera),
    ZUOPT_CLASS_ENTRY(zuObjectProperty),
    ZUOPT_CLASS_ENTRY(zuObjectChangedListener),
    ZUOPT_CLASS_ENTRY(zuObjectChangedEvent),
    ZUOPT_CLASS_ENTRY(zuNormalizeTextureCoord),
    ZUOPT_CLASS_ENTRY(zuNodeTraversal),
    ZUOPT_CLASS_ENTRY(zuMessageManager),
    ZUOPT_CLASS_ENTRY(zuMessageInterface),
    ZUOPT_CLASS_ENTRY(zuMessageBase),
    ZUOPT_CLASS_ENTRY(zuMessageList),
    ZUOPT_CLASS_ENTRY(zuMessageListList),
    ZUOPT_CLASS_ENTRY(zuManager),
    ZUOPT_CLASS_ENTRY(zuMacroOpt),
    ZUOPT_CLASS_ENTRY(zuLogInterface),
    ZUOPT_CLASS_ENTRY(zuLockInterface),
    ZUOPT_CLASS_ENTRY(zuLockBase),
    ZUOPT_CLASS_ENTRY(zuLockBaseList),
    ZUOPT_CLASS_ENTRY(zuListenerProducerBase),
    ZUOPT_CLASS_ENTRY(zuListenerManager),
    ZUOPT_CLASS_ENTRY(zuListenerInterface),
    ZUOPT_CLASS_ENTRY(zuListenerBase),
    ZUOPT_CLASS_ENTRY(zuListenerList),
    ZUOPT_CLASS_ENTRY(zuListenerListList),
    ZUOPT_CLASS_ENTRY(zuLimitActorBlendPalettes),
    ZUOPT_CLASS_ENTRY(zuIterator),
    ZUOPT_CLASS_ENTRY(zuIterateObject),
    ZUOPT_CLASS_ENTRY(zuIterateGraph),
    ZUOPT_CLASS_ENTRY(zuIterateField),
    ZUOPT_CLASS_ENTRY(zuIterateDerived),
    ZUOPT_CLASS_ENTRY(zuIterateAttr),
    ZUOPT_CLASS_ENTRY(zuItemManager),
    ZUOPT_CLASS_ENTRY(zuItemDataBaseField),
    ZUOPT_CLASS_ENTRY(zuItemDataBaseList),
    ZUOPT_CLASS_ENTRY(zuItemInterface),
    ZUOPT_CLASS_ENTRY(zuInterfaceDeclarationField),
    ZUOPT_CLASS_ENTRY(zuInterfaceDeclarationList),
    ZUOPT_CLASS_ENTRY(zuItemBase),
    ZUOPT_CLASS_ENTRY(zuItemBaseList),
    ZUOPT_CLASS_ENTRY(zuItemBaseListList),
    ZUOPT_CLASS_ENTRY(zuInternalizeShader),
    ZUOPT_CLASS_ENTRY(zuInterfaced),
    ZUOPT_CLASS_ENTRY(zuInterface),
    ZUOPT_CLASS_ENTRY(zuInstanceLock),
    ZUOPT_CLASS_ENTRY(zuInstanceChangedListener),
    ZUOPT_CLASS_ENTRY(zuHierarchyChangedEvent),
    ZUOPT_CLASS_ENTRY(zuHideActorSkinGraphs),
    ZUOPT_CLASS_ENTRY(zuGeometryListList),
    ZUOPT_CLASS_ENTRY(zuGenerateMacroTexture),
    ZUOPT_CLASS_ENTRY(zuFlattenHierarchy),
    ZUOPT_CLASS_ENTRY(zuFlattenNode),
    ZUOPT_CLASS_ENTRY(zuFlattenNodeForAttrSet),
    ZUOPT_CLASS_ENTRY(zuFlattenNodeForGroup),
    ZUOPT_CLASS_ENTRY(zuFilterFun),
    ZUOPT_CLASS_ENTRY(zuSerialFilterFun),
    ZUOPT_CLASS_ENTRY(zuStdFilterFun),
    ZUOPT_CLASS_ENTRY(zuBoxFilterFun),
    ZUOPT_CLASS_ENTRY(zuTriangleFilterFun),
    ZUOPT_CLASS_ENTRY(zuBellFilterFun),
    ZUOPT_CLASS_ENTRY(zuBSplineFilterFun),
    ZUOPT_CLASS_ENTRY(zuLanczos3FilterFun),
    ZUOPT_CLASS_ENTRY(zuMitchellFilterFun),
    ZUOPT_CLASS_ENTRY(zuGaussianFilterFun),
    ZUOPT_CLASS_ENTRY(zuFilterImage),
    ZUOPT_CLASS_ENTRY(zuZoomImage),
    ZUOPT_CLASS_ENTRY(zuSmoothImage),
    ZUOPT_CLASS_ENTRY(zuGaussianSmoothImage),
    ZUOPT_CLASS_ENTRY(zuZFilterWeight),
    ZUOPT_CLASS_ENTRY(zuZFilterWeightList),
    ZUOPT_CLASS_ENTRY(zuZFilterWeightListList),
    ZUOPT_CLASS_ENTRY(zuFileInfo),
    ZUOPT_CLASS_ENTRY(zuFileInfoList),
    ZUOPT_CLASS_ENTRY(zuFieldUpdate),
    ZUOPT_CLASS_ENTRY(zuUpdatedFieldEvent),
    ZUOPT_CLASS_ENTRY(zuFieldSource),
    ZUOPT_CLASS_ENTRY(zuExposeActorSkinGraphs),
    ZUOPT_CLASS_ENTRY(zuDynamicLock),
    ZUOPT_CLASS_ENTRY(zuDefaultManager),
    ZUOPT_CLASS_ENTRY(zuDataPumpLock),
    ZUOPT_CLASS_ENTRY(zuCreateBoundingBoxes),
    ZUOPT_CLASS_ENTRY(zuCreateActorBounds),
    ZUOPT_CLASS_ENTRY(zuConvertTransformsToCompressedSequencesQS),
    ZUOPT_CLASS_ENTRY(zuConvertTransform),
    ZUOPT_CLASS_ENTRY(zuConvertImage),
    ZUOPT_CLASS_ENTRY(zuConvertAnimationsToCompressedSequencesQS),
    ZUOPT_CLASS_ENTRY(zuCompileGraph),
    ZUOPT_CLASS_ENTRY(zuCompileActorSkins),
    ZUOPT_CLASS_ENTRY(zuCompareAttr),
    ZUOPT_CLASS_ENTRY(zuCompareAttrForTexture),
    ZUOPT_CLASS_ENTRY(zuCollapseNode),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForNode),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForTransform),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForGroup),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForUserInfo),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForLod),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForGeometry),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForLightStateSet),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForLightSet),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForAttrSet),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForMorphInstance),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForModelViewMatrixBoneSelect),
    ZUOPT_CLASS_ENTRY(zuCollapseNodeForMultitextureShader),
    ZUOPT_CLASS_ENTRY(zuCollapseHierarchy),
    ZUOPT_CLASS_ENTRY(zuCollapseGeometry),
    ZUOPT_CLASS_ENTRY(zuChildEditForNode),
    ZUOPT_CLASS_ENTRY(zuChildEdit),
    ZUOPT_CLASS_ENTRY(zuChildContainer),
    ZUOPT_CLASS_ENTRY(zuChangeInterpolationMethod),
    ZUOPT_CLASS_ENTRY(zuCachedInstanceLock),
    ZUOPT_CLASS_ENTRY(zuBase),
    ZUOPT_CLASS_ENTRY(zuAttrTraversal),
    ZUOPT_CLASS_ENTRY(zuAttrEditForNode),
    ZUOPT_CLASS_ENTRY(zuAttrEditForLightSet),
    ZUOPT_CLASS_ENTRY(zuAttrEditForAttrSet),
    ZUOPT_CLASS_ENTRY(zuAttrEditForLightStateSet),
    ZUOPT_CLASS_ENTRY(zuAttrEdit),
    ZUOPT_CLASS_ENTRY(zuAttrContainer),
};

constexpr int kRegistrationCount = int(sizeof(kRegistrationOrder) / sizeof(kRegistrationOrder[0]));

} // namespace

int zuOptGetRegistrationCount() { return kRegistrationCount; }

const zuOptRegistration& zuOptGetRegistration(int index)
{
    static const zuOptRegistration none{nullptr, nullptr};
    return (index >= 0 && index < kRegistrationCount) ? kRegistrationOrder[index] : none;
}

} // namespace Opt

void libZUOpt_zezRegister()
{
    // Registration touches process-wide tables: one caller at a time (a
    // plug-in's register function may call back in on the same thread).
    static std::recursive_mutex mutex;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    _libZUOpt_Init();
    for (int i = 0; i < Opt::zuOptGetRegistrationCount(); ++i)
        if (Qel::Core::zuVoidFn reg = Opt::zuOptGetRegistration(i).zezRegister) reg();
}

} // namespace Qel

extern "C" void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out)
{
    Qel::Core::zuLibrary* library = Qel::Core::zuLibrary::_instantiateFromPool(nullptr);
    library->setRegisterFunction(&Qel::libZUOpt_zezRegister);
    out.adopt(library);
}
