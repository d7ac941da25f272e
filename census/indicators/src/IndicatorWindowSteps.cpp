/*
 * Lets other code clear, hide, close or query the indicator window without holding a pointer to
 * it, by forwarding to the instance that registered itself last in its constructor. With no window
 * registered, the actions do nothing and the queries return nullopt or an empty string.
 */
#include "indicators/IndicatorWindowSteps.h"

namespace census {

namespace {

IndicatorWindowSteps* knownWindow = nullptr;

} // namespace

IndicatorWindowSteps::IndicatorWindowSteps() { knownWindow = this; }

IndicatorWindowSteps::~IndicatorWindowSteps()
{
    // An older window's destructor must leave a newer registration alone.
    if (knownWindow == this) knownWindow = nullptr;
}

void ClearIndicatorSlotDisplay()
{
    if (knownWindow) knownWindow->ClearSlotDisplay();
}

void HideIndicatorSearchCount()
{
    if (knownWindow) knownWindow->HideSearchCount();
}

void ClearIndicatorSearchCount()
{
    if (knownWindow) knownWindow->ClearSearchCount();
}

void CloseIndicatorWindow()
{
    if (knownWindow) knownWindow->CloseIfShown();
}

void HideIndicatorWindow()
{
    if (knownWindow) knownWindow->HideWindow();
}

std::optional<QRect> IndicatorSlotButtonOnScreen(int slot)
{
    return knownWindow ? knownWindow->SlotButtonOnScreen(slot) : std::nullopt;
}

std::optional<QRect> IndicatorSlotEditOnScreen(int slot)
{
    return knownWindow ? knownWindow->SlotEditOnScreen(slot) : std::nullopt;
}

QString IndicatorSlotText(int slot) { return knownWindow ? knownWindow->SlotText(slot) : QString(); }

} // namespace census
