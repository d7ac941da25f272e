// The shell's small outside roads: the local and remote update windows,
// "Conectar Internet", the tutorials, the about box, the copy of the
// CD-ROM's data folder, the indicator-sheet import and the globe-viewer
// host window, with a recording launcher, a recording media service, fake
// drives and a fake window finder.
#include "test_files.h"
#include "window_fixture.h"

#include "common/IndicatorState.h"
#include "common/SelectionState.h"
#include "common/SessionState.h"
#include "common/WebAddresses.h"
#include "indicators/tabind.h"
#include "output/GlobeViewer.h"
#include "output/Unit70.h"
#include "output/ViewerWindowHost.h"
#include "shell/StarterMap.h"
#include "start/Unit21.h"
#include "start/Unit23.h"
#include "start/Unit43.h"
#include "start/UpdateCommands.h"
#include "help/HelpCommands.h"
#include "help/Unit44.h"
#include "indicators/IndicatorCommands.h"
#include "start/DataCopy.h"
#include "start/inicio.h"
#include "start/tela1.h"
#include "help/tutorial.h"

#include <f1book/tf1book.h>
#include <f1book/files.h>
#include <win/clock.h>
#include <win/drives.h>
#include <win/media.h>
#include <win/path.h>
#include <win/viewer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace census::test {
namespace {

// Plays the user on the program's windows by calling their event handlers and reading back the
// messages, visible windows and shared globals such as UpdateDriveChosen, BaseDriveFound and
// DataDir. The base fixture swaps the launcher, the media service and the drive table for
// recorders and temporary folders, then creates the windows; the fixtures for copying, importing
// and hosting build on it and add a CD-ROM tree, a sheet writer or a fake window finder. A test
// sets up drives and files first, refreshes the lists that show them, queues prompt answers, and
// then calls the handler. What a handler would have started, opened or embedded is read from the
// recorders.
class ShellRoads : public ProgramTest {
protected:
    // The drive table is copied before it is cleared, since TearDown rebuilds it from that copy.
    // The recorders are in place before the windows are created, so nothing done at creation
    // reaches a real program or player. AppDir and DataDir both point at the same temporary root
    // here; a test that must tell them apart moves DataDir itself.
    void SetUp() override
    {
        ProgramTest::SetUp();
        saved = win::drives();
        win::clearDrives();
        win::setLauncher(&launcher);
        win::setMediaService(&media);
        ASSERT_TRUE(createWindows());
        Form22->Panel1Click(Form22);
        AppDir = app.root;
        DataDir = app.root;
    }
    // The modal driver goes first because the tests' lambdas capture locals by reference, and
    // those are already gone by now. The media recorder is a member of this fixture, so it is
    // detached before the fixture is destroyed.
    void TearDown() override
    {
        vcl::Application->ModalDriver = nullptr;
        win::setMediaService(nullptr);
        win::clearDrives();
        for (const win::Drive& d : saved) win::addDrive(d.letter, d.root, d.type);
        ProgramTest::TearDown();
    }
    // A drive of `type` at a new folder of the test's drives.
    QString addDrive(char letter, win::DriveType type)
    {
        // The root is a folder named after the letter, so 'F' becomes "<temporary folder>/F".
        // Registering a drive does not refresh drive boxes already built; the tests call
        // BuildList() after this where a window has to list the new drive.
        const QString root = drives.filePath(QString(QLatin1Char(letter)));
        QDir().mkpath(root);
        win::addDrive(QLatin1Char(letter), root, type);
        return root;
    }
    // The drive table as it stood before the test, put back entry by entry in TearDown.
    std::vector<win::Drive> saved;
    QTemporaryDir drives;
    win::RecordingLauncher launcher;
    win::RecordingMediaService media;
};

// ---- Local update ----------------------------------------------------------------

TEST_F(ShellRoads, LocalUpdateChoosesTheDriveAndNeverRunsAnInstaller)
{
    // Two removable drives: F has the "Nuq" folder, G does not. The two NUQ programs are bait, one
    // on the drive and one in the application folder, so that a road that ran an installer would
    // find one and show up in launcher.calls.
    const QString pen = addDrive('F', win::DRIVE_REMOVABLE);
    writeBytes(pen + QStringLiteral("/Nuq/NUQ1.EXE"), "MZ");
    writeBytes(app.path(QStringLiteral("NUQ2.EXE")), "MZ");
    addDrive('G', win::DRIVE_REMOVABLE);
    // The windows were created while the drive table was empty, so both drive boxes have to be
    // rebuilt before a letter can be chosen.
    Form23->DriveComboBox1->BuildList();
    Form5->DriveComboBox1->BuildList();
    Form23->FileListBox1->Update();

    // "com atualização": the message only.
    Form23->Show();
    Form23->RadioGroup2->SetItemIndex(1);
    Form23->Button1Click(Form23->Button1);
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Escolha o diretório onde estão os arquivos de atualização")});
    EXPECT_TRUE(Form23->Visible());
    // The message alone must not count as a choice: the flag stays 0 and the window stays open for
    // another try.
    EXPECT_EQ(UpdateDriveChosen, 0);

    // "sem atualização" on a drive without the folder.
    prompts->ClearShown();
    Form23->RadioGroup2->SetItemIndex(0);
    Form23->DriveComboBox1->SetDrive(QLatin1Char('g'));
    Form23->Button1Click(Form23->Button1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("DRIVE VAZIO OU DRIVE ESPECIFICADO INCORRETO ")});
    // The failed look must also put the pointer back, or the program would seem busy after the
    // message.
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);

    // On the drive with ":\Nuq": the folder becomes the home folder.
    prompts->ClearShown();
    Form23->DriveComboBox1->SetDrive(QLatin1Char('f'));
    Form23->Button1Click(Form23->Button1);
    // Canonical paths are compared because HomeDir may spell the same folder differently. The
    // folder exists, so the expected side is not empty and two missing paths cannot pass as equal.
    EXPECT_EQ(QFileInfo(HomeDir).canonicalFilePath(),
              QFileInfo(pen + QStringLiteral("/Nuq")).canonicalFilePath());
    EXPECT_EQ(UpdateDriveChosen, 1);
    EXPECT_FALSE(Form23->Visible());
    EXPECT_FALSE(Form21->Visible());
    // The start menu is shown; its activation looks for the synopsis drive
    // (there is none here) and says so.
    EXPECT_TRUE(Form5->Visible());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("DRIVE VAZIO OU DRIVE ESPECIFICADO INCORRETO ")});
    EXPECT_EQ(Form5->DriveComboBox1->Drive(), QLatin1Char('f'));
    EXPECT_TRUE(launcher.calls.empty()) << "no installer is run";
}

