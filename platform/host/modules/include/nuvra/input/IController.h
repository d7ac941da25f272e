#pragma once
// The host's input module ("InputPlugin"): joysticks and other game
// controllers, their description and their force outputs.
#include <string>
#include <vector>

namespace nuvra::input {

struct ControllerDescription {
    std::string name; // 8-bit text from the device
    int axisCount = 0;
    std::vector<double> axisValues; // current value of each axis
    std::vector<bool> hasOutput;    // per axis: it can be driven
    int buttonCount = 0;
};

class IController {
public:
    virtual ~IController() = default;
    // Switches controller input on or off.
    virtual void setEnabled(bool on) = 0;
    virtual bool isControllerPresent() = 0;
    virtual bool isJoystickAvailable() = 0;
    // Null for an unknown controller id.
    virtual const ControllerDescription* getDescription(int controller) = 0;
    virtual void setOutput(int controller, int channel, double value) = 0;
    // Called when a plug-in stops using controller (-1: none).
    virtual void deactivate(int controller) = 0;
    // The user prefers controller input.
    virtual bool isPreferred() = 0;
};

} // namespace nuvra::input
