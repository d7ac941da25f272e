// The globe viewer's process.
//
// The program starts the viewer with a KML file, asks whether it is still
// running and closes it. It acts only on the process that it started itself:
// never on another window or process that happens to carry the same title.
// Key strokes go only to that process's own window, and only where the
// display lets us address one window (X11); otherwise none are sent.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace win {

// ---- Key strokes -------------------------------------------------------------

// Virtual-key codes the program sends.
constexpr std::uint16_t VK_BACK = 0x08;
constexpr std::uint16_t VK_TAB = 0x09;
constexpr std::uint16_t VK_RETURN = 0x0D;
constexpr std::uint16_t VK_SHIFT = 0x10;
constexpr std::uint16_t VK_CONTROL = 0x11;
constexpr std::uint16_t VK_MENU = 0x12;
constexpr std::uint16_t VK_ESCAPE = 0x1B;
constexpr std::uint16_t VK_DELETE = 0x2E;

// The class library's shift state (only the members used for key strokes).
enum ShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

struct KeyEvent {
    std::uint16_t vk = 0;
    bool down = true;
    bool extended = false;
    bool operator==(const KeyEvent&) const = default;
};

// The events of one key stroke with modifiers: modifier downs in the order
// control, shift, alt; the key down and up; modifier ups in reverse order.
std::vector<KeyEvent> keyStroke(std::uint16_t key, TShiftState shift, bool extended);

// ---- The viewer ----------------------------------------------------------------

class ViewerProcess {
public:
    ViewerProcess();
    ~ViewerProcess(); // leaves running viewers running
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    // The viewer executable as set by the user (a setting); empty: search.
    void setExecutable(const QString& path)
    {
        executable_ = path;
        setting_ = nullptr;
    }
    // The same read from where the user keeps it, each time the viewer is
    // looked for: a setting changed while the program runs holds at once.
    using ExecutableSetting = std::function<QString()>;
    void setExecutableSetting(ExecutableSetting setting) { setting_ = std::move(setting); }
    QString executable() const { return setting_ ? setting_() : executable_; }
    // Names tried in PATH and in the standard install folders when no
    // executable is set.
    void setSearchNames(const QStringList& names) { names_ = names; }
    void setSearchDirs(const QStringList& dirs) { dirs_ = dirs; }
    // The executable that start() would run, empty when none is found.
    QString findExecutable() const;

    // Starts the viewer with `kmlFile` as its one argument. Viewers started
    // before keep running and are kept track of (close() ends them all).
    // Returns false with `error` set when no executable is found or it
    // cannot start.
    bool start(const QString& kmlFile, QString* error = nullptr);
    // The same with a given executable, which must be an executable file.
    bool startWith(const QString& executable, const QString& kmlFile, QString* error = nullptr);
    // Told of each viewer started, with its process id (the program keeps a
    // record of them, so that a later start can close those of a run that
    // died).
    using StartedHook = std::function<void(std::int64_t pid)>;
    void setStartedHook(StartedHook hook) { startedHook_ = std::move(hook); }
    // Is a viewer that we started still running?
    bool isRunning();
    // Is the viewer `pid`, one that we started, still running? False for any
    // other process.
    bool isRunning(std::int64_t pid);
    // The last viewer started (0 when none runs).
    std::int64_t pid() const { return pids_.empty() ? 0 : pids_.back(); }
    // The viewers we started that have not been closed, oldest first.
    const std::vector<std::int64_t>& pids() const { return pids_; }
    // Closes our viewers: asks each to end, waits up to `graceMs`
    // (dispatching events), then kills it. Returns true when one was running.
    bool close(int graceMs = 1500);

    // Sends key events to the own window of the last viewer we started.
    // Returns false, sending nothing, when no viewer runs or its window cannot be addressed.
    bool sendKeys(const std::vector<KeyEvent>& events);
    // Replaces how keys reach the window (tests record them here). The
    // function gets our viewer's pid and the events and says if they went.
    using KeySender = std::function<bool(std::int64_t pid, const std::vector<KeyEvent>&)>;
    void setKeySender(KeySender sender) { sender_ = std::move(sender); }

    static QStringList defaultSearchNames();
    static QStringList defaultSearchDirs();

private:
    QString executable_;
    ExecutableSetting setting_;
    StartedHook startedHook_;
    QStringList names_;
    QStringList dirs_;
    std::vector<std::int64_t> pids_;
    KeySender sender_;
};

// The program's one viewer.
ViewerProcess& viewerProcess();

// Sends key events to the top-level window of process `pid` on the X11
// display; false when there is no X11 display, no window of that process, or
// this build has no X11 support.
bool sendKeysToProcessWindow(std::int64_t pid, const std::vector<KeyEvent>& events);

// The X11 id of the top-level window of process `pid` on the X11 display;
// 0 when there is no X11 display, no window of that process, or this build
// has no X11 support.
std::uint64_t findProcessWindow(std::int64_t pid);

} // namespace win
