// The recording host modules as one plug-in of the component framework,
// for tests of plug-ins that reach the host's modules by id. Each of
// "AppModule", "NavigateModule", "LayerModule" and "InputPlugin" is a
// module (nuvra::module::IModule) made by its creator; its component info
// casts the module object to the host interface, the way the viewer's own
// modules offer theirs. Built by nuvra_add_host_modules_plugin, into the
// plug-in folder of the program or test that loads it.
#include "brundle/plugin.h"
#include "nuvra/modules/HostModuleIds.h"
#include "nuvra/modules/RecordingApplicationContext.h"
#include "nuvra/modules/RecordingController.h"
#include "nuvra/modules/RecordingLayerContext.h"
#include "nuvra/modules/RecordingNavigateContext.h"
#include "tessarin/module.h"

namespace {

using nuvra::component::ComponentCreator;
using nuvra::component::ComponentInfoBase;
using nuvra::component::IComponentInfo;
using nuvra::component::ILibrary;
using nuvra::component::Library;
using nuvra::module::IModule;
using nuvra::module::IModuleHandle;

template <class Recording> class HostModule : public IModule, public Recording {
public:
    explicit HostModule(const QString& id) : id(id) {}
    const QString& getId() override { return id; }
    bool init(IModuleHandle*) override { return true; }
    bool shutdown(IModuleHandle*) override { return true; }

private:
    QString id;
};

template <class Recording, class Host, QString (*Id)(), const char* Name> struct HostModuleTrait {
    using Interface = IModule;
    using HostInterface = Host;
    using Module = HostModule<Recording>;
    static const QString& id()
    {
        static const QString text = Id();
        return text;
    }
    static const char* interfaceName() { return Name; }
    static IModule* create() { return new Module(id()); }
};

// Offers the module itself as IModule and as its host interface; the
// object handed to cast is the module's IModule pointer.
template <class Trait> class HostModuleInfo : public IComponentInfo, public ComponentInfoBase {
public:
    static HostModuleInfo* GetSingleton()
    {
        static HostModuleInfo instance;
        return &instance;
    }

    void* cast(const std::type_info& wanted, void* object) override
    {
        if (!object) return nullptr;
        auto* module = static_cast<IModule*>(object);
        if (nuvra::component::detail::sameType(wanted, typeid(IModule))) return module;
        if (nuvra::component::detail::sameType(wanted, typeid(typename Trait::HostInterface))) {
            auto* host = static_cast<typename Trait::Module*>(module);
            return static_cast<typename Trait::HostInterface*>(host);
        }
        return nullptr;
    }
    const QString& getId() override { return Trait::id(); }
    int getInfoNumber() override { return 1; }
    int getInterfaceCount() override { return int(interfaces.size()); }
    const QString& getInterfaceName(int index) override { return interfaces.at(std::size_t(index)); }
    ILibrary* getLibrary() override { return Library::GetSingleton(); }

private:
    HostModuleInfo()
    {
        addInterface(QStringLiteral("IModule"));
        addInterface(QString::fromLatin1(Trait::interfaceName()));
    }
};

template <class Trait> struct HostModuleRegistration {
    HostModuleRegistration()
    {
        Library* library = Library::GetSingleton();
        library->addInfo(HostModuleInfo<Trait>::GetSingleton());
        library->addCreator(ComponentCreator<Trait>::GetSingleton());
    }
};

constexpr char applicationName[] = "IApplicationContext";
constexpr char navigationName[] = "INavigateContext";
constexpr char layerName[] = "ILayerContext";
constexpr char inputName[] = "IController";

using ApplicationTrait =
    HostModuleTrait<nuvra::modules::RecordingApplicationContext, nuvra::client::IApplicationContext,
                    nuvra::modules::applicationModuleId, applicationName>;
using NavigationTrait =
    HostModuleTrait<nuvra::modules::RecordingNavigateContext, nuvra::navigate::INavigateContext,
                    nuvra::modules::navigationModuleId, navigationName>;
using LayerTrait = HostModuleTrait<nuvra::modules::RecordingLayerContext, nuvra::layer::ILayerContext,
                                   nuvra::modules::layerModuleId, layerName>;
using InputTrait = HostModuleTrait<nuvra::modules::RecordingController, nuvra::input::IController,
                                   nuvra::modules::inputModuleId, inputName>;

const HostModuleRegistration<ApplicationTrait> applicationRegistration;
const HostModuleRegistration<NavigationTrait> navigationRegistration;
const HostModuleRegistration<LayerTrait> layerRegistration;
const HostModuleRegistration<InputTrait> inputRegistration;

} // namespace

BRUNDLE_LIBRARY_ENTRY_POINTS()
