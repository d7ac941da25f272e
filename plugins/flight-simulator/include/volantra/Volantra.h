#pragma once
// The flight simulator as the viewer's engine and host see it: the engine
// calls update once per frame and delivers input; the host's menus enter
// and leave flights and switch flight-simulator mode on and off. The
// object owns the aircraft's flight model, the fixed-step integrator, the
// binding tables, the start dialog and the copies of the host state it
// changes while flying. This class is headless: the start dialog lives in
// its own sources (VolantraStartDlg), and so does the code that runs it.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "nuvra/IVolantra.h"
#include "nuvra/IVolantraInput.h"
#include "nuvra/IVolantraStatus.h"
#include "nuvra/vorn.h"
#include "volantra/ControlVariables.h"
#include "volantra/FrameRules.h"
#include "volantra/HudFrame.h"
#include "volantra/Manipulator.h"
#include "volantra/MasterConfig.h"
#include "volantra/SavedState.h"
#include "volantra/StateIntegrator.h"
#include "volantra/TerrainItems.h"
#include "volantra/VehicleModel.h"

class VolantraStartDlg;

namespace nuvra::volantra {

class HUDRenderer; // the module's head-up-display renderer

// Deletes the start dialog (defined with the dialog's sources).
struct StartDialogDeleter {
    void operator()(VolantraStartDlg* dialog) const;
};

enum class CrashState { None = 0, BrokeApart = 1, Crashed = 2 };

// The pilot's view targets and the rates that bindings set and each frame
// applies (control variables "VAngle", "HAngle", "dVAngle", "dHAngle",
// "dDP_<i>", "dDA", "dDR", "dDE", "dDE_T").
struct PilotInputs {
    double vAngle = 0; // radians
    double hAngle = 0;
    double vAngleRate = 0; // radians per second
    double hAngleRate = 0;
    std::vector<double> powerRates; // per engine, per second
    double aileronRate = 0;         // per second
    double rudderRate = 0;
    double elevatorRate = 0;
    double elevatorTrimRate = 0;
};

class Volantra : public nuvra::IVolantra,
                 public nuvra::IVolantraInput,
                 public nuvra::IVolantraStatus,
                 public HudSource {
public:
    static constexpr int NO_CONTROLLER = -1;
    // Navigation modes: the simulator's own, and "nothing to give back".
    static constexpr int FLIGHT_NAVIGATION_MODE = 4;
    static constexpr int NO_NAVIGATION_MODE = 7;
    static constexpr float UNSET_VIEW_VALUE = -1.0f;
    // User settings: the group and its keys.
    static const QString SETTINGS_GROUP;      // "Volantra"
    static const QString ENABLED_KEY;         // "IsEnabled"
    static const QString UNLOCK_WORD_KEY;     // "UnlockWord"
    static const QString DEFAULT_UNLOCK_WORD; // "quorvandex"

    // The engine interface gives the view and the application window.
    // Reads "IsEnabled" from the user settings.
    explicit Volantra(nuvra::vorn::API* api);
    ~Volantra() override;
    Volantra(const Volantra&) = delete;
    Volantra& operator=(const Volantra&) = delete;

    // The process's simulator (set by the constructor), or null.
    static Volantra* GetInstance();
    // The word that checkText looks for: the user setting "UnlockWord" in
    // "/Volantra", DEFAULT_UNLOCK_WORD when it is not set. It only enables
    // the simulator; an empty word unlocks nothing.
    static QString unlockWord();

    // nuvra::IVolantra
    nuvra::IVolantraInput* getInput() override;
    bool update(nuvra::Mat4d& view) override;
    void requestActivation() override;
    void requestDeactivation() override;
    void activate() override;
    void deactivate() override;
    void unusedHookA() override {}
    void unusedHookB() override {}
    bool isMouseControlOn() override { return mouseControl; }
    bool isHudVisible() override;
    void enter(const int& choice, int locationIndex) override;
    void leave(bool keepAsValid) override;
    bool isEnabled() override { return enabled; }
    bool isAvailable() override { return available; }
    void setAvailable(bool on) override;
    void enable() override;
    bool checkText(const QString& text) override;
    // The engine view's viewport size; the viewport query's result.
    virtual int queryView(int& width, int& height);

    // nuvra::IVolantraInput
    void mouseButton(const nuvra::MouseButtonEvent& event) override;
    void mouseMove(const nuvra::MouseMoveEvent& event) override;
    void markHandled(nuvra::HostEvent& event) override;
    void ignoreEvent(nuvra::HostEvent& event) override;
    bool keyPress(const nuvra::KeyEvent& event) override;
    bool keyRelease(const nuvra::KeyEvent& event) override;
    void controllerButton(const nuvra::ControllerButtonEvent& event) override;
    void controllerAxis(const nuvra::ControllerAxisEvent& event) override;
    void controllerPov(const nuvra::ControllerPovEvent& event) override;
    void controllerRemoved(const nuvra::ControllerEvent& event) override;
    void controllersChanged(const nuvra::ControllerEvent& event) override;

    // Flight start: a fresh aircraft and integrator from the current
    // configuration's files; true when they were read.
    bool startFlight();
    bool loadConfigurationFiles();
    // Rebuilds the six binding tables from the keyboard file and the
    // controller file chosen for the active controller. Errors of reading
    // the files pass out; bad entries are reported by the section readers.
    void loadBindings(const QString& keyboardFile, const QString& controllerFolder,
                      const QString& defaultControllerFile);
    // The controller file of the folder that the active controller matches,
    // else the default file.
    QString chooseControllerFile(const QString& folder, const QString& defaultFile);
    bool controllerFileSupports(const QString& path);
    // The named variables that bindings act on; resets the power rates to
    // one per engine, all at rest.
    ControlVariableMap buildControlVariables();
    // Empties the six binding tables.
    void clearBindings();
    // Reads the HUD layout file into the HUD renderer's layout (into a
    // scratch layout when there is no renderer, so that errors still show).
    void loadHudLayout(const QString& layoutFile);
    // Places the aircraft at the master configuration's start position.
    void restart();
    // Counts an entry with the current aircraft and gives the navigation
    // module the simulator's mode.
    void countEntry();
    // Installs a start from the engine camera's matrix (planet radius in metres).
    void startFromView(const nuvra::Mat4d& camera, double planetRadius);
    // Installs an in-flight start at a planet-fixed position and
    // orientation, and counts the entry.
    void setSixDofStart(const Vector3& position, const Matrix3& orientation);
    // Installs an airport start at the location's runway.
    void setAirportStart(const PositionHeading& location);

    // The saved flight ("/Volantra/SavedState"): the configuration's name
    // (or "CRASH" when not keepAsValid or when no aircraft flies), controls,
    // power and state. True when every value reached the settings; else
    // `whyNot` (when given) says why the settings file was not written, or
    // is empty when that cannot be told.
    bool saveState(bool keepAsValid, QString* whyNot = nullptr);
    // The saved flight as the start dialog finds it: its configuration,
    // and why it cannot start (probeSavedFlight).
    SavedFlightProbe probeSavedState() const;
    // True when a saved flight can be restored: it names an aircraft
    // configuration that exists, was not saved after a crash, and its values
    // can start a flight.
    bool hasRestorableState() const { return probeSavedState().restorable(); }
    // Starts the saved flight's aircraft at its saved state. True when it
    // was found, the aircraft started and every value was read, and the
    // flight model takes a step from it. A saved flight refused on the way
    // is said in a warning naming the reason, loads nothing when its values
    // are refused, and leaves no aircraft flying when they are refused
    // after its aircraft was loaded.
    bool restoreState();

    // Keys the simulator handles itself: Escape leaves, Ctrl+Alt+Shift+R
    // reloads the aircraft and its bindings, Ctrl+H opens the help page.
    bool handleSpecialKey(const nuvra::KeyEvent& event);
    // The first controller heard while none is active becomes the active one.
    void adoptController(int controller);

    // Asks whether to resume the flight after a crash (true) or leave.
    bool askResume(const QString& text);
    void showBrokeApartMessage();
    void showCrashMessage();
    // Terrain height (metres) under a latitude and longitude in radians.
    double terrainHeight(double latitude, double longitude) const;
    // appText followed by the keyboard-shortcuts address.
    QString helpUrl() const;

    void setHudRenderer(HUDRenderer* renderer) { hudRenderer = renderer; }
    HUDRenderer* getHudRenderer() const { return hudRenderer; }
    HudReadouts readouts() const;
    // HudSource: the readings, the switches and the viewport width.
    HudFrame hudFrame() override;
    // nuvra::IVolantraStatus: where the aircraft is and how it flies.
    nuvra::FlightStatus flightStatus() override;

    // State, for the display, the host glue and tests.
    bool isActive() const { return active; }
    bool isFlying() const { return flying; }
    CrashState getCrashState() const { return crashState; }
    double getCrashFade() const { return crashFade; }
    VehicleModel& getModel() { return model; }
    StateIntegrator* getIntegrator() { return integrator.get(); }
    PilotInputs& pilot() { return pilotInputs; }
    const ViewSnapshot& getSnapshot() const { return snapshot; }
    float getSavedViewValue() const { return savedViewValue; }
    const std::vector<TerrainItemPath>& getSavedTerrainItems() const { return savedTerrainItems; }
    int getActiveController() const { return activeController; }
    void setActiveController(int controller) { activeController = controller; }
    const KeyBindingTable& getKeyPressBindings() const { return keyPressBindings; }
    const KeyBindingTable& getKeyReleaseBindings() const { return keyReleaseBindings; }
    const ButtonBindingTable& getButtonPressBindings() const { return buttonPressBindings; }
    const ButtonBindingTable& getButtonReleaseBindings() const { return buttonReleaseBindings; }
    const AxisBindingTable& getAxisBindings() const { return axisBindings; }
    const AxisBindingTable& getPovBindings() const { return povBindings; }
    VolantraStartDlg* getStartDialog() const { return startDialog.get(); }
    const QString& getAppText() const { return appText; }

private:
    void advanceTo(double now);
    // Steps the integrator to now, at most one catch-up's worth; records a crash.
    void stepTo(double now);
    void applyControlRates(double frameTime);
    void placeAtStart(const InitialState& start);
    void startOnGround(double latitude, double longitude, double heading, double terrain);
    void loadAircraft(const QString& aircraftFile, const QString& environmentFile);
    void showAircraftFileMessage(const QString& cause);
    // The airport chosen for the start is none of the takeoff locations.
    void showNoAirportMessage();
    // The saved flight cannot start, for the reason given.
    void showSavedFlightMessage(const QString& reason);
    // A warning once per distinct text while this simulator lives.
    void warnOnce(const QString& text);
    // After the crash's fade: the question, then a cruise start near it.
    void recoverFromCrash();
    ViewSnapshot takeSnapshot(const nuvra::Mat4d& view) const;
    nuvra::Mat4d flightView();

    void takeOverHost();
    void restoreHost();
    void driveControllerOutputs(const std::function<double(int channel, double value)>& output);
    // Makes the start dialog on first use and offers the last position only
    // when a restorable flight exists; with `tellRefusal`, a saved flight
    // refused is said once for each reason.
    void prepareStartDialog(bool tellRefusal);
    // Runs the dialog; false when it was cancelled.
    bool runStartDialog(int locationIndex);

    HUDRenderer* hudRenderer = nullptr; // not owned
    double lastControlTime = 0;
    bool flying = false;
    OneShotFlag resetClock;
    KeyBindingTable keyPressBindings, keyReleaseBindings;
    ButtonBindingTable buttonPressBindings, buttonReleaseBindings;
    AxisBindingTable axisBindings, povBindings;
    int activeController = NO_CONTROLLER;
    std::unique_ptr<StateIntegrator> integrator;
    VehicleModel model;
    float savedViewValue = UNSET_VIEW_VALUE;
    bool controllerPresent = false;
    bool hostRequested = false;
    bool active = false;
    bool mouseControl = false;
    nuvra::vorn::API* api;
    nuvra::vorn::View* view;
    nuvra::vorn::AppWindow* appWindow;
    bool savedNavFlag = false;
    int savedNavValue = 0;
    PilotInputs pilotInputs;
    ViewSnapshot snapshot;
    double crashTime;
    double crashFade = 0;
    QString appText;
    int savedNavigationMode = NO_NAVIGATION_MODE;
    bool enteredInteractively = false;
    std::vector<TerrainItemPath> savedTerrainItems;
    CrashState crashState = CrashState::None;
    bool recoveryOffered = false;       // the crash's question was asked
    std::vector<QString> warningsGiven; // warnOnce
    int unsavedFlights = 0;             // flights left whose saving failed (FlightStatus)
    bool enabled = false;
    bool available = true;
    std::unique_ptr<VolantraStartDlg, StartDialogDeleter> startDialog;

    static Volantra* sInstance;
};

} // namespace nuvra::volantra
