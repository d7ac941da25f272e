// "Mostra Gráfico da Área Selecionada" of the item sheets: the selected
// block checked, its points, labels, axis and title built, and the chart
// window shown with them.
#include "shell/ItemSheetWindow.h"

#include "common/Commands.h"
#include "common/FileNameState.h"
#include "common/FormSupport.h"
#include "common/IndicatorState.h"
#include "common/ItemSheetChart.h"
#include "common/ThematicState.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"

namespace census {

namespace {

const QString kSheetHelpTopic = QStringLiteral("TABELA");
constexpr int kItemNameRow = 3;
constexpr int kItemNameColumn = 2;

} // namespace

void TItemSheetForm::ChartSelection(vcl::TObject*)
{
    if (ContextHelp(kSheetHelpTopic)) return;
    const SheetBlock block{F1Book1->SelStartCol(), F1Book1->SelStartRow(), F1Book1->SelEndCol(),
                           F1Book1->SelEndRow()};
    // Both values are set before the refusal check, so a refused selection still leaves them
    // changed.
    ChartCellCount = block.points();
    ChartSkipWarning = 0;
    ItemChartInputs in;
    in.categorized = VariableTypeFlag == QLatin1String("c");
    // The callback may be unset; the category lines then keep their default and the checks below
    // run without them.
    if (Kind == ItemSheetKind::ItemInfo && Commands().panels.categoryFileLines)
        in.categoryLines = Commands().panels.categoryFileLines();
    in.specialLines = Form1->ListBox8->Items()->toStringList();
    in.codeLabels = ItemChartLabelsFromCodes(GeoFileName);
    const ChartCellReader cells = SheetChartCells(F1Book1);
    // A returned text is both the verdict and the message: it is shown, and the command ends
    // before a title or chart is built.
    if (const std::optional<QString> refusal = ItemChartRefusal(Kind, block, cells, in)) {
        vcl::ShowMessage(*refusal);
        return;
    }
    // An ItemInfo sheet takes its title from its own cell at row 3, column 2, plus the level
    // caption; the other kinds use the lines of Form7's memo.
    in.title = Kind == ItemSheetKind::ItemInfo
                   ? ItemInfoChartTitle(F1Book1->TextRC(kItemNameRow, kItemNameColumn), LevelCaption)
                   : ItemsChartTitle(Form7->Memo1->Lines()->toStringList());
    Commands().indicators.showChart(BuildItemChart(Kind, block, cells, in));
}

} // namespace census
