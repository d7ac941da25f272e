// The toolbar's "Conectar Internet", "Tutorial do sistema" and "Sobre".
#include "common/FormSupport.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/WebAddresses.h"
#include "shell/StarterMap.h"
#include "shell/Unit43.h"
#include "shell/Unit44.h"
#include "shell/tutorial.h"

#include <vcl/dialogs.h>
#include <win/launcher.h>

namespace census {

void TForm1::SpeedButton35Click(vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("remota"))) return;
    vcl::Screen->SetCursor(vcl::crHourGlass);
    Edit6->SetText(QString());
    // The update folder opens in the desktop's web browser; when none opens
    // it, the user points at a browser in the remote update window.
    const bool opened =
        win::isWebAddress(UpdateFolderAddress) && win::launcher().open(UpdateFolderAddress.trimmed()).started;
    vcl::Screen->SetCursor(vcl::crDefault);
    if (opened) return;
    vcl::ShowMessage(QStringLiteral("Seu Browse não foi encontrado, mostre seu caminho"));
    Form43->Show();
}

void TForm1::SpeedButton40Click(vcl::TObject*)
{
    vcl::Screen->SetCursor(vcl::crDefault);
    ContextHelpMode = 0;
    ChangeFolder(AppDir);
    demo1->ShowModal();
}

void TForm1::Sobre1Click(vcl::TObject*) { Form44->Show(); }

} // namespace census
