/*
 * Runs the start menu, which finds the drive holding the synopsis folder and leads on to themes,
 * variables or municipalities. FormCreate records StartDir, and each activation returns to that
 * folder, resets the shared state and searches the drives. Variables and municipalities first pass
 * chooseSynopsisDrive, which sets HomeDir or sends the user to UpdateWindow; themes take the
 * current folder instead. ThemeChooserUsed gives closing its meaning: at 0 it ends the program,
 * otherwise the menu just goes away.
 */
#include "start/inicio.h"

#include "common/Commands.h"
#include "common/DataFolderGuard.h"
#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "common/Waits.h"
#include "common/WorkingCopies.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "start/ResetAndExit.h"
#include "start/StartPicture.h"
#include "start/Unit21.h"
#include "layers/Unit28.h"
#include "start/Unit49.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"
#include "chooser/Unit11.h"
#include "chooser/pasta.h"
#include "chooser/variavel.h"

#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/path.h>

namespace census {

TForm5* Form5 = nullptr;

TForm5::TForm5(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form5");
    SetBorderStyle(vcl::bsSizeToolWin);
    SetCaption(QStringLiteral("Velquara - Instituto de Estatística e Cartografia - VIRDANTEX"));
    SetClientSize(610, 466);
    Image1 = new vcl::TImage(this);
    Image1->Name = QStringLiteral("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(0, 0, 610, 466);
    Image1->SetStretch(true);
    DirectoryListBox1 = hiddenControl<vcl::TDirectoryListBox>(this, QStringLiteral("DirectoryListBox1"));
    DriveComboBox1 = hiddenControl<vcl::TDriveComboBox>(this, QStringLiteral("DriveComboBox1"));
    DriveComboBox1->DirList = DirectoryListBox1;

    MainMenu1 = new vcl::TMainMenu(this);
    // The form owns each item. A null click suits a heading or the "-" separator, and the returned
    // item lets the caller add children or pass it on.
    auto item = [this](vcl::TMenuItem* parent, const QString& caption, vcl::TNotifyEvent click) {
        auto* i = new vcl::TMenuItem(this);
        i->SetCaption(caption);
        i->OnClick = std::move(click);
        parent->Add(i);
        return i;
    };
    auto* consulta = item(MainMenu1->Items(), QStringLiteral("Consulta"), nullptr);
    item(consulta, QStringLiteral("Temas"), [this](vcl::TObject* s) { Temas1Click(s); });
    item(consulta, QStringLiteral("Variáveis"), [this](vcl::TObject* s) { Variveis1Click(s); });
    item(consulta, QStringLiteral("Municípios"), [this](vcl::TObject* s) { Municpios1Click(s); });
    item(consulta, QStringLiteral("-"), nullptr);
    // A way out that stays when the data folder has gone.
    AllowWithoutDataFolder(
        item(consulta, QStringLiteral("Saída"), [this](vcl::TObject* s) { Sada1Click(s); }));
    item(MainMenu1->Items(), QStringLiteral("Demo"), nullptr);
    item(MainMenu1->Items(), QStringLiteral("Ajuda"), nullptr);
    SetMenu(MainMenu1);

    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnShow = [this](vcl::TObject* s) { FormShow(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
}

void TForm5::FormCreate(vcl::TObject*)
{
    // Taken before anything here changes the current folder; FormActivate goes back to it each
    // time.
    StartDir = win::GetCurrentDir();
    BaseDriveFound = 0;
    UpdateDriveChosen = 0;
    ThemeChooserUsed = 0;
    SetBounds(Left(), Top(), vcl::Screen->Width(), vcl::Screen->Height());
    ScaleToForm(this);
    CentreOnScreen(this);
    // Centred last, since window and picture must have their final sizes: a client width of 1024
    // and a picture width of 900 give a left edge of 62.
    Image1->SetLeft((ClientWidth() - Image1->Width()) / 2);
    Image1->SetTop((ClientHeight() - Image1->Height()) / 2);
}

void TForm5::FormShow(vcl::TObject*)
{
    // The picture is drawn when the menu first shows, at its image's size.
    const QSize size(Image1->Width(), Image1->Height());
    // A picture already at this size is kept; with none yet, or one of another size, it is drawn
    // anew.
    const vcl::TGraphic* shown = Image1->Picture()->Graphic();
    if (shown && shown->Width() == size.width() && shown->Height() == size.height()) return;
    Image1->Picture()->Bitmap()->setImage(StartMenuPicture(size));
}

void TForm5::FormActivate(vcl::TObject*)
{
    if (Splash) Splash->Close();
    ReturningToStart = 0;
    // Closing the start menu from now on ends the program (a theme choice
    // closes it with the flag set again).
    ThemeChooserUsed = 0;
    ChangeFolder(StartDir);
    DataDir = StartDir;
    ThemeTableOpen = 0;
    ListsLoaded = 0;
    SetMunicipalDefaults(false);
    ResetLayerLists();
    DriveComboBox1->BuildList();
    // The first drive in list order with \VELQ\SINOPSE wins and ends the search. When
    // UpdateDriveChosen is 1 no letter is accepted, because Form23 has already settled the drive.
    for (int i = 0; i < DriveComboBox1->Items()->Count(); ++i) {
        const QChar letter = DriveComboBox1->Items()->Strings(i).at(0);
        if (UpdateDriveChosen == 0 &&
            win::DirectoryExists(QString(letter) + QStringLiteral(":\\VELQ\\SINOPSE"))) {
            BaseDriveFound = 1;
            DriveComboBox1->SetDrive(letter);
            // Form1's directory list follows Form1's own drive, not the letter just found; a null
            // drive leaves it alone.
            if (Form1->DriveComboBox1->Drive() != QChar())
                Form1->DirectoryListBox1->SetDrive(Form1->DriveComboBox1->Drive());
            break;
        }
    }
    // FormCreate clears BaseDriveFound but an activation does not, so a drive found earlier keeps
    // this message away later.
    if (BaseDriveFound == 0) vcl::ShowMessage(QStringLiteral("DRIVE VAZIO OU DRIVE ESPECIFICADO INCORRETO "));
}

void TForm5::FormClose(vcl::TObject*, vcl::TCloseAction&)
{
    // Closed without a choice: the program ends at once, without the reset
    // of the toolbar's exit (nothing may be open yet). Its own copies and
    // the viewers it started still go with it.
    if (ThemeChooserUsed != 0) return;
    DeleteAllWorkingCopies();
    CloseRunningViewer();
    vcl::Application->Terminate();
}

void TForm5::Sada1Click(vcl::TObject* Sender) { ExitProgram(*Form1, Sender); }

// Form22's Panel1Click calls this directly, so it must not rely on having been picked from the
// menu.
void TForm5::Temas1Click(vcl::TObject* Sender)
{
    VariableWindowMode = 0;
    HomeDir = win::GetCurrentDir();
    Form21->Hide();
    ThemeTabIndex = 0;
    // ThemeTabIndex is 0 while the layers are reset and gets 95 only afterwards; keep the three
    // statements in this order.
    if (VariableSource >= 1 && VariableSource <= 4) ResetMapLayers(HomeDir);
    ThemeTabIndex = 95;
    vcl::Screen->SetCursor(vcl::crDefault);
    ThemeRadioIndex = 1;
    // Has to come before Close, or FormClose would end the program.
    ThemeChooserUsed = 1;
    Close();
    CloseThemeQuery();
    if (Splash) Splash->Close();
    Form1->Show();
    ShowDataChooser();
    Form7->Show();
    Form49->Close();
    StartDataChooser(Sender);
}

// Returns true only when the drive has the synopsis folder and its directory list is not empty;
// HomeDir changes only then. A wish for updates is refused first, without opening UpdateWindow.
// The two drive failures store returnAction, 1 for municipalities and 2 for variables, so Form23
// knows who sent the user.
bool TForm5::chooseSynopsisDrive(int returnAction)
{
    VariableWindowMode = 0;
    if (UpdateChoice && UpdateChoice->ItemIndex() == kWithUpdates) {
        vcl::ShowMessage(QStringLiteral("Escolha o diretório onde estão os arquivos de atualização"));
        return false;
    }
    const QChar d = DriveComboBox1->Drive();
    const QString synopsis = QString(d) + QStringLiteral(":\\VELQ\\SINOPSE");
    if (d.isNull() || !win::DirectoryExists(synopsis)) {
        vcl::ShowMessage(QStringLiteral("DRIVE VAZIO OU DRIVE ESPECIFICADO INCORRETO "));
        UpdateReturnAction = returnAction;
        if (UpdateWindow) UpdateWindow->Show();
        return false;
    }
    DirectoryListBox1->SetDrive(d);
    if (DirectoryListBox1->Items()->Count() == 0) {
        vcl::ShowMessage(QStringLiteral("DRIVE ESPECIFICADO INCORRETO"));
        UpdateReturnAction = returnAction;
        if (UpdateWindow) UpdateWindow->Show();
        return false;
    }
    DirectoryListBox1->SetDirectory(win::resolvePath(synopsis));
    HomeDir = DirectoryListBox1->Directory();
    return true;
}

void TForm5::Municpios1Click(vcl::TObject*)
{
    if (!chooseSynopsisDrive(1)) return;
    Form21->Hide();
    // Hidden, not closed: FormClose would find ThemeChooserUsed at 0 and end the program.
    // Variveis1Click does the same.
    Hide();
    Form1->Show();
    ShowDataChooser();
    if (VariableSource >= 1 && VariableSource <= 4) ResetMapLayers(HomeDir);
    if (!Form7->Visible()) {
        Form7->Panel12->SetVisible(false);
        Form7->Show();
    }
    // The list is loaded again only when the base table has changed. Its name is noted after the
    // load, so a load that throws is tried again next time.
    if (BaseDbfName != NameListSource) {
        Form9->LoadNameList();
        NameListSource = BaseDbfName;
    }
    Form9->Show();
}

void TForm5::Variveis1Click(vcl::TObject*)
{
    if (!chooseSynopsisDrive(2)) return;
    Form21->Hide();
    Hide();
    Form1->Show();
    Form7->Show();
    ShowDataChooser();
    // A GeoFileName of "abc" gives "var_abc", looked for below as "var_abc.txt".
    VarTable = QStringLiteral("var_") + GeoFileName;
    if (ThemeTableOpen == 1) {
        // The theme's folder is the one the theme table was opened from.
        const QString themeFolder = ThemeDir.isEmpty() ? win::GetCurrentDir() : ThemeDir;
        // Tried in the current folder first, then in HomeDir. Both outcomes go back to the theme's
        // folder, so ShowVariableQuery starts there even when the file was found in HomeDir.
        if (!win::FileExists(VarTable + QStringLiteral(".txt"))) {
            ChangeFolder(HomeDir);
            if (!win::FileExists(VarTable + QStringLiteral(".txt"))) {
                vcl::ShowMessage(QStringLiteral("Nível Geográfico sem arquivo de variáveis"));
                ChangeFolder(themeFolder);
                vcl::Screen->SetCursor(vcl::crDefault);
                return;
            }
        }
        ChangeFolder(themeFolder);
    }
    ShowVariableQuery();
}

// Gives callers the menu as a plain form; null until Form5 is set.
vcl::TForm* StartMenu() { return Form5; }

} // namespace census
