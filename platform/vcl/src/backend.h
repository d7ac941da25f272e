// Internal: the seam between the headless model (src/*.cpp) and its Qt
// Widgets back end (src/qt). The model calls only these; the back end
// reaches the model through its public members.
#pragma once

#include "vcl/controlview.h"

#include <QString>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QWidget;

namespace vcl {

class TControl;
class TPopupMenu;

// Back to the default responder, as if no service had been chosen.
void resetPromptService();
// Whether the program or a test chose the prompt service (the back end
// then leaves it alone).
bool promptServiceChosen();
void forgetPromptServiceChoice();
// The pages of a print job, one a sheet, each scaled to the sheet.
void paintPages(QPagedPaintDevice& device, const std::vector<QImage>& pages);

} // namespace vcl

namespace vcl::backend {

// Whether a widget application runs, so that the front end can attach.
bool available();
// The front end's global parts: font substitutes, the application's own
// activation, the Qt prompts (unless a service was chosen).
void attach();
// The mirror of `control` inside `parent` (a window when nullptr), from the
// table of control kinds.
std::unique_ptr<ControlView> createView(TControl& control, QWidget* parent);
// Opens the menu at a screen position; a choice runs the item's Click.
void popup(TPopupMenu& menu, int x, int y);
// Prints the pages of a job on the system's printer.
void print(const QString& title, int copies, bool landscape, const std::vector<QImage>& pages);

} // namespace vcl::backend
