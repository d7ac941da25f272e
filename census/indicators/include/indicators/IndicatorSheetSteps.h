// The steps the indicator legend and the slot lists take on the indicator
// sheet (`find`, indicators/tabind.h), which opens them: the legend docked
// under the sheet, the sheet's result texts and its note of the first
// result, and where its slot buttons are. The sheet takes them itself: it is
// an IndicatorSheetSteps, made known to the functions below while it lives,
// so that the windows it opens need not know it. While there is none, the
// steps do nothing and find no text or control.
#pragma once
#include <QRect>
#include <QString>

#include <optional>

namespace vcl {
class TForm;
} // namespace vcl

namespace census {

class IndicatorSheetSteps {
public:
    IndicatorSheetSteps(const IndicatorSheetSteps&) = delete;
    IndicatorSheetSteps& operator=(const IndicatorSheetSteps&) = delete;

    // Puts `form` at the sheet's left edge, its bottom on the sheet's bottom.
    virtual void DockOnBottom(vcl::TForm* form) const = 0;
    // The text of the first item row in `column`, made the sheet's active
    // cell.
    virtual QString ResultText(int column) = 0;
    // Notes the first result's column and its first cell's text in the
    // sheet's hidden edits, where the indicator commands read them.
    virtual void NoteFirstResult(int column, const QString& text) = 0;
    // Slot `slot`'s (1..5) "Vk" button on the screen; none while the sheet
    // is hidden.
    virtual std::optional<QRect> SlotButtonOnScreen(int slot) const = 0;

protected:
    // Made known while it lives (the last made, until it goes).
    IndicatorSheetSteps();
    virtual ~IndicatorSheetSteps();
};

// The steps on the indicator sheet made known.
void DockOnIndicatorSheetBottom(vcl::TForm* form);
QString IndicatorSheetResultText(int column);
void NoteFirstIndicatorResult(int column, const QString& text);
std::optional<QRect> SheetSlotButtonOnScreen(int slot);

} // namespace census
