// Mirrors of controls written in other folders (map, sheet, chart).
//
// The Qt front end chooses each control's mirror from a table of control
// kinds when it realizes the control. A control of another folder adds its
// own row: a function that makes the control's widget, and optionally one
// that shows the control's own state on it after each model change (without
// one the widget is repainted). The front end places the widget, keeps the
// common properties (bounds, visibility, enablement, font, colours, hint,
// cursor) and feeds mouse input to the control, as for its own controls.
//
//   namespace {
//   [[maybe_unused]] const bool kMapMirror = vcl::qt::addWidgetMirror<TMapLT>(
//       [](TMapLT& map, QWidget* parent) { return new MapWidget(map, parent); });
//   }
//
// Put the row in the source that defines the control, so that every program
// using the control links it. Rows added later take precedence, and a row
// serves the control's derived classes too.
#pragma once

#include <functional>

class QWidget;

namespace vcl {
class TControl;
}

namespace vcl::qt {

using ControlMatch = std::function<bool(const TControl& control)>;
using WidgetFactory = std::function<QWidget*(TControl& control, QWidget* parent)>;
using WidgetRefresh = std::function<void(TControl& control, QWidget* widget)>;

void addWidgetMirror(ControlMatch matches, WidgetFactory make, WidgetRefresh refresh = {});

template <class T>
bool addWidgetMirror(std::function<QWidget*(T& control, QWidget* parent)> make,
                     std::function<void(T& control, QWidget* widget)> refresh = {})
{
    WidgetRefresh r;
    if (refresh) r = [refresh](TControl& c, QWidget* w) { refresh(static_cast<T&>(c), w); };
    addWidgetMirror([](const TControl& c) { return dynamic_cast<const T*>(&c) != nullptr; },
                    [make](TControl& c, QWidget* parent) { return make(static_cast<T&>(c), parent); }, r);
    return true;
}

} // namespace vcl::qt
