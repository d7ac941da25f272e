#pragma once
// The flight simulator's input side as the viewer's engine declares it:
// the host delivers mouse, keyboard and controller events through it. The
// operations keep the engine's order; the destructor, last, destroys the
// whole simulator.
#include "nuvra/HostEvents.h"

namespace nuvra {

class IVolantraInput {
public:
    virtual void mouseButton(const MouseButtonEvent& event) = 0;
    virtual void mouseMove(const MouseMoveEvent& event) = 0;
    // Sets the event's handled flag when it is not set.
    virtual void markHandled(HostEvent& event) = 0;
    virtual void ignoreEvent(HostEvent& event) = 0;
    // True: the event is used up.
    virtual bool keyPress(const KeyEvent& event) = 0;
    virtual bool keyRelease(const KeyEvent& event) = 0;
    virtual void controllerButton(const ControllerButtonEvent& event) = 0;
    virtual void controllerAxis(const ControllerAxisEvent& event) = 0;
    virtual void controllerPov(const ControllerPovEvent& event) = 0;
    virtual void controllerRemoved(const ControllerEvent& event) = 0;
    virtual void controllersChanged(const ControllerEvent& event) = 0;
    virtual ~IVolantraInput() = default;
};

} // namespace nuvra
