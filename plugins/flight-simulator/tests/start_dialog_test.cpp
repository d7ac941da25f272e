/*
 * Operates the start dialog as a user would, with simulated mouse clicks and keys, and reads the
 * result from its public widgets. Usually prepare() supplies the airports and the joystick state
 * first, then the dialog is shown, clicked through and closed, and choices() is read at the end.
 * Three pieces of outside state steer it: the input module of the host, the configuration selected
 * in MasterConfig, and the help address callback. Clicks on radio buttons are sent after show(),
 * when the widgets have their final geometry.
 */
#include "shell_fixture.h"
#include "volantra/AircraftPictures.h"
#include "volantra/VolantraStartDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace shell_test;

namespace {

// The order matters, since tests name airports by row: 0 is San Francisco, 1 is Paris, 2 is
// Frankfurt.
std::vector<TakeoffLocation> threeAirports()
{
    return {{"KSFO", "San Francisco International", "28R", {}},
            {"LFPG", "Paris Charles de Gaulle", "09L", {}},
            {"EDDF", "Frankfurt", "25C", {}}};
}

// Reads the combo box texts in row order, so a single comparison covers number, order and wording
// of the entries.
QStringList entries(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

// The text a widget shows: a button's or label's text, a group's title.
QString shownText(const QWidget* w)
{
    // Push buttons, check boxes and radio buttons all derive from QAbstractButton, so one cast
    // covers them. A widget of another kind yields a marker text, which makes the comparison fail
    // with a readable message.
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    return QStringLiteral("<no text>");
}

// Clicks a radio button on its indicator, as a user aims at it.
void clickRadio(QRadioButton* radio)
{
    // A radio button accepts clicks on its indicator and label, which may be narrower than the
    // widget. The centre of a stretched button could miss both, while a point 6 pixels from the
    // left edge, at half height, lands on the indicator.
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(6, radio->height() / 2));
}

// The environment is declared before the dialog, so it exists when the dialog is constructed and
// outlives its destruction.
class StartDialogTest : public ::testing::Test {
protected:
    void clickPicture(QLabel* picture, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(picture, button, Qt::NoModifier, QPoint(50, 33));
    }

    ShellEnvironment env;
    VolantraStartDlg dialog;
};

} // namespace

TEST_F(StartDialogTest, AFreshDialogOffersTheF16FromTheCurrentViewWithoutAJoystick)
{
    EXPECT_TRUE(dialog.radioPlaneF16->isChecked());
    EXPECT_FALSE(dialog.radioPlaneSR22->isChecked());
    EXPECT_TRUE(dialog.radioPosCurView->isChecked());
    EXPECT_FALSE(dialog.radioPosAirport->isChecked());
    EXPECT_FALSE(dialog.radioPosLastPos->isChecked());
    EXPECT_FALSE(dialog.checkEnableJoystick->isEnabled());
    EXPECT_FALSE(dialog.checkEnableJoystick->isChecked());
    // isHidden() is used because the dialog has not been shown: isVisible() would be false for
    // every child here, whatever the dialog decided about the warning.
    EXPECT_FALSE(dialog.textNoJoystickWarning->isHidden());
    EXPECT_EQ(dialog.comboAirport->count(), 0);
    EXPECT_FALSE(dialog.comboAirport->isEditable());
    EXPECT_TRUE(dialog.isModal());
    EXPECT_FALSE(dialog.isSizeGripEnabled());
    EXPECT_EQ(dialog.pixmapF16->pixmap().size(), QSize(PICTURE_WIDTH, PICTURE_HEIGHT));
    EXPECT_EQ(dialog.pixmapSR22->pixmap().size(), QSize(PICTURE_WIDTH, PICTURE_HEIGHT));
    // Two different images of the same size, so a mix-up of the aircraft pictures cannot come from
    // identical data.
    EXPECT_NE(f16Picture(), sr22Picture());
}