// The counterpart of the road above: the same button and a valid drive, but UpdateReturnAction
// decides which window follows. With 2 the drive choice is still recorded and the start menu stays
// hidden.
TEST_F(ShellRoads, LocalUpdateFromTheSynopsisRoadDoesNotShowTheStartMenu)
{
    const QString pen = addDrive('F', win::DRIVE_REMOVABLE);
    // An empty "Nuq" folder is enough, since the choice depends on the folder and not on what lies
    // in it.
    QDir().mkpath(pen + QStringLiteral("/Nuq"));
    Form23->DriveComboBox1->BuildList();
    Form23->DriveComboBox1->SetDrive(QLatin1Char('f'));
    UpdateReturnAction = 2;
    // Hidden beforehand, so that a visible Form5 at the end could only come from the click.
    Form5->Hide();
    Form23->Button1Click(Form23->Button1);
    EXPECT_EQ(UpdateDriveChosen, 1);
    EXPECT_FALSE(Form5->Visible());
}

// ---- Remote update -------------------------------------------------------------

TEST_F(ShellRoads, ConnectOpensTheUpdateFolderInTheDesktopsBrowser)
{
    SpeedButton35Click(*Form1, Form1);
    EXPECT_EQ(launcher.opened, QStringList{UpdateFolderAddress});
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(Form43->Visible());
}

