#pragma once
// The flight simulator as the viewer's engine declares it: the engine
// calls update once per frame and the host's menus call the others. The
// operations keep the engine's order (eighteen, the destructor first).
#include "nuvra/math.h"

#include <QString>

namespace nuvra {

class IVolantraInput;

class IVolantra {
public:
    virtual ~IVolantra() = default;
    virtual IVolantraInput* getInput() = 0;
    // Fills view; true when what the engine shows changed enough to draw again.
    virtual bool update(Mat4d& view) = 0;
    virtual void requestActivation() = 0;
    virtual void requestDeactivation() = 0;
    // Flight-simulator mode on and off.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    // Two operations the engine may call; the simulator does nothing in them.
    virtual void unusedHookA() = 0;
    virtual void unusedHookB() = 0;
    virtual bool isMouseControlOn() = 0;
    virtual bool isHudVisible() = 0;
    // choice 0: the start dialog; 1: from the current view; 2: the last
    // position; 3: the airport chosen in the dialog. locationIndex >= 0
    // preselects an airport in the dialog.
    virtual void enter(const int& choice, int locationIndex) = 0;
    virtual void leave(bool keepAsValid) = 0;
    virtual bool isEnabled() = 0;
    virtual bool isAvailable() = 0;
    virtual void setAvailable(bool on) = 0;
    virtual void enable() = 0;
    // True when the text unlocked (enabled) the simulator.
    virtual bool checkText(const QString& text) = 0;
};

} // namespace nuvra
