// Reading the sections of the keyboard and controller binding files.
#include "volantra/BindingReaders.h"

#include <QCoreApplication>

#include <cfloat>
#include <climits>
#include <cmath>

#include "nuvra/common.h"
#include "volantra/Shared.h"
#include "volantra/UserPrompt.h"

namespace nuvra::volantra {

namespace {

using cpl::util::expression;
using list_t = std::vector<boost::any>;

// These counts include the variable name. A toggle has the name alone or the name, low, high and
// step; an add has the name and step, optionally followed by two bounds.
constexpr std::size_t TOGGLE_SHORT = 1, TOGGLE_LONG = 4;
constexpr std::size_t SET_ARGUMENTS = 2;
constexpr std::size_t ADD_SHORT = 2, ADD_LONG = 4;
constexpr std::size_t AXIS_SET_ARGUMENTS = 3;
// The largest index that fits the 16-bit table key without wrapping.
constexpr unsigned MAX_CONTROLLER_INDEX = 0xffff;

const char* const TRANSLATION_CONTEXT = "nuvra::volantra::Volantra";

void reportKeyboardSection()
{
    userPrompt().critical(displayName(),
                          QCoreApplication::translate(
                              TRANSLATION_CONTEXT,
                              "Bad keyboard config file format. Keyboard controls may not work properly.",
                              "Message shown when a flight simulator keyboard config file is broken."));
}

void reportControllerSection()
{
    userPrompt().critical(
        displayName(), QCoreApplication::translate(
                           TRANSLATION_CONTEXT,
                           "Bad controller config file format. Controllers controls may not work properly.",
                           "Message shown when a flight simulator controller config file is broken."));
}

bool isString(const boost::any& value) { return value.type() == typeid(std::string); }
bool isExpression(const boost::any& value) { return value.type() == typeid(expression); }

// A number for an int variable: truncated toward zero, held in the int range.
int truncatedInt(double value)
{
    // 2.9 gives 2 and -2.9 gives -2.
    const double t = std::trunc(value);
    // The negated comparison also catches NaN, which becomes INT_MIN. Converting NaN or an
    // out-of-range double straight to int would be undefined.
    if (!(t >= INT_MIN)) return INT_MIN;
    return t > INT_MAX ? INT_MAX : int(t);
}

// A result of 0 means that the key is not a modifier, which is how readKeyBindings recognises the
// main key of a combination.
int modifierBit(int key)
{
    using namespace nuvra::common;
    switch (key) {
    case KeyShift: return ShiftBit;
    case KeyControl: return ControlBit;
    case KeyAlt: return AltBit;
    case KeyMeta: return MetaBit;
    default: return 0;
    }
}

// "B12" with letter B: 12. Throws for another letter, no number, other
// characters or a number beyond 16 bits.
std::uint16_t controllerIndex(const std::string& name, char letter)
{
    // The size test also refuses a letter with no digits after it.
    if (name.size() < 2 || name[0] != letter) throw BadControllerConfigFormat();
    unsigned index = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9') throw BadControllerConfigFormat();
        index = index * 10 + unsigned(c - '0');
        // Testing after each digit keeps the value at 655359 or less before the test, so the
        // multiplication can't overflow however long the name is. B65535 passes and B65536 throws.
        if (index > MAX_CONTROLLER_INDEX) throw BadControllerConfigFormat();
    }
    return std::uint16_t(index);
}

// Reads (name, expression) pairs of a controller section into the table,
// building each action with `make`.
template <class Table, class Make>
void readControllerSection(const cpl::util::registry& file, const std::string& section, char letter,
                           Table& table, Make make)
{
    const list_t& list = file.get_list(section);
    for (std::size_t at = 0; at < list.size(); at += 2) {
        // Anything but a string in a name position ends the reading quietly and keeps the pairs so
        // far, whereas a name with no expression after it throws.
        if (!isString(list[at])) return;
        const std::uint16_t index = controllerIndex(cpl::util::as_string(list[at]), letter);
        if (at + 1 >= list.size() || !isExpression(list[at + 1])) throw BadControllerConfigFormat();
        table.emplace(index, make(cpl::util::as_expression(list[at + 1])));
    }
}

template <class Table, class Apply>
int applyRange(const Table& table, const typename Table::key_type& key, Apply f)
{
    // Runs each action found under the key and returns how many ran, so 0 tells the caller that
    // nothing is bound.
    int applied = 0;
    for (auto [it, end] = table.equal_range(key); it != end; ++it, ++applied) f(*it->second);
    return applied;
}

} // namespace

