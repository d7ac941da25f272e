#include "app/Program.h"

#include "catalogue/Unit11.h"
#include "catalogue/pasta.h"
#include "common/Commands.h"
#include "indicators/variavel.h"
#include "thematic/procura.h"

namespace census {

void InstallCommands()
{
    CommandTable& c = Commands();
    c.variableWindowWidth = [] { return rea->Width(); };
    c.setVariableUnits = [](const QList<QByteArray>& dictionary) { rea->SetUnitLists(dictionary); };
    c.setVariableTableTitle = [](const QString& title) { rea->Label4->SetCaption(title); };
    c.showVariableList = [](vcl::TObject* sender) {
        rea->Show();
        rea->SpeedButton2Click(sender);
    };
    c.showDataChooser = [] { Form11->Show(); };
    c.startDataChooser = [](vcl::TObject* sender) { Form11->SpeedButton1Click(sender); };
    c.closeThemeQuery = [] { Form20->Close(); };
    c.showVariableQuery = [] { vari1->Show(); };
}

} // namespace census
