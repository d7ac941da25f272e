#include "indicators/IndicatorSheetSteps.h"

#include "common/FormSupport.h"
#include "common/IndicatorSheetRules.h"
#include "indicators/tabind.h"

namespace census {

void DockOnIndicatorSheetBottom(vcl::TForm* form)
{
    form->SetLeft(find->Left());
    form->SetTop(find->Top() + find->Height() - form->Height());
}

QString IndicatorSheetResultText(int column)
{
    find->F1Book1->SetActiveCell(kIndicatorFirstItemRow, column);
    return find->F1Book1->Text();
}

void NoteFirstIndicatorResult(int column, const QString& text)
{
    find->Edit1->SetText(QString::number(column));
    find->Edit2->SetText(text);
}

std::optional<QRect> SheetSlotButtonOnScreen(int slot)
{
    return ControlOnScreen(find, find->SlotButtons[size_t(slot - 1)]);
}

} // namespace census