TEST_F(ShellRoads, WithoutABrowserTheUserPointsAtOneWhichGetsTheAddressAsOneArgument)
{
    // The recorder now reports that nothing started, which sends the handler to its fallback
    // window. That window offers UpdatePageAddress, not the UpdateFolderAddress used when opening
    // works.
    launcher.result.started = false;
    SpeedButton35Click(*Form1, Form1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Seu Browse não foi encontrado, mostre seu caminho")});
    ASSERT_TRUE(Form43->Visible());
    EXPECT_EQ(Form43->Edit2->Text(), UpdatePageAddress);
    // The window unlocks step by step: a usable drive enables the folder list, a folder enables
    // the file list, and a chosen file shows Edit1. The change handlers are called here in that
    // order, as a user's choices would cause them.
    EXPECT_FALSE(Form43->DirectoryListBox1->Enabled());

    const QString disk = addDrive('D', win::DRIVE_FIXED);
    // The blank in the folder name matters: a command line split at blanks would break the program
    // path, which is compared whole below.
    writeBytes(disk + QStringLiteral("/Navegador Web/navegador"), "#!/bin/sh\n");
    Form43->DriveComboBox1->BuildList();
    Form43->DriveComboBox1->SetDrive(QLatin1Char('d'));
    Form43->DriveComboBox1Change(Form43->DriveComboBox1);
    EXPECT_TRUE(Form43->DirectoryListBox1->Enabled());
    EXPECT_TRUE(Form43->Label2->Visible());
    Form43->DirectoryListBox1->SetDirectory(disk + QStringLiteral("/Navegador Web"));
    Form43->DirectoryListBox1Change(Form43->DirectoryListBox1);
    EXPECT_TRUE(Form43->FileListBox1->Enabled());
    Form43->FileListBox1->SetItemIndex(0);
    Form43->FileListBox1Change(Form43->FileListBox1);
    Form43->FileListBox1Click(Form43->FileListBox1);
    EXPECT_TRUE(Form43->Edit1->Visible());

    // Starting works again from here, so the button can hand the address over and close the
    // window.
    launcher.result.started = true;
    prompts->ClearShown();
    Form43->SpeedButton2Click(Form43->SpeedButton2);
    // The size is asserted, not just expected, because the next lines index the first call. The
    // failed opening of the browser does not count among the calls.
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(QFileInfo(launcher.calls[0].program).canonicalFilePath(),
              QFileInfo(disk + QStringLiteral("/Navegador Web/navegador")).canonicalFilePath());
    EXPECT_EQ(launcher.calls[0].args, QStringList{UpdatePageAddress});
    EXPECT_FALSE(Form43->Visible());
}

TEST_F(ShellRoads, TheRemoteUpdateSaysWhenADriveIsEmpty)
{
    // The drive stays registered while its root folder is deleted, which is how the fake table
    // plays a CD-ROM unit without a disc.
    const QString cd = addDrive('E', win::DRIVE_CDROM);
    QDir(cd).removeRecursively();
    Form43->DriveComboBox1->BuildList();
    Form43->Show();
    // Index 0 is drive E, the one drive in the table after SetUp cleared it.
    Form43->DriveComboBox1->SetItemIndex(0);
    Form43->DriveComboBox1Change(Form43->DriveComboBox1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Drive Vazio")});
    EXPECT_FALSE(Form43->DirectoryListBox1->Enabled());
}

// ---- Tutorials and about --------------------------------------------------------

TEST_F(ShellRoads, ATutorialPlaysFromTheCdRomInsideTheModalWindow)
{
    const QString cd = addDrive('E', win::DRIVE_CDROM);
    QDir().mkpath(cd + QStringLiteral("/tutorial"));
    writeBytes(app.path(QStringLiteral("tela_inicio.avi")), "RIFF");
    // Counts the runs of the driver for demo1. Without the check on it below, a window that never
    // opened would skip the expectations inside the lambda and the test would still pass.
    int shown = 0;
    // Called while a modal window is up, in place of the user; it must close the window or the
    // modal call would not return. Other forms are left alone.
    vcl::Application->ModalDriver = [&](vcl::TForm* f) {
        if (f != demo1) return;
        ++shown;
        EXPECT_EQ(demo1->ComboBox1->Items()->Count(), 20);
        EXPECT_EQ(demo1->ComboBox1->ItemIndex(), 0);
        // Index 3 plays in a panel 628 wide, while index 0 further down brings it to 320 by 240,
        // so the panel is sized again for each of these choices and does not keep the earlier
        // size.
        demo1->ComboBox1->SetItemIndex(3);
        demo1->MediaPlayer1->UserButton(vcl::btPlay);
        EXPECT_EQ(demo1->Panel1->Width(), 628);
        demo1->ComboBox1->SetItemIndex(17);
        demo1->MediaPlayer1->UserButton(vcl::btPlay);
        demo1->ComboBox1->SetItemIndex(0);
        demo1->MediaPlayer1->UserButton(vcl::btPlay);
        EXPECT_EQ(demo1->Panel1->Width(), 320);
        EXPECT_EQ(demo1->Panel1->Height(), 240);
        demo1->Close();
    };
    SpeedButton40Click(*Form1, Form1);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    const QStringList opened = media.calls.filter(QStringLiteral("open "));
    // Four openings for three presses of Play: the introduction is opened by the window itself
    // when it appears. It comes from the application folder, the chosen tutorials from the
    // CD-ROM's "tutorial" folder.
    ASSERT_EQ(opened.size(), 4) << media.calls.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(opened[0], QStringLiteral("open ") + AppDir + QStringLiteral("\\tela_inicio.avi"));
    EXPECT_EQ(opened[1], QStringLiteral("open E:\\tutorial\\Seleciona _variavel.avi"));
    EXPECT_EQ(opened[2], QStringLiteral("open E:\\tutorial\\Arquivoext.avi"));
    EXPECT_EQ(opened[3], QStringLiteral("open E:\\tutorial\\Virdantex98.avi"));
    EXPECT_EQ(media.calls.count(QStringLiteral("play")), 4);
    EXPECT_TRUE(launcher.calls.empty()) << "no outside player program is run";
    // Closing the window closed the player and went back to the data folder.
    EXPECT_FALSE(media.isOpen());
    EXPECT_EQ(QDir(win::GetCurrentDir()).canonicalPath(), QDir(DataDir).canonicalPath());
}

TEST_F(ShellRoads, WithoutTheTutorialCdTheIntroductionStartsAgain)
{
    addDrive('E', win::DRIVE_CDROM); // no "tutorial" folder
    writeBytes(app.path(QStringLiteral("tela_inicio.avi")), "RIFF");
    vcl::Application->ModalDriver = [&](vcl::TForm* f) {
        if (f != demo1) return;
        demo1->ComboBox1->SetItemIndex(2);
        demo1->MediaPlayer1->UserButton(vcl::btPlay);
        demo1->Close();
    };
    SpeedButton40Click(*Form1, Form1);
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Drive de CD_ROM vazio ou CD_ROM invalido - Coloque o CD_ROM do "
                                         "VIRDANTEX na sua unidade.")});
    // The same file twice: once when the window appears and once after the message, in place of
    // the tutorial that could not be found.
    EXPECT_EQ(media.calls.filter(QStringLiteral("open ")),
              QStringList(2, QStringLiteral("open ") + AppDir + QStringLiteral("\\tela_inicio.avi")));
}

