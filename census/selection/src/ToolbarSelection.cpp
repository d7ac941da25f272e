// Find an item by name and the selected items: the toolbar's entries
// ("Seleciona Unidade Geográfico", the multiple selections, the level-group
// selection) and the painting of the selected units on the map.
#include "selection/ToolbarSelection.h"

#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTools.h"
#include "shell/Unit10.h"
#include "shell/Unit6.h"
#include "layers/Unit32.h"
#include "selection/Unit12.h"
#include "selection/Unit36.h"
#include "selection/Unit47.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"

#include <f1book/tf1book.h>
#include <vcl/dialogs.h>

namespace census {

void SpeedButton4Click(TForm1&, vcl::TObject* Sender)
{
    // When the click is taken as a request for help, the selection is left as it was.
    if (ContextHelp(QStringLiteral("municipio"))) return;
    // Pending selections are painted first.
    if (Form47->Visible() && !Form47->StringGrid7->Cell(1, 0).isEmpty()) Form47->SpeedButton1Click(Sender);
    const SelectionSheetParts sheet = SelectionSheet();
    if (sheet.form->Visible() && !sheet.painted->Cell(1, 0).isEmpty()) form12->SpeedButton1Click(Sender);
    ProfileWindowSweep();
    if (Form10->Visible()) Form10->Hide();
    QString refusal = LevelRefusal(UnitCount, GeoFileName);
    // The check on the identify layer applies when the level itself was not refused, so the first
    // refusal found is the one shown.
    if (refusal.isEmpty() && GeoFileName == QLatin1String("Mundo") && IdentifyLayerChosen == 1)
        refusal = QStringLiteral("Opção não disponível para o nível Brasil");
    if (!refusal.isEmpty()) {
        vcl::ShowMessage(refusal);
        return;
    }
    vcl::Screen->SetCursor(vcl::crHourGlass);
    if (!Form7->Visible()) {
        Form7->Panel12->SetVisible(false);
        Form7->Show();
    }
    ZoomLevel = 0;
    const QString level = LevelOfTableName(BaseDbfName);
    GeoFileName = level;
    // The three table names follow the level: mun would give dtb_mun, xls_mun and ind_mun.
    DtbTable = QStringLiteral("dtb_") + level;
    XlsTable = QStringLiteral("xls_") + level;
    IndTable = QStringLiteral("ind_") + level;
    // Loading the names also clears the items chosen in form12, so it is done when the base table
    // has changed; otherwise the earlier choice survives.
    if (BaseDbfName != NameListSource) {
        Form9->LoadNameList();
        form12->LoadNameList();
        NameListSource = BaseDbfName;
    }
    Form9->Show();
    vcl::Screen->SetCursor(vcl::crDefault);
}

void SpeedButton6Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("selgeo"))) return;
    Form7->MapLT1->SetMousePointer(vcl::crDefault);
    if (Form32->ListBox1->Items()->Count() >= 2) {
        vcl::ShowMessage(QStringLiteral("Opção não disponível para Mapas com camadas"));
        return;
    }
    if (RefusedForLevel()) return;
    // GroupSelection reports a level as chosen while the index is zero or more, so the old choice
    // is dropped before the menu opens.
    Form36->ClearChoice();
    const vcl::TSpeedButton* b = toolbarButton(ToolbarButton::ManySelections);
    // The menu opens below the button: with a top of 2 and a height of 25 it lands at 2 + 75 - 1 =
    // 76.
    form.PopupMenu4->Popup(b->Left() + 4, b->Top() + 3 * b->Height() - 1);
}

void SpeedButton14Click(TForm1&, vcl::TObject*)
{
    // Help mode lasts for one click: it is switched off before the topic opens.
    if (ContextHelpMode == 1) {
        vcl::Screen->SetCursor(vcl::crDefault);
        ContextHelpMode = 0;
        OpenHelpTopic(QStringLiteral("selgeo"));
        return;
    }
    SetMapCursors(vcl::crDefault);
    // The name must be set first, because ShowGroupWindow loads its list from GroupTableName.
    GroupTableName = NameListTable();
    ShowGroupWindow();
}

void SpeedButton7Click(TForm1&, vcl::TObject*) { MarkSelectedUnits(); }

} // namespace census
