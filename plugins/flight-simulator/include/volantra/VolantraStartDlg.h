#pragma once
// The start dialog of a flight: the aircraft (F16 or SR22), the start
// position (the current view, an airport's runway, or the last position
// in the simulator) and whether to use a joystick. The simulator makes it
// once, keeps it (the choices carry over to the next start), fills it with
// prepare and runs it through the dialog runner.

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>

#include <functional>
#include <vector>

#include "volantra/MasterConfig.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace nuvra::volantra {

// What the user chose, read after the dialog was accepted.
struct StartChoices {
    enum class Position { CurrentView, Airport, LastPosition };

    Position position = Position::CurrentView;
    int airportRow = -1; // index into the takeoff locations given to prepare
    QString aircraft;    // "F16" or "SR22"
    bool joystick = false;
};

} // namespace nuvra::volantra

// Lets a click on an aircraft's picture select that aircraft.
class VolantraStartDlgPictureClickHelper : public QObject {
    Q_OBJECT
public:
    VolantraStartDlgPictureClickHelper(QRadioButton* radio, QObject* parent);
    // A left-button press checks the radio button when it is enabled; the
    // picture still receives the event.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QRadioButton> radio;
};

class VolantraStartDlg : public QDialog {
    Q_OBJECT
public:
    explicit VolantraStartDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~VolantraStartDlg() override;

    // Fills the airport list once (a filled list stays as it is), enables
    // the joystick box when the host's input module reports a joystick and
    // installs the picture-click helpers.
    void prepare(const std::vector<nuvra::volantra::TakeoffLocation>& locations);
    nuvra::volantra::StartChoices choices() const;
    // The address Help opens (the simulator's help page); without it, the
    // master configuration's keyboard-shortcuts address.
    void setHelpAddress(std::function<QString()> address);

    QGroupBox* buttonGroup1;
    QRadioButton* radioPlaneF16;
    QLabel* pixmapF16;
    QLabel* textLabelF16;
    QRadioButton* radioPlaneSR22;
    QLabel* pixmapSR22;
    QLabel* textLabelSR22;
    QGroupBox* buttonGroup2;
    QRadioButton* radioPosCurView;
    QRadioButton* radioPosAirport;
    QComboBox* comboAirport;
    QRadioButton* radioPosLastPos;
    QGroupBox* groupBox1;
    QCheckBox* checkEnableJoystick;
    QLabel* textNoJoystickWarning;
    QLabel* textLabel2;
    QPushButton* buttonHelp;
    QPushButton* buttonStart;
    QPushButton* buttonCancel;

public slots:
    // Choosing or merely highlighting an airport selects the airport start.
    virtual void comboAirport_activated(int index);
    // Opens the keyboard-shortcuts page and closes the dialog as cancelled.
    virtual void buttonHelp_clicked();
    // The last position keeps the aircraft of that flight.
    virtual void radioPosLastPos_toggled(bool on);

protected slots:
    virtual void languageChange();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildLayout();
    void updateJoystickBox();
    void installPictureClickHelpers();

    QPixmap imageF16;
    QPixmap imageSR22;
    std::function<QString()> helpAddress;
    bool pictureHelpersInstalled = false;
};