TEST_F(ShellRoads, AboutOpensTheAboutBoxWhichOkCloses)
{
    Sobre1Click(*Form1, Form1);
    ASSERT_TRUE(Form44->Visible());
    EXPECT_EQ(Form44->Caption(), QStringLiteral("Sobre VIRDANTEX "));
    EXPECT_EQ(Form44->Label4->Caption(), QStringLiteral("Versão 4.0"));
    EXPECT_FALSE(Form44->Label5->Visible());
    // Click() goes through the button, so this also checks that the button is wired to its
    // handler.
    Form44->Button1->Click();
    EXPECT_FALSE(Form44->Visible());
}

// ---- Data copy -----------------------------------------------------------------

class DataCopy : public ShellRoads {
protected:
    void SetUp() override
    {
        ShellRoads::SetUp();
        // Added after the base SetUp, which empties the drive table. The old "leiame.txt" in the
        // application folder differs from the one on the disc, so its content later tells whether
        // it was replaced.
        cd = addDrive('E', win::DRIVE_CDROM);
        writeBytes(cd + QStringLiteral("/virdantex/leiame.txt"), "dados");
        writeBytes(cd + QStringLiteral("/virdantex/Base de Informaçoes/censo/tabela.dbf"), "tabela");
        writeBytes(cd + QStringLiteral("/virdantex/Base de Informaçoes/censo/tabela.txt"), "dicionario");
        writeBytes(app.path(QStringLiteral("leiame.txt")), "antigo");
    }
    QString cd;
};

