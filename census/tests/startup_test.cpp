// Program start-up: the display check, the start sequence and what it shows.
#include "window_fixture.h"

#include "chooser/Unit11.h"
#include "output/Unit70.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "start/Unit21.h"
#include "layers/Unit32.h"
#include "start/Unit49.h"
#include "shell/Unit7.h"
#include "start/inicio.h"
#include "start/tela1.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include <win/drives.h>
#include <win/media.h>

namespace census::test {
namespace {

using StartUp = ProgramTest;

// Each case sets a resolution and width, creates the windows and then looks at three results:
// whether creation finished, whether the splash came up, and whether the program asked to end.
TEST_F(StartUp, DisplayCheckAcceptsAndRefusesScreens)
{
    struct Case {
        int ppi, width;
        bool created; // every window was created
        bool splashShown;
        const char* message;
    };
    // The first case is refused by its resolution while the windows are still being made. The
    // second gets all its windows and is refused only afterwards, by width. The pair 762 and 763
    // pins the width limit to one pixel.
    const Case cases[] = {
        {120, 1024, false, false,
         "Configurar tamanho de fonte para fontes pequenas no painel de controle, video."},
        {96, 762, true, false,
         "Configurar área de tela para (800 X 600) ou (1024 X 768) no painel de controle, video."},
        {96, 763, true, true, nullptr},
        {96, 1280, true, true, nullptr},
    };
    for (const Case& c : cases) {
        // The first two cases leave the application terminated and the third expects it running,
        // so every case needs a fresh application and its own scripted prompts.
        vcl::ResetApplication();
        prompts = vcl::useScriptedPrompts();
        // The screen has to be set before the windows are created, since the 120 ppi case expects
        // creation itself to stop.
        vcl::Screen->SetPixelsPerInch(c.ppi);
        vcl::Screen->SetSize(c.width, 768);
        EXPECT_EQ(createWindows(), c.created) << c.width;
        // Both sides are truth values, so a refused creation must also end with a count other than
        // 81.
        EXPECT_EQ(vcl::Screen->FormCount() == 81, c.created) << c.width;
        // After a refused creation the windows may not exist. The guard here and the short circuit
        // in the next line keep Form21 and Form22 from being touched then.
        if (c.created) Form21->Show();
        EXPECT_EQ(c.created && Form22->Visible(), c.splashShown) << c.width;
        if (c.message) {
            EXPECT_TRUE(messages().contains(QString::fromUtf8(c.message))) << c.width;
        }
        // A case with a message must end the program and one without must leave it running; at
        // width 762 this holds although all windows exist.
        EXPECT_EQ(vcl::Application->Terminated(), c.message != nullptr) << c.width;
    }
}

TEST_F(StartUp, StartSequenceShowsToolbarChooserAndMap)
{
    ASSERT_TRUE(createWindows());
    // Showing Form21 brings up the splash, and the click on the splash's panel then runs the rest
    // of the start. The handler is called directly, so no event loop is needed.
    Form21->Show();
    Form22->Panel1Click(Form22);
    EXPECT_TRUE(Form1->Visible());
    EXPECT_TRUE(Form11->Visible());
    EXPECT_TRUE(Form7->Visible());
    EXPECT_FALSE(Form5->Visible());
    EXPECT_FALSE(Form49->Visible());
    EXPECT_FALSE(Form21->Visible());
    // Three windows are visible by now, and the map window must be the one left active.
    EXPECT_EQ(vcl::Screen->ActiveForm(), Form7);
    EXPECT_EQ(ThemeTabIndex, 95);
    EXPECT_EQ(ThemeChooserUsed, 1);
    EXPECT_EQ(AppDir, win::GetCurrentDir()); // the chooser's first action
    EXPECT_EQ(DataDir, StartDir);
    EXPECT_EQ(LevelBaseName, QStringLiteral("ini_municipio"));
    EXPECT_EQ(SourceNoteFile, QStringLiteral("\\ini_municipio.fonte.txt"));
    // Fatal on a wrong count, because the next line reads the first entry and would have none to
    // read in an empty list.
    ASSERT_EQ(Form32->ListBox1->Items()->Count(), 1);
    EXPECT_EQ(Form32->ListBox1->Items()->Strings(0), DataDir + QStringLiteral("\\ini_municipio.shp"));
    // The base layer is drawn, and the notes of the base are in their boxes.
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Name(), QStringLiteral("ini_municipio"));
    EXPECT_EQ(Form7->Memo2->Lines()->Text().trimmed(), QStringLiteral("Fonte: VELQ, teste"));
    EXPECT_EQ(Form1->Memo2->Lines()->Text().trimmed(), QStringLiteral("Nota do teste"));
    EXPECT_FALSE(messages().contains(QStringLiteral("Os dados não foram instalados no seu disco rígido - "
                                                    "Favor direcionar para a sua unidade de CD_ROM")));
}

TEST_F(StartUp, MissingDataFolderIsToldAndTheStartEnds)
{
    // The folder goes before the windows are made, so no step of the start can have read from it.
    QDir(app.bases).removeRecursively();
    ASSERT_TRUE(createWindows());
    Form22->Panel1Click(Form22);
    EXPECT_TRUE(messages().contains(QStringLiteral("Os dados não foram instalados no seu disco rígido - "
                                                   "Favor direcionar para a sua unidade de CD_ROM")));
    // The message about the data does not keep the map window from being shown.
    EXPECT_TRUE(Form7->Visible());
}

TEST_F(StartUp, MissingIntroAndVariableNamesAreToldAndTheStartGoesOn)
{
    // The variable names are read while the windows are created, so the file must be gone before
    // that. The list then stays empty instead of holding its three names.
    QFile::remove(app.path(QStringLiteral("var_Brasilmunicipio.txt")));
    ASSERT_TRUE(createWindows());
    EXPECT_NE(Form70, nullptr); // the last window was created
    EXPECT_EQ(Form1->ListBox4->Items()->Count(), 0);
    Form21->Show();
    EXPECT_TRUE(Form22->Visible());
    // The flag is set even though the intro file is missing, so it records that the step was
    // passed and not that a film was seen.
    EXPECT_EQ(IntroPlayed, 1);
    Form22->Panel1Click(Form22);
    EXPECT_TRUE(Form7->Visible());
    // Read once at the end, so the counts of one below cover creation, splash and click together;
    // a file reported again at a later step would give 2.
    const QStringList shown = messages();
    EXPECT_EQ(shown.filter(QStringLiteral("var_Brasilmunicipio.txt")).size(), 1)
        << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shown.filter(QStringLiteral("velqjce.avi")).size(), 1)
        << shown.join(QLatin1Char('|')).toStdString();
}

