/*
 * Registers the exporter classes in one fixed order and provides the library object through which
 * a host can start that registration. createLibraryObject makes the object and stores the register
 * function in it. That function takes a lock, sets the initialised flag and walks the table from
 * index 0 upwards, calling the register function of each entry that has one. The table is read
 * through two accessors, of which the second checks the index.
 */
#include <zuexp/zuExportCommon.h>

#include <atomic>
#include <mutex>

namespace Qel {

namespace {
// Atomic because _libZUExportCommon_IsInitialized reads it without taking the registration mutex.
// It starts as false and no code here sets it back.
std::atomic<bool> gLibraryInitialized{false};
} // namespace

// Sets the flag and registers no class. A true flag therefore means that initialisation has begun,
// not that the walk over the table has ended.
void _libZUExportCommon_Init() { gLibraryInitialized.store(true); }
bool _libZUExportCommon_IsInitialized() { return gLibraryInitialized.load(); }

namespace Exp {
namespace {

// Takes the entry's text and its function from the same token, so the name and the class cannot
// drift apart. The class must be declared before the table, or the entry does not compile.
#define ZUEXP_CLASS_ENTRY(X)                                                                                 \
    zuExpRegistration { #X, &X::zezRegister }
// Makes an entry with a name and a null function, which holds a place in the order and in the
// count while the registration loop passes over it. The name is only turned into text, so the
// class need not be declared.
#define ZUEXP_PENDING(X)                                                                                     \
    zuExpRegistration { #X, nullptr }

// The fixed registration order of the library's classes. Entries without a
// register function are classes the library does not carry yet; they are
// skipped.
const zuExpRegistration kRegistrationOrder[] = {
    ZUEXP_CLASS_ENTRY(zuImpViewer),
    ZUEXP_CLASS_ENTRY(zuImpVertexTable),
    ZUEXP_CLASS_ENTRY(zuImpVertexGroup),
    ZUEXP_CLASS_ENTRY(zuImpVertexGroupList),
    ZUEXP_CLASS_ENTRY(zuImpVertex3D),
    ZUEXP_CLASS_ENTRY(zuImpVertex3DList),
    ZUEXP_CLASS_ENTRY(zuImpVertex3DListList),
    ZUEXP_CLASS_ENTRY(zuImpTriangleGroup),
    ZUEXP_CLASS_ENTRY(zuImpTriangleGroupList),
    ZUEXP_CLASS_ENTRY(zuImpTriangleTextureCoords),
    ZUEXP_CLASS_ENTRY(zuImpTriangleTextureCoordsList),
    ZUEXP_CLASS_ENTRY(zuImpTriangle),
    ZUEXP_CLASS_ENTRY(zuImpTriangleList),
    ZUEXP_CLASS_ENTRY(zuImpTreeBuilder),
    ZUEXP_CLASS_ENTRY(zuImpTreeBuilderList),
    ZUEXP_CLASS_ENTRY(impTreePool),
    ZUEXP_CLASS_ENTRY(zuImpExternalObjectBuilder),
    ZUEXP_CLASS_ENTRY(zuImpEmptyObjectBuilder),
    ZUEXP_CLASS_ENTRY(impMatrixPool),
    ZUEXP_CLASS_ENTRY(impVec3fPool),
    ZUEXP_CLASS_ENTRY(zuImpTransformBuilder),
    ZUEXP_CLASS_ENTRY(impTextureCoordSourceAttrPool),
    ZUEXP_CLASS_ENTRY(zuImpTextureSourceBuilder),
    ZUEXP_CLASS_ENTRY(impTextureBindAttrPool),
    ZUEXP_CLASS_ENTRY(impBlendFunctionAttrPool),
    ZUEXP_CLASS_ENTRY(zuImpTextureMapBuilder),
    ZUEXP_CLASS_ENTRY(zuImpTextureFilter),
    ZUEXP_CLASS_ENTRY(zuImpSubfileStructure),
    ZUEXP_CLASS_ENTRY(zuImpSubfileStructureList),
    ZUEXP_CLASS_ENTRY(zuImpStringId),
    ZUEXP_CLASS_ENTRY(impIntObjectPool),
    ZUEXP_CLASS_ENTRY(zuImpSortedObjectPool),
    ZUEXP_CLASS_ENTRY(zuImpSkin),
    ZUEXP_CLASS_ENTRY(zuImpSkeletonManager),
    ZUEXP_CLASS_ENTRY(zuImpShadowBuilder),
    ZUEXP_CLASS_ENTRY(zuImpShadingChannel),
    ZUEXP_CLASS_ENTRY(impShaderFactoryPool),
    ZUEXP_CLASS_ENTRY(zuImpShaderManager),
    ZUEXP_CLASS_ENTRY(zuImpShaderChannel),
    ZUEXP_CLASS_ENTRY(zuImpShaderChannelList),
    ZUEXP_CLASS_ENTRY(zuImpShaderBuilder),
    ZUEXP_CLASS_ENTRY(zuImpShaderBuilderList),
    ZUEXP_CLASS_ENTRY(zuImpSceneGraphBuilder),
    ZUEXP_CLASS_ENTRY(zuImpReflectionShaderChannel),
    ZUEXP_CLASS_ENTRY(zuImpPointerId),
    ZUEXP_CLASS_ENTRY(zuImpPlanarShadowBuilder),
    ZUEXP_CLASS_ENTRY(zuImpOutlineChannel),
    ZUEXP_CLASS_ENTRY(zuImpOpacityChannel),
    ZUEXP_CLASS_ENTRY(zuImpMultiTextureShaderBuilder),
    ZUEXP_CLASS_ENTRY(zuImpMultiResolutionMeshAttrs),
    ZUEXP_CLASS_ENTRY(zuImpMorpher),
    ZUEXP_CLASS_ENTRY(zuImpMorphTarget),
    ZUEXP_CLASS_ENTRY(zuImpMorphTargetList),
    ZUEXP_CLASS_ENTRY(zuImpMipMapKLId),
    ZUEXP_CLASS_ENTRY(impMipMapAttrPool),
    ZUEXP_CLASS_ENTRY(zuImpMipMapBuilder),
    ZUEXP_CLASS_ENTRY(zuImpMaterialId),
    ZUEXP_CLASS_ENTRY(impMaterialAttrPool),
    ZUEXP_CLASS_ENTRY(zuImpMaterialBuilder),
    ZUEXP_CLASS_ENTRY(zuImpMaterial),
    ZUEXP_CLASS_ENTRY(impDatapumpPool),
    ZUEXP_CLASS_ENTRY(zuImpLodChildren),
    ZUEXP_CLASS_ENTRY(impLodChildrenPool),
    ZUEXP_CLASS_ENTRY(zuImpLodBuilder),
    ZUEXP_CLASS_ENTRY(zuImpLightBuilder),
    ZUEXP_CLASS_ENTRY(zuImpLightBuilderList),
    ZUEXP_CLASS_ENTRY(zuImpJointBuilder),
    ZUEXP_CLASS_ENTRY(zuImpJointBuilderList),
    ZUEXP_CLASS_ENTRY(impJointPool),
    ZUEXP_CLASS_ENTRY(zuImpIntId),
    ZUEXP_CLASS_ENTRY(zuImpIkSolverBuilder),
    ZUEXP_CLASS_ENTRY(impIkSolverPool),
    ZUEXP_CLASS_ENTRY(zuImpIkJointBuilder),
    ZUEXP_CLASS_ENTRY(zuImpIkHandleBuilder),
    ZUEXP_CLASS_ENTRY(zuImpIkHandleBuilderList),
    ZUEXP_CLASS_ENTRY(zuImpId),
    ZUEXP_CLASS_ENTRY(zuImpIdList),
    ZUEXP_CLASS_ENTRY(zuImpGroupBuilder),
    ZUEXP_CLASS_ENTRY(zuImpGlossShaderChannel),
    ZUEXP_CLASS_ENTRY(zuImpGeometrySkin),
    ZUEXP_CLASS_ENTRY(zuImpGeometryShaderModule),
    ZUEXP_CLASS_ENTRY(zuImpGeometryTextureCoordinates),
    ZUEXP_CLASS_ENTRY(zuImpGeometryModule),
    ZUEXP_CLASS_ENTRY(zuImpGeometryPositions),
    ZUEXP_CLASS_ENTRY(zuImpGeometryNormals),
    ZUEXP_CLASS_ENTRY(zuImpGeometryVertexColors),
    ZUEXP_CLASS_ENTRY(zuImpGeometryFlags),
    ZUEXP_CLASS_ENTRY(zuImpGeometryModuleList),
    ZUEXP_CLASS_ENTRY(zuImpGeometryInstanceId),
    ZUEXP_CLASS_ENTRY(zuImpGeometryBuilder2),
    ZUEXP_CLASS_ENTRY(zuImpGeometryBuilder2List),
    ZUEXP_CLASS_ENTRY(zuImpGeometryBuilder),
    ZUEXP_CLASS_ENTRY(zuImpGenericShaderBuilder),
    ZUEXP_CLASS_ENTRY(zuImpFloatId),
    ZUEXP_CLASS_ENTRY(zuImpFileStructure),
    ZUEXP_CLASS_ENTRY(zuImpEnvironmentChannel),
    ZUEXP_CLASS_ENTRY(zuImpDoubleId),
    ZUEXP_CLASS_ENTRY(zuImpDiffuseShaderChannel),
    ZUEXP_CLASS_ENTRY(zuImpDiffuseShaderChannelList),
    ZUEXP_CLASS_ENTRY(zuImpDataChannel),
    ZUEXP_CLASS_ENTRY(zuImpCubicEnvironmentMapShaderBuilder),
    ZUEXP_CLASS_ENTRY(zuImpColorId),
    ZUEXP_CLASS_ENTRY(impColorAttrPool),
    ZUEXP_CLASS_ENTRY(zuImpColorBuilder),
    ZUEXP_CLASS_ENTRY(zuImpCartoonShaderBuilder),
    ZUEXP_CLASS_ENTRY(zuImpCameraBuilder),
    ZUEXP_CLASS_ENTRY(zuImpBumpShaderChannel),
    ZUEXP_CLASS_ENTRY(zuImpBumpMapShaderBuilder),
    ZUEXP_CLASS_ENTRY(zuImpBlendedTriangleGroup),
    ZUEXP_CLASS_ENTRY(zuImpBlendType),
    ZUEXP_CLASS_ENTRY(zuImpBlendId),
    ZUEXP_CLASS_ENTRY(zuImpBezierKey),
    ZUEXP_CLASS_ENTRY(zuImpBezierKeyCurve),
    ZUEXP_CLASS_ENTRY(impTextureMatrixStateAttrPool),
    ZUEXP_CLASS_ENTRY(zuImpAttrBuilder),
    ZUEXP_CLASS_ENTRY(zuImpAnimatedGroupBuilder),
    ZUEXP_CLASS_ENTRY(zuImpActorManager),
    ZUEXP_CLASS_ENTRY(zuImpActorBuilder2),
    ZUEXP_CLASS_ENTRY(zuImpActorBuilder),
};

#undef ZUEXP_CLASS_ENTRY
#undef ZUEXP_PENDING

// Derived from the size of the array, so it follows the table by itself. It is an int to match the
// signed index of the accessor.
constexpr int kRegistrationCount = int(sizeof(kRegistrationOrder) / sizeof(kRegistrationOrder[0]));
// Stops the build when an entry is added or dropped without changing this number as well. With 119
// entries the valid indices run from 0 to 118.
static_assert(kRegistrationCount == 119, "the library's order names 119 classes");

} // namespace

int zuExpGetRegistrationCount() { return kRegistrationCount; }

// An index outside the table, such as -1 or 119, gives an empty entry whose name and function are
// both null. Callers must therefore test zezRegister before they call it.
const zuExpRegistration& zuExpGetRegistration(int index)
{
    // Static because the function returns a reference, which would dangle if it referred to an
    // ordinary local.
    static const zuExpRegistration none{nullptr, nullptr};
    return (index >= 0 && index < kRegistrationCount) ? kRegistrationOrder[index] : none;
}

} // namespace Exp

// A second call walks the whole table again, as the initialised flag is set here but not tested.
// Each register function in the table must therefore cope with being called more than once.
void libZUExportCommon_zezRegister()
{
    // Registration touches process-wide tables: one caller at a time (a
    // plug-in's register function may call back in on the same thread).
    static std::recursive_mutex mutex;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Set before the first class registers, so a register function that asks for the flag already
    // reads true.
    _libZUExportCommon_Init();
    // The order does not put base classes first: zuImpJointBuilder stands before its base
    // zuImpGroupBuilder. A register function cannot count on the walk having reached its base.
    for (int i = 0; i < Exp::zuExpGetRegistrationCount(); ++i)
        if (Qel::Core::zuVoidFn reg = Exp::zuExpGetRegistration(i).zezRegister) reg();
}

} // namespace Qel

// C linkage keeps the exported name free of C++ mangling, so a host can look it up by its plain
// name.
extern "C" void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out)
{
    Qel::Core::zuLibrary* library = Qel::Core::zuLibrary::_instantiateFromPool(nullptr);
    library->setRegisterFunction(&Qel::libZUExportCommon_zezRegister);
    // The new object is handed over to the caller's pointer, and nothing here releases it.
    out.adopt(library);
}