TEST_F(DataCopy, WithoutACdRomTheMessageAndNothingElse)
{
    // Takes away the CD-ROM that this fixture's SetUp has just added.
    win::clearDrives();
    SpeedButton37Click(*Form1, Form1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Drive de CD_ROM vazio ou CD_ROM invalido.")});
    EXPECT_EQ(BaseDriveFound, 0);
}

TEST_F(DataCopy, TheQuestionsAndTheAnswers)
{
    // Never copied: the long-copy question; No stops.
    prompts->Answer(vcl::mrNo);
    SpeedButton37Click(*Form1, Form1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "O processo de cópia poderá durar alguns minutos - Deseja continuar ? ")});
    EXPECT_FALSE(QFileInfo::exists(app.path(QStringLiteral("Base de Informaçoes/censo/tabela.dbf"))));
    // The disc is remembered as found although the copy was refused: the search comes before the
    // question.
    EXPECT_EQ(BaseDriveFound, 1);
    EXPECT_EQ(QDir(win::GetCurrentDir()).canonicalPath(), QDir(DataDir).canonicalPath());

    // Yes: the tree is copied; the file there already is replaced only
    // after its own question.
    prompts->ClearShown();
    // Answers are used in the order queued: the first Yes is for the long copy, the second for
    // replacing "leiame.txt". Two messages in all then prove that the new files were copied
    // without a question.
    prompts->Answer(vcl::mrYes);
    prompts->Answer(vcl::mrYes);
    SpeedButton37Click(*Form1, Form1);
    ASSERT_EQ(messages().size(), 2) << messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(messages()[1], QStringLiteral("O arquivo leiame.txt já existe - Deseja substituí-lo ? "));
    EXPECT_EQ(readAll(app.path(QStringLiteral("Base de Informaçoes/censo/tabela.dbf"))),
              QByteArray("tabela"));
    EXPECT_EQ(readAll(app.path(QStringLiteral("leiame.txt"))), QByteArray("dados"));

    // Copied before: the other question; a replacement refused is "Cancelado".
    prompts->ClearShown();
    // The wording changes only now. In the first round "leiame.txt" was already in the application
    // folder and the long-copy question still came, so that file alone does not make the data
    // count as copied.
    prompts->Answer(vcl::mrYes);
    prompts->Answer(vcl::mrCancel);
    SpeedButton37Click(*Form1, Form1);
    // At least three: the opening question, a replacement question and the closing word. The exact
    // number is left open, since by now the copied tables exist too.
    ASSERT_GE(messages().size(), 3);
    EXPECT_EQ(messages()[0],
              QStringLiteral("A Base de Informações deste CD_ROM já foi gravado no seu disco rígido - "
                             "Deseja continuar ? "));
    EXPECT_EQ(messages().last(), QStringLiteral("Cancelado"));
}

