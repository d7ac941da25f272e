/*
 * Builds the modal dialog in which the user picks an aircraft, a start position and joystick use,
 * and reports the result through its widgets or as one StartChoices value. The constructor creates
 * the widgets, then sets their texts, then connects the signals; prepare must follow to fill the
 * airport list, set the joystick box and make the pictures clickable. Signals keep the choices
 * consistent: touching the airport list selects the airport start, and choosing the last position
 * ties the aircraft to the current configuration. Accepting or rejecting only closes the dialog,
 * and starting the flight is left to the caller.
 */
#include "volantra/VolantraStartDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "nuvra/common.h"
#include "volantra/AircraftPictures.h"
#include "volantra/HostModules.h"

namespace {

using nuvra::volantra::StartChoices;

constexpr int OUTER_MARGIN = 11;
constexpr int SPACING = 6;
constexpr int DESCRIPTION_MIN_WIDTH = 150;
constexpr int DESCRIPTION_MIN_HEIGHT = 40;
// Compared with the configuration's currentName() and returned as the aircraft in choices(), so
// the spelling has to match the configuration names.
const QString F16 = QStringLiteral("F16");
const QString SR22 = QStringLiteral("SR22");

// The label is fixed to the picture's own size, so the layout cannot stretch or squeeze it. The
// parent widget owns the label.
QLabel* pictureLabel(QWidget* parent, const char* name, const QPixmap& picture)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedSize(picture.size());
    label->setScaledContents(true);
    label->setPixmap(picture);
    return label;
}

// Word wrap lets the long description break into lines, and the minimum size keeps the column
// readable when the layout is tight.
QLabel* descriptionLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setMinimumSize(DESCRIPTION_MIN_WIDTH, DESCRIPTION_MIN_HEIGHT);
    return label;
}

// Returns the widget with its own type, so creating, naming and assigning it fit in one
// expression.
template <class Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QVBoxLayout* groupLayout(QGroupBox* group)
{
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN);
    layout->setSpacing(SPACING);
    return layout;
}

// Has no margins of its own because it is nested in a layout that already supplies them. It has no
// parent until addLayout takes it over.
QHBoxLayout* innerRow()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(SPACING);
    return row;
}

} // namespace

// The second argument is the owner and the first is merely the button to check, so the helper's
// lifetime follows the owner.
VolantraStartDlgPictureClickHelper::VolantraStartDlgPictureClickHelper(QRadioButton* radio, QObject* parent)
    : QObject(parent), radio(radio)
{}

// Lets a left click on a picture act like a click on its radio button. The isEnabled test matters
// while the last position is chosen: the other aircraft's button is disabled then, and its picture
// must not select it.
bool VolantraStartDlgPictureClickHelper::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && radio && radio->isEnabled())
        radio->setChecked(true);
    // False passes the event on, so the label still handles the click as usual.
    return false;
}