TEST_F(StartUp, AnIntroThatNoPlayerShowsLeavesTheSplashWithoutAMessage)
{
    // The intro is there, but the system has no program to show it.
    QFile intro(app.path(QStringLiteral("velqjce.avi")));
    // An empty file is enough: the recording service plays nothing, and only the file's presence
    // matters here.
    ASSERT_TRUE(intro.open(QIODevice::WriteOnly));
    intro.close();
    win::RecordingMediaService media;
    media.playStatus = win::MediaStatus::PlayerMissing;
    win::setMediaService(&media);
    // Used as a scope guard and not as an owner: the deleter ignores its argument and only takes
    // the service out again, also when an ASSERT leaves the test early. It is declared after the
    // service, so it runs while that object still exists.
    const std::unique_ptr<win::MediaService, void (*)(win::MediaService*)> restore(
        &media, [](win::MediaService*) { win::setMediaService(nullptr); });
    ASSERT_TRUE(createWindows());
    Form21->Show();
    EXPECT_TRUE(Form22->Visible());
    EXPECT_EQ(media.calls.filter(QStringLiteral("velqjce.avi")).size(), 1)
        << media.calls.join(' ').toStdString();
    EXPECT_TRUE(media.calls.contains(QStringLiteral("play")));
    // The hand cursor shows that the splash still waits for a click after the failed play.
    EXPECT_EQ(Form22->Panel1->Cursor(), vcl::crHandPoint);
    Form22->Panel1Click(Form22);
    EXPECT_TRUE(Form7->Visible());
    EXPECT_TRUE(messages().filter(QStringLiteral("vídeo")).isEmpty()) << messages().join('|').toStdString();
}

TEST_F(StartUp, ToolbarCreationLoadsTheMunicipalVariableNames)
{
    // Nothing is shown or clicked in this test; the names, sizes and positions below all result
    // from creating the windows.
    ASSERT_TRUE(createWindows());
    ASSERT_EQ(Form1->ListBox4->Items()->Count(), 3);
    EXPECT_EQ(Form1->ListBox4->Items()->Strings(2), QStringLiteral("Área"));
    EXPECT_EQ(Form1->Width(), vcl::Screen->Width());
    EXPECT_EQ(Form1->Top(), 0);
    EXPECT_FALSE(Form1->TodosMesorregiesdedeterminadasUnidadesdaFederao1->Enabled());
    // The controls are laid out from the right edge leftwards with gaps of 6. On a toolbar 1000
    // wide Edit8 ends at 994; if it is 100 wide it starts at 894, and Label11 has to end at 888.
    EXPECT_EQ(Form1->Edit8->Left() + Form1->Edit8->Width(), Form1->MapToolbar->Width() - 6);
    EXPECT_EQ(Form1->Label11->Left() + Form1->Label11->Width(), Form1->Edit8->Left() - 6);
    EXPECT_EQ(Form1->Edit5->Left() + Form1->Edit5->Width(), Form1->Label11->Left() - 6);
}

} // namespace
} // namespace census::test

