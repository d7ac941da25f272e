/*
 * Supplies the library object through which a host registers this set of optimizer passes.
 * createLibraryObject attaches a register function to a new zuLibrary; when that function runs, it
 * sets an initialized flag and walks a fixed table, calling the zezRegister of each entry. The
 * same table can be read from outside by count and index. Registration runs under one process-wide
 * lock, while the flag is atomic and can be read without it.
 */
#include <zuoptext/zuOptExtension.h>

#include <zucore/zuPlugin.h>

#include <atomic>
#include <mutex>

namespace Qel {

namespace {
// Set before the table is walked and not cleared here, so true means registration has begun, not
// that it has finished.
std::atomic<bool> gLibraryInitialized{false};
} // namespace

void _zuOptExtensionLibrary_Init() { gLibraryInitialized.store(true); }
bool _zuOptExtensionLibrary_IsInitialized() { return gLibraryInitialized.load(); }

namespace OptExtension {
namespace {

using Qel::Opt::zuOptRegistration;

// Builds name and function from one token so they cannot disagree: zuEmpty gives { "zuEmpty",
// &zuEmpty::zezRegister }.
#define ZUOPTEXT_CLASS_ENTRY(X)                                                                              \
    zuOptRegistration { #X, &X::zezRegister }

// The fixed registration order of the library's passes (reverse alphabetical
// order of the class names).
const zuOptRegistration kRegistrationOrder[] = {
    ZUOPTEXT_CLASS_ENTRY(zuUseMipmap),
    ZUOPTEXT_CLASS_ENTRY(zuUseDisplayList),
    ZUOPTEXT_CLASS_ENTRY(zuTextureStatistics),
    ZUOPTEXT_CLASS_ENTRY(zuScalePerVertexColors),
    ZUOPTEXT_CLASS_ENTRY(zuRemoveVertexComponent),
    ZUOPTEXT_CLASS_ENTRY(zuRemoveParentList),
    ZUOPTEXT_CLASS_ENTRY(zuRemoveNames),
    ZUOPTEXT_CLASS_ENTRY(zuReflectAnimations),
    ZUOPTEXT_CLASS_ENTRY(zuReduceBlendWeights),
    ZUOPTEXT_CLASS_ENTRY(zuNameUnique),
    ZUOPTEXT_CLASS_ENTRY(zuInstanceGeometriesByName),
    ZUOPTEXT_CLASS_ENTRY(zuImageExternal),
    ZUOPTEXT_CLASS_ENTRY(zuGeometryStatistics),
    ZUOPTEXT_CLASS_ENTRY(zuGatherVertexArray),
    ZUOPTEXT_CLASS_ENTRY(zuExportGeometry),
    ZUOPTEXT_CLASS_ENTRY(zuEmpty),
    ZUOPTEXT_CLASS_ENTRY(zuCreateLod),
    ZUOPTEXT_CLASS_ENTRY(zuConvertMorphInstance),
    ZUOPTEXT_CLASS_ENTRY(zuConvertGeometryAttr),
    ZUOPTEXT_CLASS_ENTRY(zuCombineVertexBlendMatrixListAttrs),
    ZUOPTEXT_CLASS_ENTRY(zuCollectLight),
    ZUOPTEXT_CLASS_ENTRY(zuClearMaterialSpecular),
};

// Derived from the table, so a new entry needs no second edit.
constexpr int kRegistrationCount = int(sizeof(kRegistrationOrder) / sizeof(kRegistrationOrder[0]));

} // namespace

int zuOptExtensionGetRegistrationCount() { return kRegistrationCount; }

// An index outside 0 to count - 1 yields an entry whose two pointers are null, so callers test the
// function pointer before calling it.
const zuOptRegistration& zuOptExtensionGetRegistration(int index)
{
    static const zuOptRegistration none{nullptr, nullptr};
    return (index >= 0 && index < kRegistrationCount) ? kRegistrationOrder[index] : none;
}

} // namespace OptExtension

void zuOptExtensionLibrary_zezRegister()
{
    // Registration touches process-wide tables: one caller at a time.
    static std::recursive_mutex mutex;
    // The mutex is recursive, so a thread already registering can enter again without blocking on
    // itself.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    _zuOptExtensionLibrary_Init();
    // Each class registers its parent (libZUOpt's pass bases) and the
    // classes its fields refer to before itself.
    for (int i = 0; i < OptExtension::zuOptExtensionGetRegistrationCount(); ++i)
        if (Qel::Core::zuVoidFn reg = OptExtension::zuOptExtensionGetRegistration(i).zezRegister) reg();
}

} // namespace Qel

// C linkage keeps the symbol unmangled, so it can be looked up by its plain name.
extern "C" void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out)
{
    Qel::Core::zuLibrary* library = Qel::Core::zuLibrary::_instantiateFromPool(nullptr);
    library->setRegisterFunction(&Qel::zuOptExtensionLibrary_zezRegister);
    out.adopt(library);
}
