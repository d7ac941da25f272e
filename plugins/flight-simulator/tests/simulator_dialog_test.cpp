/*
 * Drives the way into the simulator as a user or the host would: by the unlock word, by the start
 * dialog, or by a direct request through enter. A scripted runner takes the place of the dialog's
 * event loop, clicks real widgets and returns the result, after which the tests look at the start
 * position, the chosen aircraft, the statistics and the calls recorded by the host modules. Choice
 * 0 asks for the dialog, while 1, 2 and 3 start from the view, the last position and an airport
 * without showing it. The second argument of enter is the airport row to preselect, -1 for none.
 */
#include "shell_fixture.h"
#include "volantra/DialogRunner.h"
#include "volantra/Volantra.h"
#include "volantra/VolantraStartDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <iterator>

using namespace shell_test;

// Answers the dialogs as a user would, with the action the test gives.
struct ScriptedRunner : DialogRunner {
    // Shows the dialog without an event loop of its own and lets the answer act on it at once.
    // With no answer set the dialog counts as cancelled, which is the default for tests that only
    // look at its contents.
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
    // The runner is registered once the members exist and withdrawn in the destructor body, before
    // they are destroyed, so the pointer held by the program does not outlive it.
    SimulatorDialogTest() { setDialogRunner(&runner); }
    ~SimulatorDialogTest() override { setDialogRunner(nullptr); }

    // The SR22 flown from the default airport and left: a flight saved whole.
    void saveAFlight()
    {
        // A separate simulator flies and saves, so the fixture's own one has loaded no aircraft
        // when the test begins. What the two share is the settings file, the singletons and the
        // engine.
        Volantra pilot{&engine};
        ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("SR22"));
        pilot.activate();
        nuvra::Mat4d view;
        pilot.update(view);
        pilot.leave(true);
        ASSERT_EQ(env.userSetting("Volantra/SavedState/Configuration").toString(), "SR22");
    }

    ShellEnvironment env;
    HostModules host;
    ScriptedRunner runner;
    nuvra::vorn::RecordingEngine engine;
    Volantra sim{&engine};
};

TEST_F(SimulatorDialogTest, TheHiddenWordInCapitalsEnablesTheSimulatorAndShowsTheStartDialog)
{
    engine.windowText = "https://nuvra.example";
    EXPECT_TRUE(sim.checkText("Please try QUORVANDEX here"));
    EXPECT_TRUE(sim.isEnabled());
    EXPECT_EQ(env.userSetting("Volantra/IsEnabled").toBool(), true);
    // The menu call shows that the host was told of the unlocking, and the user setting above that
    // it is kept for later runs.
    EXPECT_EQ(host.application()->calls, QStringList({"menu 1 true"}));
    ASSERT_EQ(runner.runs, 1);
    VolantraStartDlg* dialog = sim.getStartDialog();
    ASSERT_EQ(runner.last, dialog);
    EXPECT_EQ(dialog->comboAirport->count(), 3);
    EXPECT_EQ(dialog->comboAirport->currentIndex(), 1); // default_location
    EXPECT_TRUE(dialog->radioPosCurView->isChecked());  // no location preselected
    EXPECT_EQ(sim.getAppText(), "https://nuvra.example");
    EXPECT_EQ(host.navigation()->calls, QStringList({"reset"}));

    // Once the simulator is enabled the word has no further effect: the text is not taken and no
    // second dialog appears.
    EXPECT_FALSE(sim.checkText("QUORVANDEX again"));
    EXPECT_EQ(runner.runs, 1);
}

TEST_F(SimulatorDialogTest, TextWithoutTheWordChangesNothing)
{
    // A blank splits the word before its last letter, so a near match must not unlock.
    EXPECT_FALSE(sim.checkText("quorvande x"));
    EXPECT_FALSE(sim.isEnabled());
    EXPECT_EQ(runner.runs, 0);
    EXPECT_FALSE(env.userSetting("Volantra/IsEnabled").isValid());
}

