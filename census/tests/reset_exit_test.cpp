// "Seleciona Arquivo" and the exit: the state a reset leaves (flags, lists,
// commands, windows, the base layer), the working copies it deletes, and
// the exit's steps with the globe viewers this program started.
#include "window_fixture.h"

#include "chooser/Unit11.h"
#include "common/DataFolderGuard.h"
#include "common/SessionState.h"
#include "common/WholeFiles.h"
#include "common/WorkingCopies.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "selection/Unit47.h"
#include "shell/Unit7.h"
#include "shell/faixas.h"
#include "profile/inf_munic.h"
#include "start/ResetAndExit.h"
#include "start/inicio.h"
#include "profile/most_hist.h"
#include "start/tela1.h"
#include "panels/Unit18.h"

#include <win/files.h>
#include <win/viewer.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace census::test {
namespace {

class ResetAndExit : public ProgramTest {
protected:
    void start()
    {
        ASSERT_TRUE(createWindows());
        Form22->Panel1Click(Form22);
    }
    void TearDown() override
    {
        win::viewerProcess().close(200);
        ProgramTest::TearDown();
    }
    vcl::TSpeedButton* button(const char* name) { return ToolbarNamedButton(QString::fromLatin1(name)); }
    vcl::TMenuItem* item(const char* name) { return ToolbarItem(QString::fromLatin1(name)); }
    // A consultation in progress: a painted map of another table, layers
    // inserted, items selected, windows open.
    void consultationInProgress()
    {
        writeReferenceLayers(app.path(QStringLiteral("ref")));
        SetBaseNames(QStringLiteral("ini_teste"));
        GeoFileName = QStringLiteral("teste");
        MapPainted = ToponymsOn = SelectionPainted = SelectionActive = InsertedLayerCount = 1;
        IdentifyLayerChosen = CoordinateLayerActive = ThemeLayerShown = RangesFromTrea = UserRangesOn = 1;
        ChosenCategoryCount = SelectedUnitCount = VariableSource = IndicatorColumn = VariableWindowMode = 2;
        ClassCount = 3;
        ZoomLevel = 2;
        HintsEnabled = 0;
        VariableTypeFlag = QStringLiteral("c");
        Form28->ListBox1->Items()->Add(app.path(QStringLiteral("ref/PORTOS.shp")));
        Form28->ListBox3->Items()->Add(QStringLiteral("Portos"));
        Form32->ListBox1->Items()->Add(app.path(QStringLiteral("ref/PORTOS.shp")));
        Form7->MapLT1->Layers.Add(
            std::make_shared<maplt::MapLayer>(app.path(QStringLiteral("ref/PORTOS.shp"))));
        Form47->StringGrid7->SetCell(0, 0, QStringLiteral("Porto Alegre"));
        Form47->StringGrid7->SetCell(1, 0, QStringLiteral("4314902"));
        Form47->StringGrid7->SetRow(3);
        for (const char* b :
             {"IdentifyBtn", "SpeedButton2", "SpeedButton3", "SpeedButton27", "SpeedButton24"})
            button(b)->SetEnabled(true);
        for (const char* b : {"SpeedButton5", "SpeedButton6", "SpeedButton34"}) button(b)->SetEnabled(false);
        item("Estatsticas1")->SetEnabled(true);
        item("N5")->SetEnabled(false);
        for (vcl::TForm* f :
             std::initializer_list<vcl::TForm*>{Form10, Form28, Form47, Form38, Form41, Form18})
            f->Show();
        Form3->Panel1->SetVisible(true);
        Form18->Edit1->SetReadOnly(false);
        Form7->MapLT1->SetMousePointer(-28);
        Form7->Hide();
    }
};

TEST_F(ResetAndExit, ResetLeavesAFreshStartWithTheMunicipalBase)
{
    start();
    HomeDir = app.root;
    consultationInProgress();
    prompts->ClearShown();

    button("SpeedButton1")->OnClick(button("SpeedButton1"));

    // Flags and the file-name family.
    EXPECT_EQ(MapPainted + ToponymsOn + SelectionPainted + SelectionActive + InsertedLayerCount, 0);
    EXPECT_EQ(IdentifyLayerChosen + CoordinateLayerActive + ThemeLayerShown + RangesFromTrea + UserRangesOn,
              0);
    EXPECT_EQ(ChosenCategoryCount + SelectedUnitCount + VariableSource + IndicatorColumn + VariableWindowMode,
              0);
    EXPECT_EQ(ClassCount, 5);
    EXPECT_EQ(ZoomLevel, 0.0);
    EXPECT_EQ(ListsLoaded, 0);
    EXPECT_EQ(HintsEnabled, 1);
    EXPECT_EQ(MapDrawState, 1);
    EXPECT_EQ(VariableTypeFlag, QStringLiteral(" "));
    EXPECT_EQ(BaseFileName, QStringLiteral("ini_municipio"));
    EXPECT_EQ(GeoFileName, QStringLiteral("municipio"));
    EXPECT_EQ(AppDir, app.root);
    EXPECT_EQ(DataDir, app.root);
    // Lists.
    for (vcl::TListBox* l : {Form28->ListBox1, Form28->ListBox2, Form28->ListBox3})
        EXPECT_EQ(l->Items()->Count(), 0);
    EXPECT_EQ(Form32->ListBox1->Items()->toStringList(),
              QStringList{InFolder(app.root, QStringLiteral("ini_municipio.shp"))});
    EXPECT_TRUE(Form47->StringGrid7->Cell(1, 0).isEmpty());
    EXPECT_EQ(Form47->StringGrid7->Row(), 0);
    EXPECT_EQ(Form11->ListBox1->Items()->Count(), 0);
    EXPECT_EQ(Form11->FilterComboBox1->Mask(), QStringLiteral("*.dbf"));
    // Commands: the chooser's own activation switches the sector and viewer tools off again.
    for (const char* b :
         {"SpeedButton5", "SpeedButton6", "SpeedButton9", "SpeedButton10", "SpeedButton17", "SpeedButton34"})
        EXPECT_TRUE(button(b)->Enabled()) << b;
    for (const char* b : {"IdentifyBtn", "SpeedButton2", "SpeedButton3", "SpeedButton12", "SpeedButton16",
                          "SpeedButton20", "SpeedButton24", "SpeedButton27"})
        EXPECT_FALSE(button(b)->Enabled()) << b;
    for (const char* i : {"N5", "Calculadistncia1", "Imprimemapa1", "Gravamapa1", "Perfildomunicpio1"})
        EXPECT_TRUE(item(i)->Enabled()) << i;
    for (const char* i :
         {"Legendadascamadas1", "Cartogramaporcamadas1", "Selecionanovacor1", "Faixas1", "Estatsticas1",
          "Mostratabelademunicpios1", "Mostratabeladosmunicpiosselecionados1", "Informaodotemselecionada1",
          "Seleodetensgeogrficoporunidadesgeogrfica2", "TodosMesorregiesdedeterminadasUnidadesdaFederao1",
          "N31", "Novasfaixais1", "Faixa1", "Valorunitrio1"})
        EXPECT_FALSE(item(i)->Enabled()) << i;
    // Windows.
    for (vcl::TForm* f : std::initializer_list<vcl::TForm*>{Form10, Form28, Form47, Form38, Form41, Form18})
        EXPECT_FALSE(f->Visible()) << f->Name.toStdString();
    EXPECT_TRUE(Form18->Edit1->ReadOnly());
    EXPECT_FALSE(Form3->Panel1->Visible());
    EXPECT_TRUE(Form11->Visible());
    EXPECT_TRUE(Form7->Visible());
    EXPECT_FALSE(Form7->Panel12->Visible());
    // The map: the municipal base only, on grey, default cursor.
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Name(), QStringLiteral("ini_municipio"));
    EXPECT_EQ(Form7->MapLT1->BackColor, 0x808080u);
    EXPECT_EQ(Form7->MapLT1->MousePointer(), vcl::crDefault);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ResetAndExit, ResetKeepsTheApplicationFolderWholeAndStopsOnAMissingHomeFolder)
{
    start();
    // A long home folder is kept as it is (never cut to 30 characters).
    const QString home = app.path(QStringLiteral("Base de Informaçoes/Perfil"));
    HomeDir = home;
    button("SpeedButton1")->OnClick(button("SpeedButton1"));
    EXPECT_EQ(AppDir, home);
    EXPECT_EQ(DataDir, home);

    // A home folder that cannot be entered ends the reset with the error.
    HomeDir = app.path(QStringLiteral("sem-pasta"));
    MapPainted = 1;
    EXPECT_ANY_THROW(SpeedButton1Click(*Form1, Form1));
    EXPECT_EQ(MapPainted, 1);
}

