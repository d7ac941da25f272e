#pragma once
// The input event records that the viewer host hands to the flight
// simulator (nuvra::IVolantraInput). Key codes and modifier bits are the
// Qt 3 values of nuvra::common (KeyCode, ModifierBit), the ones
// nuvra::common::TranslateKeyName gives.
#include <cstdint>

namespace nuvra {

// An event the simulator only marks or passes over.
struct HostEvent {
    bool handled = false; // leading flag: set once someone used the event
    int type = 0;         // the host's own event kind
};

struct MouseButtonEvent {
    int button = 0; // 1 is the button that switches mouse flying
};

struct MouseMoveEvent {
    double x = 0; // -1 (left) to 1 (right) across the view
    double y = 0; // -1 to 1 across the view
};

struct KeyEvent {
    static constexpr int AUTO_REPEAT = 2; // bit of flags

    std::uint16_t key = 0;   // Qt 3 key code
    std::uint16_t state = 0; // modifier bits (Shift 0x100, Control 0x200, Alt 0x400, Meta 0x800)
    int flags = 0;

    bool isAutoRepeat() const { return (flags & AUTO_REPEAT) != 0; }
};

struct ControllerButtonEvent {
    int controller = 0;
    std::uint16_t index = 0;
    bool pressed = false;
};

struct ControllerAxisEvent {
    // An axis runs from MIN_VALUE to MAX_VALUE.
    static constexpr double MIN_VALUE = -1;
    static constexpr double MAX_VALUE = 1;

    int controller = 0;
    std::uint16_t index = 0;
    double value = 0;
};

struct ControllerPovEvent {
    static constexpr double CENTRED = -1;
    // A direction in hundredths of a degree, from 0 to below FULL_CIRCLE.
    static constexpr double FULL_CIRCLE = 36000;

    int controller = 0;
    std::uint16_t index = 0;
    double value = CENTRED;
};

// A controller was removed, or the set of controllers changed.
struct ControllerEvent {
    int controller = 0;
};

} // namespace nuvra
