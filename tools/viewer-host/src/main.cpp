// viewer-host: a small stand-in for the globe viewer's host program. It
// loads the rendering back end and the low-level engine library, creates
// a module from each manifest in a folder, runs a few frames (or a
// scripted flight, see FlightScript.h) and shuts everything down in the
// viewer's order.
//
//   viewer-host [--install DIR] [--manifests DIR] [--settings FILE] [--frames N]
//               [--fly SCRIPT [--frame-period S] [--print-every N] [--viewport WxH]
//               [--hud-png FILE] [--view LAT,LON[,HEIGHT[,HEADING]]]]
//               [--load URL ... [--cancel-after FRAMES] [--cache DIR]]
//   viewer-host --help
#include "FlightRunner.h"
#include "ModelRunner.h"
#include "FlightScript.h"
#include "ViewPosition.h"
#include "fenwary/fenwary.h"
#include "nuvra/library.h"
#include "nuvra/vorn_recording.h"
#include "nuvra/system.h"
#include "nuvra/timer.h"
#include "nuvra/version.h"
#include "tessarin/context.h"

#include <zucore/zuFiles.h>
#include <zucore/zuProcessHeap.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

using namespace nuvra::module;
using nuvra::System;

namespace {

void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void complain(const QString& text) { std::fprintf(stderr, "viewer-host: %s\n", qPrintable(text)); }

QString idOf(const ManageEvent& e)
{
    return e.handle && e.handle->getManifest() ? e.handle->getManifest()->getModuleId() : QString();
}

// Reports what the manager tells its observers.
struct Reporter : IManageObserver {
    void onManage(ManageEvent& e) override { say("managed " + idOf(e)); }
    void onUnmanage(ManageEvent& e) override { say("unmanaging " + idOf(e)); }
    void onManagerEvent(ManageEvent&) override {}
    void onUnmanageAll(ManageEvent&) override { say("unmanaging all modules"); }
    void onManageFailed(ManageEvent& e) override { say("failed to start " + idOf(e)); }
};

struct Options {
    QString install, manifests, settings, script;
    int frames = 3;
    int viewportWidth = 0, viewportHeight = 0; // 0: the engine's own
    viewer_host::FlightOptions flight;
    viewer_host::ViewPosition view; // where a flight "from the view" starts
    viewer_host::ModelOptions models;
};

const char* const USAGE =
    "usage: viewer-host [--install DIR] [--manifests DIR] [--settings FILE] [--frames N]\n"
    "       [--fly SCRIPT [--frame-period S] [--print-every N] [--viewport WxH]"
    " [--hud-png FILE]\n"
    "       [--view LAT,LON[,HEIGHT[,HEADING]]]]\n"
    "       [--load URL ... [--cancel-after FRAMES] [--cache DIR]]\n"
    "       viewer-host --help";

// Viewports and frame periods the host accepts.
constexpr int MAX_VIEWPORT = 8192;
constexpr double MIN_FRAME_PERIOD = 0.001;
constexpr double MAX_FRAME_PERIOD = 1;

// What each option takes, for the message that names a wrong value.
const char* const WHOLE_FROM_0 = "a whole number of at least 0";

// A whole number within [least, most] from an option's value; false with
// `error` naming the option and the value otherwise.
bool wholeNumber(const QString& option, const QString& value, int least, int most, const char* what, int& out,
                 QString& error)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    if (ok && v >= least && v <= most) {
        out = v;
        return true;
    }
    error = QStringLiteral("%1: '%2' is not %3").arg(option, value, QString::fromLatin1(what));
    return false;
}

