#pragma once
// A scripted flight for the viewer host: timed commands, one a line,
//   <seconds> <command> [arguments]      # comments and blank lines allowed
// Commands:
//   enter <choice> [<location>]          the simulator's enter (0 shows the dialog)
//   activate | deactivate
//   key press|release <keys> [repeat]    keys: names joined by '+', e.g. Shift+PgUp
//   mouse button <n> | mouse move <x> <y>
//   axis <controller> <index> <value>   value from -1 to 1
//   button <controller> <index> press|release
//   hat <controller> <index> <value>    -1 (centred) or 0 to below 36000
//                                        (hundredths of a degree)
//   controller removed|changed <controller>
//   answer resume|exit                   the answer to the next question
//   dialog F16|SR22 view|last|airport <row> [joystick] start|cancel
//                                        the answer to the next start dialog (a
//                                        row the list does not hold or a start
//                                        it does not offer cancels it and stops
//                                        the script)
//   stop                                 the end of the flight
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace viewer_host {

struct ScriptCommand {
    enum class Kind {
        Enter,
        Activate,
        Deactivate,
        KeyPress,
        KeyRelease,
        MouseButton,
        MouseMove,
        Axis,
        Button,
        Hat,
        ControllerRemoved,
        ControllersChanged,
        Answer,
        Dialog,
        Stop
    };
    // The start dialog's answer.
    struct DialogAnswer {
        enum class Start { View, LastPosition, Airport };
        QString aircraft; // "F16" or "SR22"
        Start start = Start::View;
        int airportRow = 0;
        bool joystick = false;
        bool accept = true;
    };

    double time = 0; // seconds from the start of the flight
    Kind kind = Kind::Stop;
    QString text;         // the line as written, without the time
    int controller = 0;   // axis, button, hat, controller events
    int index = 0;        // enter's choice; axis, button or hat index; mouse button
    int location = -1;    // enter's location index
    int key = 0;          // Qt 3 key code
    int modifiers = 0;    // Qt 3 modifier bits
    bool repeat = false;  // an auto-repeated key
    bool pressed = false; // button
    double x = 0, y = 0;  // mouse position; axis or hat value in x
    bool resume = false;  // answer
    DialogAnswer dialog;
};

struct FlightScript {
    std::vector<ScriptCommand> commands; // in time order (stable for equal times)
    double stopTime = 0;                 // the stop command's time
};

// The script, or nothing with the reason in `error` ("line N: ...").
std::optional<FlightScript> parseFlightScript(const QString& text, QString& error);

} // namespace viewer_host
