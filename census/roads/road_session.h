// The census program as a user meets it: the real binary on a virtual X
// display (Xvfb) with a window manager (openbox), driven through the X server
// (xdotool) at positions the program itself reports (its screen probe), and
// looked at through screenshots.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace census::roads {

// One thing on screen as the probe reports it.
struct Element {
    QString kind;   // window, control, action, item, cell, tab, option, active
    QString window; // the top-level window's name
    QString name;   // the control's name (list entries: "<list>#<index>")
    QString cls;    // Qt class
    QString text;   // caption, text or title
    QRect rect;     // global
    bool visible = false;
    bool enabled = false;
    bool checked = false; // checked, current (tabs, options) or selected (entries, cells)
    QPoint centre() const { return rect.center(); }
};

// The screen at one moment.
// The mouse presses and double clicks the program's windows took in.
struct MouseCounts {
    int presses = 0;
    int doubleClicks = 0;
};

class ScreenState {
public:
    explicit ScreenState(std::vector<Element> elements = {}) : elements_(std::move(elements)) {}
    const std::vector<Element>& elements() const { return elements_; }
    // The first element that matches, or nothing.
    std::optional<Element> find(const std::function<bool(const Element&)>& match) const;
    std::optional<Element> window(const QString& name) const;
    std::optional<Element> control(const QString& window, const QString& name) const;
    // A menu or menu bar item by its caption (without the '&' marks).
    std::optional<Element> action(const QString& caption) const;
    // A list entry, sheet cell or tab of control `name` whose text matches.
    std::optional<Element> entry(const QString& kind, const QString& name,
                                 const std::function<bool(const QString&)>& match) const;
    std::vector<Element> entries(const QString& kind, const QString& name) const;
    // A window of class `cls` (a message box, a file dialog).
    std::optional<Element> windowOfClass(const QString& cls) const;
    MouseCounts mouseCounts() const;
    // The visible buttons' texts of window `window`, for messages.
    QString summary() const;

private:
    std::vector<Element> elements_;
};

// Scales every wait (slow builds: sanitizers, valgrind).
double timeScale();
std::chrono::milliseconds scaled(std::chrono::milliseconds ms);

// A started process in its own process group, ended with the group.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }
    // Starts argv[0] with the environment `env` added, output to `log`.
    bool start(const QStringList& argv, const QStringList& env, const QString& workDir, const QString& log,
               int keepFd = -1);
    bool running();
    // The status when it ended (waitpid form), or nothing while it runs.
    std::optional<int> ended();
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
    pid_t pid() const { return pid_; }
    // Lets go of an ended process without ending what is left in its group;
    // returns its id (the group's).
    pid_t release();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a small tool to its end; its exit code, -1 when it could not run or
// timed out. Its output goes to `out` when given.
int runTool(const QStringList& argv, const QStringList& env, QString* out = nullptr,
            std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));

// A display with a window manager and the program on the demo data.
class RoadSession {
public:
    // `name` names the screenshot folder.
    explicit RoadSession(const QString& name);
    ~RoadSession();
    RoadSession(const RoadSession&) = delete;
    RoadSession& operator=(const RoadSession&) = delete;

