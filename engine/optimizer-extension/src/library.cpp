#include <zuoptext/zuOptExtension.h>

#include <zucore/zuPlugin.h>

#include <atomic>
#include <mutex>

namespace Qel {

namespace {
std::atomic<bool> gLibraryInitialized{false};
} // namespace

void _zuOptExtensionLibrary_Init() { gLibraryInitialized.store(true); }
bool _zuOptExtensionLibrary_IsInitialized() { return gLibraryInitialized.load(); }

namespace OptExtension {
namespace {

using Qel::Opt::zuOptRegistration;

#define ZUOPTEXT_CLASS_ENTRY(X)                                                                              \
    zuOptRegistration { #X, &X::zezRegister }
#define ZUOPTEXT_PENDING(X)                                                                                  \
    zuOptRegistration { #X, nullptr }

// The fixed registration order of the library's passes (reverse alphabetical
// order of the class names). Entries without a register function are passes
// the library does not carry yet; they are skipped.
const zuOptRegistration kRegistrationOrder[] = {
    ZUOPTEXT_CLASS_ENTRY(zuUseMipmap),
    ZUOPTEXT_CLASS_ENTRY(zuUseDisplayList),
    ZUOPTEXT_PENDING(zuTextureStatistics),
    ZUOPTEXT_PENDING(zuScalePerVertexColors),
    ZUOPTEXT_PENDING(zuRemoveVertexComponent),
    ZUOPTEXT_CLASS_ENTRY(zuRemoveParentList),
    ZUOPTEXT_CLASS_ENTRY(zuRemoveNames),
    ZUOPTEXT_PENDING(zuReflectAnimations),
    ZUOPTEXT_CLASS_ENTRY(zuReduceBlendWeights),
    ZUOPTEXT_CLASS_ENTRY(zuNameUnique),
    ZUOPTEXT_CLASS_ENTRY(zuInstanceGeometriesByName),
    ZUOPTEXT_PENDING(zuImageExternal),
    ZUOPTEXT_PENDING(zuGeometryStatistics),
    ZUOPTEXT_PENDING(zuGatherVertexArray),
    ZUOPTEXT_CLASS_ENTRY(zuExportGeometry),
    ZUOPTEXT_CLASS_ENTRY(zuEmpty),
    ZUOPTEXT_CLASS_ENTRY(zuCreateLod),
    ZUOPTEXT_PENDING(zuConvertMorphInstance),
    ZUOPTEXT_PENDING(zuConvertGeometryAttr),
    ZUOPTEXT_CLASS_ENTRY(zuCombineVertexBlendMatrixListAttrs),
    ZUOPTEXT_PENDING(zuCollectLight),
    ZUOPTEXT_PENDING(zuClearMaterialSpecular),
};

constexpr int kRegistrationCount = int(sizeof(kRegistrationOrder) / sizeof(kRegistrationOrder[0]));

} // namespace

int zuOptExtensionGetRegistrationCount() { return kRegistrationCount; }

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
    std::lock_guard<std::recursive_mutex> lock(mutex);
    _zuOptExtensionLibrary_Init();
    // Each class registers its parent (libZUOpt's pass bases) and the
    // classes its fields refer to before itself.
    for (int i = 0; i < OptExtension::zuOptExtensionGetRegistrationCount(); ++i)
        if (Qel::Core::zuVoidFn reg = OptExtension::zuOptExtensionGetRegistration(i).zezRegister) reg();
}

} // namespace Qel

extern "C" void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out)
{
    Qel::Core::zuLibrary* library = Qel::Core::zuLibrary::_instantiateFromPool(nullptr);
    library->setRegisterFunction(&Qel::zuOptExtensionLibrary_zezRegister);
    out.adopt(library);
}
