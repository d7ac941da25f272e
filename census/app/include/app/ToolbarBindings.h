// The feature commands of the toolbar window: each control of the window
// (a button of the strip or an item of a menu) whose click runs a free
// function of a feature layer, bound here so the shell never names it.
#pragma once
#include "shell/ToolbarTable.h"

#include <span>

namespace census {

struct ToolbarBinding {
    const char* control; // the button's or menu item's component name
    ToolbarCommand command;
};

// The bindings, one row per control.
std::span<const ToolbarBinding> ToolbarBindingTable();

// Binds every row of the table to its control of the toolbar window; the
// names of the rows whose control the window lacks (none when all bind).
QStringList BindToolbarCommands(TForm1& form);

} // namespace census