TEST_F(SimulatorDialogTest, TheUnlockWordIsAUserSetting)
{
    EXPECT_EQ(Volantra::unlockWord(), "quorvandex");
    // The setting changes after sim was built and still takes effect, so the word is read when a
    // text is checked. It replaces the default word rather than adding to it.
    env.setUserSetting("Volantra/UnlockWord", "skylark");
    EXPECT_FALSE(sim.checkText("QUORVANDEX"));
    EXPECT_TRUE(sim.checkText("a SkyLark sang"));
    EXPECT_TRUE(sim.isEnabled());
}

TEST_F(SimulatorDialogTest, AnEmptyUnlockWordUnlocksNothing)
{
    // A setting of blanks counts as no word. The first text equals the setting and would match in
    // a plain search, but must not.
    env.setUserSetting("Volantra/UnlockWord", "  ");
    EXPECT_FALSE(sim.checkText("  "));
    EXPECT_FALSE(sim.checkText("anything"));
    EXPECT_FALSE(sim.isEnabled());
}

TEST_F(SimulatorDialogTest, ThePreselectedAirportIsShownAndTheDialogIsKeptWithItsChoices)
{
    runner.answer = [](QDialog& d) {
        auto& dialog = static_cast<VolantraStartDlg&>(d);
        // The click is aimed near the left edge, at the button's indicator. A radio button reacts
        // only on its indicator and label, so the default, the centre of the widget, can miss when
        // the widget is wider than its text.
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

    // The second opening is cancelled and preselects nothing, so what the dialog shows now are the
    // choices kept from the first: the SR22 and row 2. The first entry did not make the simulator
    // active, or this call would leave it instead.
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
    // The address is the window text followed by keyboard_shortcuts_url from the sample master
    // configuration, '/shortcuts.html'.
    EXPECT_EQ(nuvra::System::launchedUrls(), QStringList{"https://nuvra.example/shortcuts.html"});
    EXPECT_FALSE(sim.getStartDialog()->isVisible());
}

TEST_F(SimulatorDialogTest, AnUnavailableSimulatorShowsNoDialog)
{
    sim.setAvailable(false);
    sim.enter(0, -1);
    EXPECT_EQ(runner.runs, 0);
    // The dialog is not even created, not merely left unshown.
    EXPECT_EQ(sim.getStartDialog(), nullptr);
}

namespace {

// Clicks a radio button or check box as a user would.
void click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

// Accepts the dialog after choosing an aircraft and a start.
std::function<int(QDialog&)> choose(QRadioButton* VolantraStartDlg::*aircraft,
                                    QRadioButton* VolantraStartDlg::*position)
{
    // The buttons are named by pointers to members because the dialog does not exist yet when the
    // script is written. They are resolved against the dialog that the runner is given.
    return [aircraft, position](QDialog& d) {
        auto& dialog = static_cast<VolantraStartDlg&>(d);
        click(dialog.*aircraft);
        click(dialog.*position);
        QTest::mouseClick(dialog.buttonStart, Qt::LeftButton);
        return dialog.result();
    };
}

} // namespace

// A master file the simulator refused is said with its reason when a flight
// is asked for, before any dialog; no other message stands in for it. Every
// request in one run says it again, whichever start it asks for.
TEST_F(SimulatorDialogTest, ARefusedMasterFileIsSaidWithItsReasonAndNoDialogIsShown)
{
    QByteArray text = sampleMasterConfig();
    // The value 1e-9 lies below the smallest step allowed, 0.0001. The key stands on the fifth
    // line of the sample text, which is the line number the message must give.
    text.replace("dt = 0.01", "dt = 1e-9");
    env.write("volantra.ini", text);
    // Drops a configuration that may already be loaded from the valid file, so that the next use
    // reads the changed one.
    MasterConfig::DeleteSingleton();
    runner.answer = choose(&VolantraStartDlg::radioPlaneSR22, &VolantraStartDlg::radioPosAirport);
    const int requests[] = {0, 0, 3, 1}; // the dialog twice, an airport start, a start from the view
    for (int request : requests) sim.enter(request, -1);
    EXPECT_EQ(runner.runs, 0);
    // Four requests must give four messages, so the reason is not reported just once and then
    // dropped.
    ASSERT_EQ(env.prompt.shown.size(), std::size(requests)) << env.prompt.shown.join("\n").toStdString();
    for (const QString& shown : env.prompt.shown) {
        EXPECT_TRUE(shown.contains("master config file volantra.ini")) << shown.toStdString();
        EXPECT_TRUE(
            shown.endsWith("key dt (line 5 in " + env.folder() + "volantra.ini): should be >= 0.0001"))
            << shown.toStdString();
    }
    EXPECT_EQ(VolantraStats::GetSingleton()->enterVT.get(), 0);
}

TEST_F(SimulatorDialogTest, AnAirportStartWithoutTheDialogUsesTheDefaultLocation)
{
    const int choice = 3;
    sim.enter(choice, -1);
    EXPECT_EQ(runner.runs, 0);
    // The dialog object is there although the runner was not called: a direct start creates it
    // without showing it.
    ASSERT_NE(sim.getStartDialog(), nullptr);
    const auto* start = dynamic_cast<const PositionHeading*>(MasterConfig::GetSingleton()->startPosition());
    ASSERT_NE(start, nullptr);
    // Rows count from zero, so default_location = 1 means the second entry, Paris. The aircraft
    // checked below likewise comes from default_configuration, F16.
    const PositionHeading& paris = MasterConfig::GetSingleton()->takeoffLocations()[1].start;
    EXPECT_EQ(start->latitude, paris.latitude);
    EXPECT_EQ(start->longitude, paris.longitude);
    EXPECT_EQ(start->heading, paris.heading);
    EXPECT_EQ(MasterConfig::GetSingleton()->currentName(), "F16");
    VolantraStats* stats = VolantraStats::GetSingleton();
    EXPECT_EQ(stats->enterWithAirportVT.get(), 1);
    // The counters number the aircraft: 1 stands for the F16 and 2, in the tests below, for the
    // SR22.
    EXPECT_EQ(stats->enterWithaircraft1VT.get(), 1);
    EXPECT_EQ(stats->enterVT.get(), 1);
    EXPECT_EQ(host.navigation()->mode, Volantra::FLIGHT_NAVIGATION_MODE);
}

TEST_F(SimulatorDialogTest, WithoutASavedFlightTheLastPositionIsOfferedNoMore)
{
    saveAFlight();
    sim.enter(0, -1);
    VolantraStartDlg* dialog = sim.getStartDialog();
    EXPECT_TRUE(dialog->radioPosLastPos->isEnabled());
    // The last position is chosen on purpose before it becomes unavailable, to show that a
    // disabled button does not stay checked.
    click(dialog->radioPosLastPos);
    ASSERT_TRUE(dialog->radioPosLastPos->isChecked());

    // The crash marker written over the aircraft name makes the saved flight unusable. The dialog
    // must look at the file again on its next opening and fall back to the current view.
    env.setUserSetting("Volantra/SavedState/Configuration", "CRASH");
    sim.enter(0, -1);
    EXPECT_FALSE(dialog->radioPosLastPos->isEnabled());
    EXPECT_FALSE(dialog->radioPosLastPos->isChecked());
    EXPECT_TRUE(dialog->radioPosCurView->isChecked());
}

TEST_F(SimulatorDialogTest, ACancelledDialogLoadsNoSavedFlight)
{
    saveAFlight();
    // Flying the SR22 in saveAFlight may have left this flag set. It is cleared so that the check
    // at the end sees only what the cancelled dialog did.
    MasterConfig::GetSingleton()->configurationChanged.clear();
    sim.enter(0, -1);
    EXPECT_EQ(runner.runs, 1);
    // The dialog has to find out whether a saved flight can be offered, and it must do so without
    // loading the aircraft.
    EXPECT_EQ(sim.getIntegrator(), nullptr);
    EXPECT_FALSE(sim.isFlying());
    EXPECT_FALSE(MasterConfig::GetSingleton()->configurationChanged.take());
    EXPECT_EQ(VolantraStats::GetSingleton()->enterVT.get(), 0);
}

TEST_F(SimulatorDialogTest, TheLastPositionChosenInTheDialogStartsTheSavedFlight)
{
    saveAFlight();
    // The F16 is clicked although the SR22 was saved: with the last position the saved aircraft
    // wins, and it is also the one counted.
    runner.answer = choose(&VolantraStartDlg::radioPlaneF16, &VolantraStartDlg::radioPosLastPos);
    sim.enter(0, -1);
    EXPECT_TRUE(sim.isFlying());
    EXPECT_EQ(MasterConfig::GetSingleton()->currentName(), "SR22"); // the saved aircraft
    // A pending change of the initial state would restart the flight and throw away the restored
    // state.
    EXPECT_FALSE(MasterConfig::GetSingleton()->initialStateChanged.take());
    EXPECT_EQ(VolantraStats::GetSingleton()->enterWithLastPositionVT.get(), 1);
    EXPECT_EQ(VolantraStats::GetSingleton()->enterWithaircraft2VT.get(), 1);
}

// A saved flight whose values cannot start one (edited by hand) is not
// offered; the dialog says why once, not at every opening. Asked for
// without the dialog, it is said again and no flight is entered.
TEST_F(SimulatorDialogTest, ASavedFlightThatCannotStartIsNotOfferedAndSaysWhy)
{
    saveAFlight();
    // Four zeros give a norm of 0, below the lower limit of 0.9, so the attitude cannot be used.
    env.setUserSetting("Volantra/SavedState/RbQ0", "0");
    env.setUserSetting("Volantra/SavedState/RbQ1", "0");
    env.setUserSetting("Volantra/SavedState/RbQ2", "0");
    env.setUserSetting("Volantra/SavedState/RbQ3", "0");
    const QString said =
        "Flight Simulator|The last position in flight simulator cannot be restored: the attitude "
        "RbQ0 to RbQ3 is no unit quaternion: its norm 0 is not within 0.9 to 1.111111111.";
    sim.enter(0, -1);
    VolantraStartDlg* dialog = sim.getStartDialog();
    EXPECT_FALSE(dialog->radioPosLastPos->isEnabled());
    EXPECT_EQ(env.prompt.warned, QStringList({said}));
    // Opening the dialog again adds no warning, so the list still holds the one from the first
    // opening.
    sim.enter(0, -1);
    EXPECT_EQ(env.prompt.warned.size(), 1);

    MasterConfig::GetSingleton()->configurationChanged.clear();
    // Choice 2 asks for the last position directly. The user expects a flight this time, so the
    // reason is given again even though the dialog has already said it.
    sim.enter(2, -1);
    EXPECT_EQ(env.prompt.warned, QStringList({said, said}));
    EXPECT_FALSE(sim.isFlying());
    EXPECT_FALSE(
        MasterConfig::GetSingleton()->configurationChanged.take()); // nothing loads at the next frame
    EXPECT_EQ(VolantraStats::GetSingleton()->enterVT.get(), 0);
}

// A scripted answer can leave the airport list on a row it does not hold:
// the simulator says so and enters no flight (no entry counted, the
// navigation module not switched to the simulator's mode).
TEST_F(SimulatorDialogTest, AnAirportRowTheListDoesNotHoldEntersNoFlightAndSaysSo)
{
    runner.answer = [](QDialog& d) {
        auto& dialog = static_cast<VolantraStartDlg&>(d);
        click(dialog.radioPlaneSR22);
        click(dialog.radioPosAirport);
        // The list has rows 0 to 2, so 7 is none of them and the combo box is left without a
        // current row.
        dialog.comboAirport->setCurrentIndex(7);
        QTest::mouseClick(dialog.buttonStart, Qt::LeftButton);
        return dialog.result();
    };
    const InitialState* before = MasterConfig::GetSingleton()->startPosition();
    sim.enter(0, -1);
    ASSERT_EQ(env.prompt.shown.size(), 1);
    EXPECT_EQ(env.prompt.shown[0].toStdString(), "Flight Simulator|No airport of the list of takeoff "
                                                 "locations is chosen.  The flight does not start.");
    // The same object must still be the start position, and the SR22 clicked in the dialog must
    // not have been selected. The airport is therefore checked before anything is changed.
    EXPECT_EQ(MasterConfig::GetSingleton()->startPosition(), before);
    EXPECT_NE(MasterConfig::GetSingleton()->currentName(), "SR22");
    EXPECT_EQ(VolantraStats::GetSingleton()->enterVT.get(), 0);
    EXPECT_NE(host.navigation()->mode, Volantra::FLIGHT_NAVIGATION_MODE);
}

// A host's preselected row that the list does not hold is not taken: the
// list keeps its row.
TEST_F(SimulatorDialogTest, APreselectedRowBeyondTheListKeepsTheListsRow)
{
    sim.enter(0, 9);
    VolantraStartDlg* dialog = sim.getStartDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->comboAirport->currentIndex(), 1); // default_location
}

