#include "shell_fixture.h"
#include "volantra/DialogRunner.h"
#include "volantra/Volantra.h"
#include "volantra/VolantraStartDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace shell_test;

namespace {

// Answers the dialogs as a user would, with the action the test gives.
struct ScriptedRunner : DialogRunner {
    int run(QDialog& dialog) override
    {
        ++runs;
        last = &dialog;
        dialog.show();
        return answer ? answer(dialog) : int(QDialog::Rejected);
    }

    int runs = 0;
    QDialog* last = nullptr;
    std::function<int(QDialog&)> answer;
};

class SimulatorDialogTest : public ::testing::Test {
protected:
    SimulatorDialogTest() { setDialogRunner(&runner); }
    ~SimulatorDialogTest() override { setDialogRunner(nullptr); }

    ShellEnvironment env;
    HostModules host;
    ScriptedRunner runner;
    nuvra::vorn::RecordingEngine engine;
    Volantra sim{&engine};
};

} // namespace

TEST_F(SimulatorDialogTest, TheHiddenWordInCapitalsEnablesTheSimulatorAndShowsTheStartDialog)
{
    engine.windowText = "https://nuvra.example";
    EXPECT_TRUE(sim.checkText("Please try QUORVANDEX here"));
    EXPECT_TRUE(sim.isEnabled());
    EXPECT_EQ(env.userSetting("Volantra/IsEnabled").toBool(), true);
    EXPECT_EQ(host.application()->calls, QStringList({"menu 1 true"}));
    ASSERT_EQ(runner.runs, 1);
    VolantraStartDlg* dialog = sim.getStartDialog();
    ASSERT_EQ(runner.last, dialog);
    EXPECT_EQ(dialog->comboAirport->count(), 3);
    EXPECT_EQ(dialog->comboAirport->currentIndex(), 1); // default_location
    EXPECT_TRUE(dialog->radioPosCurView->isChecked());  // no location preselected
    EXPECT_EQ(sim.getAppText(), "https://nuvra.example");
    EXPECT_EQ(host.navigation()->calls, QStringList({"reset"}));

    EXPECT_FALSE(sim.checkText("QUORVANDEX again"));
    EXPECT_EQ(runner.runs, 1);
}

TEST_F(SimulatorDialogTest, TextWithoutTheWordChangesNothing)
{
    EXPECT_FALSE(sim.checkText("quorvande x"));
    EXPECT_FALSE(sim.isEnabled());
    EXPECT_EQ(runner.runs, 0);
    EXPECT_FALSE(env.userSetting("Volantra/IsEnabled").isValid());
}

TEST_F(SimulatorDialogTest, TheUnlockWordIsAUserSetting)
{
    EXPECT_EQ(Volantra::unlockWord(), "quorvandex");
    env.setUserSetting("Volantra/UnlockWord", "skylark");
    EXPECT_FALSE(sim.checkText("QUORVANDEX"));
    EXPECT_TRUE(sim.checkText("a SkyLark sang"));
    EXPECT_TRUE(sim.isEnabled());
}

TEST_F(SimulatorDialogTest, AnEmptyUnlockWordUnlocksNothing)
{
    env.setUserSetting("Volantra/UnlockWord", "  ");
    EXPECT_FALSE(sim.checkText("  "));
    EXPECT_FALSE(sim.checkText("anything"));
    EXPECT_FALSE(sim.isEnabled());
}

TEST_F(SimulatorDialogTest, ThePreselectedAirportIsShownAndTheDialogIsKeptWithItsChoices)
{
    runner.answer = [](QDialog& d) {
        auto& dialog = static_cast<VolantraStartDlg&>(d);
        QTest::mouseClick(dialog.radioPlaneSR22, Qt::LeftButton, Qt::NoModifier,
                          QPoint(6, dialog.radioPlaneSR22->height() / 2));
        QTest::mouseClick(dialog.buttonStart, Qt::LeftButton);
        return dialog.result();
    };
    sim.enter(0, 2);
    VolantraStartDlg* dialog = sim.getStartDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->radioPosAirport->isChecked());
    EXPECT_EQ(dialog->comboAirport->currentIndex(), 2);

    runner.answer = nullptr;
    sim.enter(0, -1);
    EXPECT_EQ(sim.getStartDialog(), dialog);
    EXPECT_EQ(runner.runs, 2);
    EXPECT_TRUE(dialog->radioPlaneSR22->isChecked());
    EXPECT_EQ(dialog->comboAirport->currentIndex(), 2);
}

TEST_F(SimulatorDialogTest, HelpInTheStartDialogOpensTheSimulatorsHelpPage)
{
    engine.windowText = "https://nuvra.example";
    runner.answer = [](QDialog& d) {
        QTest::mouseClick(static_cast<VolantraStartDlg&>(d).buttonHelp, Qt::LeftButton);
        return d.result();
    };
    sim.enter(0, -1);
    EXPECT_EQ(nuvra::System::launchedUrls(), QStringList{"https://nuvra.example/shortcuts.html"});
    EXPECT_FALSE(sim.getStartDialog()->isVisible());
}

TEST_F(SimulatorDialogTest, AnUnavailableSimulatorShowsNoDialog)
{
    sim.setAvailable(false);
    sim.enter(0, -1);
    EXPECT_EQ(runner.runs, 0);
    EXPECT_EQ(sim.getStartDialog(), nullptr);
}
