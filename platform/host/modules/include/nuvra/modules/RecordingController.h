#pragma once
// A scripted stand-in input module for tests: tests set what it reports
// (presence, joystick, preference, device descriptions) and read back the
// switching, the outputs and the deactivations.
#include "nuvra/input/IController.h"

#include <map>
#include <vector>

namespace nuvra::modules {

class RecordingController : public nuvra::input::IController {
public:
    struct Output {
        int controller;
        int channel;
        double value;
    };

    void setEnabled(bool on) override;
    bool isControllerPresent() override { return present; }
    bool isJoystickAvailable() override { return joystickAvailable; }
    const nuvra::input::ControllerDescription* getDescription(int controller) override;
    void setOutput(int controller, int channel, double value) override;
    void deactivate(int controller) override;
    bool isPreferred() override { return preferred; }

    // Scripted answers.
    bool present = false;
    bool joystickAvailable = false;
    bool preferred = false;
    std::map<int, nuvra::input::ControllerDescription> devices;

    // What was asked of it, in order.
    std::vector<bool> enabledCalls;
    std::vector<Output> outputs;
    std::vector<int> deactivations;
};

} // namespace nuvra::modules
