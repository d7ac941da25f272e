#include "app/Program.h"

#include "catalogue/Unit11.h"
#include "catalogue/pasta.h"
#include "common/Commands.h"
#include "indicators/variavel.h"
#include "thematic/Unit14.h"
#include "thematic/Unit29.h"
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
    c.reloadVariableWindow = [](vcl::TObject* sender) { rea->SpeedButton2Click(sender); };
    c.chooseVariable = [](vcl::TObject* sender) {
        rea->Show();
        rea->SpeedButton4Click(sender);
    };
    c.paintCategoryMap = [] { rea->PaintCategoryMap(); };
    c.setCatalogueLists = [](const QStringList& tables, const QStringList& flags) {
        rea->ListBox1->Items()->setStringList(tables);
        rea->ListBox2->Items()->setStringList(flags);
    };
    c.closeMapStatistics = [] {
        if (Form14->Visible()) Form14->Close();
        if (Form29->Visible()) Form29->Close();
    };
    c.showDataChooser = [] { Form11->Show(); };
    c.startDataChooser = [](vcl::TObject* sender) { Form11->SpeedButton1Click(sender); };
    c.closeThemeQuery = [] { Form20->Close(); };
    c.showVariableQuery = [] { vari1->Show(); };
    c.variableQueryLists = [] {
        return LevelEntryLists{vari1->FileListBox1, vari1->ComboBox2, vari1->ComboBox3, vari1->ComboBox1};
    };
}

} // namespace census