double* findDoubleVariable(const ControlVariableMap& variables, const std::string& name)
{
    const auto it = variables.find(name);
    if (it == variables.end()) return nullptr;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a
    // variable of another type looks the same to callers as an unknown name.
    double* const* p = boost::any_cast<double*>(&it->second);
    return p ? *p : nullptr;
}

int* findIntVariable(const ControlVariableMap& variables, const std::string& name)
{
    const auto it = variables.find(name);
    if (it == variables.end()) return nullptr;
    int* const* p = boost::any_cast<int*>(&it->second);
    return p ? *p : nullptr;
}

// Builds the action for a key or button. The action is given the raw pointer held in the variable
// map, so the variable itself must outlive the binding table. An unknown action, an unknown
// variable or a wrong number of arguments throws, and the section readers turn that into a message
// to the user.
std::unique_ptr<Manipulator> makeManipulator(const ControlVariableMap& variables, const expression& action)
{
    const list_t& args = action.arguments;
    if (args.empty() || !isString(args[0])) throw BadKeyboardConfigFormat();
    const std::string name = cpl::util::as_string(args[0]);
    // Indexes without a bounds check, so each branch must test the argument count before calling
    // it.
    auto number = [&args](std::size_t i) { return cpl::util::as_number(args[i]); };

    if (action.name == "toggle") {
        // With the name alone, these values switch the variable between 0 and 1 in a single step.
        double low = 0, high = 1, step = 1;
        if (args.size() == TOGGLE_LONG) {
            low = number(1);
            high = number(2);
            step = number(3);
        } else if (args.size() != TOGGLE_SHORT) {
            throw BadKeyboardConfigFormat();
        }
        if (double* target = findDoubleVariable(variables, name))
            return std::make_unique<Toggler<double>>(target, low, high, step);
        // Only reached when the name is not a double variable. The numbers are truncated for the
        // int, so a step of 1.7 becomes 1.
        if (int* target = findIntVariable(variables, name))
            return std::make_unique<Toggler<int>>(target, truncatedInt(low), truncatedInt(high),
                                                  truncatedInt(step));
        throw BadKeyboardConfigFormat();
    }
    if (action.name == "set") {
        if (args.size() != SET_ARGUMENTS) throw BadKeyboardConfigFormat();
        const double value = number(1);
        if (double* target = findDoubleVariable(variables, name))
            return std::make_unique<Setter<double>>(target, value);
        if (int* target = findIntVariable(variables, name))
            return std::make_unique<Setter<int>>(target, truncatedInt(value));
        throw BadKeyboardConfigFormat();
    }
    if (action.name == "add") {
        // Adding works on double variables only; the name of an int variable is refused here.
        double* target = findDoubleVariable(variables, name);
        if (!target) throw BadKeyboardConfigFormat();
        // Without bounds in the file, the whole finite double range is allowed.
        if (args.size() == ADD_SHORT)
            return std::make_unique<Adder<double>>(target, number(1), -DBL_MAX, DBL_MAX);
        if (args.size() == ADD_LONG)
            return std::make_unique<Adder<double>>(target, number(1), number(2), number(3));
        throw BadKeyboardConfigFormat();
    }
    throw BadKeyboardConfigFormat();
}

std::unique_ptr<AxisManipulator> makeAxisManipulator(const ControlVariableMap& variables,
                                                     const expression& action)
{
    const list_t& args = action.arguments;
    // The exact count is settled first, because the code below reads arguments 0 to 2 directly.
    if (args.empty() || action.name != "set" || args.size() != AXIS_SET_ARGUMENTS)
        throw BadControllerConfigFormat();
    double* target = findDoubleVariable(variables, cpl::util::as_string(args[0]));
    if (!target) throw BadControllerConfigFormat();
    return std::make_unique<AxisSetter>(target, cpl::util::as_number(args[1]), cpl::util::as_number(args[2]));
}

