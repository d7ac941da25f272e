/*
 * Keeps switchings, outputs and deactivations in separate lists, so order is known within a list
 * but not between them.
 */
#include "nuvra/modules/RecordingController.h"

namespace nuvra::modules {

void RecordingController::setEnabled(bool on) { enabledCalls.push_back(on); }

const nuvra::input::ControllerDescription* RecordingController::getDescription(int controller)
{
    auto it = devices.find(controller);
    // Points into the map itself: erasing that device leaves the pointer dangling.
    return it == devices.end() ? nullptr : &it->second;
}

void RecordingController::setOutput(int controller, int channel, double value)
{
    outputs.push_back({controller, channel, value});
}

void RecordingController::deactivate(int controller) { deactivations.push_back(controller); }

} // namespace nuvra::modules