namespace census::test {
namespace {

TEST_F(StartUp, StartMenuFindsTheSynopsisDrive)
{
    QTemporaryDir cd;
    QDir().mkpath(cd.path() + QStringLiteral("/VELQ/SINOPSE"));
    // The drive table is shared by the whole test program, so it is emptied before use and again
    // at the end.
    win::clearDrives();
    win::addDrive(QLatin1Char('C'), QStringLiteral("/"), win::DRIVE_FIXED);
    win::addDrive(QLatin1Char('E'), cd.path(), win::DRIVE_CDROM);
    ASSERT_TRUE(createWindows());
    Form5->Show();
    EXPECT_EQ(BaseDriveFound, 1);
    // The drive was added as a capital E, but the combo box reports its letter in lower case.
    EXPECT_EQ(Form5->DriveComboBox1->Drive(), QLatin1Char('e'));
    EXPECT_FALSE(messages().contains(QStringLiteral("DRIVE VAZIO OU DRIVE ESPECIFICADO INCORRETO ")));

    // With a drive chosen for updates no drive is examined.
    Form5->Hide();
    // The first show left the flag at 1. Without this reset the second show could not be seen to
    // leave it alone.
    BaseDriveFound = 0;
    UpdateDriveChosen = 1;
    Form5->Show();
    EXPECT_EQ(BaseDriveFound, 0);
    // The CD drive is still in the table here, so the message comes from skipping the search and
    // not from a drive that has gone.
    EXPECT_TRUE(messages().contains(QStringLiteral("DRIVE VAZIO OU DRIVE ESPECIFICADO INCORRETO ")));
    win::clearDrives();
}

// The start menu's picture fills its window: drawn at the stretched image's
// size when the menu shows, not blank.
TEST_F(StartUp, TheStartMenuShowsItsPictureOverTheWholeWindow)
{
    ASSERT_TRUE(createWindows());
    Form5->Show();
    vcl::TImage* image = Form5->Image1;
    // The image may reach beyond the window but must not leave a strip uncovered, hence
    // inequalities on all four sides.
    EXPECT_LE(image->Left(), 0);
    EXPECT_LE(image->Top(), 0);
    EXPECT_GE(image->Left() + image->Width(), Form5->ClientWidth());
    EXPECT_GE(image->Top() + image->Height(), Form5->ClientHeight());
    const vcl::TGraphic* picture = image->Picture()->Graphic();
    ASSERT_TRUE(picture && !picture->Empty());
    EXPECT_EQ(picture->Width(), image->Width());
    EXPECT_EQ(picture->Height(), image->Height());
    const QImage drawn = picture->image();
    // Every eighth pixel in both directions is sampled; a picture of 800 by 600 gives 100 by 75,
    // or 7500 samples. More than 100 different colours among them rule out a blank or flat
    // picture.
    QSet<QRgb> colours;
    for (int y = 0; y < drawn.height(); y += 8)
        for (int x = 0; x < drawn.width(); x += 8) colours.insert(drawn.pixel(x, y));
    EXPECT_GT(colours.size(), 100);
}

TEST_F(StartUp, ThemesPutTheBaseLayerBackAfterAConsultation)
{
    ASSERT_TRUE(createWindows());
    Form22->Panel1Click(Form22);
    // With the layers cleared first, a layer found after the click can only have been put back by
    // it.
    Form7->MapLT1->Layers.Clear();
    Form7->Panel2->SetVisible(true);
    VariableSource = 3;
    Form5->Temas1Click(Form5);
    EXPECT_EQ(VariableSource, 0);
    EXPECT_FALSE(Form7->Panel2->Visible());
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Name(), QStringLiteral("ini_municipio"));
    EXPECT_FALSE(toolbarButton(ToolbarButton::Statistics)->Enabled());

    // Without a consultation the layers stay as they are.
    Form7->MapLT1->Layers.Clear();
    // The first click left VariableSource at 0 and Panel2 hidden, so this one finds no
    // consultation to end and must not load the base layer.
    Form5->Temas1Click(Form5);
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), 0);
}

} // namespace
} // namespace census::test
