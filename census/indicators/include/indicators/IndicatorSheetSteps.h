// The steps the indicator legend and the slot lists take on the indicator
// sheet (`find`, indicators/tabind.h), which opens them: the legend docked
// under the sheet, the sheet's result texts and its note of the first
// result, and where its slot buttons are.
#pragma once
#include <QRect>
#include <QString>

#include <optional>

namespace vcl {
class TForm;
} // namespace vcl

namespace census {

// Puts `form` at the sheet's left edge, its bottom on the sheet's bottom.
void DockOnIndicatorSheetBottom(vcl::TForm* form);
// The text of the first item row in `column`, made the sheet's active cell.
QString IndicatorSheetResultText(int column);
// Notes the first result's column and its first cell's text in the sheet's
// hidden edits, where the indicator commands read them.
void NoteFirstIndicatorResult(int column, const QString& text);

// Slot `slot`'s (1..5) "Vk" button of the sheet on the screen; none while
// the sheet is hidden.
std::optional<QRect> SheetSlotButtonOnScreen(int slot);

} // namespace census