TEST_F(SimulatorDialogTest, AStartFromTheViewBeginsAtTheCamera)
{
    // The last four numbers hold the camera's place, 1.001 planet radii along the third axis of
    // the view. The flight model has that axis first, hence position[0] below, scaled from radii
    // to the unit of sPlanetRadius.
    engine.cameraMatrix.inline_set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1.001, 1);
    runner.answer = choose(&VolantraStartDlg::radioPlaneSR22, &VolantraStartDlg::radioPosCurView);
    sim.enter(0, -1);
    const auto* start = dynamic_cast<const SixDOF*>(MasterConfig::GetSingleton()->startPosition());
    ASSERT_NE(start, nullptr);
    EXPECT_NEAR(start->position[0], 1.001 * nuvra::System::sPlanetRadius, 1e-6);
    EXPECT_EQ(VolantraStats::GetSingleton()->enterWithCurrentViewVT.get(), 1);
    EXPECT_EQ(VolantraStats::GetSingleton()->enterWithaircraft2VT.get(), 1);
    EXPECT_EQ(MasterConfig::GetSingleton()->currentName(), "SR22");
}

TEST_F(SimulatorDialogTest, WhileActiveOnlyChoiceZeroLeaves)
{
    ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("F16"));
    sim.activate();
    // A request for a start is ignored while the simulator is active. The missing Configuration
    // entry proves that it did not leave either, since leaving would have saved the flight.
    sim.enter(2, -1);
    EXPECT_EQ(runner.runs, 0);
    EXPECT_FALSE(env.userSetting("Volantra/SavedState/Configuration").isValid());
    // Choice 0 now means leaving: no dialog is run, and the flight is saved under its aircraft's
    // name.
    sim.enter(0, -1);
    EXPECT_EQ(runner.runs, 0);
    EXPECT_EQ(env.userSetting("Volantra/SavedState/Configuration").toString(), "F16");
}

TEST_F(SimulatorDialogTest, TheControllerFollowsTheJoystickBoxOrTheUsersPreferenceBeforeAnyDialog)
{
    host.input()->present = true;
    host.input()->joystickAvailable = true;
    host.input()->preferred = true;
    sim.enter(3, -1); // no dialog yet: the preference wins
    sim.enter(0, -1); // cancelled: the controller is left alone
    runner.answer = [](QDialog& d) {
        auto& dialog = static_cast<VolantraStartDlg&>(d);
        // The box is clicked only when checked, because a click toggles it and the script needs it
        // switched off.
        if (dialog.checkEnableJoystick->isChecked()) click(dialog.checkEnableJoystick);
        QTest::mouseClick(dialog.buttonStart, Qt::LeftButton);
        return dialog.result();
    };
    sim.enter(0, -1); // the box switched off
    // Three requests give two calls: true from the preference at the airport start, none from the
    // cancelled dialog, false from the box.
    EXPECT_EQ(host.input()->enabledCalls, std::vector<bool>({true, false}));
}
