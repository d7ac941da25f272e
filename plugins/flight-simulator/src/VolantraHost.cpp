// Flight-simulator mode: what the simulator takes over from the host on
// activation and gives back on deactivation.
#include "volantra/Volantra.h"

#include "volantra/HostModules.h"
#include "volantra/MasterConfig.h"

namespace nuvra::volantra {

namespace {

// Navigation settings while flying.
constexpr int FLIGHT_NAVIGATION_VALUE = 3;
constexpr bool FLIGHT_NAVIGATION_FLAG = false;
// Controller outputs driven: channels below this and below the axis count.
constexpr int MAX_OUTPUT_CHANNELS = 6;

// The Terrain layer's root item, or null.
nuvra::layer::ILayerItem* terrainRoot(nuvra::layer::ILayerContext* layers,
                                      nuvra::layer::ILayer** layer = nullptr)
{
    nuvra::layer::ILayer* terrain = layers ? layers->findLayer(terrainLayerName()) : nullptr;
    if (layer) *layer = terrain;
    return terrain ? terrain->getRootItem() : nullptr;
}

} // namespace

QString Volantra::helpUrl() const { return appText + MasterConfig::GetSingleton()->keyboardShortcutsUrl(); }

// Loads the aircraft if needed, then takes over the host, then sets the view and window. The
// active flag makes a repeated call harmless to the saved host values, which would otherwise be
// overwritten with the flight's own.
void Volantra::activate()
{
    if (active) return;
    active = true;
    // Taking the flag clears it, so files are loaded only after a change of configuration.
    // restoreState takes it too and starts the flight itself, so its aircraft is not loaded again
    // here.
    if (MasterConfig::GetSingleton()->configurationChanged.take()) flying = startFlight();
    takeOverHost();
    if (view) {
        savedViewValue = view->getFloatProperty();
        // Comes after startFlight, which replaces the model this value is read from.
        view->setFloatProperty(model.d_E_min);
    }
    resetClock.set();
    model.resetFreezeFlags();
    if (appWindow) {
        appWindow->setText(helpUrl());
        appWindow->setFlag(true);
    }
}

void Volantra::deactivate()
{
    if (!active) return;
    active = false;
    // The saved value doubles as a marker: zero or less means there is nothing to give back, and
    // it is cleared after use.
    if (savedViewValue > 0) {
        if (view) view->setFloatProperty(savedViewValue);
        savedViewValue = 0;
    }
    restoreHost();
    if (appWindow) {
        appWindow->setText(appText);
        appWindow->setFlag(false);
    }
}

void Volantra::takeOverHost()
{
    // Brings the driven outputs of the active controller to zero before the flight uses them.
    driveControllerOutputs([](int, double) { return 0.0; });

    // Reset first, so that without a navigation module no values of an earlier flight remain.
    savedNavFlag = false;
    savedNavValue = 0;
    if (nuvra::navigate::INavigateContext* navigation = findNavigationModule()) {
        savedNavFlag = navigation->getFlag();
        savedNavValue = navigation->getValue();
        navigation->setValue(FLIGHT_NAVIGATION_VALUE);
        navigation->setFlag(FLIGHT_NAVIGATION_FLAG);
    }

    if (nuvra::client::IApplicationContext* application = findApplicationModule()) application->takeOver();

    nuvra::layer::ILayerContext* layers = findLayerModule();
    nuvra::layer::ILayer* terrain = nullptr;
    if (nuvra::layer::ILayerItem* root = terrainRoot(layers, &terrain)) {
        const QString buildings = buildingsLayerName();
        // The record has to precede applyTerrainItems, which changes the very items that
        // restoreHost later sets back from it.
        savedTerrainItems = recordTerrainItems(root, buildings);
        applyTerrainItems(root, {}, buildings);
        if (nuvra::layer::ILayer* imagery = layers->findLayer(imageryLayerName())) imagery->show(true);
        terrain->show(true);
    }
}

// Looks up each module again and skips those that are absent. The navigation flag and value go
// back in the reverse of the order in which they were set.
void Volantra::restoreHost()
{
    if (nuvra::navigate::INavigateContext* navigation = findNavigationModule()) {
        navigation->setFlag(savedNavFlag);
        navigation->setValue(savedNavValue);
    }
    if (nuvra::input::IController* input = findInputModule()) input->deactivate(activeController);
    if (nuvra::layer::ILayerItem* root = terrainRoot(findLayerModule()))
        applyTerrainItems(root, savedTerrainItems, buildingsLayerName());
    if (nuvra::client::IApplicationContext* application = findApplicationModule()) application->release();
}

// Calls the function for each channel that has an output, with its current axis value, and sends
// the result. With 8 axes, 4 axis values and 5 output flags, the smallest number wins and channels
// 0 to 3 are visited.
void Volantra::driveControllerOutputs(const std::function<double(int channel, double value)>& output)
{
    if (activeController == NO_CONTROLLER) return;
    nuvra::input::IController* input = findInputModule();
    const nuvra::input::ControllerDescription* device =
        input ? input->getDescription(activeController) : nullptr;
    if (!device) return;
    // The description's lists may be shorter than its axis count.
    const int channels = std::min({device->axisCount, MAX_OUTPUT_CHANNELS, int(device->axisValues.size()),
                                   int(device->hasOutput.size())});
    for (int i = 0; i < channels; ++i)
        if (device->hasOutput[std::size_t(i)])
            input->setOutput(activeController, i, output(i, device->axisValues[std::size_t(i)]));
}

} // namespace nuvra::volantra
