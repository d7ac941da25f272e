#include "common/SlotListRules.h"

namespace census {

namespace {

constexpr int kBelowButton = 20;
constexpr int kIndent = 3;
// Slots 4 and 5 have their V buttons at the window's right edge: their
// lists open under the slot edits.
constexpr int kFirstSlotUnderEdit = 4;

} // namespace

std::optional<QPoint> SlotListPlace(int slot, const SlotListAnchors& a)
{
    std::optional<QPoint> place;
    if (a.indicatorButton) {
        const int left = slot >= kFirstSlotUnderEdit && a.indicatorEdit ? a.indicatorEdit->left()
                                                                        : a.indicatorButton->left();
        place = QPoint(left + kIndent, a.indicatorButton->top() + kBelowButton);
    }
    if (a.sheetButton) place = QPoint(a.sheetButton->left() + kIndent, a.sheetButton->top() + kBelowButton);
    return place;
}

QString SlotListCaption(int slot, const QString& slotEditText)
{
    if (slotEditText == QStringLiteral("Variável %1 - agregada").arg(slot))
        return QStringLiteral("Lista das variáveis agregadas %1").arg(slot);
    return QStringLiteral("Variável %1").arg(slot);
}

} // namespace census