TEST_F(StartDialogTest, EveryTextIsTheDialogsOwn)
{
    // Each pair is a widget's object name and its full text. The names are looked up with
    // findChild() below, so renaming an object in the dialog breaks this test even if the text is
    // unchanged.
    const std::vector<std::pair<const char*, const char*>> texts{
        {"buttonGroup1", "Select your aircraft"},
        {"radioPlaneF16", "F16"},
        {"textLabelF16", "Sometimes called \"Viper\", this jet fighter is able to climb straight up and "
                         "still accelerate. With "
                         "the afterburner, its turbine generates 24000 lbf of thrust for a maximum speed of "
                         "more than Mach 2."},
        {"radioPlaneSR22", "SR22"},
        {"textLabelSR22",
         "A high-performance four-seat propeller airplane. Its 310 horsepower engine lets it "
         "cruise at 156 knots and carry up to a maximum of 930 pounds of payload."},
        {"buttonGroup2", "Select your start position"},
        {"radioPosCurView", "Current View (Ctrl+A)"},
        {"radioPosAirport", "Airport"},
        {"radioPosLastPos", "Last position in flight simulator"},
        {"groupBox1", "Joystick support"},
        {"checkEnableJoystick", "Joystick enabled"},
        {"textNoJoystickWarning",
         "If Trivok Nuvra cannot detect an available joystick on your computer, this option is unavailable."},
        {"textLabel2", "Press the Help button to get a list of keyboard shortcuts."},
        {"buttonHelp", "&Help"},
        {"buttonStart", "Start Flight"},
        {"buttonCancel", "&Cancel"}};
    EXPECT_EQ(dialog.windowTitle(), "Flight Simulator");
    for (const auto& [name, text] : texts) {
        const QWidget* w = dialog.findChild<QWidget*>(name);
        // Stops the test at the first name that is not found, and prints it. The text check below
        // would otherwise report the marker text for a null widget.
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(shownText(w), text) << name;
    }
    // Qt derives a shortcut from an ampersand in a button's text, where the platform uses
    // mnemonics, and setText() replaces an earlier shortcut. F1 on "&Help" and the empty shortcut
    // on "&Cancel" therefore depend on being set after the texts.
    EXPECT_EQ(dialog.buttonHelp->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(dialog.buttonStart->shortcut().isEmpty());
    EXPECT_TRUE(dialog.buttonCancel->shortcut().isEmpty());
    EXPECT_TRUE(dialog.buttonStart->isDefault());
    EXPECT_TRUE(dialog.buttonHelp->autoDefault());
    EXPECT_TRUE(dialog.textLabelF16->wordWrap());
}

TEST_F(StartDialogTest, PrepareFillsTheAirportListOnce)
{
    dialog.prepare(threeAirports());
    // An entry is built as name, code in brackets, then runway. KSFO with runway 28R becomes "San
    // Francisco International (KSFO) - Runway 28R".
    const QStringList first{"San Francisco International (KSFO) - Runway 28R",
                            "Paris Charles de Gaulle (LFPG) - Runway 09L", "Frankfurt (EDDF) - Runway 25C"};
    EXPECT_EQ(entries(dialog.comboAirport), first);
    // The list is already filled, so this different airport is ignored: the three entries are
    // neither replaced nor extended.
    dialog.prepare({{"KJFK", "John F. Kennedy", "04L", {}}});
    EXPECT_EQ(entries(dialog.comboAirport), first);
}

TEST_F(StartDialogTest, TheJoystickBoxFollowsWhatTheInputModuleReports)
{
    dialog.prepare(threeAirports()); // no input module: stays off
    EXPECT_FALSE(dialog.checkEnableJoystick->isEnabled());

    HostModules host;
    host.input()->joystickAvailable = true;
    // The joystick has just become available, so this call enables the box, checks it and hides
    // the warning.
    dialog.prepare(threeAirports());
    EXPECT_TRUE(dialog.checkEnableJoystick->isEnabled());
    EXPECT_TRUE(dialog.checkEnableJoystick->isChecked());
    EXPECT_TRUE(dialog.textNoJoystickWarning->isHidden());

    dialog.checkEnableJoystick->setChecked(false); // the user's choice stays
    // The joystick was available before this call too, so the box is not checked anew. Only the
    // change from unavailable to available sets the check mark.
    dialog.prepare(threeAirports());
    EXPECT_FALSE(dialog.checkEnableJoystick->isChecked());

    host.input()->joystickAvailable = false;
    // Checked again by hand, so that the next call has a mark to remove when the joystick is gone.
    dialog.checkEnableJoystick->setChecked(true);
    dialog.prepare(threeAirports());
    EXPECT_FALSE(dialog.checkEnableJoystick->isEnabled());
    EXPECT_FALSE(dialog.checkEnableJoystick->isChecked());
    EXPECT_FALSE(dialog.textNoJoystickWarning->isHidden());
}

TEST_F(StartDialogTest, MovingThroughTheAirportListSelectsTheAirportStart)
{
    dialog.prepare(threeAirports());
    dialog.show();
    dialog.comboAirport->setFocus();
    // Filling an empty combo box makes row 0 current, so one press of the down key moves to row 1.
    // That move alone must switch the start position to the airport.
    QTest::keyClick(dialog.comboAirport, Qt::Key_Down);
    EXPECT_TRUE(dialog.radioPosAirport->isChecked());
    EXPECT_EQ(dialog.comboAirport->currentIndex(), 1);

    // Moves the selection away again; otherwise the check below would pass on the state left by
    // the key press.
    dialog.radioPosCurView->setChecked(true);
    // The signal is emitted directly, which stands for hovering over row 2 without opening the
    // popup.
    emit dialog.comboAirport->highlighted(2); // an entry highlighted in the open list
    EXPECT_TRUE(dialog.radioPosAirport->isChecked());
}

TEST_F(StartDialogTest, TheLastPositionKeepsTheAircraftOfThatFlight)
{
    // The configuration selected in MasterConfig decides which aircraft the last position belongs
    // to. It is set to the SR22 here because a fresh dialog has the F16 checked, so the switch is
    // visible.
    ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("SR22"));
    dialog.show();
    clickRadio(dialog.radioPosLastPos);
    ASSERT_TRUE(dialog.radioPosLastPos->isChecked());
    EXPECT_FALSE(dialog.radioPlaneF16->isEnabled());
    EXPECT_TRUE(dialog.radioPlaneSR22->isEnabled());
    EXPECT_TRUE(dialog.radioPlaneSR22->isChecked());

    // Leaving the last position frees both aircraft buttons but does not bring back the earlier
    // F16 choice: the SR22 stays checked.
    clickRadio(dialog.radioPosCurView);
    EXPECT_TRUE(dialog.radioPlaneF16->isEnabled());
    EXPECT_TRUE(dialog.radioPlaneSR22->isEnabled());
    EXPECT_TRUE(dialog.radioPlaneSR22->isChecked());

    // The configuration changes while another start position is selected. Clicking the last
    // position again is then a real change of the radio button, and the dialog reads the new
    // aircraft at that moment.
    ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("F16"));
    clickRadio(dialog.radioPosLastPos);
    EXPECT_TRUE(dialog.radioPlaneF16->isChecked());
    EXPECT_FALSE(dialog.radioPlaneSR22->isEnabled());
}

