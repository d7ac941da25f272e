// The toolbar's "Tutorial do sistema" and "Sobre".
#include "help/HelpCommands.h"

#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/MapViewState.h"
#include "help/Unit44.h"
#include "help/tutorial.h"

namespace census {

void SpeedButton40Click(TForm1&, vcl::TObject*)
{
    vcl::Screen->SetCursor(vcl::crDefault);
    ContextHelpMode = 0;
    ChangeFolder(AppDir);
    demo1->ShowModal();
}

void Sobre1Click(TForm1&, vcl::TObject*) { Form44->Show(); }

} // namespace census
