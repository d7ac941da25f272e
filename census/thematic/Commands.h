// The toolbar window's commands that the thematic map switches on and off.
// A command whose own window work has not placed it on the toolbar yet is
// made here, hidden, so switching it is always possible and is seen by the
// toolbar once the command is placed.
#pragma once
#include <vcl/buttons.h>
#include <vcl/menus.h>

#include <QString>

namespace census {

// `SpeedButton<n>` of the toolbar window.
vcl::TSpeedButton* ToolbarButton(int n);
// A button of the toolbar window by its name ("IdentifyBtn", "RenderBtn").
vcl::TSpeedButton* ToolbarNamedButton(const QString& name);
// A menu item of the toolbar window by its name ("Faixas1").
vcl::TMenuItem* ToolbarItem(const QString& name);

} // namespace census
