// The shell's outside roads on screen (offscreen platform) on the demo data:
// the profile page of a clicked municipality, the about box from the menu,
// a tutorial chosen and played, and pictures of the update windows, the
// tutorials, the about box and the globe-viewer host.
#include "demo_screen_fixture.h"

#include "common/SharedState.h"
#include "common/WebAddresses.h"
#include "output/Unit70.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "start/Unit23.h"
#include "start/Unit43.h"
#include "help/Unit44.h"
#include "help/tutorial.h"

#include <win/drives.h>
#include <win/launcher.h>
#include <win/media.h>

#include <QComboBox>
#include <QTimer>
#include <QToolButton>

namespace census::test {
namespace {

#ifdef DEMO_DATA_PROGRAM
// Runs the program with recorders in place of the launcher and the media service, so a test can
// read which page or film was asked for without a browser or player starting.
class OutsideRoadsOnScreen : public DemoScreenTest {
protected:
    void SetUp() override
    {
        startProgram();
        win::setLauncher(&launcher);
        win::setMediaService(&media);
    }
    // The recorders are members of this fixture and were handed over by address, so they are
    // withdrawn before the object goes away.
    void TearDown() override
    {
        win::setLauncher(nullptr);
        win::setMediaService(nullptr);
        DemoScreenTest::TearDown();
    }
    // Shows a window and checks its caption and size on screen.
    static void expectShown(vcl::TForm* form, const QString& caption, int width, int height)
    {
        ASSERT_TRUE(form->Visible()) << form->Name.toStdString();
        EXPECT_EQ(form->Widget()->windowTitle(), caption);
        EXPECT_EQ(form->Width(), width) << form->Name.toStdString();
        EXPECT_EQ(form->Height(), height) << form->Name.toStdString();
    }
    // GoogleTest builds a new fixture for each test, so both recorders start out empty.
    win::RecordingLauncher launcher;
    win::RecordingMediaService media;
};

TEST_F(OutsideRoadsOnScreen, TheProfilePageOfAClickedMunicipality)
{
    maplt::TMapLT* map = showMap();
    auto layer = map->Layers.Item(BaseFileName);
    ASSERT_TRUE(layer);
    // A municipality whose centre the map finds again under the pointer.
    std::optional<QPoint> at;
    QString code;
    // Trying every seventh feature is enough, as any one that passes both checks below will do.
    for (int i = 0; i < layer->FeatureCount() && !at; i += 7) {
        const maplt::Feature f = layer->FeatureAt(i);
        if (map->FromMapDistance(f.Extent().Width()) < 8) continue;
        // The centre of a bounding box can lie outside its own shape or inside a neighbour, and a
        // click there would open another municipality's page.
        if (layer->IdentifyFeature(f.Extent().Center(), 0).index() != i) continue;
        // The point is in screen coordinates, so the map must not be moved or zoomed between here
        // and the click.
        at = map->FromMapPoint(f.Extent().Center()).toPoint();
        code = layer->Values(f).Item(2);
    }
    ASSERT_TRUE(at);
    click(toolbarButton(ToolbarButton::WebProfilePage));
    // The tool has to be down before the map is clicked, since the click is meant to act through
    // it.
    ASSERT_TRUE(toolbarButton(ToolbarButton::WebProfilePage)->Down());
    QTest::mouseClick(map->Widget(), Qt::LeftButton, {}, *at);
    pump();
    // Comparing with a list of one also proves that no second page was opened.
    EXPECT_EQ(launcher.opened, QStringList{webAddresses.MunicipalityPageAddress + code.left(7)});
}

TEST_F(OutsideRoadsOnScreen, AboutFromTheMenu)
{
    ASSERT_TRUE(chooseMenu(Form1, QStringLiteral("Sobre")));
    // The form's own size is passed in, so the comparison that counts here is the caption,
    // trailing blank included.
    expectShown(Form44, QStringLiteral("Sobre VIRDANTEX "), Form44->Width(), Form44->Height());
    EXPECT_TRUE(widgetOf<QWidget>(Form44->Label1)->isVisible());
    save(Form44->GetFormImage(), "about.png");
    click(Form44->Button1);
    EXPECT_FALSE(Form44->Visible());
}

TEST_F(OutsideRoadsOnScreen, ATutorialChosenAndPlayed)
{
    QTemporaryDir cd;
    QDir().mkpath(cd.filePath(QStringLiteral("tutorial")));
    // The drive table outlives this test, so it is copied before the temporary folder is added as
    // a CD drive.
    const std::vector<win::Drive> saved = win::drives();
    win::addDrive(QLatin1Char('R'), cd.path(), win::DRIVE_CDROM);
    bool driven = false;
    // The steps are queued before the button is clicked, because they run from events handled
    // inside that click, while the window is open. The flag is set ahead of the assertions and
    // tells only that the steps were started.
    QTimer::singleShot(0, [&] {
        pump();
        driven = true;
        auto* combo = widgetOf<QComboBox>(demo1->ComboBox1);
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->count(), 20);
        // The user picks "Grava Cartograma" and presses play.
        combo->setCurrentIndex(13);
        // Qt sends this signal only for a user's choice, not for setCurrentIndex, so the test
        // emits it itself.
        emit combo->activated(13);
        pump();
        EXPECT_EQ(demo1->ComboBox1->ItemIndex(), 13);
        QToolButton* play = nullptr;
        // The play button is recognised by its triangle character.
        for (QToolButton* b : demo1->MediaPlayer1->Widget()->findChildren<QToolButton*>())
            if (b->text() == QStringLiteral("\u25B6")) play = b;
        ASSERT_TRUE(play);
        QTest::mouseClick(play, Qt::LeftButton);
        pump();
        save(demo1->GetFormImage(), "tutorials.png");
        EXPECT_EQ(demo1->Widget()->windowTitle(), QStringLiteral("Tutorial do Sistema"));
        EXPECT_EQ(demo1->Panel1->Width(), 628);
        EXPECT_EQ(demo1->Panel1->Height(), 472);
        demo1->Close();
    });
    click(toolbarButton(ToolbarButton::Tutorial));
    // The drives are put back before the next fatal assertion, which could otherwise leave drive R
    // to later tests.
    win::clearDrives();
    for (const win::Drive& d : saved) win::addDrive(d.letter, d.root, d.type);
    ASSERT_TRUE(driven);
    EXPECT_FALSE(demo1->Visible());
    // No film exists in the folder; the recorder's note of the open command, with the drive letter
    // and file name, is what counts.
    EXPECT_TRUE(media.calls.contains(QStringLiteral("open R:\\tutorial\\Grava_cartograma.avi")))
        << media.calls.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts->Texts().isEmpty()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(OutsideRoadsOnScreen, TheUpdateAndHostWindowsLookRight)
{
    // The windows are shown one after another, each pumped before it is measured and closed before
    // the next.
    Form23->Show();
    pump();
    expectShown(Form23, QStringLiteral("Atualização"), 293, 285);
    EXPECT_EQ(widgetOf<QWidget>(Form23->Button1)->toolTip(), QStringLiteral("Confirma Atualização"));
    EXPECT_FALSE(Form23->Panel2->Visible());
    save(Form23->GetFormImage(), "local-update.png");
    Form23->Close();

    Form43->Show();
    pump();
    expectShown(Form43, QStringLiteral("Velquara - Instituto de Estatística e Cartografia - VIRDANTEX"), 456,
                280);
    EXPECT_FALSE(Form43->FileListBox1->Enabled());
    save(Form43->GetFormImage(), "remote-update.png");
    Form43->Close();

    // The host shows itself only while it holds a viewer's window.
    ViewerWindow = 1;
    // The number set above only has to differ from zero, and it must be in place before the form
    // is shown.
    Form70->Show();
    pump();
    expectShown(Form70, QStringLiteral("Trivok Nuvra"), 937, 697);
    EXPECT_EQ(Form70->Panel1->Width(), Form70->ClientWidth());
    save(Form70->GetFormImage(), "globe-viewer-host.png");
    ViewerWindow = 0;
    // The handler is called directly, after the window number is cleared, and the form then hides.
    // Clearing it also leaves the shared variable at zero for later tests.
    Form70->Panel1Click(Form70->Panel1);
    EXPECT_FALSE(Form70->Visible());
}
#endif

} // namespace
} // namespace census::test
