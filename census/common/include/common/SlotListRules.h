// Rules of the slot list windows of the indicator window: where the list
// of slot k opens (under its V button, or under the slot edit for the two
// buttons at the right edge; the sheet's V buttons win while the sheet is
// shown) and the caption it takes.
#pragma once
#include <QRect>
#include <QString>

#include <optional>

namespace census {

// The screen rectangles the placement reads; a window not shown has none.
struct SlotListAnchors {
    std::optional<QRect> indicatorButton; // Tind's Vk button
    std::optional<QRect> indicatorEdit;   // Tind's slot edit
    std::optional<QRect> sheetButton;     // Tfind's Vk button
};

// The list window's top-left corner for slot 1..5; none when neither window
// is shown.
std::optional<QPoint> SlotListPlace(int slot, const SlotListAnchors& anchors);

// "Lista das variáveis agregadas k" when the slot edit reads exactly
// "Variável k - agregada", else "Variável k".
QString SlotListCaption(int slot, const QString& slotEditText);

} // namespace census
