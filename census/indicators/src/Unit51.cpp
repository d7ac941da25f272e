#include "indicators/Unit51.h"

#include "common/ColumnChoice.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "panels/Unit57.h"

#include <f1book/tf1book.h>
#include <vcl/dialogs.h>
#include <win/text.h>

namespace census {

Tformula1* formula1 = nullptr;

namespace {

// What the statistics window shows of a result cell: the displayed text of
// the minimum and maximum, the formatted number of the others; an error
// result as the sheet shows it.
QString resultText(const f1book::TF1Book* sheet, int row, bool formatted)
{
    const f1book::CellType type = sheet->TypeRC(row, kStatisticsColumn);
    if (!formatted || type == f1book::CellType::FormulaError || type == f1book::CellType::Error)
        return sheet->TextRC(row, kStatisticsColumn);
    return win::FormatFloat(kStatisticsFormat, sheet->NumberRC(row, kStatisticsColumn));
}

} // namespace

Tformula1::Tformula1(vcl::TComponent* AOwner)
    : ColumnChoiceDialog(AOwner, QStringLiteral("formula1"),
                         QStringLiteral("Selecione a coluna que deseja  estatísticas"))
{
    SetCaption(QStringLiteral("Estatísticas"));
    SetBorderStyle(vcl::bsToolWindow);
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
}

void Tformula1::Button1Click(vcl::TObject*)
{
    f1book::TF1Book* sheet = sheetBook_;
    const int column = ChosenSheetColumn(ChosenItem());
    if (!sheet || column == 0) return;
    const QString letter = ChosenLetter();
    const int last = IndicatorColumnBase + kIndicatorFirstItemRow;
    if (sheet->TextRC(kIndicatorFirstItemRow + 1, column).isEmpty()) {
        vcl::ShowMessage(kColumnWithoutValues);
        return;
    }
    sheet->SetSelection(kIndicatorFirstItemRow, column, last, column);
    sheet->SetActiveCell(last, column);
    sheet->ShowActiveCell();
    const QStringList formulas = ColumnStatisticsFormulas(letter, last);
    QStringList results;
    for (int k = 0; k < formulas.size(); ++k) {
        const int row = kIndicatorFirstItemRow + k;
        sheet->SetFormulaRC(row, kStatisticsColumn, formulas[k]);
        // Minimum and maximum as shown; the others in the statistics format.
        results << resultText(sheet, row, k >= 2);
    }
    sheet->SetSelection(kIndicatorFirstItemRow, column, kIndicatorFirstItemRow, column);
    sheet->SetActiveCell(kIndicatorFirstItemRow, column);
    sheet->ShowActiveCell();
    Close();
    ShowColumnStatistics(results, ColumnStatisticsCaption(letter));
}

void ShowStatisticsDialog() { formula1->Show(); }

} // namespace census
