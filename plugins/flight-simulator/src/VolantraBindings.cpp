// The simulator's binding tables and HUD layout, loaded from the current
// aircraft configuration's files.
#include "volantra/Volantra.h"

#include "cpl/util/registry.h"
#include "volantra/BindingReaders.h"
#include "volantra/ControllerFiles.h"
#include "volantra/HUDRenderer.h"
#include "volantra/HostModules.h"
#include "volantra/MasterConfig.h"
#include "volantra/Shared.h"

namespace nuvra::volantra {

void Volantra::clearBindings()
{
    keyPressBindings.clear();
    keyReleaseBindings.clear();
    buttonPressBindings.clear();
    buttonReleaseBindings.clear();
    axisBindings.clear();
    povBindings.clear();
}

// Maps names to the addresses of live values in the model, the pilot inputs and the configuration.
// Resizing the brake, power or rate vectors can move their elements, and the map must then be
// built again.
ControlVariableMap Volantra::buildControlVariables()
{
    ControlVariableMap variables;
    registerControlVariables(variables, model.controls.data());
    registerIndexedVariables(variables, "DB_", model.brakeInputs);
    registerIndexedVariables(variables, "DP_", model.powerInputs);
    registerFreezeVariables(variables, model.freezes.data());

    PilotInputs& p = pilotInputs;
    variables["dVAngle"] = &p.vAngleRate;
    variables["dHAngle"] = &p.hAngleRate;
    variables["VAngle"] = &p.vAngle;
    variables["HAngle"] = &p.hAngle;
    // Sized before its elements are registered, since assign may move them. There is one rate for
    // each power input, and any rate set earlier goes back to 0.
    p.powerRates.assign(model.powerInputs.size(), 0.0);
    registerIndexedVariables(variables, "dDP_", p.powerRates);
    variables["dDA"] = &p.aileronRate;
    variables["dDR"] = &p.rudderRate;
    variables["dDE"] = &p.elevatorRate;
    variables["dDE_T"] = &p.elevatorTrimRate;

    cpl::util::variable_table switches;
    MasterConfig::GetSingleton()->addSwitchVariables(switches);
    // Switches are added last, so a switch replaces a control variable of the same name.
    for (const auto& [name, target] : switches.table()) variables[name] = target;
    return variables;
}

// Without an active controller, an input module or a description of the device, no file counts as
// supported, and the file is not even read.
bool Volantra::controllerFileSupports(const QString& path)
{
    if (activeController == NO_CONTROLLER) return false;
    nuvra::input::IController* input = findInputModule();
    const nuvra::input::ControllerDescription* device =
        input ? input->getDescription(activeController) : nullptr;
    if (!device) return false;
    cpl::util::registry file;
    readConfigurationFile(file, path);
    // The qualified name reaches the free function; the plain name would find this method itself.
    return nuvra::volantra::controllerFileSupports(file,
                                                   {device->name, device->buttonCount, device->axisCount});
}

QString Volantra::chooseControllerFile(const QString& folder, const QString& defaultFile)
{
    // The free function picks the file and asks back through the lambda, which tests a path
    // against the active controller.
    return nuvra::volantra::chooseControllerFile(
        folder, defaultFile, [this](const QString& path) { return controllerFileSupports(path); });
}

// Replaces all six binding tables from one keyboard file and one controller file.
void Volantra::loadBindings(const QString& keyboardFile, const QString& controllerFolder,
                            const QString& defaultControllerFile)
{
    // All paths are tested before anything is read, so a path that cannot be encoded leaves the
    // present bindings as they are.
    if (!convertsTo8Bit(keyboardFile) || !convertsTo8Bit(controllerFolder) ||
        !convertsTo8Bit(defaultControllerFile))
        return;
    const QString controllerFile = chooseControllerFile(controllerFolder, defaultControllerFile);
    cpl::util::registry keyboard, controller;
    readConfigurationFile(keyboard, keyboardFile);
    readConfigurationFile(controller, controllerFile);

    // One map serves all the tables, so a name means the same variable in each. Building it also
    // sets the power rates to 0.
    const ControlVariableMap variables = buildControlVariables();
    keyPressBindings = readKeyBindings(keyboard, sections::KEY_PRESS, variables);
    keyReleaseBindings = readKeyBindings(keyboard, sections::KEY_RELEASE, variables);
    buttonPressBindings = readButtonBindings(controller, sections::BUTTON_PRESS, variables);
    buttonReleaseBindings = readButtonBindings(controller, sections::BUTTON_RELEASE, variables);
    // Axes and POVs share one reader and differ only in their section and letter.
    axisBindings = readAxisBindings(controller, sections::AXES, variables, sections::AXIS_LETTER);
    povBindings = readAxisBindings(controller, sections::POVS, variables, sections::POV_LETTER);
}

void Volantra::loadHudLayout(const QString& layoutFile)
{
    if (!convertsTo8Bit(layoutFile)) return;
    cpl::util::registry file;
    readConfigurationFile(file, layoutFile);
    // With a renderer the layout takes effect there; without one the file is read into a temporary
    // layout that is dropped on return.
    if (hudRenderer) {
        hudRenderer->readLayout(file);
    } else {
        HUDLayout scratch;
        readLayout(file, scratch);
    }
}

} // namespace nuvra::volantra