    // Starts Xvfb, openbox and the program in a fresh copy of the demo data;
    // false (with `error()`) when any of them did not come up.
    bool start(const QStringList& extraEnv = {});
    // Words the program is started under (before ROADS_WRAPPER's), the
    // program and its arguments following them.
    void setProgramWrapper(const QStringList& words) { wrapper_ = words; }
    // The words the program is started under: those set here, then
    // ROADS_WRAPPER's (split at spaces), e.g. a memory checker's.
    QStringList programWrapper() const;
    // The program file the next starts run (a copy of the program under
    // another name, say); empty: the program the build made.
    void setProgramFile(const QString& file) { programFile_ = file; }
    // Starts the program again on the same display and data, once it has
    // ended: what the ended run left running stays (until the session ends).
    bool startAgain(const QStringList& extraEnv = {});
    // Before the demo data is copied into the data folder (made empty then):
    // `prepare` readies the folder (mounts a small file system on it, say);
    // false from it fails the start.
    void setDataFolderPreparer(std::function<bool(const QString& folder)> prepare)
    {
        prepareData_ = std::move(prepare);
    }
    // After the demo data is copied, before the program starts: `finish`
    // readies what the program meets (fills the disk, puts something in the
    // data folder); false from it fails the start.
    void setDataFolderFinisher(std::function<bool(const QString& folder)> finish)
    {
        finishData_ = std::move(finish);
    }
    // A second run of the program on the same display and data folder while
    // the first one runs, with a probe of its own: its screen, its end.
    bool startSecondProgram(const QStringList& extraEnv = {});
    std::optional<ScreenState>
    secondProgramState(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));
    std::optional<int> secondProgramEnded() { return second_.ended(); }
    pid_t secondProgramPid() const { return second_.pid(); }
    QString error() const { return error_; }
    QString dataFolder() const { return data_; }
    QString tempFolder() const { return temp_; }
    QString display() const { return display_; }
    // The program's output so far (for failure messages).
    QString programLog() const;
    // Whether the program still runs; a message about its end otherwise.
    bool programRunning(QString* how = nullptr);
    std::optional<int> programEnded() { return program_.ended(); }
    // The program's process, also the id of its process group (-1 when it
    // is not started).
    pid_t programPid() const { return program_.pid(); }

    // The screen as the program reports it now (waits for the answer).
    std::optional<ScreenState> state(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));
    // Waits until `ready` holds on the program's screen; the state then.
    std::optional<ScreenState> waitFor(const std::function<bool(const ScreenState&)>& ready,
                                       std::chrono::milliseconds timeout, const QString& what);
    // Waits until a file exists and its size stays the same for a moment.
    bool waitForFile(const QString& path, std::chrono::milliseconds timeout);
    // Waits until the program has ended.
    bool waitForExit(std::chrono::milliseconds timeout);

    // Input through the X server.
    bool click(QPoint p, int button = 1);
    bool doubleClick(QPoint p);
    bool move(QPoint p);
    bool drag(QPoint from, QPoint to);
    bool type(const QString& text);
    bool key(const QString& keys);
    // Clicks an element's centre.
    bool click(const Element& e) { return click(e.centre()); }

    // Where the window manager draws the close button of the window whose
    // client area is `client` (from its frame's extents).
    std::optional<QPoint> closeButtonOf(QRect client);

    // The windows the window manager keeps, from the lowest to the topmost
    // (the root window's _NET_CLIENT_LIST_STACKING).
    std::vector<qulonglong> stackingOrder();
    // The shown windows of process `pid` (by their _NET_WM_PID).
    std::vector<qulonglong> windowsOf(pid_t pid);
    // The window the window manager gives the keys to (the root window's
    // _NET_ACTIVE_WINDOW); nothing when none.
    std::optional<qulonglong> activeWindow();
    // Asks the window manager to bring `window` forward with the keys, as a
    // pager or a click on it does.
    bool activate(qulonglong window);

    // A screenshot of the whole screen, kept as <shots>/<label>.png.
    QImage screenshot(const QString& label);
    QString shotFolder() const { return shots_; }

    QStringList xenv() const;

private:
    bool startDisplay();
    bool launchProgram(const QStringList& extraEnv);
    bool launch(Child& child, const QString& probe, const QString& log, const QStringList& extraEnv);
    // The screen as the program answering on `probe` reports it, while
    // `running` holds.
    std::optional<ScreenState> stateOf(const QString& probe, std::chrono::milliseconds timeout,
                                       const std::function<bool()>& running);
    bool copyDemo();
    // The words that bring the pointer to `p`: xdotool's --sync waits for a
    // motion, which never comes when the pointer is there already.
    QStringList pointerTo(QPoint p);

    QString name_;
    QString temp_;
    QString data_;
    QString probe_;
    QString shots_;
    QString display_;
    QString error_;
    Child xvfb_;
    Child wm_;
    Child program_;
    Child second_;
    QString secondProbe_;
    std::function<bool(const QString&)> prepareData_;
    std::function<bool(const QString&)> finishData_;
    std::vector<pid_t> leftGroups_;
    QStringList wrapper_;
    QString programFile_;
    int sequence_ = 0;
    int shotCount_ = 0;
    std::optional<QPoint> pointer_;
};

// Colours in a region of an image: how many distinct ones and how many
// pixels are of a colour that `match` accepts.
int distinctColours(const QImage& image, QRect region);
int countPixels(const QImage& image, QRect region, const std::function<bool(QRgb)>& match);

} // namespace census::roads
