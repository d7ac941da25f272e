// The class-count menus of the toolbar window: the pop-up of SpeedButton20
// ("Seleciona Faixas/Percentis/Categorias") and the main menu's "Ferramentas"
// group, bound to the class-count, statistics and hand-over commands. Made
// once.
#pragma once

namespace census {

void BuildClassMenus();

} // namespace census
