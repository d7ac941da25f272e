/*
 * Small dialog that selects map items by a typed key. It works only while a map is painted: it
 * drops the current selection, marks the new one as coming from a key, and leaves the search
 * itself to form12. The window stays open afterwards, so another key can be tried.
 */
#include "selection/Unit50.h"

#include "selection/Unit12.h"
#include "common/FormSupport.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "selection/Unit47.h"
#include "selection/SelectionClearing.h"

#include <vcl/dialogs.h>

namespace census {

TForm50* Form50 = nullptr;

TForm50::TForm50(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form50");
    SetCaption(QStringLiteral("Form50"));
    SetBorderStyle(vcl::bsToolWindow);
    SetClientSize(220, 70);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Digite a chave :"), 8, 8);
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), true);
    Edit1->SetBounds(8, 28, 170, 21);
    SpeedButton1 = makeSpeedButton(this, this, QStringLiteral("SpeedButton1"), 184, 26, QString());
    SpeedButton1->SetCaption(QStringLiteral(">"));
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    // Enter runs the search, and Escape closes the window through CloseOnEscape.
    SpeedButton1->Default = true;
    CloseOnEscape = true;
    OnCreate = [this](vcl::TObject*) { CentreOnScreen(this); };
}

void TForm50::SpeedButton1Click(vcl::TObject* Sender)
{
    // Checked before anything is cleared, so a refused request leaves the existing selection as it
    // was.
    if (MapPainted != 1) {
        vcl::ShowMessage(QStringLiteral("Opção disponível somente com cartograma pintado"));
        return;
    }
    ClearSelection(Sender);
    SelectionFromKey = 1;
    if (Form47->Visible()) Form47->Hide();
    vcl::Screen->SetCursor(vcl::crHourGlass);
    // A negative count is brought back to 0 before form12 starts selecting.
    if (SelectedItemCount < 0) SelectedItemCount = 0;
    form12->SelectByKey(Edit1->Text(), Sender);
    vcl::Screen->SetCursor(vcl::crDefault);
}

} // namespace census
