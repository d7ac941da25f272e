/*
 * Lists the scene graph library's classes in a fixed order and runs their register functions in
 * that order. libZUSg_zezRegister does the work under a lock; zuZezRegisterForZUBFiles calls it as
 * one step among the other libraries' registrations, and createLibraryObject gives it to a
 * zuLibrary object as its register function. Both ways in thus walk the same table. An atomic flag
 * records that registration has begun, not that it has finished.
 */
#include <zusg/zuSg.h>

#include <zucore/zuGraphics.h>

#include <atomic>
#include <mutex>

namespace Qel {

namespace {
// Goes from false to true and is not reset here. It is atomic because _libZUSg_IsInitialized reads
// it without taking the registration lock.
std::atomic<bool> gLibraryInitialized{false};
} // namespace

// Merely raises the flag and registers nothing. libZUSg_zezRegister calls it before its loop, so a
// caller that needs the classes themselves must not take the flag as proof that they are
// registered.
void _libZUSg_Init() { gLibraryInitialized.store(true); }
bool _libZUSg_IsInitialized() { return gLibraryInitialized.load(); }

namespace Sg {
namespace {

// Builds an entry from one class name: #X turns it into the entry's text and X::zezRegister
// supplies the function. Text and function therefore cannot drift apart, and a class without an
// accessible zezRegister stops the build.
#define ZUSG_CLASS_ENTRY(X)                                                                                  \
    zuSgRegistration { #X, &X::zezRegister }
#define ZUSG_PENDING(X)                                                                                      \
    zuSgRegistration { #X, nullptr }

// The fixed registration order of the library's classes. Entries without a
// register function are classes the library does not carry yet; they are
// skipped.
const zuSgRegistration kRegistrationOrder[] = {
    ZUSG_CLASS_ENTRY(zuVertexArrayHelper),
    ZUSG_CLASS_ENTRY(zuUserInfo),
    ZUSG_CLASS_ENTRY(zuTraversal),
    ZUSG_CLASS_ENTRY(zuTransientShaderData),
    ZUSG_CLASS_ENTRY(zuTransformSourceParameters),
    ZUSG_CLASS_ENTRY(zuTransformSource),
    ZUSG_CLASS_ENTRY(zuTransformSequence1_5),
    ZUSG_CLASS_ENTRY(zuTransformSequence),
    ZUSG_CLASS_ENTRY(zuTransformRecorder),
    ZUSG_CLASS_ENTRY(zuTransform),
    ZUSG_CLASS_ENTRY(zuTransformStack),
    ZUSG_CLASS_ENTRY(zuTransformList),
    ZUSG_CLASS_ENTRY(zuTransformListList),
    ZUSG_CLASS_ENTRY(zuNonRefCountedTransformList),
    ZUSG_CLASS_ENTRY(zuTimeTransform1_5),
    ZUSG_CLASS_ENTRY(zuTimeTransform),
    ZUSG_CLASS_ENTRY(zuSpecialDoubleList),
    ZUSG_CLASS_ENTRY(zuTimeSwitch),
    ZUSG_CLASS_ENTRY(zuTextureTransformMovieProcessor),
    ZUSG_CLASS_ENTRY(zuObjectPool),
    ZUSG_CLASS_ENTRY(zuSwitch),
    ZUSG_CLASS_ENTRY(zuStringValue),
    ZUSG_CLASS_ENTRY(zuStringKey),
    ZUSG_CLASS_ENTRY(zuRenderPackage),
    ZUSG_CLASS_ENTRY(zuRenderPackagePool),
    ZUSG_CLASS_ENTRY(zuRenderPackageList),
    ZUSG_CLASS_ENTRY(zuSorter),
    ZUSG_CLASS_ENTRY(zuSkin),
    ZUSG_CLASS_ENTRY(zuSkinList),
    ZUSG_CLASS_ENTRY(zuSkeletonBoneInfo),
    ZUSG_CLASS_ENTRY(zuSkeletonBoneInfoList),
    ZUSG_CLASS_ENTRY(zuSkeleton),
    ZUSG_CLASS_ENTRY(zuSkeletonList),
    ZUSG_CLASS_ENTRY(zuSimpleUserInfo),
    ZUSG_CLASS_ENTRY(zuSimpleShader),
    ZUSG_CLASS_ENTRY(zuShaderProcessor),
    ZUSG_CLASS_ENTRY(zuShaderInfo),
    ZUSG_CLASS_ENTRY(zuShaderFunction),
    ZUSG_CLASS_ENTRY(zuShaderFactory),
    ZUSG_CLASS_ENTRY(zuShaderFactoryList),
    ZUSG_CLASS_ENTRY(zuShaderData),
    ZUSG_CLASS_ENTRY(zuShader2),
    ZUSG_CLASS_ENTRY(zuShader),
    ZUSG_CLASS_ENTRY(zuTraversalFunctionList),
    ZUSG_CLASS_ENTRY(zuAttrStackManagerPopFunctionList),
    ZUSG_CLASS_ENTRY(zuLightStateAttrPool),
    ZUSG_CLASS_ENTRY(zuModelViewMatrixAttrPool),
    ZUSG_CLASS_ENTRY(zuTimeAttrPool),
    ZUSG_CLASS_ENTRY(zuProjectionMatrixAttrPool),
    ZUSG_CLASS_ENTRY(zuVertexBlendMatrixAttrPool),
    ZUSG_CLASS_ENTRY(zuVertexBlendMatrixListAttrPool),
    ZUSG_CLASS_ENTRY(zuMatrixObjectPool),
    ZUSG_CLASS_ENTRY(zuTextureMatrixAttrPool),
    ZUSG_CLASS_ENTRY(zuBlendMatricesAttrPool),
    ZUSG_CLASS_ENTRY(zuSelfShadowShader),
    ZUSG_CLASS_ENTRY(zuSegment),
    ZUSG_CLASS_ENTRY(zuSceneInfo),
    ZUSG_CLASS_ENTRY(zuPropertyValue),
    ZUSG_CLASS_ENTRY(zuPropertyKey),
    ZUSG_CLASS_ENTRY(zuProperty),
    ZUSG_CLASS_ENTRY(zuPropertyList),
    ZUSG_CLASS_ENTRY(zuProjectiveTextureProcessor),
    ZUSG_CLASS_ENTRY(zuProjectiveShadowShader),
    ZUSG_CLASS_ENTRY(zuPlanarShadowShader),
    ZUSG_CLASS_ENTRY(zuPlanarShadowProcessor),
    ZUSG_CLASS_ENTRY(zuOverrideAttrSet),
    ZUSG_CLASS_ENTRY(zuNode),
    ZUSG_CLASS_ENTRY(zuNodeList),
    ZUSG_CLASS_ENTRY(zuNodeListList),
    ZUSG_CLASS_ENTRY(zuNonRefCountedNodeList),
    ZUSG_CLASS_ENTRY(zuIntersectPathList),
    ZUSG_CLASS_ENTRY(zuMultiTextureShader),
    ZUSG_CLASS_ENTRY(_vertex),
    ZUSG_CLASS_ENTRY(_vertexList),
    ZUSG_CLASS_ENTRY(_face),
    ZUSG_CLASS_ENTRY(_faceList),
    ZUSG_CLASS_ENTRY(_edge),
    ZUSG_CLASS_ENTRY(_edgeList),
    ZUSG_CLASS_ENTRY(zuMultiResolutionMeshCore),
    ZUSG_CLASS_ENTRY(zuMultiResolutionMeshInstance),
    ZUSG_CLASS_ENTRY(zuMorphSequenceData),
    ZUSG_CLASS_ENTRY(zuMorphSequenceDataList),
    ZUSG_CLASS_ENTRY(zuMorphSequence),
    ZUSG_CLASS_ENTRY(zuMorphInstance2),
    ZUSG_CLASS_ENTRY(zuMorphInstance),
    ZUSG_CLASS_ENTRY(zuMorphBase),
    ZUSG_CLASS_ENTRY(zuModelViewMatrixBoneSelect),
    ZUSG_CLASS_ENTRY(zuModelViewMatrixBoneSelectList),
    ZUSG_CLASS_ENTRY(zuLod),
    ZUSG_CLASS_ENTRY(zuLightStateSet),
    ZUSG_CLASS_ENTRY(zuLightSet),
    ZUSG_CLASS_ENTRY(zuJoint),
    ZUSG_CLASS_ENTRY(zuInverseKinematicsSource),
    ZUSG_CLASS_ENTRY(zuInverseKinematicsSolver),
    ZUSG_CLASS_ENTRY(zuInverseKinematicsJointList),
    ZUSG_CLASS_ENTRY(zuInverseKinematicsJoint),
    ZUSG_CLASS_ENTRY(zuInverseKinematicsHandleList),
    ZUSG_CLASS_ENTRY(zuInverseKinematicsHandle),
    ZUSG_CLASS_ENTRY(zuInverseKinematicsAnimation),
    ZUSG_CLASS_ENTRY(zuProbe),
    ZUSG_CLASS_ENTRY(zuIntersectTraversal),
    ZUSG_CLASS_ENTRY(zuInterpretedShaderProcessor),
    ZUSG_CLASS_ENTRY(zuInterpretedShaderData),
    ZUSG_CLASS_ENTRY(zuInterpretedShader),
    ZUSG_CLASS_ENTRY(zuIniShaderManager),
    ZUSG_CLASS_ENTRY(zuIniShaderFactory),
    ZUSG_CLASS_ENTRY(zuHeapable),
    ZUSG_CLASS_ENTRY(zuHeapableList),
    ZUSG_CLASS_ENTRY(zuHeap),
    ZUSG_CLASS_ENTRY(zuHashedUserInfo),
    ZUSG_CLASS_ENTRY(zuGroup),
    ZUSG_CLASS_ENTRY(zuGraphPath),
    ZUSG_CLASS_ENTRY(zuGraphPathList),
    ZUSG_CLASS_ENTRY(zuGeometry),
    ZUSG_CLASS_ENTRY(zuGeometryList),
    ZUSG_CLASS_ENTRY(zuFrustCullTraversal),
    ZUSG_CLASS_ENTRY(zuEnvironmentMapShader2),
    ZUSG_CLASS_ENTRY(zuEnvironmentMapShader2List),
    ZUSG_CLASS_ENTRY(zuDOFShader),
    ZUSG_CLASS_ENTRY(zuCompressedTransformSequence1_5Data),
    ZUSG_CLASS_ENTRY(zuCompressedBezierAnimationSequenceQS),
    ZUSG_CLASS_ENTRY(zuCompressedAnimationSequenceQS),
    ZUSG_CLASS_ENTRY(zuBlendListRecord),
    ZUSG_CLASS_ENTRY(zuBlendListRecordList),
    ZUSG_CLASS_ENTRY(zuCompiledGraph),
    ZUSG_CLASS_ENTRY(zuCompiledTransform),
    ZUSG_CLASS_ENTRY(zuCompiledTransformList),
    ZUSG_CLASS_ENTRY(zuCompileTraversal),
    ZUSG_CLASS_ENTRY(zuCommonTraversal),
    ZUSG_CLASS_ENTRY(zuCartoonShaderProcessor),
    ZUSG_CLASS_ENTRY(zuCartoonShader),
    ZUSG_CLASS_ENTRY(zuCamera),
    ZUSG_CLASS_ENTRY(zuDOFCamera),
    ZUSG_CLASS_ENTRY(zuBumpMapShader),
    ZUSG_CLASS_ENTRY(zuBoundingBoxesMaker),
    ZUSG_CLASS_ENTRY(zuBlendMatrixSelect),
    ZUSG_CLASS_ENTRY(zuBitMask),
    ZUSG_CLASS_ENTRY(zuBillboardProcessor),
    ZUSG_CLASS_ENTRY(zuBillboard),
    ZUSG_CLASS_ENTRY(zuAttrStack),
    ZUSG_CLASS_ENTRY(zuAttrStackList),
    ZUSG_CLASS_ENTRY(zuAttrStackManager),
    ZUSG_CLASS_ENTRY(zuNonRefCountedAttrStackManagerList),
    ZUSG_CLASS_ENTRY(zuAttrSet),
    ZUSG_CLASS_ENTRY(zuNonRefCountedAttrSetList),
    ZUSG_CLASS_ENTRY(zuAppearance),
    ZUSG_CLASS_ENTRY(zuAppearanceList),
    ZUSG_CLASS_ENTRY(zuAnimationSystem),
    ZUSG_CLASS_ENTRY(zuAnimationState),
    ZUSG_CLASS_ENTRY(zuAnimationStateList),
    ZUSG_CLASS_ENTRY(zuAnimationStatePool),
    ZUSG_CLASS_ENTRY(zuAnimationSequence),
    ZUSG_CLASS_ENTRY(zuAnimationToken),
    ZUSG_CLASS_ENTRY(zuAnimationTokenList),
    ZUSG_CLASS_ENTRY(zuAnimationInfo),
    ZUSG_CLASS_ENTRY(zuAnimationModifier),
    ZUSG_CLASS_ENTRY(zuAnimationModifierList),
    ZUSG_CLASS_ENTRY(zuAnimationHierarchy),
    ZUSG_CLASS_ENTRY(zuAnimationDatabase),
    ZUSG_CLASS_ENTRY(zuAnimationDatabaseList),
    ZUSG_CLASS_ENTRY(zuAnimationCombinerBoneInfo),
    ZUSG_CLASS_ENTRY(zuAnimationCombinerBoneInfoList),
    ZUSG_CLASS_ENTRY(zuAnimationCombinerBoneInfoListList),
    ZUSG_CLASS_ENTRY(zuAnimationCombinerBoneInfoPool),
    ZUSG_CLASS_ENTRY(zuAnimationCombiner),
    ZUSG_CLASS_ENTRY(zuAnimationCombinerList),
    ZUSG_CLASS_ENTRY(zuAnimationBinding),
    ZUSG_CLASS_ENTRY(zuAnimationBindingList),
    ZUSG_CLASS_ENTRY(zuAnimationTrack),
    ZUSG_CLASS_ENTRY(zuAnimationTrackList),
    ZUSG_CLASS_ENTRY(zuAnimationTransitionParams),
    ZUSG_CLASS_ENTRY(zuAnimationTransitionPoint),
    ZUSG_CLASS_ENTRY(zuAnimationTransitionPointList),
    ZUSG_CLASS_ENTRY(zuAnimationTransitionDefinition),
    ZUSG_CLASS_ENTRY(zuAnimationTransitionDefinitionList),
    ZUSG_CLASS_ENTRY(zuAnimation),
    ZUSG_CLASS_ENTRY(zuAnimationList),
    ZUSG_CLASS_ENTRY(zuActorInfo),
    ZUSG_CLASS_ENTRY(zuActorInfoList),
    ZUSG_CLASS_ENTRY(zuActor),
    ZUSG_CLASS_ENTRY(zuActorList),
    ZUSG_CLASS_ENTRY(zuDx8EnvironmentMapShader),
};

#undef ZUSG_CLASS_ENTRY
#undef ZUSG_PENDING

// Taken from the array, so adding or removing an entry needs no second edit. It bounds both the
// registration loop and the index check in zuSgGetRegistration.
constexpr int kRegistrationCount = int(sizeof(kRegistrationOrder) / sizeof(kRegistrationOrder[0]));

} // namespace

int zuSgGetRegistrationCount() { return kRegistrationCount; }

// An index outside the table, such as -1 or the count itself, yields an entry whose two members
// are null, so callers must test the function before calling it.
const zuSgRegistration& zuSgGetRegistration(int index)
{
    // Static because a reference to it is returned; an ordinary local would be gone by then.
    static const zuSgRegistration none{nullptr, nullptr};
    return (index >= 0 && index < kRegistrationCount) ? kRegistrationOrder[index] : none;
}

// Registers the core classes first, then the libraries one after another. Nothing here remembers
// an earlier call, so calling it twice runs each step twice. The lock in libZUSg_zezRegister
// covers just that one step, not the whole sequence.
void zuZezRegisterForZUBFiles()
{
    Qel::Core::ZezCore::registerCoreClasses();
    // The Gfx qualifier is essential: inside Sg the bare name means this very function, and the
    // call would recurse without end.
    Qel::Gfx::zuZezRegisterForZUBFiles();
    Qel::libZUAttrs_zezRegister();
    Qel::libZUSg_zezRegister();
    Qel::libZUUtils_zezRegister();
}

} // namespace Sg

// Runs the register functions from the first entry to the last. The initialised flag is not
// consulted, so a second call goes through the whole table again, and the register functions must
// cope with being called more than once.
void libZUSg_zezRegister()
{
    // Registration touches process-wide tables: one caller at a time (a
    // plug-in's register function may call back in on the same thread).
    static std::recursive_mutex mutex;
    // The mutex is a function-level static, built on the first call in a thread-safe way, so it is
    // ready even during static initialisation. Holding the lock until return makes a second thread
    // wait for the complete pass.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Set before the loop, so a register function that asks _libZUSg_IsInitialized is already told
    // true.
    _libZUSg_Init();
    for (int i = 0; i < Sg::zuSgGetRegistrationCount(); ++i)
        if (Qel::Core::zuVoidFn reg = Sg::zuSgGetRegistration(i).zezRegister) reg();
}

} // namespace Qel

// C linkage keeps the exported name free of C++ mangling, so a loader can find it by that plain
// string. The caller passes in the smart pointer that is to hold the new library object.
extern "C" void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out)
{
    Qel::Core::zuLibrary* library = Qel::Core::zuLibrary::_instantiateFromPool(nullptr);
    // Stores the function's address without calling it, so this line registers no classes; that
    // happens when the stored function is called.
    library->setRegisterFunction(&Qel::libZUSg_zezRegister);
    // Handed over last, so out receives an object that already knows its register function.
    out.adopt(library);
}
