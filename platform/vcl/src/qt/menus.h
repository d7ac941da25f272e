// Qt menus filled from the window layer's menu items.
#pragma once

class QMenu;
class QMenuBar;

namespace vcl {
class TMainMenu;
class TMenuItem;
} // namespace vcl

namespace vcl::qt {

// The visible sub-items of `from` as actions, sub-menus and separators; a
// choice runs the item's Click as a message.
void fillMenu(QMenu* menu, const TMenuItem& from);
// The main menu's items as the menu bar's entries.
void fillMenuBar(QMenuBar* bar, const TMainMenu& menu);

} // namespace vcl::qt