TEST_F(StartDialogTest, ALeftClickOnAnEnabledAircraftsPictureSelectsIt)
{
    dialog.prepare(threeAirports());
    dialog.show();
    // A right click must leave the F16 checked; the same click with the left button below selects
    // the SR22.
    clickPicture(dialog.pixmapSR22, Qt::RightButton);
    EXPECT_TRUE(dialog.radioPlaneF16->isChecked());
    clickPicture(dialog.pixmapSR22);
    EXPECT_TRUE(dialog.radioPlaneSR22->isChecked());
    clickPicture(dialog.pixmapF16);
    EXPECT_TRUE(dialog.radioPlaneF16->isChecked());

    // With the F16 as the last flown aircraft, choosing the last position disables the SR22
    // button, and a click on its picture must respect that.
    ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("F16"));
    clickRadio(dialog.radioPosLastPos); // the SR22 button is disabled
    clickPicture(dialog.pixmapSR22);
    EXPECT_TRUE(dialog.radioPlaneF16->isChecked());
}

TEST_F(StartDialogTest, HelpOpensTheShortcutsPageAndCancelsTheDialog)
{
    // The address comes from a callback. Comparing the whole list of launched addresses also shows
    // that the page was opened once.
    dialog.setHelpAddress([] { return QStringLiteral("https://nuvra.example/shortcuts.html"); });
    dialog.show();
    QTest::mouseClick(dialog.buttonHelp, Qt::LeftButton);
    EXPECT_EQ(nuvra::System::launchedUrls(), QStringList{"https://nuvra.example/shortcuts.html"});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(StartDialogTest, F1IsHelpToo)
{
    dialog.show();
    dialog.activateWindow();
    // Shortcuts are delivered to the active window, so the test cannot go on until the dialog is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&dialog, Qt::Key_F1);
    // A button's shortcut presses it visibly: the click comes a moment later.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog.isVisible(); }, 2000));
    EXPECT_EQ(nuvra::System::launchedUrls(), QStringList{"/shortcuts.html"}); // no address given: the file's
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(StartDialogTest, TheChoicesAreReadAfterStartFlight)
{
    HostModules host;
    host.input()->joystickAvailable = true;
    dialog.prepare(threeAirports());
    dialog.show();
    clickRadio(dialog.radioPlaneSR22);
    // Row 2 is Frankfurt. The click on the airport button afterwards makes the start position
    // explicit, whatever the change of row did to it.
    dialog.comboAirport->setCurrentIndex(2);
    clickRadio(dialog.radioPosAirport);
    QTest::mouseClick(dialog.buttonStart, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Closing a dialog only hides it, so its widgets still hold the user's choices and can be read
    // now.
    const StartChoices c = dialog.choices();
    EXPECT_EQ(c.position, StartChoices::Position::Airport);
    EXPECT_EQ(c.airportRow, 2);
    EXPECT_EQ(c.aircraft, "SR22");
    // Nobody clicked the joystick box: prepare() checked it when it found the joystick available.
    EXPECT_TRUE(c.joystick);

    dialog.show();
    QTest::mouseClick(dialog.buttonCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(StartDialogTest, TheDialogKeepsItsSizeAndPicturesWhenShown)
{
    dialog.prepare(threeAirports());
    dialog.show();
    // The size and the grabbed image are looked at after the window is exposed, when the layout
    // has been applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.pixmapF16->size(), QSize(PICTURE_WIDTH, PICTURE_HEIGHT));
    const QImage shot = dialog.grab().toImage();
    EXPECT_EQ(shot.size(), dialog.size());
    // Where to keep a picture of the dialog, for a look at its layout.
    const QString path = qEnvironmentVariable("VOLANTRA_SCREENSHOT");
    // With the variable unset the path is empty and no picture is written, so an ordinary run
    // leaves nothing on disk.
    if (!path.isEmpty()) {
        EXPECT_TRUE(shot.save(path));
    }
}
