/*
 * Asks for the column of an imported sheet's first indicator. OK stores the column in the shared
 * state, opens the legend and closes the dialog; the free functions below let other code show,
 * reset or hide it without handling the form.
 */
#include "indicators/IND_IMP.h"
#include "indicators/Unit51.h"

#include "common/ColumnChoice.h"
#include "common/IndicatorState.h"
#include "indicators/legenda.h"

namespace census {

Tindimp* indimp = nullptr;

Tindimp::Tindimp(vcl::TComponent* AOwner)
    : ColumnChoiceDialog(AOwner, QStringLiteral("indimp"),
                         QStringLiteral("Selecione a coluna do primeiro indicador"))
{
    SetCaption(QStringLiteral("Virdantex"));
    SetBorderStyle(vcl::bsDialog);
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
}

void Tindimp::Button1Click(vcl::TObject*)
{
    // Stored before the legend opens, since its rows depend on the result columns.
    IndicatorColumn = IndicatorColumnForItem(ChosenItem());
    ShowIndicatorLegend();
    Close();
}

void ShowIndicatorColumnChoice() { indimp->Show(); }

void ChooseFirstIndicatorColumn() { indimp->RadioGroup2->SetItemIndex(0); }

void HideColumnDialogs()
{
    for (vcl::TForm* dialog : {static_cast<vcl::TForm*>(formula1), static_cast<vcl::TForm*>(indimp)})
        if (dialog->Visible()) dialog->Hide();
}

} // namespace census