TEST_F(ResetAndExit, ResetDeletesOnlyThisProgramsCopiesAndOnlyWithTheirKml)
{
    start();
    HomeDir = app.root;
    auto touch = [this](const char* name, bool ours) {
        const QString p = app.path(QString::fromLatin1(name));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        if (ours) RememberWorkingCopy(p);
        return p;
    };
    SetBaseNames(QStringLiteral("perfil_RioGrandeSul"));
    const QString shp = touch("perfil_RioGrandeSul.shp", true);
    button("SpeedButton1")->OnClick(button("SpeedButton1"));
    EXPECT_TRUE(QFile::exists(shp)); // no ".KML": nothing deleted

    SetBaseNames(QStringLiteral("perfil_RioGrandeSul"));
    const QString kml = touch("perfil_RioGrandeSul.KML", true);
    const QString area = touch("perfil_RioGrandeSulA.KML", true);
    button("SpeedButton1")->OnClick(button("SpeedButton1"));
    EXPECT_FALSE(QFile::exists(kml));
    EXPECT_FALSE(QFile::exists(shp));
    EXPECT_TRUE(QFile::exists(area)); // the reset leaves the area KML to the exit

    // The municipal base shipped in the application folder is never deleted,
    // even with a KML of its name that the program made.
    const QString baseKml = touch("ini_municipio.kml", true);
    Sadai1Click(*Form1, Form1);
    EXPECT_FALSE(QFile::exists(baseKml));
    for (const char* shipped : {"ini_municipio.shp", "ini_municipio.shx", "ini_municipio.dbf"})
        EXPECT_TRUE(QFile::exists(app.path(QString::fromLatin1(shipped)))) << shipped;
}

