// Mouse, keyboard and controller input: a few keys the simulator handles
// itself, mouse flying, the choice of the active controller, and the
// binding tables for everything else. Axis values are held to the axis
// range; a hat value that is no direction is dropped.
#include "volantra/Volantra.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "nuvra/common.h"
#include "volantra/BindingReaders.h"
#include "volantra/HostModules.h"
#include "volantra/MasterConfig.h"
#include "volantra/VolantraStats.h"

namespace nuvra::volantra {

namespace {

constexpr int MOUSE_CONTROL_BUTTON = 1;
constexpr int KEY_R = 0x52;
constexpr int KEY_H = 0x48;
// Axes whose travel the usage counters keep.
constexpr int X_AXIS = 0;
constexpr int Y_AXIS = 1;

bool held(const nuvra::KeyEvent& event, int bit) { return (event.state & bit) != 0; }

// A controller's axis value held to the axis range; nothing for a value
// that is not a number.
std::optional<double> axisValue(double value)
{
    using Axis = nuvra::ControllerAxisEvent;
    if (std::isnan(value)) return std::nullopt;
    return std::clamp(value, Axis::MIN_VALUE, Axis::MAX_VALUE);
}

// Whether a hat value is centred or a direction.
bool isHatValue(double value)
{
    using Hat = nuvra::ControllerPovEvent;
    return value == Hat::CENTRED || (value >= 0 && value < Hat::FULL_CIRCLE);
}

} // namespace

void Volantra::mouseButton(const nuvra::MouseButtonEvent& event)
{
    if (event.button == MOUSE_CONTROL_BUTTON) mouseControl = !mouseControl;
}

void Volantra::mouseMove(const nuvra::MouseMoveEvent& event)
{
    if (!mouseControl || !(std::abs(event.x) <= 1) || !(std::abs(event.y) <= 1)) return;
    const MasterConfig* config = MasterConfig::GetSingleton();
    model.controls[control::DA] = config->aileronSensitivity() * event.x;
    model.controls[control::DE] = -(config->elevatorSensitivity() * event.y);
}

bool Volantra::keyPress(const nuvra::KeyEvent& event)
{
    if (handleSpecialKey(event)) return true;
    if (event.isAutoRepeat()) return true;
    applyKeyBindings(keyPressBindings, event.key, event.state);
    // Ctrl+Shift+R also reaches the host.
    const bool controlShift = held(event, nuvra::common::ControlBit) && held(event, nuvra::common::ShiftBit);
    return !(event.key == KEY_R && controlShift);
}

bool Volantra::keyRelease(const nuvra::KeyEvent& event)
{
    if (!event.isAutoRepeat()) applyKeyBindings(keyReleaseBindings, event.key, event.state);
    return true;
}

bool Volantra::handleSpecialKey(const nuvra::KeyEvent& event)
{
    using namespace nuvra::common;
    if (event.key == KeyEscape) {
        leave(crashState == CrashState::None);
        return true;
    }
    if (held(event, ShiftBit)) {
        if (!held(event, ControlBit) || !held(event, AltBit) || event.key != KEY_R) return false;
        // The aircraft files again, with the bindings that point into it.
        if (!loadConfigurationFiles()) flying = false;
        return true;
    }
    if (held(event, ControlBit) && event.key == KEY_H) {
        navigateToURL(helpUrl(), nullptr, QString(), false);
        return true;
    }
    return false;
}

void Volantra::controllerButton(const nuvra::ControllerButtonEvent& event)
{
    adoptController(event.controller);
    if (event.controller != activeController) return;
    applyButtonBindings(event.pressed ? buttonPressBindings : buttonReleaseBindings, event.index);
}

void Volantra::controllerAxis(const nuvra::ControllerAxisEvent& event)
{
    adoptController(event.controller);
    const std::optional<double> value = axisValue(event.value);
    if (event.controller != activeController || !value) return;
    applyAxisBindings(axisBindings, event.index, *value);
    if (event.index == X_AXIS || event.index == Y_AXIS)
        VolantraStats::GetSingleton()->recordAxis(event.index, *value);
}

void Volantra::controllerPov(const nuvra::ControllerPovEvent& event)
{
    adoptController(event.controller);
    if (event.controller != activeController || !isHatValue(event.value)) return;
    applyPovBindings(povBindings, event.index, event.value);
}

void Volantra::controllerRemoved(const nuvra::ControllerEvent& event)
{
    if (event.controller == activeController) activeController = NO_CONTROLLER;
}

void Volantra::controllersChanged(const nuvra::ControllerEvent& event) { adoptController(event.controller); }

void Volantra::adoptController(int controller)
{
    if (activeController != NO_CONTROLLER) return;
    activeController = controller;
    nuvra::input::IController* input = findInputModule();
    const nuvra::input::ControllerDescription* device = input ? input->getDescription(controller) : nullptr;
    if (!device) return;
    const std::string name = device->name; // the description may change while the files load
    loadConfigurationFiles();
    VolantraStats* stats = VolantraStats::GetSingleton();
    stats->markControllerSettings();
    stats->joystick = QString::fromLocal8Bit(name.c_str());
    stats->resetControllerRange();
    driveControllerOutputs([](int, double) { return 0.0; });
}

} // namespace nuvra::volantra
