// The steps the indicator sheet and the slot lists take on the indicator
// window (`ind`, indicators/indicador.h), which opens them: its slot display
// cleared, its search count hidden or emptied, the window closed or hidden,
// and where its slot controls are. The window takes them itself: it is an
// IndicatorWindowSteps, made known to the functions below while it lives,
// so that the windows it opens need not know it. While there is none, the
// steps do nothing and find no control.
#pragma once
#include <QRect>
#include <QString>

#include <optional>

namespace census {

class IndicatorWindowSteps {
public:
    IndicatorWindowSteps(const IndicatorWindowSteps&) = delete;
    IndicatorWindowSteps& operator=(const IndicatorWindowSteps&) = delete;

    // Empties and hides the slots' edits and labels and the search count.
    virtual void ClearSlotDisplay() = 0;
    // Hides the count of the variables found.
    virtual void HideSearchCount() = 0;
    // Empties the count of the variables found.
    virtual void ClearSearchCount() = 0;
    // Closes the window when it is shown.
    virtual void CloseIfShown() = 0;
    // Hides the window.
    virtual void HideWindow() = 0;
    // Slot `slot`'s (1..5) "Vk" button and edit on the screen; none while
    // the window is hidden.
    virtual std::optional<QRect> SlotButtonOnScreen(int slot) const = 0;
    virtual std::optional<QRect> SlotEditOnScreen(int slot) const = 0;
    // The text of slot `slot`'s edit ("Variável k", "Variável k - agregada").
    virtual QString SlotText(int slot) const = 0;

protected:
    // Made known while it lives (the last made, until it goes).
    IndicatorWindowSteps();
    virtual ~IndicatorWindowSteps();
};

// The steps on the indicator window made known.
void ClearIndicatorSlotDisplay();
void HideIndicatorSearchCount();
void ClearIndicatorSearchCount();
void CloseIndicatorWindow();
void HideIndicatorWindow();
std::optional<QRect> IndicatorSlotButtonOnScreen(int slot);
std::optional<QRect> IndicatorSlotEditOnScreen(int slot);
QString IndicatorSlotText(int slot);

} // namespace census
