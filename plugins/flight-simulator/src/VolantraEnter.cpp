// Entering a flight through the start dialog, which this part of the
// simulator makes, keeps and runs, and the start positions it installs.
#include "volantra/Volantra.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>

#include <algorithm>

#include "nuvra/system.h"
#include "volantra/DialogRunner.h"
#include "volantra/HostModules.h"
#include "volantra/MasterConfig.h"
#include "volantra/Shared.h"
#include "volantra/UserPrompt.h"
#include "volantra/VolantraStartDlg.h"
#include "volantra/VolantraStats.h"

namespace nuvra::volantra {

namespace {

// The start dialog's window: a title and a system menu with a close button.
const Qt::WindowFlags START_DIALOG_FLAGS = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The choices of enter.
enum EnterChoice : int { SHOW_DIALOG = 0, FROM_VIEW = 1, FROM_LAST_POSITION = 2, FROM_AIRPORT = 3 };

// selectConfiguration takes these strings as configuration names, and the start dialog compares
// currentName() with the same "F16", so both spellings have to change together.
const QString AIRCRAFT_F16 = QStringLiteral("F16");
const QString AIRCRAFT_SR22 = QStringLiteral("SR22");

// The warning on a saved flight that cannot start.
QString savedFlightText(const QString& reason)
{
    return QCoreApplication::translate("nuvra::volantra::Volantra",
                                       "The last position in flight simulator cannot be restored: %1.",
                                       "Message shown when the saved flight cannot start. %1 - the reason, "
                                       "e.g. \"RbP1 = nan is not a finite number\".")
        .arg(reason);
}

// A combo box without a current row reports -1, which fails here. With three locations, rows 0 to
// 2 pass and 3 fails, so a row that passes can index the vector directly.
bool isTakeoffLocation(int row, const std::vector<TakeoffLocation>& locations)
{
    return row >= 0 && row < int(locations.size());
}

// The choice the accepted dialog stands for.
int dialogChoice(const VolantraStartDlg& dialog)
{
    if (dialog.radioPosCurView->isChecked()) return FROM_VIEW;
    if (dialog.radioPosAirport->isChecked()) return FROM_AIRPORT;
    return FROM_LAST_POSITION;
}

} // namespace

// The delete stands where the dialog's header is included, because deleting through a type that is
// only forward-declared would not run its destructor.
void StartDialogDeleter::operator()(VolantraStartDlg* dialog) const { delete dialog; }

// Settles the choice, checks that it can start, and only then touches the start data. The dialog
// turns SHOW_DIALOG into one of the other three choices. A direct request skips showing the dialog
// but still reads the aircraft, the airport row and the joystick box from its widgets, so the
// dialog has to exist either way.
void Volantra::enter(const int& requestedChoice, int locationIndex)
{
    if (active) {
        // During a flight the dialog request is the way out, and the other choices do nothing. The
        // argument is false once the aircraft has crashed.
        if (requestedChoice == SHOW_DIALOG) leave(crashState == CrashState::None);
        return;
    }
    if (!available) return;
    // A master file that was refused is said, with why, at every request
    // for a flight, before any choice is asked: no flight starts without it.
    if (MasterConfig* config = MasterConfig::GetSingleton(); !config->valid()) {
        config->reportLoadErrorNow();
        return;
    }
    nuvra::Mat4d camera; // the view a start from the view begins at
    // Read ahead of the navigation reset and the dialog, so the start uses the view as it was at
    // the request.
    if (nuvra::vorn::Camera* current = view ? view->getCurrentCamera() : nullptr) current->getMatrix(camera);
    if (nuvra::navigate::INavigateContext* navigation = findNavigationModule()) navigation->reset();
    prepareStartDialog(requestedChoice == SHOW_DIALOG);

    int choice = requestedChoice;
    if (choice == SHOW_DIALOG) {
        if (!runStartDialog(locationIndex)) return;
        choice = dialogChoice(*startDialog);
        enteredInteractively = true;
    }

    MasterConfig* config = MasterConfig::GetSingleton();
    // Checked before anything changes: a start that cannot be made must not
    // let the next frame fly from the last start position.
    const int airportRow = startDialog->comboAirport->currentIndex();
    if (choice == FROM_AIRPORT && !isTakeoffLocation(airportRow, config->takeoffLocations())) {
        showNoAirportMessage();
        return;
    }
    if (choice == FROM_LAST_POSITION) {
        const SavedFlightProbe saved = probeSavedState();
        if (!saved.restorable()) {
            if (!saved.fault.isEmpty()) showSavedFlightMessage(saved.fault);
            return;
        }
    }
    // For the last position this is provisional: restoreState selects the saved flight's own
    // configuration afterwards.
    const QString aircraft = startDialog->radioPlaneF16->isChecked() ? AIRCRAFT_F16 : AIRCRAFT_SR22;
    if (!config->selectConfiguration(aircraft)) {
        showAircraftFileMessage(QString());
        return;
    }
    config->initialStateChanged.set();
    PilotInputs& p = pilotInputs;
    p.vAngle = p.hAngle = p.vAngleRate = p.hAngleRate = 0;
    mouseControl = false;
    snapshot = ViewSnapshot();

    VolantraStats* stats = VolantraStats::GetSingleton();
    switch (choice) {
    case FROM_VIEW:
        // countEntry is not called here because startFromView reaches it through setSixDofStart. A
        // second call would count the flight twice.
        startFromView(camera, nuvra::System::sPlanetRadius);
        ++stats->enterWithCurrentViewVT;
        break;
    case FROM_LAST_POSITION:
        // A refusal ends the entry before it is counted and before the controller input is
        // switched.
        if (!restoreState()) return;
        countEntry();
        ++stats->enterWithLastPositionVT;
        break;
    case FROM_AIRPORT:
        setAirportStart(config->takeoffLocations()[std::size_t(airportRow)].start);
        countEntry();
        ++stats->enterWithAirportVT;
        break;
    default: break;
    }

    if (nuvra::input::IController* input = findInputModule()) {
        controllerPresent = input->isControllerPresent();
        // Once enteredInteractively is set, the checkbox alone decides: a preferred controller
        // with the box unticked gives setEnabled(false).
        const bool preferred = !enteredInteractively && input->isPreferred();
        input->setEnabled(preferred || startDialog->checkEnableJoystick->isChecked());
    }
}

void Volantra::prepareStartDialog(bool tellRefusal)
{
    const MasterConfig* config = MasterConfig::GetSingleton();
    if (!startDialog) {
        startDialog.reset(new VolantraStartDlg(nullptr, START_DIALOG_FLAGS));
        startDialog->prepare(config->takeoffLocations());
        startDialog->comboAirport->setCurrentIndex(config->defaultLocation());
        // The lambda runs at the click on Help, so it sees the appText that is filled in on the
        // next line.
        startDialog->setHelpAddress([this] { return helpUrl(); });
        // Taken before activate replaces the window's text with the help address. helpUrl puts
        // this text in front of the shortcuts address, and deactivate writes it back.
        if (appWindow) appText = appWindow->getText();
    }
    // Only a probe: the saved flight loads once the user chose it.
    const SavedFlightProbe saved = probeSavedState();
    // The fallback is needed because a disabled radio button stays checked, and dialogChoice would
    // still report it. Unchecking also fires the dialog's toggled slot, which frees both aircraft
    // buttons.
    if (!saved.restorable() && startDialog->radioPosLastPos->isChecked())
        startDialog->radioPosCurView->setChecked(true);
    startDialog->radioPosLastPos->setEnabled(saved.restorable());
    if (tellRefusal && !saved.fault.isEmpty()) warnOnce(savedFlightText(saved.fault));
}

void Volantra::showSavedFlightMessage(const QString& reason)
{
    userPrompt().warning(displayName(), savedFlightText(reason));
}

// The whole translated text is the key, so the same fault with another reason is a new warning,
// while an identical text is shown once.
void Volantra::warnOnce(const QString& text)
{
    if (std::find(warningsGiven.begin(), warningsGiven.end(), text) != warningsGiven.end()) return;
    warningsGiven.push_back(text);
    userPrompt().warning(displayName(), text);
}

void Volantra::showNoAirportMessage()
{
    userPrompt().critical(
        displayName(),
        QCoreApplication::translate(
            "nuvra::volantra::Volantra",
            "No airport of the list of takeoff locations is chosen.  The flight does not start.",
            "Message shown when the start dialog's airport row is not one of the airports."));
}

bool Volantra::runStartDialog(int locationIndex)
{
    // A row the list does not hold is not preselected.
    if (locationIndex >= 0 && locationIndex < startDialog->comboAirport->count()) {
        // Setting the combo box row from code does not emit activated, so the airport button has
        // to be checked here as well.
        startDialog->radioPosAirport->setChecked(true);
        startDialog->comboAirport->setCurrentIndex(locationIndex);
    }
    return dialogRunner().run(*startDialog) != QDialog::Rejected;
}

// Meant to run once per entry: after setMode, a second call would save the flight's own navigation
// mode as the one to go back to.
void Volantra::countEntry()
{
    VolantraStats::GetSingleton()->countEntry(MasterConfig::GetSingleton()->currentName());
    if (nuvra::navigate::INavigateContext* navigation = findNavigationModule()) {
        savedNavigationMode = navigation->getMode();
        navigation->setMode(FLIGHT_NAVIGATION_MODE);
    }
}

void Volantra::setAirportStart(const PositionHeading& location)
{
    // The start is a copy handed over to the configuration, so the list of takeoff locations stays
    // untouched.
    MasterConfig::GetSingleton()->setStartPosition(
        std::make_unique<PositionHeading>(location.latitude, location.longitude, location.heading));
}

void Volantra::startFromView(const nuvra::Mat4d& camera, double planetRadius)
{
    const SixDOF start = sixDofFromCamera(camera, planetRadius);
    setSixDofStart(start.position, start.orientation);
}

void Volantra::setSixDofStart(const Vector3& position, const Matrix3& orientation)
{
    MasterConfig* config = MasterConfig::GetSingleton();
    config->setStartPosition(std::make_unique<SixDOF>(position, orientation));
    config->initialStateChanged.set();
    countEntry();
}

} // namespace nuvra::volantra
