// Time and waits of the census program.
//
// The program waits by spinning on the tick count while letting the window
// layer dispatch its events (so windows stay responsive and timers fire).
// The window layer installs its ProcessMessages as the hook; without a hook
// the wait sleeps in short steps.
#pragma once

#include <cstdint>
#include <functional>

namespace win {

// Milliseconds from a monotonic clock; never wraps, never goes back.
std::uint64_t tickCount();

// Called by delay() and by the other waits of this layer to dispatch pending
// events. An empty function removes the hook.
void setProcessMessagesHook(std::function<void()> hook);
// Runs the hook once (nothing when none is set).
void processMessages();

// Replaces the waiting of delay(): with a hook set, delay(ms) dispatches
// events once and hands `ms` to the hook instead of waiting (tests install a
// clock that does not wait). An empty function restores the real wait.
void setDelayHook(std::function<void(int ms)> hook);

// Returns once `ms` milliseconds have passed, dispatching events all along
// (at least once, also for 0 or a negative time). Events that run during the
// wait may call delay() themselves; each call waits its own time.
void delay(int ms);
// The same, ending early (after dispatching events) once `stop` holds, e.g.
// when the program has been told to end during the wait.
void delay(int ms, const std::function<bool()>& stop);

} // namespace win
