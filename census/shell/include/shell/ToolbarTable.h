// The toolbar window's buttons and main menu as tables: each button's row,
// hint, picture, start state and handler, and each menu item's caption,
// place and handler. The toolbar window is built from them.
#pragma once
#include <vcl/controls.h>

#include <QString>

#include <functional>
#include <span>

namespace vcl {
class TForm;
class TWinControl;
class TObject;
class TSpeedButton;
} // namespace vcl

namespace census {

class TForm1;

// What a button or menu item of the toolbar window runs, given the window
// and the control clicked. The rows here hold the toolbar window's own
// handlers; a feature's command is a free function of the feature that
// census/app binds to its control by name (BindToolbarCommand), so the
// shell never names a feature.
using ToolbarCommand = std::function<void(TForm1& form, vcl::TObject* Sender)>;
// What the pointer moving over a control of the toolbar window runs.
using ToolbarPointerCommand =
    std::function<void(TForm1& form, vcl::TObject* Sender, unsigned Shift, int X, int Y)>;

// What a press of a mouse button on a control of the toolbar window runs.
using ToolbarPressCommand = std::function<void(TForm1& form, vcl::TObject* Sender, vcl::TMouseButton Button,
                                               vcl::TShiftState Shift, int X, int Y)>;

// A button's start state.
enum ToolbarButtonState : unsigned {
    Shown = 0,
    Hidden = 1,      // reached through a menu item or a caller
    Disabled = 2,    // off at start
    InToolGroup = 4, // one of the map tools (group 1: one of them is down)
    DownAtStart = 8,
};

enum class ToolbarRow { Upper, Lower };

struct ToolbarButtonEntry {
    const char* name; // "SpeedButton1", "ZoomBtn"
    ToolbarRow row;
    const char* hint;     // its tooltip; nullptr for none
    const char* hintLine; // the text its pointer puts in the map's hint line, when it differs
    const char* icon;     // a freedesktop icon name
    unsigned state;
    ToolbarCommand click; // empty: bound by census/app or by the feature that owns it
};

// The buttons in strip order: the upper row, then the lower row.
std::span<const ToolbarButtonEntry> ToolbarButtonTable();

struct MenuItemEntry {
    int depth;        // 0 a menu of the bar, 1 its item, 2 an item of a submenu, 3 of its submenu
    const char* name; // the item's component name
    const char* caption;
    bool disabled;        // off at start
    ToolbarCommand click; // its own handler (empty: bound by census/app or by the feature that owns it)
    const char* runs;     // else the button whose handler it runs (nullptr: none)
};

// The main menu in menu order.
std::span<const MenuItemEntry> MainMenuTable();

// The picture file of a freedesktop icon (24 pixels, Adwaita theme); empty
// when the theme does not hold it.
QString ToolbarIconFile(const QString& icon);

// A speed button of a small window showing a freedesktop icon (its hint's
// first letter when the theme lacks it), its hint as the tooltip; placed in
// `parent`, the form itself when none is given.
vcl::TSpeedButton* PictureButton(vcl::TForm* form, const QString& name, const QString& hint, const char* icon,
                                 int left, int top, vcl::TWinControl* parent = nullptr);

// Makes the strip's buttons and the main menu on the toolbar window.
void BuildToolbarButtons(TForm1& form);
void BuildMainMenu(TForm1& form);

// Binds `command` to the toolbar window's control or menu item `name`: a
// click runs it on `form`. False, binding nothing, when the window has no
// control of that name.
bool BindToolbarCommand(TForm1& form, const QString& name, ToolbarCommand command);
// Binds `command` to the pointer's moves over the toolbar window's control
// `name`. False, binding nothing, when the window has no such control.
bool BindToolbarPointer(TForm1& form, const QString& name, ToolbarPointerCommand command);
// Binds `command` to the presses on the toolbar window's control `name`.
// False, binding nothing, when the window has no such control.
bool BindToolbarPress(TForm1& form, const QString& name, ToolbarPressCommand command);

} // namespace census
