#pragma once
// Runs a scripted flight in the viewer host: frames at a fixed period on
// the host clock, each the stand-in engine's frame (the registered
// simulator updates the view, then the HUD renderers draw), the script's
// commands delivered when their time has come, and the aircraft's state
// printed every few frames.
#include "FlightScript.h"
#include "nuvra/IVolantraStatus.h"

#include <QImage>
#include <QString>

namespace nuvra::vorn {
class RecordingEngine;
}

namespace viewer_host {

class ModalAnswers;

struct FlightOptions {
    double framePeriod = 0.02; // seconds
    int printEvery = 50;       // frames
    QString hudImage;          // where the last frame's HUD goes; empty: nowhere
};

class FlightRunner {
public:
    FlightRunner(nuvra::vorn::RecordingEngine& engine, const FlightOptions& options);
    // Runs the flight to its stop, or until the start dialog refused the
    // script's answer; the number of failures (a command with no simulator,
    // an unanswered window, a refused answer, a flight the script asked for
    // that did not start, an image not written).
    int run(const FlightScript& script);

private:
    void deliver(const ScriptCommand& command);
    void printStatus(double time);
    // Says why the flight ended once it has: a crash, a break-apart, or
    // the simulator leaving the flight.
    void reportFlightEnd(double time);
    // The host's part of leaving a flight: when the navigation module leaves
    // the simulator's mode, flight-simulator mode is switched off.
    void leaveFlightModeWhenNavigationChanged();
    // Whether the simulator flies now.
    bool simulatorFlies();
    // Counts the flight the script asked for at `askedAt` as failed when it
    // has not started (said at `time`).
    void failStartNotMade(double time);
    // Counts the flights the simulator could not save when they were left.
    void failUnsavedFlights();

    nuvra::vorn::RecordingEngine& engine;
    FlightOptions options;
    ModalAnswers* answers = nullptr; // while a flight runs
    int failures = 0;
    int navigationMode = 0; // as last seen
    bool wasFlying = false; // as last seen
    // When the script asked for a flight that has not started yet (enter
    // with a start, or the start dialog's start), in seconds; < 0: none.
    double startAskedAt = -1;
    nuvra::FlightStatus::Crash lastCrash = nuvra::FlightStatus::Crash::None;
};

} // namespace viewer_host