TEST_F(DataCopy, AFailedCopyIsCancelado)
{
    // A file stands where the copy needs a folder.
    writeBytes(cd + QStringLiteral("/virdantex/Mapas/mapa.txt"), "mapa");
    // A plain file takes the name "Mapas", so the folder of that name cannot be created and the
    // copy fails on the file system, not by the user's answer.
    writeBytes(app.path(QStringLiteral("Mapas")), "no folder");
    SpeedButton37Click(*Form1, Form1);
    // With why: the system's words of the folder that could not be made.
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("Cancelado\n\n")))
        << messages().last().toStdString();
    EXPECT_TRUE(messages().last().contains(QStringLiteral("Mapas"))) << messages().last().toStdString();
}

TEST_F(DataCopy, AfterTheUpdateDriveChoiceOnlyAnEarlierFindCounts)
{
    // The CD-ROM of the fixture is present and complete, yet with this flag set it is not searched
    // for: BaseDriveFound alone decides. At 0 the message comes, at 1 the copy question.
    UpdateDriveChosen = 1;
    SpeedButton37Click(*Form1, Form1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Drive de CD_ROM vazio ou CD_ROM invalido.")});
    BaseDriveFound = 1;
    prompts->ClearShown();
    prompts->Answer(vcl::mrNo);
    SpeedButton37Click(*Form1, Form1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "O processo de cópia poderá durar alguns minutos - Deseja continuar ? ")});
}

// ---- Indicator-sheet import ---------------------------------------------------------

class IndicatorImport : public ShellRoads {
protected:
    // An indicator sheet with its first column filled in rows 1 to `lastFilled`.
    void writeSheet(const QString& path, int lastFilled)
    {
        f1book::Book book;
        // The first empty row of column 1 is what the import looks for, and it is lastFilled + 1.
        // The heading goes in column 2, so it does not affect that count.
        for (int r = 1; r <= lastFilled; ++r) book.SetTextRC(r, 1, QStringLiteral("L%1").arg(r));
        book.SetTextRC(1, 2, QStringLiteral("Indicador"));
        book.Write(path, f1book::FileExcel97);
    }
};

// In the cases here columnBase is the first empty row less 5: 3 filled rows make row 4 empty and
// give -1, 8 make row 9 empty and give 4. A sheet too short gives a negative base, not an error.
struct SheetCase {
    const char* name;
    int lastFilled;
    int columnBase;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in place of its
// raw bytes.
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from a test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second test base.
class IndicatorImportRows : public IndicatorImport, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(IndicatorImportRows, TheColumnBaseFromTheFirstEmptyRow)
{
    XlsTable = QStringLiteral("xls_municipio");
    GeoFileName = QStringLiteral("municipio");
    writeSheet(app.path(QStringLiteral("xls_municipio.xls")), GetParam().lastFilled);
    // Set to 1 so that the 0 expected below shows the import resetting it, not a value that was
    // there from the start.
    AggregateWithPrevious = 1;
    // The sheet window's import asks next; answered No, it closes the window.
    prompts->Answer(vcl::mrNo);
    SpeedButton42Click(*Form1, Form1);
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Você está com malha digital - Brasil por município - "
                                         "ativada, deseja importar indicador deste ítem geográfico?")});
    // The No closes the window, but the sheet is loaded by then and the globals are set. The
    // checks below read them from the hidden window.
    EXPECT_FALSE(find->Visible());
    EXPECT_EQ(IndicatorColumnBase, GetParam().columnBase);
    f1book::TF1Book* sheet = find->F1Book1;
    EXPECT_EQ(sheet->FixedRows(), 3);
    EXPECT_EQ(sheet->FixedCols(), 1);
    EXPECT_TRUE(sheet->ShowEditBar());
    EXPECT_EQ(sheet->EntryRC(1, 2), QStringLiteral("Indicador"));
    EXPECT_EQ(SheetFileType, f1book::FileExcel97);
    EXPECT_EQ(AggregateWithPrevious, 0);
    EXPECT_EQ(IndicatorImported, 1);
    EXPECT_EQ(IndicatorFromToolbar, 1);
    EXPECT_EQ(IndicatorGeoName, QStringLiteral("municipio"));
}

