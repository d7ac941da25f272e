/*
 * Plays a parsed script against the engine's registered simulator on a clock that moves by one
 * frame period per frame, so the pace of the machine does not change the script times. In a frame,
 * due commands are delivered first, then the engine draws the HUD into an image, then queued
 * events and timers run, and last the simulator's state is compared with what was seen a frame
 * earlier. Window answers are queued with a ModalAnswers object that lives as long as the run.
 * Problems are printed and added to one failure count, which run returns.
 */
#include "FlightRunner.h"

#include "ModalAnswers.h"
#include "brundle/context.h"
#include "nuvra/modules/HostModuleIds.h"
#include "nuvra/navigate/INavigateContext.h"
#include "nuvra/IVolantra.h"
#include "nuvra/IVolantraInput.h"
#include "nuvra/IVolantraStatus.h"
#include "nuvra/modules/EngineFrame.h"
#include "nuvra/system.h"
#include "nuvra/timer.h"
#include "nuvra/vorn_painter.h"
#include "nuvra/vorn_recording.h"
#include "tessarin/context.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <string>

#include <zucore/zuFiles.h>

namespace viewer_host {

namespace {

using Kind = ScriptCommand::Kind;

// The host clock of the flight's start (any value: the simulator only
// takes differences).
constexpr double CLOCK_AT_START = 1000;

const char* crashName(nuvra::FlightStatus::Crash crash)
{
    switch (crash) {
    case nuvra::FlightStatus::Crash::BrokeApart: return "broke-apart";
    case nuvra::FlightStatus::Crash::Crashed: return "crashed";
    default: return "none";
    }
}

// The frame's background under the HUD: the stand-in engine draws no
// view, so the HUD goes over the dark sky of the viewer's empty frame.
const QColor FRAME_BACKGROUND(0x1d, 0x2b, 0x3c);

// The navigation mode of the flight simulator.
constexpr int FLIGHT_NAVIGATION_MODE = 4;

// The host's navigation module, or null.
nuvra::navigate::INavigateContext* navigationModule()
{
    // The same id finds both the module and its component info, and the info does the cast to the
    // interface. If one of them is missing the result is null, which the caller treats as mode 0.
    const QString id = nuvra::modules::navigationModuleId();
    nuvra::module::IModule* module = nuvra::module::ModuleContext::GetModule(id);
    nuvra::component::IRegistry* registry = nuvra::component::ComponentContext::GetSingleton()->getRegistry();
    nuvra::component::IComponentInfo* info = module && registry ? registry->findInfo(id) : nullptr;
    return info ? static_cast<nuvra::navigate::INavigateContext*>(
                      info->cast(typeid(nuvra::navigate::INavigateContext), module))
                : nullptr;
}

void say(const QString& text)
{
    // Flushing after the line keeps the output so far readable if the host stops abruptly while
    // stdout is a pipe or a file.
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The image as a PNG file, written whole by the engine core's one writer
// (never a cut file); empty, or why it is not written.
QString writeHudImage(const QImage& image, const QString& fileName)
{
    // Encoding goes to memory first, so a failed encoding leaves the target file untouched.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return "cannot be encoded as PNG";
    std::string reason;
    if (Qel::Core::zuWriteWholeFile(QFile::encodeName(fileName).constData(), png.constData(),
                                    std::size_t(png.size()), &reason))
        return QString();
    return QString::fromLocal8Bit(reason.c_str());
}

} // namespace

FlightRunner::FlightRunner(nuvra::vorn::RecordingEngine& engine, const FlightOptions& options)
    : engine(engine), options(options)
{}

int FlightRunner::run(const FlightScript& script)
{
    ModalAnswers modal;
    answers = &modal;
    double now = CLOCK_AT_START;
    // The clock reads `now` by reference, so assigning it in the loop moves the host's time. The
    // local dies with this call, hence the clock is replaced before returning.
    nuvra::System::setClock([&now] { return now; });

    // The lower bound of 1 keeps the image valid when the viewport has no size yet.
    QImage image(std::max(engine.viewportWidth, 1), std::max(engine.viewportHeight, 1),
                 QImage::Format_ARGB32_Premultiplied);
    // Rounding guards against a quotient just below a whole number. A stop at 1 s with a period of
    // 0.02 s gives 50 steps, and the loop runs frames 0 to 50, so the stop time itself gets a
    // frame.
    const auto steps = std::size_t(std::llround(script.stopTime / options.framePeriod));
    std::size_t next = 0;
    nuvra::Mat4d view;
    for (std::size_t frame = 0; frame <= steps; ++frame) {
        // Multiplying by the frame number, instead of adding up periods, keeps rounding errors
        // from growing over a long flight.
        const double t = double(frame) * options.framePeriod;
        now = CLOCK_AT_START + t;
        // This relies on the commands being sorted by time. A command at 0.05 s waits for the
        // frame at 0.06 s; the small tolerance keeps one at 0.06 s from slipping to the frame
        // after through rounding.
        for (; next < script.commands.size() && script.commands[next].time <= t + 1e-9; ++next) {
            say(QStringLiteral("t=%1 %2").arg(t, 0, 'f', 2).arg(script.commands[next].text));
            deliver(script.commands[next]);
            // The flight the script meant cannot be flown.
            if (modal.refusedAnswers() > 0) {
                say(QStringLiteral("t=%1 the script stops: its start-dialog answer was refused")
                        .arg(t, 0, 'f', 2));
                break;
            }
        }
        // The break above leaves just the command loop; this one ends the flight before another
        // frame is drawn.
        if (modal.refusedAnswers() > 0) break;
        // The HUD is painted over whatever the image holds, so the previous frame's HUD must be
        // cleared first.
        image.fill(FRAME_BACKGROUND);
        {
            // The block ends the canvas before the image is filled again or saved.
            nuvra::vorn::PainterCanvas canvas(image);
            nuvra::modules::runEngineFrame(engine, canvas, view);
        }
        // Queued events and pending timers run before the checks below, so a change they make to
        // the flight is noticed in the same frame.
        QCoreApplication::processEvents();
        nuvra::Timer::processPending();
        leaveFlightModeWhenNavigationChanged();
        reportFlightEnd(t);
        if (startAskedAt >= 0 && simulatorFlies()) startAskedAt = -1;
        // With the defaults, 50 frames of 0.02 s, a status line appears at t=0, 1, 2 and so on.
        if (options.printEvery > 0 && frame % std::size_t(options.printEvery) == 0) printStatus(t);
    }
    // Prints the final state when the loop did not: with 120 steps and a line per 50 frames, the
    // loop prints frames 0, 50 and 100, and this adds 120.
    if (options.printEvery > 0 && steps % std::size_t(options.printEvery) != 0 && modal.refusedAnswers() == 0)
        printStatus(double(steps) * options.framePeriod);
    // A start still pending when the frames are over counts as a failure.
    failStartNotMade(double(steps) * options.framePeriod);
    failUnsavedFlights();

    if (!options.hudImage.isEmpty()) {
        const QString why = writeHudImage(image, options.hudImage);
        if (!why.isEmpty()) {
            say("the HUD image " + options.hudImage + " " + why);
            ++failures;
        }
    }
    failures += modal.unanswered();
    answers = nullptr;
    nuvra::System::setClock({});
    return failures;
}

void FlightRunner::leaveFlightModeWhenNavigationChanged()
{
    nuvra::navigate::INavigateContext* navigation = navigationModule();
    // Only a change away from mode 4 deactivates the simulator: 4 to 1 does, while 0 to 4 and 1 to
    // 2 are just remembered. Losing the navigation module while in mode 4 reads as 0 and so counts
    // as leaving.
    const int mode = navigation ? navigation->getMode() : 0;
    if (mode == navigationMode) return;
    const bool left = navigationMode == FLIGHT_NAVIGATION_MODE;
    navigationMode = mode;
    if (!left) return;
    say(QStringLiteral("navigation mode %1: the host leaves flight-simulator mode").arg(mode));
    if (nuvra::IVolantra* simulator = engine.getSimulator()) simulator->deactivate();
}

void FlightRunner::deliver(const ScriptCommand& c)
{
    // Answers and dialog choices are queued ahead of the windows they are for and need no
    // simulator, so they are handled before it is looked up.
    if (c.kind == Kind::Answer) {
        answers->queueAnswer(c.resume);
        return;
    }
    if (c.kind == Kind::Dialog) {
        answers->queueDialog(c.dialog);
        return;
    }
    // The stop has already taken effect as the script's stopTime, which set the number of frames.
    if (c.kind == Kind::Stop) return;
    nuvra::IVolantra* simulator = engine.getSimulator();
    if (!simulator) {
        say("no simulator for: " + c.text);
        ++failures;
        return;
    }
    nuvra::IVolantraInput* input = simulator->getInput();
    // The parser limits axis, button and hat indexes to 0 to 0xffff, so nothing is lost here for
    // the kinds that use this value.
    const auto index = std::uint16_t(c.index);
    switch (c.kind) {
    case Kind::Enter: {
        // Entering while no flight runs asks for one: at once (a choice
        // other than the dialog), or through the dialog's start, also when
        // no dialog came up to take the script's answer.
        const bool flew = simulatorFlies();
        // Both counts are taken before entering, because the comparison below must show what that
        // call changed.
        const int starts = answers->acceptedStarts();
        const std::size_t queued = answers->queuedDialogs();
        simulator->enter(c.index, c.location);
        // Index 0 asks for the dialog; an answer still in the queue afterwards means that no
        // dialog took it.
        const bool noDialogCame = c.index == 0 && queued > 0 && answers->queuedDialogs() == queued;
        if (!flew && (c.index != 0 || answers->acceptedStarts() > starts || noDialogCame)) {
            // An earlier start that is still pending is failed first, since the next line
            // overwrites its time and it would go uncounted.
            failStartNotMade(c.time);
            startAskedAt = c.time;
        }
        break;
    }
    case Kind::Activate: simulator->requestActivation(); break;
    case Kind::Deactivate: simulator->requestDeactivation(); break;
    case Kind::KeyPress:
    case Kind::KeyRelease: {
        const nuvra::KeyEvent key{std::uint16_t(c.key), std::uint16_t(c.modifiers),
                                  c.repeat ? nuvra::KeyEvent::AUTO_REPEAT : 0};
        const bool used = c.kind == Kind::KeyPress ? input->keyPress(key) : input->keyRelease(key);
        if (!used) say("the host gets: " + c.text);
        break;
    }
    case Kind::MouseButton: input->mouseButton({c.index}); break;
    case Kind::MouseMove: input->mouseMove({c.x, c.y}); break;
    case Kind::Axis: input->controllerAxis({c.controller, index, c.x}); break;
    case Kind::Button: input->controllerButton({c.controller, index, c.pressed}); break;
    case Kind::Hat: input->controllerPov({c.controller, index, c.x}); break;
    case Kind::ControllerRemoved: input->controllerRemoved({c.controller}); break;
    case Kind::ControllersChanged: input->controllersChanged({c.controller}); break;
    default: break;
    }
}

bool FlightRunner::simulatorFlies()
{
    // A dynamic_cast of a null pointer gives null, so having no simulator counts as not flying, as
    // does one without the status interface.
    auto* status = dynamic_cast<nuvra::IVolantraStatus*>(engine.getSimulator());
    return status && status->flightStatus().flying;
}

void FlightRunner::failStartNotMade(double time)
{
    if (startAskedAt < 0) return;
    say(QStringLiteral("t=%1 the flight the script asked for at t=%2 did not start")
            .arg(time, 0, 'f', 2)
            .arg(startAskedAt, 0, 'f', 2));
    ++failures;
    // Clearing the time keeps one missing start from being counted twice.
    startAskedAt = -1;
}

void FlightRunner::failUnsavedFlights()
{
    auto* status = dynamic_cast<nuvra::IVolantraStatus*>(engine.getSimulator());
    const int unsaved = status ? status->flightStatus().unsavedFlights : 0;
    if (unsaved == 0) return;
    say(QStringLiteral("%1 flight(s) left were not saved").arg(unsaved));
    failures += unsaved;
}

void FlightRunner::reportFlightEnd(double time)
{
    auto* status = dynamic_cast<nuvra::IVolantraStatus*>(engine.getSimulator());
    const nuvra::FlightStatus s = status ? status->flightStatus() : nuvra::FlightStatus();
    const QString t = QStringLiteral("t=%1").arg(time, 0, 'f', 2);
    // Comparing with the last crash prints it once, although the state may last for many frames.
    // Leaving the flight afterwards still prints its own line.
    if (s.flying && s.crash != nuvra::FlightStatus::Crash::None && s.crash != lastCrash)
        say(QStringLiteral("%1 the flight ended: the aircraft %2 at lat=%3 lon=%4 agl=%5")
                .arg(t)
                .arg(s.crash == nuvra::FlightStatus::Crash::BrokeApart ? "broke apart" : "crashed")
                .arg(s.latitude, 0, 'f', 6)
                .arg(s.longitude, 0, 'f', 6)
                .arg(s.heightAboveGround, 0, 'f', 1));
    else if (wasFlying && !s.flying)
        say(t + " the flight ended: the simulator left the flight");
    // Forgetting the crash outside a flight lets the same kind be reported again in the next one.
    lastCrash = s.flying ? s.crash : nuvra::FlightStatus::Crash::None;
    wasFlying = s.flying;
}

void FlightRunner::printStatus(double time)
{
    const QString t = QStringLiteral("t=%1").arg(time, 0, 'f', 2);
    auto* status = dynamic_cast<nuvra::IVolantraStatus*>(engine.getSimulator());
    const nuvra::FlightStatus s = status ? status->flightStatus() : nuvra::FlightStatus();
    if (!s.flying) {
        say(t + " no aircraft");
        return;
    }
    say(QStringLiteral("%1 lat=%2 lon=%3 agl=%4 airspeed=%5 heading=%6 climb=%7 crash=%8")
            .arg(t)
            .arg(s.latitude, 0, 'f', 6)
            .arg(s.longitude, 0, 'f', 6)
            .arg(s.heightAboveGround, 0, 'f', 1)
            .arg(s.airspeed, 0, 'f', 1)
            .arg(s.heading, 0, 'f', 1)
            .arg(s.climbRate, 0, 'f', 1)
            .arg(crashName(s.crash)));
}

} // namespace viewer_host
