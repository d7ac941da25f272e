/*
 * Helpers for painting: one turns the variable choice into a layer field name, others size, empty
 * and fill sheets, and one switches commands by kind of variable. The value sheet is copied from
 * the items sheet, so that one must be written first.
 */
#include "thematic/PaintSupport.h"

#include "common/FileNameState.h"
#include "common/SelectionState.h"
#include "shell/Toolbar.h"
#include "shell/tabela.h"
#include "variables/procura.h"

namespace census {

// Returns an empty name when VariableSource is outside 1 to 4, and computePaint then leaves the
// renderer's field as it was.
QString RendererField(const maplt::MapLayer& layer)
{
    int item;
    // Grid rows count from 0 and field numbers from 1, so row 0 and number 1 both give item 11.
    switch (VariableSource) {
    case 1: item = rea->StringGrid5->Row() + 11; break;
    case 2: item = rea->StringGrid4->Row() + 11; break;
    case 3:
    case 4:
        if (VariableFieldNumber < 1 || VariableFieldNumber > 250)
            throw maplt::EMapError(QStringLiteral("Variável não encontrada na tabela %1").arg(BaseDbfName));
        item = VariableFieldNumber + 10;
        break;
    default: return {};
    }
    const maplt::Strings fields = layer.Fields();
    if (item < 0 || item >= fields.Count())
        throw maplt::EMapError(QStringLiteral("Variável não encontrada na tabela %1").arg(BaseDbfName));
    return fields.Item(item);
}

void FitSheetRows(f1book::TF1Book* sheet, int lastRow)
{
    // Only grows the sheet; a smaller lastRow changes nothing.
    if (lastRow > sheet->MaxRow()) sheet->SetMaxRow(lastRow);
}

void ClearSheet(f1book::TF1Book* sheet)
{
    sheet->SetShowVScrollBar(1);
    sheet->ClearAll();
}

void FillValueSheet(int rows)
{
    f1book::TF1Book* sheet = rea->F1Book1;
    const f1book::Book::ChangeBurst burst(*sheet);
    ClearSheet(sheet);
    sheet->SetColWidth(1, 5000);
    sheet->SetColWidth(2, 800);
    FitSheetRows(sheet, rows);
    // Each item's code and its value as the items sheet shows them.
    const f1book::TF1Book* items = Form4->F1Book1;
    // Row 1 here reads row kFirstItemRow there, as text, so a code's description comes across too.
    sheet->FillRows(1, rows, [items](int r, f1book::Sheet::RowFill& row) {
        row.setText(1, items->TextRC(r + kFirstItemRow - 1, 1));
        row.setText(2, items->TextRC(r + kFirstItemRow - 1, kItemValueColumn));
    });
}

// The category commands take the opposite state, so one group is always off.
void EnableVariableKindCommands(bool numeric)
{
    toolbarButton(ToolbarButton::Statistics)->SetEnabled(numeric);
    for (const char* name :
         {"Estatsticas1", "N21", "Percentis1", "N31", "Faixa1", "Valorunitrio1", "Novasfaixais1"})
        ToolbarItem(QString::fromLatin1(name))->SetEnabled(numeric);
    ToolbarItem(QStringLiteral("Selcionacategorias1"))->SetEnabled(!numeric);
    ToolbarItem(QStringLiteral("Selecionacategorias1"))->SetEnabled(!numeric);
}

} // namespace census