// False for arguments the host does not take, with `error` naming the
// option or value that is wrong.
bool parse(const QStringList& args, Options& o, QString& error)
{
    static const QStringList flyOnly{"--frame-period", "--print-every", "--viewport", "--hud-png", "--view"};
    static const QStringList loadOnly{"--cancel-after", "--cache"};
    static const QStringList known =
        QStringList{"--install", "--manifests", "--settings", "--frames", "--fly", "--load"} + flyOnly +
        loadOnly;
    QStringList given;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!known.contains(a)) {
            error = a.startsWith('-') ? "unknown option " + a : "'" + a + "' is not an option";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        given.append(a);
        const QString& value = args[++i];
        if (a == "--install") {
            if (!QFileInfo(value).isDir()) {
                error =
                    QStringLiteral("--install: %1 is not a folder; name the folder that holds the viewer's "
                                   "files (morvane/, plugins/, modules/)")
                        .arg(value);
                return false;
            }
            o.install = value;
        } else if (a == "--manifests")
            o.manifests = value;
        else if (a == "--settings")
            o.settings = value;
        else if (a == "--frames") {
            if (!wholeNumber(a, value, 0, INT_MAX, WHOLE_FROM_0, o.frames, error)) return false;
        } else if (a == "--fly")
            o.script = value;
        else if (a == "--load") {
            if (value.trimmed().isEmpty()) {
                error = "--load: the URL is empty; name a model's file or URL";
                return false;
            }
            o.models.urls.append(value);
        } else if (a == "--cache")
            o.models.cacheFolder = value;
        else if (a == "--cancel-after") {
            if (!wholeNumber(a, value, 0, INT_MAX, WHOLE_FROM_0, o.models.cancelAfter, error)) return false;
        } else if (a == "--hud-png")
            o.flight.hudImage = value;
        else if (a == "--view") {
            const std::optional<viewer_host::ViewPosition> view =
                viewer_host::parseViewPosition(value, error);
            if (!view) {
                error = "--view: " + error;
                return false;
            }
            o.view = *view;
        } else if (a == "--frame-period") {
            bool ok = false;
            o.flight.framePeriod = value.toDouble(&ok);
            if (!ok ||
                !(o.flight.framePeriod >= MIN_FRAME_PERIOD && o.flight.framePeriod <= MAX_FRAME_PERIOD)) {
                error = QStringLiteral("--frame-period: '%1' is not a number of seconds from %2 to %3")
                            .arg(value)
                            .arg(MIN_FRAME_PERIOD)
                            .arg(MAX_FRAME_PERIOD);
                return false;
            }
        } else if (a == "--print-every") {
            if (!wholeNumber(a, value, 1, INT_MAX, "a whole number of at least 1", o.flight.printEvery,
                             error))
                return false;
        } else if (a == "--viewport") {
            const QStringList size = value.split('x');
            bool okW = false, okH = false;
            const int w = size.size() == 2 ? size[0].toInt(&okW) : 0;
            const int h = size.size() == 2 ? size[1].toInt(&okH) : 0;
            if (!okW || !okH || w < 1 || h < 1 || w > MAX_VIEWPORT || h > MAX_VIEWPORT) {
                error = QStringLiteral("--viewport: '%1' is not WIDTHxHEIGHT, each from 1 to %2")
                            .arg(value)
                            .arg(MAX_VIEWPORT);
                return false;
            }
            o.viewportWidth = w;
            o.viewportHeight = h;
        }
    }
    if (!o.script.isEmpty() && !o.models.urls.isEmpty()) {
        error = "--fly and --load do not go together";
        return false;
    }
    // Options of a flight or of loads do nothing without one.
    for (const QString& a : given) {
        if (flyOnly.contains(a) && o.script.isEmpty()) {
            error = a + " works only with --fly";
            return false;
        }
        if (loadOnly.contains(a) && o.models.urls.isEmpty()) {
            error = a + " works only with --load";
            return false;
        }
    }
    return true;
}

// Whether an option word asks for the usage: "--help" or "-h" where an
// option stands (every other word from the first is an option, its value
// following it).
bool asksForUsage(int argc, char** argv)
{
    for (int i = 1; i < argc; i += 2) {
        const std::string_view word = argv[i];
        if (word == "--help" || word == "-h") return true;
    }
    return false;
}

// Whether Qt has a display to open: a platform named in QT_QPA_PLATFORM, or
// an X11 or Wayland display.
bool hasDisplay()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}

QString plainText(QString html) { return html.remove(QRegularExpression("<[^>]*>")).trimmed(); }

// A file a user names, read whole by the engine core's one reader; false
// with `error` naming the file and why ("/dev/zero: Is a device, not a file").
bool readNamedFile(const QString& name, const Qel::Core::zuFileKind& kind, std::string& bytes, QString& error)
{
    std::string reason;
    if (Qel::Core::zuReadNamedFile(QFile::encodeName(name).constData(), kind, bytes, &reason)) return true;
    error = name + ": " + QString::fromLocal8Bit(reason.c_str());
    return false;
}

void pump()
{
    QCoreApplication::processEvents();
    nuvra::Timer::processPending();
}

} // namespace