// The lambda turns each case's name into part of the test's name, so names must be unique and hold
// no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Sheets, IndicatorImportRows,
                         ::testing::Values(SheetCase{"EmptyFromRowFour", 3, -1},
                                           SheetCase{"EmptyFromRowNine", 8, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IndicatorImport, TheSheetOfTheApplicationFolderAndTheMissingSheet)
{
    XlsTable = QStringLiteral("xls_municipio");
    QDir().mkpath(app.path(QStringLiteral("dados")));
    // Splits the two folders: the data folder is empty and current, the sheet lies in the
    // application folder. The import must find it there and still leave the data folder current
    // afterwards.
    DataDir = app.path(QStringLiteral("dados"));
    win::ChDir(DataDir);
    writeSheet(app.path(QStringLiteral("xls_municipio.xls")), 10);
    prompts->Answer(vcl::mrNo);
    SpeedButton42Click(*Form1, Form1);
    // Ten filled rows make row 11 the first empty one, and 11 - 5 = 6.
    EXPECT_EQ(IndicatorColumnBase, 6);
    EXPECT_EQ(QFileInfo(win::resolvePath(find->F1Book1->FileName)).canonicalFilePath(),
              QFileInfo(app.path(QStringLiteral("xls_municipio.xls"))).canonicalFilePath());
    EXPECT_EQ(QDir(win::GetCurrentDir()).canonicalPath(), QDir(DataDir).canonicalPath());

    // No file has this name in either folder. The failed look must also end in the data folder,
    // since later relative paths depend on it.
    XlsTable = QStringLiteral("xls_nada");
    prompts->ClearShown();
    SpeedButton42Click(*Form1, Form1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Não contêm tabela de indicadores")});
    EXPECT_EQ(QDir(win::GetCurrentDir()).canonicalPath(), QDir(DataDir).canonicalPath());
}

// ---- Globe-viewer host ---------------------------------------------------------

class FakeWindowHost : public ViewerWindowHost {
public:
    // Notes each process asked about and answers with whatever the test put in `window`; 0 stands
    // for a process without a window.
    std::int64_t findWindow(std::int64_t pid) override
    {
        lookedUp.push_back(pid);
        return window;
    }
    bool embed(std::int64_t w, vcl::TPanel*) override
    {
        embedded.push_back(w);
        return true;
    }
    void fit(std::int64_t w, vcl::TPanel* panel) override
    {
        // The panel's size is copied at the time of the call, so a fit made before the panel took
        // its new size would show the old numbers.
        fits.push_back({w, panel->Width(), panel->Height()});
    }
    struct Fit {
        std::int64_t window;
        int width, height;
        // The defaulted comparison is what lets EXPECT_EQ compare whole records.
        bool operator==(const Fit&) const = default;
    };
    std::int64_t window = 0;
    std::vector<std::int64_t> lookedUp, embedded;
    std::vector<Fit> fits;
};

class ViewerHost : public ShellRoads {
protected:
    void SetUp() override
    {
        ShellRoads::SetUp();
        setViewerWindowHost(&host);
        // Waits are noted in place of being slept through, so the four-second wait checked below
        // costs no time.
        win::setDelayHook([this](int ms) { waits.push_back(ms); });
        kml = app.path(QStringLiteral("mapa.kml"));
        writeBytes(kml, "<kml/>");
        viewerExe = app.path(QStringLiteral("bin/trivoknuvra"));
        installViewer(viewerExe);
    }
    // The delay hook holds `this` and the host is a member, so both are detached before the
    // fixture goes. A viewer process that a test left running is ended here as well.
    void TearDown() override
    {
        win::setDelayHook({});
        win::viewerProcess().close(0);
        setViewerWindowHost(nullptr);
        ShellRoads::TearDown();
    }
    FakeWindowHost host;
    std::vector<int> waits;
    QString kml, viewerExe;
};

TEST_F(ViewerHost, OurViewersWindowIsHostedResizedAndEndedWithTheHost)
{
    // The process is really started while its window is made up: `window` is any nonzero number,
    // and the pid ties the lookup to our own viewer.
    ASSERT_TRUE(win::viewerProcess().startWith(viewerExe, kml));
    const std::int64_t pid = win::viewerProcess().pid();
    host.window = 0x2a00007;
    SpeedButton51Click(*Form1, Form1);
    EXPECT_EQ(host.lookedUp, std::vector<std::int64_t>{pid});
    EXPECT_EQ(ViewerWindow, 0x2a00007);
    EXPECT_EQ(host.embedded, std::vector<std::int64_t>{0x2a00007});
    ASSERT_TRUE(Form70->Visible());
    // The window was found at the first look, so there was no reason to wait.
    EXPECT_TRUE(waits.empty());

    // Drops the fits made while showing, so that what follows comes from the resize. The last one
    // is compared because a resize may fit more than once on the way.
    host.fits.clear();
    Form70->SetBounds(Form70->Left(), Form70->Top(), 640, 480);
    ASSERT_FALSE(host.fits.empty());
    EXPECT_EQ(host.fits.back(),
              (FakeWindowHost::Fit{0x2a00007, Form70->Panel1->Width(), Form70->Panel1->Height()}));
    EXPECT_EQ(Form70->Panel1->Width(), Form70->ClientWidth());

    // A click on the panel looks our viewer up again; it is there.
    Form70->Panel1Click(Form70->Panel1);
    EXPECT_TRUE(Form70->Visible());

    // Closing the host ends our viewer; the program goes on.
    Form70->Close();
    EXPECT_FALSE(Form70->Visible());
    // Checks the process by its pid, not just the hidden form: a host that closed alone would
    // leave the viewer running without a window.
    EXPECT_FALSE(win::viewerProcess().isRunning(pid));
}

TEST_F(ViewerHost, TheEmptyHostClosesItself)
{
    ASSERT_TRUE(win::viewerProcess().startWith(viewerExe, kml));
    host.window = 0x100;
    SpeedButton51Click(*Form1, Form1);
    ASSERT_TRUE(Form70->Visible());
    // The viewer's window went away: the next click finds none and closes.
    host.window = 0;
    Form70->Panel1Click(Form70->Panel1);
    // The stored handle is cleared along with the closing. That zero is also what makes the
    // activation below close the form again.
    EXPECT_EQ(ViewerWindow, 0);
    EXPECT_FALSE(Form70->Visible());
    // Shown while empty, its activation closes it again.
    Form70->Show();
    EXPECT_FALSE(Form70->Visible());
}

TEST_F(ViewerHost, WithoutOurViewerNothingIsLookedUpOrShown)
{
    // The viewer is installed but not started, so there is no pid to ask about, and the handler
    // stops before the lookup.
    SpeedButton51Click(*Form1, Form1);
    EXPECT_TRUE(host.lookedUp.empty());
    EXPECT_FALSE(Form70->Visible());
    // Our viewer without a window yet: one wait, one more look.
    ASSERT_TRUE(win::viewerProcess().startWith(viewerExe, kml));
    SpeedButton51Click(*Form1, Form1);
    // One pause of 4000 ms between two looks, then it gives up; the host form is not shown empty.
    EXPECT_EQ(waits, std::vector<int>{4000});
    EXPECT_EQ(host.lookedUp.size(), 2u);
    EXPECT_FALSE(Form70->Visible());
}

TEST_F(ViewerHost, TheHostAndTheLegendAreLaidOut)
{
    EXPECT_EQ(Form70->Width(), 937);
    EXPECT_EQ(Form70->Height(), 697);
    // Centred with whole-number division: on a screen 1280 wide, (1280 - 937) / 2 gives 171, the
    // odd pixel falling to the right.
    EXPECT_EQ(Form70->Left(), (vcl::Screen->Width() - Form70->Width()) / 2);
    EXPECT_EQ(Form70->Top(), (vcl::Screen->Height() - Form70->Height()) / 2);
    EXPECT_EQ(Form70->Panel1->Align(), vcl::alClient);
}

} // namespace
} // namespace census::test
