/*
 * Five small tool windows, one per variable slot 1 to 5, that share one class and differ by the
 * slot number given at construction. On activation a window asks the indicator window and the
 * indicator sheet where its slot's controls stand, and places itself by them. Closing one raises a
 * flag in the shared state, and the two functions at the end reach the windows by slot number.
 */
#include "indicators/AggregatedLists.h"

#include "common/IndicatorState.h"
#include "common/SlotListRules.h"
#include "indicators/IndicatorSheetSteps.h"
#include "indicators/IndicatorWindowSteps.h"

namespace census {

TForm52* Form52 = nullptr;
TForm53* Form53 = nullptr;
TForm54* Form54 = nullptr;
TForm55* Form55 = nullptr;
TForm56* Form56 = nullptr;

namespace {

constexpr int kListWidth = 273;
constexpr int kListHeight = 84;

} // namespace

TAggregatedList::TAggregatedList(vcl::TComponent* AOwner, int slot) : vcl::TForm(AOwner), slot_(slot)
{
    // Slot 1 gives Form52 and slot 5 gives Form56, matching the form variables above.
    Name = QStringLiteral("Form%1").arg(51 + slot);
    SetCaption(QStringLiteral("Variável %1").arg(slot));
    SetBorderStyle(vcl::bsToolWindow);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetClientSize(kListWidth, kListHeight);
    ListBox1 = new vcl::TListBox(this);
    ListBox1->Name = QStringLiteral("ListBox1");
    ListBox1->SetParent(this);
    ListBox1->SetAlign(vcl::alClient);
    ListBox1->Font()->SetName(QStringLiteral("Small Fonts"));
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
}

void TAggregatedList::FormActivate(vcl::TObject*)
{
    SlotListAnchors anchors;
    anchors.indicatorButton = IndicatorSlotButtonOnScreen(slot_);
    anchors.indicatorEdit = IndicatorSlotEditOnScreen(slot_);
    anchors.sheetButton = SheetSlotButtonOnScreen(slot_);
    // Without a place the window stays where it is; the caption is refreshed either way.
    if (const std::optional<QPoint> p = SlotListPlace(slot_, anchors)) {
        SetLeft(p->x());
        SetTop(p->y());
    }
    SetCaption(SlotListCaption(slot_, IndicatorSlotText(slot_)));
}

// Closing sets the flag even if the list was not edited.
void TAggregatedList::FormClose(vcl::TObject*, vcl::TCloseAction&) { AggregateListChanged = 1; }

TAggregatedList* AggregatedList(int slot)
{
    // Slots outside 1 to 5 give null.
    const std::array<TAggregatedList*, 5> lists = {Form52, Form53, Form54, Form55, Form56};
    return slot >= 1 && slot <= 5 ? lists[size_t(slot - 1)] : nullptr;
}

void HideAggregatedLists()
{
    for (int k = 1; k <= 5; ++k)
        if (TAggregatedList* l = AggregatedList(k); l && l->Visible()) l->Hide();
}

} // namespace census