TEST_F(ResetAndExit, ExitClosesOnlyTheViewersThisProgramStartedAndEnds)
{
    start();
    HomeDir = app.root;
    const QString kml = app.path(QStringLiteral("mapa.kml"));
    QFile(kml).open(QIODevice::WriteOnly);
    ASSERT_TRUE(win::viewerProcess().startWith(QStringLiteral(FAKE_VIEWER), kml));
    ASSERT_TRUE(win::viewerProcess().startWith(QStringLiteral(FAKE_VIEWER), kml));
    const std::vector<std::int64_t> ours = win::viewerProcess().pids();
    // Another program's viewer, same executable, not started by us.
    QProcess other;
    other.start(QStringLiteral(FAKE_VIEWER), {kml});
    ASSERT_TRUE(other.waitForStarted());

    item("Sadai1")->Click();

    EXPECT_EQ(ExitInProgress, 1.0);
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_TRUE(win::viewerProcess().pids().empty());
    EXPECT_FALSE(win::viewerProcess().isRunning());
    for (std::int64_t pid : ours)
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(pid))) << pid;
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

TEST_F(ResetAndExit, ClosingTheToolbarExits)
{
    start();
    HomeDir = app.root;
    SetBaseNames(QStringLiteral("ini_teste"));
    Form1->Close();
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_EQ(ExitInProgress, 0.0); // only "Saída" sets it
    EXPECT_EQ(BaseFileName, QStringLiteral("ini_municipio"));
}

TEST_F(ResetAndExit, ReturningToTheStartMenuGoesOnUntilTheStartMenuCloses)
{
    start();
    HomeDir = app.root;
    Form1->SpeedButton22Click(Form1); // "Retorna à Tela Inicial" closes the toolbar
    EXPECT_FALSE(vcl::Application->Terminated());
    ASSERT_TRUE(Form5->Visible());
    // The start menu closed by the user ends the program.
    Form5->Close();
    EXPECT_TRUE(vcl::Application->Terminated());
}

