/*
 * Lets the user pick a sector from the grid: the button runs the same handler as a double click,
 * and chosenCode supplies the code from the current row.
 */
#include "maptools/DESCSETOR.h"

#include "common/FormSupport.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/SectorRules.h"
#include "common/SharedState.h"
#include "shell/ToolbarTable.h"

namespace census {

TDesetor* Desetor = nullptr;

TDesetor::TDesetor(vcl::TComponent* AOwner) : SectorDescriptionForm(AOwner)
{
    Name = QStringLiteral("Desetor");
    SpeedButton4 = PictureButton(this, QStringLiteral("SpeedButton4"), QStringLiteral("Seleciona Variável"),
                                 "go-next", 8, 362);
    SpeedButton4->OnClick = [this](vcl::TObject* s) { StringGrid1DblClick(s); };
    SpeedButton4->Default = true;
}

// The row is read once, before Edit1 is written, so text and code come from the same row even if
// the edit's change handler moves the grid.
QString TDesetor::chosenCode()
{
    const int row = StringGrid1->Row();
    Edit1->SetText(StringGrid1->Cell(0, row));
    return StringGrid1->Cell(1, row);
}

bool TDesetor::listUsesPrefix() const { return SectorListUsesPrefix(GeoFileName); }

void TDesetor::activated()
{
    // In the VCL, focusing a control that cannot take focus raises an exception.
    if (Edit1->CanFocus()) Edit1->SetFocus();
}

} // namespace census