int main(int argc, char** argv)
{
    // The heap as a host of large models uses it (the engine core offers it).
    Qel::Core::zuProcessHeap::chooseForLargeModels();
    if (asksForUsage(argc, argv)) {
        std::printf("%s\n", USAGE);
        return 0;
    }
    // Modules may open windows (the flight simulator's dialogs); headless
    // runs use the offscreen platform.
    if (!hasDisplay()) {
        complain("no display to open: set DISPLAY, or QT_QPA_PLATFORM=offscreen to run without one");
        return 1;
    }
    QApplication app(argc, argv);
    System::setMainThread();
    Options options;
    QString error;
    if (!parse(app.arguments(), options, error)) {
        complain(error);
        std::fprintf(stderr, "%s\n", USAGE);
        return 2;
    }
    std::optional<viewer_host::FlightScript> script;
    if (!options.script.isEmpty()) {
        std::string bytes;
        if (!readNamedFile(options.script, Qel::Core::kScriptFileKind, bytes, error)) {
            complain("the flight script " + error);
            return 2;
        }
        script =
            viewer_host::parseFlightScript(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())), error);
        if (!script) {
            complain(options.script + ": " + error);
            return 2;
        }
    }
    // The user settings are read (and written) by the settings object; a
    // file there must be one it can read to its end.
    if (std::string bytes; !options.settings.isEmpty() && QFileInfo::exists(options.settings) &&
                           !readNamedFile(options.settings, Qel::Core::kSettingsFileKind, bytes, error)) {
        complain("the settings file " + error);
        return 2;
    }
    if (!options.install.isEmpty()) System::setInstallDirectory(QDir(options.install).absolutePath());
    if (!options.settings.isEmpty()) VersionInfo::setUserSettingsFile(options.settings);
    QString manifests =
        options.manifests.isEmpty() ? System::getInstallDirectory() + "/modules" : options.manifests;

    // Work queued for the main thread runs from the event loop.
    nuvra::Timer::setWakeHook([&app] {
        QMetaObject::invokeMethod(
            &app, [] { nuvra::Timer::processPending(); }, Qt::QueuedConnection);
    });

    ModuleContext* context = nullptr;
    try {
        context = ModuleContext::GetSingleton();
    } catch (const QString& message) {
        const QString shown = plainText(message);
        complain(shown);
        // Why the back end did not load (the message ends in the library's
        // name), and what to do.
        const QString engineFailure = QStringLiteral("Could not initialize rendering library:");
        nuvra::Library engine(shown.startsWith(engineFailure) ? shown.mid(engineFailure.size()) : QString());
        if (shown.startsWith(engineFailure) && !engine.load(false))
            complain(QStringLiteral("%1; the install folder %2 must hold the viewer's files: name it with "
                                    "--install (the build lays them out in <build>/viewer-host)")
                         .arg(engine.getLastError(), System::getInstallDirectory()));
        return 1;
    }
    say("render target " +
        nuvra::vorn::Fenwary::getRenderTargetName(nuvra::vorn::Fenwary::getRenderTarget()));

    Reporter reporter;
    IModuleManager* manager = context->getManager();
    manager->addObserver(&reporter);

    int failures = 0;
    QDir folder(manifests);
    if (!folder.exists()) {
        complain("no manifest folder " + manifests);
        ++failures;
    }
    for (const QString& name : folder.entryList({"*.xml"}, QDir::Files, QDir::Name)) {
        IModuleHandle* handle = context->getFactory()->createHandle(folder.filePath(name));
        if (!handle) {
            complain("no module from manifest " + name);
            ++failures;
            continue;
        }
        try {
            if (!manager->manage(handle)) {
                delete handle; // never managed: ours to delete
                ++failures;
            }
        } catch (const QString& message) {
            complain(plainText(message));
            delete handle;
            ++failures;
        }
    }
    pump();

    if (!options.models.urls.isEmpty()) {
        failures += viewer_host::runModelLoads(System::getInstallDirectory(), options.models);
    } else if (script) {
        auto* engine = nuvra::vorn::RecordingEngine::from(context->getLoader()->getApi());
        if (options.viewportWidth > 0) {
            engine->viewportWidth = options.viewportWidth;
            engine->viewportHeight = options.viewportHeight;
        }
        engine->cameraMatrix = viewer_host::cameraMatrix(options.view, System::sPlanetRadius);
        say(QStringLiteral("view at lat=%1 lon=%2 height=%3 heading=%4")
                .arg(options.view.latitude, 0, 'f', 6)
                .arg(options.view.longitude, 0, 'f', 6)
                .arg(options.view.height, 0, 'f', 1)
                .arg(options.view.heading, 0, 'f', 1));
        failures += viewer_host::FlightRunner(*engine, options.flight).run(*script);
        say(QString("flew %1 s with %2 modules").arg(script->stopTime).arg(manager->getCount()));
    } else {
        for (int i = 0; i < options.frames; ++i) {
            System::advanceFrame();
            pump();
        }
        say(QString("ran %1 frames with %2 modules").arg(options.frames).arg(manager->getCount()));
    }

    // Shut-down: modules last managed first, then the module framework
    // (modules and manifests, then the plug-in libraries), then the
    // low-level interface and the back-end loader.
    context->unmanageAll();
    pump();
    manager->removeObserver(&reporter);
    ModuleContext::DeleteSingleton();
    nuvra::Timer::setWakeHook({});
    say("shut down");
    return failures ? 1 : 0;
}
