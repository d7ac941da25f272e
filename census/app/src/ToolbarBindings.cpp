#include "app/ToolbarBindings.h"

#include "help/HelpCommands.h"
#include "start/UpdateCommands.h"
#include "output/GlobeViewer.h"
#include "output/MapOutput.h"
#include "thematic/ClassMenus.h"
#include "thematic/NumericPainter.h"

namespace census {

namespace {

// clang-format off
const ToolbarBinding kBindings[] = {
    // Help: the tutorials and the about box; the update page.
    {"SpeedButton40", SpeedButton40Click, nullptr},
    {"Sobre1", Sobre1Click, nullptr},
    {"SpeedButton35", SpeedButton35Click, nullptr},
    // The thematic map: the paint, the class-count pop-up, the statistics.
    {"RenderBtn", RenderBtnClick, nullptr},
    {"SpeedButton20", SpeedButton20Click, nullptr},
    {"SpeedButton24", SpeedButton24Click, nullptr},
    {"Estatsticas1", Estatsticas1Click, nullptr},
    {"Comparacartogramas1", Comparacartogramas1Click, nullptr},
    {"N5", N5Click, nullptr},
    {"Panel4", nullptr, Panel4MouseMove},
    // The map's output: print, save menu, BMP export, comparison.
    {"SpeedButton9", SpeedButton9Click, SpeedButton9MouseMove},
    {"SpeedButton10", SpeedButton10Click, nullptr},
    {"SpeedButton19", SpeedButton19Click, nullptr},
    {"SpeedButton18", SpeedButton18Click, nullptr},
    // The globe viewer: its menu, and its window hosted.
    {"SpeedButton45", SpeedButton45Click, SpeedButton45MouseMove},
    {"SpeedButton51", SpeedButton51Click, nullptr},
};
// clang-format on

} // namespace

std::span<const ToolbarBinding> ToolbarBindingTable() { return kBindings; }

QStringList BindToolbarCommands(TForm1& form)
{
    QStringList missing;
    for (const ToolbarBinding& b : kBindings) {
        const QString name = QString::fromLatin1(b.control);
        const bool clickBound = !b.click || BindToolbarCommand(form, name, b.click);
        const bool moveBound = !b.move || BindToolbarPointer(form, name, b.move);
        if (!clickBound || !moveBound) missing << name;
    }
    return missing;
}

} // namespace census
