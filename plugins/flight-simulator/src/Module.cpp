/*
 * Brings the flight simulator up inside the host and takes it down again. Starting opens the
 * loader, obtains the engine API, builds the simulator on it and connects simulator and HUD to the
 * engine's host and view. A failure before the simulator is built is rolled back and reported in
 * one critical message. Stopping withdraws both from the engine first, then destroys the
 * simulator, and only after that releases the API and closes the loader.
 */
#include "volantra/Module.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "volantra/MasterConfig.h"
#include "volantra/Shared.h"
#include "volantra/UserPrompt.h"
#include "volantra/Volantra.h"
#include "volantra/VolantraStats.h"

namespace nuvra::volantra {

namespace {

QString engineInterfaceMessage()
{
    return QCoreApplication::translate("nuvra::volantra::Module",
                                       "The viewer's engine interface could not be loaded. The flight "
                                       "simulator will not be available.",
                                       "Message shown when the flight simulator cannot reach the engine.");
}

// The loader's messages are HTML; a message box shows them as text.
QString plainText(QString html) { return html.remove(QRegularExpression("<[^>]*>")).trimmed(); }

} // namespace

Module::Module() : loader(std::make_unique<nuvra::vorn::Fenwary>()) {}

// The members go in reverse order: the simulator, the loader, then the HUD.
Module::~Module() = default;

bool Module::init(nuvra::module::IModuleHandle*)
{
    try {
        loader->open();
    } catch (const QString& message) {
        failInit(plainText(message));
        return false;
    } catch (const std::exception& e) {
        failInit(QString::fromLocal8Bit(e.what()));
        return false;
    }
    // Tested left to right: api is followed only after loadAPI has succeeded and the pointer is
    // known to be set.
    if (!loader->loadAPI(api) || !api || !api->getView() || !api->getSimulatorHost()) {
        failInit(QString());
        return false;
    }

    simulator = std::make_unique<Volantra>(api);
    simulator->setHudRenderer(&hud);
    hud.setSource(simulator.get());
    api->getSimulatorHost()->setSimulator(simulator.get());
    return api->getView()->addHUDRenderer(&hud);
}

void Module::failInit(const QString& cause)
{
    if (api) loader->releaseAPI();
    api = nullptr;
    loader->close();
    userPrompt().critical(displayName(), cause.isEmpty()
                                             ? engineInterfaceMessage()
                                             : engineInterfaceMessage() + QStringLiteral("\n\n") + cause);
}

bool Module::shutdown(nuvra::module::IModuleHandle*)
{
    // The engine was given raw pointers to the simulator and the HUD, so both are withdrawn while
    // the objects still exist. After a failed init api is null and there is nothing to withdraw.
    if (api) {
        if (nuvra::vorn::SimulatorHost* host = api->getSimulatorHost()) host->setSimulator(nullptr);
        if (nuvra::vorn::View* view = api->getView()) view->removeHUDRenderer(&hud);
    }
    MasterConfig::DeleteSingleton();
    // The HUD lets go of the simulator before it is destroyed.
    hud.setSource(nullptr);
    simulator.reset();
    // The counters live in this library: they go before it is unloaded.
    VolantraStats::DeleteSingleton();
    if (api) loader->releaseAPI();
    api = nullptr;
    return loader->close();
}

} // namespace nuvra::volantra

TESSARIN_REGISTER_MODULE(nuvra::volantra::Module)
BRUNDLE_LIBRARY_ENTRY_POINTS()
