#include "start/tela1.h"

#include "common/FolderMaintenance.h"
#include "common/FormSupport.h"
#include "common/OutsideImportRules.h"
#include "common/RunFolders.h"
#include "common/SharedState.h"
#include "common/WorkingCopies.h"
#include "common/WriteProblems.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/Unit28.h"
#include "start/Unit21.h"
#include "start/Unit49.h"
#include "start/inicio.h"

#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/path.h>

namespace census {

TForm22* Form22 = nullptr;

TForm22::TForm22(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form22");
    SetBorderStyle(vcl::bsNone);
    SetClientSize(392, 273);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, 392, 273);
    Panel1->SetAlign(vcl::alClient);
    Panel1->SetColor(vcl::clBlack);
    Panel1->OnClick = [this](vcl::TObject* s) { Panel1Click(s); };
    MediaPlayer1 = new vcl::TMediaPlayer(this);
    MediaPlayer1->Name = QStringLiteral("MediaPlayer1");
    MediaPlayer1->SetParent(this);
    MediaPlayer1->SetVisible(false);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    if (Form21) Form21->Splash = this;
}

void TForm22::FormCreate(vcl::TObject*)
{
    IntroPlayed = 0;
    Font()->SetSize(8);
    CentreOnScreen(this);
    // The whole folder: a cut path would point into another folder.
    AppDir = win::GetCurrentDir();
    // The working copies an earlier run left when it died, and the data
    // sets it was importing.
    SweepDeadWorkingCopies(AppDir);
    RemoveFoldersOfEndedRuns(win::resolvePath(InFolder(AppDir, kInformationBasesFolder)),
                             QLatin1String(kImportStagingPattern));
    vcl::Application->HelpFile = InFolder(AppDir, QStringLiteral("Ajuda.HLP"));
    MediaPlayer1->Display = Panel1;
}

void TForm22::FormActivate(vcl::TObject*)
{
    if (Form5) Form5->Splash = this;
    if (IntroPlayed != 0) return;
    // Once: the boxes below activate the splash again when they close.
    IntroPlayed = 1;
    // A data folder the program cannot write is said at once: no level
    // could be opened, and the user would not learn why.
    if (const QString warning = DataFolderWarning(AppDir); !warning.isEmpty()) vcl::ShowMessage(warning);
    MediaPlayer1->FileName = InFolder(win::GetCurrentDir(), QStringLiteral("velqjce.avi"));
    // The video is not needed to start: a missing one is told once and the
    // click on the splash still starts the program.
    Panel1->SetCursor(vcl::crHandPoint);
    try {
        MediaPlayer1->Open();
    } catch (const vcl::Exception&) {
        vcl::ShowMessage(QStringLiteral("Não foi possível abrir o vídeo de abertura ") +
                         win::toNativeSeparators(MediaPlayer1->FileName));
        return;
    }
    MediaPlayer1->DisplayRect = vcl::Bounds(0, 0, Panel1->Width(), Panel1->Height());
    // The video plays in an outside player; where the system has none, the
    // splash shows without it.
    try {
        MediaPlayer1->Play();
    } catch (const vcl::Exception&) {}
}

void TForm22::Panel1Click(vcl::TObject*)
{
    // The intro ends (a player that never opened has nothing to stop).
    try {
        MediaPlayer1->Stop();
    } catch (const vcl::Exception&) {}
    MediaPlayer1->Close();
    // The PDF reader's folder in the application folder is hidden.
    const QString reader = InFolder(AppDir, QStringLiteral("Reader"));
    if (win::DirectoryExists(reader)) win::FileSetAttr(reader, win::faHidden | win::faDirectory);
    // The start folder holds the data, and the municipal base is the table.
    DataDir = StartDir;
    ThemeTableOpen = 0;
    ListsLoaded = 0;
    SetMunicipalDefaults(true);
    // The layer lists start with the municipal layer alone.
    ResetLayerLists();
    // The census-2007 groups move to their subarea folder; the start's
    // background shows and the start menu opens its themes.
    FixSubareaFolder();
    Form49->Show();
    Form5->Temas1Click(this);
}

} // namespace census
