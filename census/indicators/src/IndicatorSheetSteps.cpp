/*
 * Free functions that pass requests on to the indicator sheet that registered itself last in its
 * constructor; with no sheet registered they do nothing or return an empty value.
 */
#include "indicators/IndicatorSheetSteps.h"

namespace census {

namespace {

IndicatorSheetSteps* knownSheet = nullptr;

} // namespace

IndicatorSheetSteps::IndicatorSheetSteps() { knownSheet = this; }

IndicatorSheetSteps::~IndicatorSheetSteps()
{
    // Destroying an older sheet must not unregister a newer one.
    if (knownSheet == this) knownSheet = nullptr;
}

void DockOnIndicatorSheetBottom(vcl::TForm* form)
{
    if (knownSheet) knownSheet->DockOnBottom(form);
}

QString IndicatorSheetResultText(int column)
{
    return knownSheet ? knownSheet->ResultText(column) : QString();
}

void NoteFirstIndicatorResult(int column, const QString& text)
{
    if (knownSheet) knownSheet->NoteFirstResult(column, text);
}

std::optional<QRect> SheetSlotButtonOnScreen(int slot)
{
    return knownSheet ? knownSheet->SlotButtonOnScreen(slot) : std::nullopt;
}

} // namespace census
