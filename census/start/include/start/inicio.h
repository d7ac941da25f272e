// The start menu (`TForm5`, form variable `Form5`): its "Temas" action ends
// the start-up by showing the toolbar, the data chooser and the map window.
#pragma once
#include "common/FolderState.h"
#include "common/SessionState.h"

#include <vcl/extctrls.h>
#include <vcl/filectrl.h>
#include <vcl/forms.h>
#include <vcl/menus.h>
#include <vcl/stdctrls.h>

namespace census {

// The local update window's choice "com atualização" (its RadioGroup2).
constexpr int kWithUpdates = 1;

class TForm5 : public vcl::TForm {
public:
    explicit TForm5(vcl::TComponent* AOwner);
    vcl::TImage* Image1;
    vcl::TDirectoryListBox* DirectoryListBox1;
    vcl::TDriveComboBox* DriveComboBox1;
    vcl::TMainMenu* MainMenu1;
    // The splash (`Form22`) once it has shown: the menu closes it when it
    // opens and when its themes are chosen.
    vcl::TForm* Splash = nullptr;
    // The local update window (`Form23`) and its choice of "sem
    // atualização" or "com atualização", set when that window is made: the
    // menu opens it when the synopsis drive is missing.
    vcl::TForm* UpdateWindow = nullptr;
    vcl::TRadioGroup* UpdateChoice = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void FormShow(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void Temas1Click(vcl::TObject* Sender);
    void Municpios1Click(vcl::TObject* Sender);
    void Variveis1Click(vcl::TObject* Sender);
    void Sada1Click(vcl::TObject* Sender);

private:
    // Steps 1 to 4 of "Municípios"; false when the road stops.
    bool chooseSynopsisDrive(int returnAction);
};

extern TForm5* Form5;

// The start menu (null before it is made): shown by "Retorna à Tela
// Inicial", hidden when the toolbar starts, closed when a theme is chosen.
vcl::TForm* StartMenu();

} // namespace census
