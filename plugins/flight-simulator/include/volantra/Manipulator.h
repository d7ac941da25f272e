#pragma once
// The actions of the binding tables and the tables themselves. A key or
// button binding holds a Manipulator, an axis or hat binding an
// AxisManipulator; the tables own them and delete them through these
// bases. The concrete actions (toggle, set, add, set from an axis) come
// with the binding files' readers.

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

// (key code, modifier bits & 0xf00), ordered by key code, then modifiers.
using KeyBindingTable = std::multimap<std::pair<int, int>, std::unique_ptr<Manipulator>>;
// Button index.
using ButtonBindingTable = std::multimap<std::uint16_t, std::unique_ptr<Manipulator>>;
// Axis or hat index.
using AxisBindingTable = std::multimap<std::uint16_t, std::unique_ptr<AxisManipulator>>;

} // namespace nuvra::volantra
