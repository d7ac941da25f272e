// Qt menus filled from the window layer's menu items.
#pragma once

class QMenu;
class QMenuBar;
class QWidget;

namespace vcl {
class TMainMenu;
class TMenuItem;
} // namespace vcl

namespace vcl::qt {

// The visible sub-items of `from` as actions, sub-menus and separators; a
// choice runs the item's Click as a message of its own once the menu's
// event has returned (the handler may run a nested message loop).
void fillMenu(QMenu* menu, const TMenuItem& from);
// A form's menu bar: a choice in it runs after the bar's event returns.
QMenuBar* makeMenuBar(QWidget* parent);
// The main menu's items as the menu bar's entries; the entries shown before
// are deleted once their events have returned.
void fillMenuBar(QMenuBar* bar, const TMainMenu& menu);

} // namespace vcl::qt
