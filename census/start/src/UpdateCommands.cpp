// The toolbar's "Conectar Internet".
#include "start/UpdateCommands.h"

#include "common/FormSupport.h"
#include "common/WebAddresses.h"
#include "shell/StarterMap.h"
#include "start/Unit43.h"

#include <vcl/dialogs.h>
#include <win/launcher.h>

namespace census {

void SpeedButton35Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("remota"))) return;
    vcl::Screen->SetCursor(vcl::crHourGlass);
    form.Edit6->SetText(QString());
    // The update folder opens in the desktop's web browser; when none opens
    // it, the user points at a browser in the remote update window.
    const bool opened =
        win::isWebAddress(UpdateFolderAddress) && win::launcher().open(UpdateFolderAddress.trimmed()).started;
    vcl::Screen->SetCursor(vcl::crDefault);
    if (opened) return;
    vcl::ShowMessage(QStringLiteral("Seu Browse não foi encontrado, mostre seu caminho"));
    Form43->Show();
}

} // namespace census