// The pictures are loaded in the initialiser list because buildLayout sizes the labels by them.
VolantraStartDlg::VolantraStartDlg(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), imageF16(QPixmap::fromImage(nuvra::volantra::f16Picture())),
      imageSR22(QPixmap::fromImage(nuvra::volantra::sr22Picture()))
{
    setObjectName(QStringLiteral("VolantraStartDlg"));
    setModal(true);
    setSizeGripEnabled(false);
    buildLayout();
    // Needs the widgets from buildLayout, since it writes to them without checking for null.
    languageChange();

    // Connected after the widgets have their first state, so the setChecked calls in buildLayout
    // do not run the slots.
    connect(buttonStart, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals come from the user's actions and not from setCurrentIndex, so filling the list
    // or setting its default row leaves the chosen position alone. Merely moving over an entry in
    // the open list is enough to select the airport start.
    connect(comboAirport, &QComboBox::activated, this, &VolantraStartDlg::comboAirport_activated);
    connect(comboAirport, &QComboBox::highlighted, this, &VolantraStartDlg::comboAirport_activated);
    connect(buttonHelp, &QPushButton::clicked, this, &VolantraStartDlg::buttonHelp_clicked);
    connect(radioPosLastPos, &QRadioButton::toggled, this, &VolantraStartDlg::radioPosLastPos_toggled);
}

VolantraStartDlg::~VolantraStartDlg() = default;

// Creates the widgets without visible texts, which languageChange supplies. Radio buttons with the
// same parent exclude one another, so the two group boxes keep the aircraft and the position as
// independent choices.
void VolantraStartDlg::buildLayout()
{
    // The aircraft: radio button, picture and description, one row each.
    buttonGroup1 = named(new QGroupBox(this), "buttonGroup1");
    auto* aircraftGrid = new QGridLayout(buttonGroup1);
    aircraftGrid->setContentsMargins(OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN);
    aircraftGrid->setSpacing(SPACING);
    radioPlaneF16 = named(new QRadioButton(buttonGroup1), "radioPlaneF16");
    // One button in each group starts out checked, so there is an aircraft and a position even if
    // the user touches nothing.
    radioPlaneF16->setChecked(true);
    pixmapF16 = pictureLabel(buttonGroup1, "pixmapF16", imageF16);
    textLabelF16 = descriptionLabel(buttonGroup1, "textLabelF16");
    radioPlaneSR22 = named(new QRadioButton(buttonGroup1), "radioPlaneSR22");
    pixmapSR22 = pictureLabel(buttonGroup1, "pixmapSR22", imageSR22);
    textLabelSR22 = descriptionLabel(buttonGroup1, "textLabelSR22");
    aircraftGrid->addWidget(radioPlaneF16, 0, 0);
    aircraftGrid->addWidget(pixmapF16, 0, 1);
    aircraftGrid->addWidget(textLabelF16, 0, 2);
    aircraftGrid->addWidget(radioPlaneSR22, 1, 0);
    aircraftGrid->addWidget(pixmapSR22, 1, 1);
    aircraftGrid->addWidget(textLabelSR22, 1, 2);

    // The start position.
    buttonGroup2 = named(new QGroupBox(this), "buttonGroup2");
    QVBoxLayout* positions = groupLayout(buttonGroup2);
    radioPosCurView = named(new QRadioButton(buttonGroup2), "radioPosCurView");
    radioPosCurView->setChecked(true);
    radioPosAirport = named(new QRadioButton(buttonGroup2), "radioPosAirport");
    comboAirport = named(new QComboBox(buttonGroup2), "comboAirport");
    comboAirport->setEditable(false);
    radioPosLastPos = named(new QRadioButton(buttonGroup2), "radioPosLastPos");
    positions->addWidget(radioPosCurView);
    QHBoxLayout* airportRow = innerRow();
    airportRow->addWidget(radioPosAirport);
    // The stretch factor gives the spare width of the row to the list, not to the radio button.
    airportRow->addWidget(comboAirport, 1);
    positions->addLayout(airportRow);
    positions->addWidget(radioPosLastPos);

    // The joystick.
    groupBox1 = named(new QGroupBox(this), "groupBox1");
    QVBoxLayout* joystickColumn = groupLayout(groupBox1);
    checkEnableJoystick = named(new QCheckBox(groupBox1), "checkEnableJoystick");
    // Disabled with the warning visible is the state updateJoystickBox starts from; it changes the
    // box only when availability differs from this.
    checkEnableJoystick->setEnabled(false);
    textNoJoystickWarning = named(new QLabel(groupBox1), "textNoJoystickWarning");
    textNoJoystickWarning->setWordWrap(true);
    joystickColumn->addWidget(checkEnableJoystick);
    joystickColumn->addWidget(textNoJoystickWarning);

    textLabel2 = named(new QLabel(this), "textLabel2");

    buttonHelp = named(new QPushButton(this), "buttonHelp");
    buttonHelp->setAutoDefault(true);
    buttonStart = named(new QPushButton(this), "buttonStart");
    buttonStart->setAutoDefault(true);
    // Makes Enter start the flight unless another button has the focus, since the auto-default
    // buttons take over Enter when focused.
    buttonStart->setDefault(true);
    buttonCancel = named(new QPushButton(this), "buttonCancel");
    buttonCancel->setAutoDefault(true);
    QHBoxLayout* buttons = innerRow();
    buttons->addWidget(buttonHelp);
    // The expanding space pushes Help to the left edge and keeps Start and Cancel together on the
    // right.
    buttons->addItem(new QSpacerItem(200, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(buttonStart);
    buttons->addWidget(buttonCancel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN);
    column->setSpacing(SPACING);
    // Ties the dialog to its size hint: it cannot be resized by hand, but it adapts when texts
    // change language or the joystick warning is hidden.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(buttonGroup1);
    column->addWidget(buttonGroup2);
    column->addWidget(groupBox1);
    column->addItem(new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding));
    column->addWidget(textLabel2);
    column->addLayout(buttons);
}

// Sets the fixed texts again from the translations. It runs once from the constructor and then on
// each language change, so it must stay repeatable and must not touch the user's choices.
void VolantraStartDlg::languageChange()
{
    setWindowTitle(tr("Flight Simulator", "Caption for the flight simulator start dialog."));
    buttonGroup1->setTitle(
        tr("Select your aircraft",
           "Caption for the aircraft selection area of the flight simulator start dialog."));
    const char* aircraftComment =
        "Aircraft type in the aircraft selection area of the flight simulator start dialog. Don't translate.";
    radioPlaneF16->setText(tr("F16", aircraftComment));
    radioPlaneSR22->setText(tr("SR22", aircraftComment));
    textLabelF16->setText(
        tr("Sometimes called \"Viper\", this jet fighter is able to climb straight up and still accelerate. "
           "With the afterburner, its turbine generates 24000 lbf of thrust for a maximum speed of more than "
           "Mach 2.",
           "Short descriptive text on the F16 for the aircraft selection area of the flight simulator start "
           "dialog."));
    textLabelSR22->setText(
        tr("A high-performance four-seat propeller airplane. Its 310 horsepower engine lets it cruise at 156 "
           "knots and carry up to a maximum of 930 pounds of payload.",
           "Short descriptive text on the SR22 for the aircraft selection area of the flight simulator start "
           "dialog."));
    buttonGroup2->setTitle(
        tr("Select your start position",
           "Caption for the start position selection area of the flight simulator start dialog."));
    radioPosCurView->setText(tr("Current View (Ctrl+A)",
                                "Radio button label.  This selects the current view in TN as the initial "
                                "position and orientation when switching to flight simulator mode."));
    radioPosAirport->setText(tr("Airport", "Radio button label.  This selects an airport as the initial "
                                           "position when switching to flight simulator mode."));
    radioPosLastPos->setText(
        tr("Last position in flight simulator",
           "Radio button label.  When switching to flight simulator mode, this selects to "
           "use the state of the flight simulator when we last left it as initial state."));
    groupBox1->setTitle(tr("Joystick support",
                           "Caption for the joystick support area in the flight simulator start dialog."));
    checkEnableJoystick->setText(tr("Joystick enabled",
                                    "Checkbox label in the flight simulator start dialog.  When checked, "
                                    "joystick controls are enabled in the flight simulator."));
    textNoJoystickWarning->setText(tr(
        "If Trivok Nuvra cannot detect an available joystick on your computer, this option is unavailable.",
        "Explanatory text for the joystick selection checkbox in joystick support area of the flight "
        "simulator start dialog."));
    textLabel2->setText(tr("Press the Help button to get a list of keyboard shortcuts.",
                           "Volantra start dialog:  Explanatory text for the Help button."));
    buttonHelp->setText(tr("&Help", "Button label for a get help button, generic meaning.  Keep the leading "
                                    "ampersand before the translation of Help."));
    // Has to follow setText, which makes a shortcut of its own from the ampersand and would
    // replace F1.
    buttonHelp->setShortcut(QKeySequence(tr("F1", "Invisible text.  Don't translate.")));
    buttonStart->setText(tr("Start Flight", "Button label in flight simulator start dialog.  After having "
                                            "selected all options, users press this button to enter flight "
                                            "simulator mode."));
    buttonStart->setShortcut(QKeySequence());
    buttonCancel->setText(tr("&Cancel",
                             "Button label for a cancel button, generic meaning.  Keep the leading "
                             "ampersand before the translation of Cancel."));
    buttonCancel->setShortcut(QKeySequence());
}

void VolantraStartDlg::changeEvent(QEvent* event)
{
    // Installing a translator sends this event; the base class still gets it afterwards.
    if (event->type() == QEvent::LanguageChange) languageChange();
    QDialog::changeEvent(event);
}

// May be called again: the list is filled only while it is empty, and the picture helpers are
// installed once, but the joystick box is brought up to date each time.
void VolantraStartDlg::prepare(const std::vector<nuvra::volantra::TakeoffLocation>& locations)
{
    if (comboAirport->count() == 0) {
        // Rows are added in the order of the vector, so a row number is also the index of its
        // location. The caller relies on this when it looks up the chosen start, so the list must
        // not be sorted or given extra rows.
        for (const nuvra::volantra::TakeoffLocation& l : locations) {
            comboAirport->addItem(
                tr("%1 (%2) - Runway %3",
                   "Takeoff position for the flight simulator. %1 - airport name, %2 - airport 4-letter code "
                   "(e.g. KSFO for San Francisco), %3 - runway identifier (e.g., 14L).")
                    .arg(l.airportName, l.code, l.runway));
        }
    }
    updateJoystickBox();
    installPictureClickHelpers();
}

// Acts only when availability changes, using the box's enabled state as its memory. If the user
// unticks the box and the joystick is still there at the next call, the tick stays off.
void VolantraStartDlg::updateJoystickBox()
{
    nuvra::input::IController* input = nuvra::volantra::findInputModule();
    if (input && input->isJoystickAvailable()) {
        if (!checkEnableJoystick->isEnabled()) {
            checkEnableJoystick->setEnabled(true);
            // A newly available joystick is switched on by default.
            checkEnableJoystick->setChecked(true);
            textNoJoystickWarning->hide();
        }
    } else if (checkEnableJoystick->isEnabled()) {
        // Unticked as well as disabled, because a disabled checkbox keeps its tick and would still
        // be read as joystick wanted.
        checkEnableJoystick->setChecked(false);
        checkEnableJoystick->setEnabled(false);
        textNoJoystickWarning->show();
    }
}

void VolantraStartDlg::installPictureClickHelpers()
{
    // One pair per dialog, owned by it: a helper never outlives the
    // buttons it checks.
    if (pictureHelpersInstalled) return;
    pictureHelpersInstalled = true;
    pixmapF16->installEventFilter(new VolantraStartDlgPictureClickHelper(radioPlaneF16, this));
    pixmapSR22->installEventFilter(new VolantraStartDlgPictureClickHelper(radioPlaneSR22, this));
}

// Last position is the remaining case when neither of the other buttons is checked. The airport
// row is filled in whatever the position is, and is -1 when the list has no current row.
nuvra::volantra::StartChoices VolantraStartDlg::choices() const
{
    StartChoices c;
    c.position = radioPosCurView->isChecked()   ? StartChoices::Position::CurrentView
                 : radioPosAirport->isChecked() ? StartChoices::Position::Airport
                                                : StartChoices::Position::LastPosition;
    c.airportRow = comboAirport->currentIndex();
    c.aircraft = radioPlaneF16->isChecked() ? F16 : SR22;
    c.joystick = checkEnableJoystick->isChecked();
    return c;
}

// The function is kept and called at each click on Help, so whatever it captures has to live as
// long as the dialog may be used.
void VolantraStartDlg::setHelpAddress(std::function<QString()> address) { helpAddress = std::move(address); }

void VolantraStartDlg::comboAirport_activated(int) { radioPosAirport->setChecked(true); }

void VolantraStartDlg::buttonHelp_clicked()
{
    // Without a function set, the address is the configuration's shortcuts page alone, with
    // nothing put in front of it.
    const QString address =
        helpAddress ? helpAddress() : nuvra::volantra::MasterConfig::GetSingleton()->keyboardShortcutsUrl();
    nuvra::common::navigateToURL(address, nullptr, QString(), false);
    // Closing a visible dialog rejects it, so asking for help ends the request without a flight.
    close();
}

// Ties the aircraft to the current configuration while the last position is chosen. With
// currentName() "F16", the F16 button is enabled and checked and the SR22 button stays disabled;
// another name gives the reverse. Leaving the last position enables both again and keeps the
// aircraft that was checked.
void VolantraStartDlg::radioPosLastPos_toggled(bool on)
{
    radioPlaneF16->setEnabled(!on);
    radioPlaneSR22->setEnabled(!on);
    if (!on) return;
    QRadioButton* current =
        nuvra::volantra::MasterConfig::GetSingleton()->currentName() == F16 ? radioPlaneF16 : radioPlaneSR22;
    current->setEnabled(true);
    current->setChecked(true);
}
