#pragma once
// The actions of the binding tables and the tables themselves. A key or
// button binding holds a Manipulator, an axis or hat binding an
// AxisManipulator; the tables own them and delete them through these
// bases. The concrete actions toggle, set, add and set from an axis write
// through a pointer to their control variable (a double, or an int).

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace nuvra::volantra {

class Manipulator {
public:
    virtual ~Manipulator() = default;
    virtual void apply() = 0;
};

class AxisManipulator {
public:
    virtual ~AxisManipulator() = default;
    virtual void apply(double value) = 0;
};

// If the target is below low it becomes low; step is added; if it is then
// above high it becomes low.
template <class T> class Toggler : public Manipulator {
public:
    Toggler(T* target, T low, T high, T step) : target(target), low(low), high(high), step(step) {}
    void apply() override
    {
        if (*target < low) *target = low;
        *target += step;
        if (*target > high) *target = low;
    }

private:
    T* target;
    T low, high, step;
};

template <class T> class Setter : public Manipulator {
public:
    Setter(T* target, T value) : target(target), value(value) {}
    void apply() override { *target = value; }

private:
    T* target;
    T value;
};

// Adds step, then holds the target within [minimum, maximum].
template <class T> class Adder : public Manipulator {
public:
    Adder(T* target, T step, T minimum, T maximum)
        : target(target), step(step), minimum(minimum), maximum(maximum)
    {}
    void apply() override
    {
        *target += step;
        if (*target >= maximum) *target = maximum;
        if (*target <= minimum) *target = minimum;
    }

private:
    T* target;
    T step, minimum, maximum;
};

// The target becomes value x factor + offset.
class AxisSetter : public AxisManipulator {
public:
    AxisSetter(double* target, double factor, double offset) : target(target), factor(factor), offset(offset)
    {}
    void apply(double value) override { *target = value * factor + offset; }

private:
    double* target;
    double factor, offset;
};

// (key code, modifier bits & 0xf00), ordered by key code, then modifiers.
using KeyBindingTable = std::multimap<std::pair<int, int>, std::unique_ptr<Manipulator>>;
// Button index.
using ButtonBindingTable = std::multimap<std::uint16_t, std::unique_ptr<Manipulator>>;
// Axis or hat index.
using AxisBindingTable = std::multimap<std::uint16_t, std::unique_ptr<AxisManipulator>>;

} // namespace nuvra::volantra
