#include "app/ToolbarBindings.h"

#include "help/HelpCommands.h"
#include "indicators/IndicatorCommands.h"
#include "indicators/VariableEntry.h"
#include "layers/InsertedLayers.h"
#include "selection/SelectionCommands.h"
#include "selection/ToolbarSelection.h"
#include "start/DataCopy.h"
#include "start/ResetAndExit.h"
#include "maptools/SectorAndProfileTools.h"
#include "maptools/ToolbarMapTools.h"
#include "maptools/Unit34.h"
#include "shell/StarterMap.h"
#include "start/UpdateCommands.h"
#include "output/GlobeViewer.h"
#include "output/MapOutput.h"
#include "thematic/ClassMenus.h"
#include "thematic/NumericPainter.h"
#include "catalogue/Unit67.h"

namespace census {

namespace {

// clang-format off
const ToolbarBinding kBindings[] = {
    // Help: the tutorials and the about box; the update page.
    {"SpeedButton40", SpeedButton40Click, nullptr},
    {"Sobre1", Sobre1Click, nullptr},
    {"SpeedButton35", SpeedButton35Click, nullptr},
    // The level entries: "Seleciona Variável", "Calcula Indicador" and
    // "Importar arquivo externo"; "importa indicador".
    {"SpeedButton13", SpeedButton13Click, nullptr},
    {"SpeedButton5", SpeedButton5Click, nullptr},
    {"SpeedButton48", SpeedButton48Click, nullptr},
    {"SpeedButton42", SpeedButton42Click, nullptr},
    // The copy of the CD-ROM's data; "Seleciona Arquivo", the Brazil map and
    // the exit.
    {"SpeedButton37", SpeedButton37Click, nullptr},
    {"SpeedButton1", SpeedButton1Click, nullptr},
    {"SpeedButton8", SpeedButton8Click, nullptr},
    {"SpeedButton43", SpeedButton43Click, nullptr},
    {"Sadai1", Sadai1Click, nullptr},
    // The thematic map: the paint, the class-count pop-up, the statistics.
    {"RenderBtn", RenderBtnClick, nullptr},
    {"SpeedButton20", SpeedButton20Click, nullptr},
    {"SpeedButton24", SpeedButton24Click, nullptr},
    {"Estatsticas1", Estatsticas1Click, nullptr},
    {"Comparacartogramas1", Comparacartogramas1Click, nullptr},
    {"N5", N5Click, nullptr},
    {"Panel4", nullptr, Panel4MouseMove},
    // The map's output: print, save menu (also under "Grava mapa"), BMP
    // export, comparison.
    {"SpeedButton9", SpeedButton9Click, SpeedButton9MouseMove},
    {"SpeedButton10", SpeedButton10Click, nullptr},
    {"ArquivoImagemJPEG2", ArquivoImagemJPEG1Click, nullptr},
    {"ArquivoVetorialWMF2", ArquivoVetorialWMF1Click, nullptr},
    {"SpeedButton19", SpeedButton19Click, nullptr},
    {"SpeedButton18", SpeedButton18Click, nullptr},
    // The globe viewer: its menu, and its window hosted.
    {"SpeedButton45", SpeedButton45Click, SpeedButton45MouseMove},
    {"SpeedButton51", SpeedButton51Click, nullptr},
    // The selection: find by name, the multiple selections, the selection
    // on the map, the read-back of a selection file, the group entries and
    // the selection table.
    {"SpeedButton4", SpeedButton4Click, nullptr},
    {"SpeedButton6", SpeedButton6Click, nullptr},
    {"SpeedButton7", SpeedButton7Click, nullptr},
    {"SpeedButton12", SpeedButton12Click, nullptr},
    {"SpeedButton14", SpeedButton14Click, nullptr},
    {"SpeedButton36", SpeedButton36Click, nullptr},
    {"SpeedButton38", SpeedButton38Click, nullptr},
    {"SpeedButton39", SpeedButton39Click, nullptr},
    {"Seleopelonome2", Seleopelonome1Click, nullptr},
    {"Seleopelomapa2", Seleopelomapa2Click, nullptr},
    {"TodosMesorregiesdedeterminadasUnidadesdaFederao2", TodosMesorregiesdedeterminadasUnidadesdaFederao2Click, nullptr},
    {"TodosMicrorregiesdedeterminadasUnidadesdaFederao1", TodosMicrorregiesdedeterminadasUnidadesdaFederao1Click, nullptr},
    {"TodosMunicpiosdedeterminadasUnidadesdaFederao1", TodosMunicpiosdedeterminadasUnidadesdaFederao1Click, nullptr},
    {"TodosMicrorregiesdedeterminadasMesorrgies1", TodosMicrorregiesdedeterminadasMesorrgies1Click, nullptr},
    {"TodosMunicpiosdedeterminadasMesorrgies1", TodosMunicpiosdedeterminadasMesorrgies1Click, nullptr},
    {"TodosMunicpiosdedeterminadasMesorrgies2", TodosMunicpiosdedeterminadasMesorrgies2Click, nullptr},
    {"TodosMunicpiosdaRMcomentornosagregadoseRIDE1", TodosMunicpiosdaRMcomentornosagregadoseRIDE1Click, nullptr},
    {"Limpaseleodeunidadesgeogrficas2", Limpaseleo1Click, nullptr},
    // The inserted layers: insert, remove, the layer to identify, the legend.
    {"SpeedButton15", SpeedButton15Click, nullptr},
    {"SpeedButton25", SpeedButton25Click, nullptr},
    {"SpeedButton26", SpeedButton26Click, nullptr},
    {"SpeedButton27", SpeedButton27Click, nullptr},
    // The map tools: zoom, pan, identify, distance; the place names; the
    // census-sector and profile tools.
    {"ZoomBtn", ZoomBtnClick, nullptr},
    {"Expandemapa1", Expandemapa1Click, nullptr},
    {"FullExtentBtn", FullExtentBtnClick, nullptr, FullExtentBtnMouseDown},
    {"Zoom1", FullExtentBtnClick, nullptr},
    {"PanBtn", PanBtnClick, nullptr},
    {"Movemapaexpandito1", PanBtnClick, nullptr},
    {"IdentifyBtn", IdentifyBtnClick, nullptr},
    {"Informaodotemselecionada1", IdentifyBtnClick, nullptr},
    {"SpeedButton17", SpeedButton17Click, nullptr},
    {"Calculadistncia1", Calculadistncia1Click, nullptr},
    {"SpeedButton11", SpeedButton11Click, nullptr},
    {"Colocatoponimias1", SpeedButton11Click, nullptr},
    {"SpeedButton23", SpeedButton23Click, nullptr},
    {"Retiratoponimias1", SpeedButton23Click, nullptr},
    {"SpeedButton31", SpeedButton31Click, nullptr},
    {"SpeedButton33", SpeedButton33Click, nullptr},
    {"mapa1", mapa1Click, nullptr},
    {"cdigo1", cdigo1Click, nullptr},
    {"SpeedButton34", SpeedButton34Click, nullptr},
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
        const bool pressBound = !b.press || BindToolbarPress(form, name, b.press);
        if (!clickBound || !moveBound || !pressBound) missing << name;
    }
    // Closing the toolbar window ends the program (but for the return to
    // the start menu).
    form.OnClose = [&form](vcl::TObject* s, vcl::TCloseAction& a) { ToolbarFormClose(form, s, a); };
    return missing;
}

} // namespace census
