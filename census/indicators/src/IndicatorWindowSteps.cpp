#include "indicators/IndicatorWindowSteps.h"

#include "common/FormSupport.h"
#include "indicators/indicador.h"

namespace census {

void ClearIndicatorSlotDisplay() { ind->ClearSlotDisplay(); }

void HideIndicatorSearchCount() { ind->HideSearchCount(); }

void CloseIndicatorWindow()
{
    if (ind->Visible()) ind->Close();
}

std::optional<QRect> IndicatorSlotButtonOnScreen(int slot)
{
    return ControlOnScreen(ind, ind->SlotButtons[size_t(slot - 1)]);
}

std::optional<QRect> IndicatorSlotEditOnScreen(int slot)
{
    return ControlOnScreen(ind, ind->SlotEdits[size_t(slot - 1)]);
}

QString IndicatorSlotText(int slot) { return ind->SlotEdits[size_t(slot - 1)]->Text(); }

} // namespace census