// The section is a flat list in which each binding is a run of key names followed by one
// expression. The names for shift and F followed by an action give one entry under the pair of F's
// code and ShiftBit. The table lives outside the try block, so bindings read before a broken entry
// are kept and still work after the message.
KeyBindingTable readKeyBindings(const cpl::util::registry& file, const std::string& section,
                                const ControlVariableMap& variables)
{
    KeyBindingTable table;
    try {
        const list_t& list = file.get_list(section);
        std::size_t at = 0;
        while (at < list.size()) {
            // When only modifiers precede the action, the key stays UNKNOWN_KEY_CODE and the
            // binding is stored under that code.
            int key = UNKNOWN_KEY_CODE, modifiers = 0;
            for (; at < list.size() && isString(list[at]); ++at) {
                const std::string name = cpl::util::as_string(list[at]);
                const int code =
                    nuvra::common::TranslateKeyName(QString::fromLatin1(name.data(), qsizetype(name.size())));
                if (code == nuvra::common::KeyUnknown) throw BadKeyboardConfigFormat();
                // Modifiers are collected in any order and repeats have no effect, since the bits
                // are combined with OR.
                if (const int bit = modifierBit(code)) {
                    modifiers |= bit;
                    continue;
                }
                key = code;
                // The break skips the loop's own increment, so the position is moved on here to
                // reach the action.
                ++at;
                break;
            }
            // Catches a list that ends after its key names as well as a second main key, since an
            // expression must follow the first one.
            if (at >= list.size() || !isExpression(list[at])) throw BadKeyboardConfigFormat();
            table.emplace(std::make_pair(key, modifiers),
                          makeManipulator(variables, cpl::util::as_expression(list[at])));
            ++at;
        }
    } catch (const std::exception&) {
        reportKeyboardSection();
    }
    return table;
}

// As with keys, pairs read before an error stay in the returned table.
ButtonBindingTable readButtonBindings(const cpl::util::registry& file, const std::string& section,
                                      const ControlVariableMap& variables)
{
    ButtonBindingTable table;
    try {
        readControllerSection(file, section, sections::BUTTON_LETTER, table,
                              [&](const expression& e) { return makeManipulator(variables, e); });
    } catch (const std::exception&) {
        reportControllerSection();
    }
    return table;
}

// The letter is the prefix required in each index name, which lets one reader serve sections that
// number their inputs under different letters.
AxisBindingTable readAxisBindings(const cpl::util::registry& file, const std::string& section,
                                  const ControlVariableMap& variables, char letter)
{
    AxisBindingTable table;
    try {
        readControllerSection(file, section, letter, table,
                              [&](const expression& e) { return makeAxisManipulator(variables, e); });
    } catch (const std::exception&) {
        reportControllerSection();
    }
    return table;
}

int applyKeyBindings(const KeyBindingTable& table, int key, int modifierState)
{
    // Bits outside the mask are dropped, as they would otherwise stop the pair from equalling one
    // read from the file.
    return applyRange(table, {key, modifierState & MODIFIER_MASK}, [](Manipulator& m) { m.apply(); });
}

int applyButtonBindings(const ButtonBindingTable& table, std::uint16_t button)
{
    return applyRange(table, button, [](Manipulator& m) { m.apply(); });
}

int applyAxisBindings(const AxisBindingTable& table, std::uint16_t axis, double value)
{
    return applyRange(table, axis, [value](AxisManipulator& m) { m.apply(value); });
}

int applyPovBindings(const AxisBindingTable& table, std::uint16_t hat, double value)
{
    // HAT_CENTRED is a marker and not a position, so the actions receive 0 in its place.
    return applyAxisBindings(table, hat, value == HAT_CENTRED ? 0 : value);
}

} // namespace nuvra::volantra