TEST_F(ResetAndExit, TheStartMenuClosedWithoutAChoiceEndsAtOnce)
{
    start();
    // Nothing chosen yet: the home folder is still empty, so the toolbar's
    // reset could not even change to it.
    HomeDir.clear();
    ThemeChooserUsed = 0;
    SetBaseNames(QStringLiteral("ini_teste"));
    const QString appDir = AppDir;
    const QString copy = app.path(QStringLiteral("copia_teste.kml"));
    QFile(copy).open(QIODevice::WriteOnly);
    RememberWorkingCopy(copy);

    ASSERT_NO_THROW(Form5->Close());

    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_EQ(BaseFileName, QStringLiteral("ini_teste")); // no reset ran
    EXPECT_EQ(AppDir, appDir);
    EXPECT_FALSE(QFile::exists(copy)); // the run's own copies go with it
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
}

// The data folder removed while the program runs: a command says which
// folder is missing and does not run, a handler's failure names it too, and
// "Saída" and the toolbar's close box still end the program, cleaning its
// own files elsewhere.
class DataFolderGone : public ResetAndExit {
protected:
    void SetUp() override
    {
        ResetAndExit::SetUp();
        ASSERT_NO_FATAL_FAILURE(start());
        InstallDataFolderGuards();
        gone = app.path(QStringLiteral("dados-removidos"));
        ASSERT_TRUE(QDir().mkpath(gone));
        SetWorkingCopyRoot(gone);
        AppDir = DataDir = HomeDir = gone;
        ASSERT_TRUE(QDir(gone).removeRecursively());
    }
    void TearDown() override
    {
        SetWorkingCopyRoot(QString());
        ResetAndExit::TearDown();
    }
    QString gone;
};

TEST_F(DataFolderGone, ACommandSaysWhichFolderIsMissingAndDoesNotRun)
{
    Form11->Hide();
    // "Seleciona Arquivo", which would show the data chooser.
    button("SpeedButton1")->UserClick();
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(shownMessages()[0].startsWith(QStringLiteral("A pasta de dados ") + gone +
                                              QStringLiteral(" não existe mais")))
        << shownMessages()[0].toStdString();
    EXPECT_FALSE(Form11->Visible());
    EXPECT_FALSE(vcl::Application->CommandAllowed(item("Estatsticas1")));
    ASSERT_EQ(shownMessages().size(), 2);
    // What fails then was no command (the toolbar coming to the front): no
    // box, which would come back with the window each time.
    vcl::Application->HandleException(win::EInOutError(QStringLiteral("Nome de arquivo inválido"), 3));
    EXPECT_EQ(shownMessages().size(), 2) << shownMessages().join('\n').toStdString();
}

TEST_F(ResetAndExit, AFailureWithTheDataSetsFolderGoneNamesTheFolder)
{
    start();
    InstallDataFolderGuards();
    DataDir = app.path(QStringLiteral("conjunto-removido"));
    vcl::Application->HandleException(win::EInOutError(QStringLiteral("Nome de arquivo inválido"), 3));
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(shownMessages()[0].startsWith(QStringLiteral("A pasta ") + DataDir +
                                              QStringLiteral(" não existe mais")))
        << shownMessages()[0].toStdString();
    EXPECT_FALSE(shownMessages()[0].contains(QStringLiteral("Nome de arquivo inválido")));
}

TEST_F(DataFolderGone, SaidaEndsTheProgramWithItsOwnFilesGone)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString own = elsewhere.path() + QStringLiteral("/copia.kml");
    ASSERT_TRUE(WriteWholeBytes(own, "<kml/>", nullptr, WholeFileRole::WorkingCopy));
    ASSERT_TRUE(vcl::Application->CommandAllowed(item("Sadai1")));
    ASSERT_NO_THROW(item("Sadai1")->Click());
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
}

TEST_F(DataFolderGone, TheToolbarsCloseBoxEndsTheProgram)
{
    ASSERT_NO_THROW(Form1->Close());
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
}

} // namespace
} // namespace census::test
