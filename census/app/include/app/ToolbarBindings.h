// The feature commands of the toolbar window: each control of the window
// (a button of the strip, an item of the main menu, the lower row) whose
// click, pointer move or press runs a free function of a feature layer,
// bound here so the shell never names it.
#pragma once
#include "shell/ToolbarTable.h"

#include <QStringList>

#include <span>

namespace census {

struct ToolbarBinding {
    const char* control;         // the control's or menu item's component name
    ToolbarCommand click;        // empty: its click is not the feature's
    ToolbarPointerCommand move;  // empty: its pointer moves are not the feature's
    ToolbarPressCommand press{}; // empty: its mouse presses are not the feature's
};

// The bindings, one row per control.
std::span<const ToolbarBinding> ToolbarBindingTable();

// Binds every row of the table to its control of the toolbar window, and
// the window's close to the exit (start/ResetAndExit.h); the names of the
// rows whose control the window lacks (none when all bind).
QStringList BindToolbarCommands(TForm1& form);

} // namespace census
