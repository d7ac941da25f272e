// The signals by which the system ends a program: SIGTERM (shutdown, a
// plain kill), SIGHUP (log-out, the terminal closed) and SIGINT (Ctrl+C in
// the terminal).
//
// The signal handler itself only notes the signal and writes one byte into
// a pipe; the event loop reads the pipe and runs the program's answer as it
// runs any other event, so that answer may do whatever an event handler
// does. A second ending signal, while the program is still busy with the
// first, ends the process at once by that signal.
#pragma once

#include <csignal>
#include <functional>

namespace win {

// The signals caught, in this order.
inline constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Installs the handlers. `onSignal` runs once, in the event loop of the
// calling thread (a QCoreApplication must exist), with the number of the
// first signal caught. False, with nothing installed, when there is no
// application, the handlers are installed already or the pipe could not be
// made (the signals then keep their action).
bool catchEndingSignals(std::function<void(int signal)> onSignal);

// The first ending signal caught, 0 when none.
int caughtEndingSignal();

// Ends the process as `signal` would have ended it without a handler (its
// default action), so that whoever started the program sees that signal.
[[noreturn]] void endBySignal(int signal);

} // namespace win
