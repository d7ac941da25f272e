// Entering a flight through the start dialog, which this part of the
// simulator makes, keeps and runs.
#include "volantra/Volantra.h"

#include <QComboBox>
#include <QRadioButton>

#include "volantra/DialogRunner.h"
#include "volantra/HostModules.h"
#include "volantra/MasterConfig.h"
#include "volantra/VolantraStartDlg.h"

namespace nuvra::volantra {

namespace {

// The start dialog's window: a title and a system menu with a close button.
const Qt::WindowFlags START_DIALOG_FLAGS = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace

void StartDialogDeleter::operator()(VolantraStartDlg* dialog) const { delete dialog; }

void Volantra::enter(const int& choice, int locationIndex)
{
    if (active) {
        if (choice == 0) leave(crashState == CrashState::None);
        return;
    }
    if (!available) return;
    if (nuvra::navigate::INavigateContext* navigation = findNavigationModule()) navigation->reset();
    if (choice == 0) showStartDialog(locationIndex);
}

void Volantra::showStartDialog(int locationIndex)
{
    const MasterConfig* config = MasterConfig::GetSingleton();
    if (!startDialog) {
        startDialog.reset(new VolantraStartDlg(nullptr, START_DIALOG_FLAGS));
        startDialog->prepare(config->takeoffLocations());
        startDialog->comboAirport->setCurrentIndex(config->defaultLocation());
        startDialog->setHelpAddress([this] { return helpUrl(); });
        if (appWindow) appText = appWindow->getText();
    }
    if (locationIndex >= 0) {
        startDialog->radioPosAirport->setChecked(true);
        startDialog->comboAirport->setCurrentIndex(locationIndex);
    }
    if (dialogRunner().run(*startDialog) == QDialog::Rejected) return;
    enteredInteractively = true;
}

} // namespace nuvra::volantra
