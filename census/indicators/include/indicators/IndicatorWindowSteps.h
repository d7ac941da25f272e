// The steps the indicator sheet and the slot lists take on the indicator
// window (`ind`, indicators/indicador.h), which opens them: its slot display
// cleared, its search count hidden, the window closed, and where its slot
// controls are.
#pragma once
#include <QRect>
#include <QString>

#include <optional>

namespace census {

// Empties and hides the slots' edits and labels and the search count.
void ClearIndicatorSlotDisplay();
// Hides the count of the variables found.
void HideIndicatorSearchCount();
// Closes the indicator window when it is shown.
void CloseIndicatorWindow();

// Slot `slot`'s (1..5) "Vk" button and edit on the screen; none while the
// window is hidden.
std::optional<QRect> IndicatorSlotButtonOnScreen(int slot);
std::optional<QRect> IndicatorSlotEditOnScreen(int slot);
// The text of slot `slot`'s edit ("Variável k", "Variável k - agregada").
QString IndicatorSlotText(int slot);

} // namespace census
