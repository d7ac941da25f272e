#pragma once
// Keyboard and controller binding files become binding tables: each entry
// names a control variable and an action on it (toggle, set, add, or set
// from an axis). A bad entry ends its section: the table keeps what was
// read before it and a message box tells the user.

#include <exception>
#include <string>

#include "cpl/util/registry.h"
#include "cpl/util/value.h"
#include "volantra/ControlVariables.h"
#include "volantra/Manipulator.h"

namespace nuvra::volantra {

class BadKeyboardConfigFormat : public std::exception {};
class BadControllerConfigFormat : public std::exception {};

// Key code of a binding without a key name.
constexpr int UNKNOWN_KEY_CODE = 0xffff;
// The modifier bits of key events (Shift, Control, Alt, Meta).
constexpr int MODIFIER_MASK = 0xf00;
// A hat's centred value, passed to its bindings as 0.
constexpr double HAT_CENTRED = -1;

// Section keys of the binding files and the name letters of controller entries.
namespace sections {
constexpr const char* KEY_PRESS = "key_press";
constexpr const char* KEY_RELEASE = "key_release";
constexpr const char* BUTTON_PRESS = "button_press";
constexpr const char* BUTTON_RELEASE = "button_release";
constexpr const char* AXES = "axes";
constexpr const char* POVS = "povs";
constexpr char BUTTON_LETTER = 'B';
constexpr char AXIS_LETTER = 'A';
constexpr char POV_LETTER = 'P';
} // namespace sections

// The variable of that name as a double or an int; null when missing or
// of the other type.
double* findDoubleVariable(const ControlVariableMap& variables, const std::string& name);
int* findIntVariable(const ControlVariableMap& variables, const std::string& name);

// toggle(variable [, low, high, step]), set(variable, value) or
// add(variable, step [, minimum, maximum]). Throws on a bad expression.
std::unique_ptr<Manipulator> makeManipulator(const ControlVariableMap& variables,
                                             const cpl::util::expression& action);
// set(variable, factor, offset) on a double variable. Throws otherwise.
std::unique_ptr<AxisManipulator> makeAxisManipulator(const ControlVariableMap& variables,
                                                     const cpl::util::expression& action);

// The readers of one section; they show their own message for a bad entry.
KeyBindingTable readKeyBindings(const cpl::util::registry& file, const std::string& section,
                                const ControlVariableMap& variables);
ButtonBindingTable readButtonBindings(const cpl::util::registry& file, const std::string& section,
                                      const ControlVariableMap& variables);
AxisBindingTable readAxisBindings(const cpl::util::registry& file, const std::string& section,
                                  const ControlVariableMap& variables, char letter);

// Applying the tables to input, every matching binding in file order;
// the number of bindings applied.
int applyKeyBindings(const KeyBindingTable& table, int key, int modifierState);
int applyButtonBindings(const ButtonBindingTable& table, std::uint16_t button);
int applyAxisBindings(const AxisBindingTable& table, std::uint16_t axis, double value);
// A centred hat (-1) acts as 0.
int applyPovBindings(const AxisBindingTable& table, std::uint16_t hat, double value);

} // namespace nuvra::volantra
