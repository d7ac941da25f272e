// Processes known by their id and the time they started: a process id is
// reused by the system, so an id alone may name another program later. A
// run records the processes it started this way, and a later run that finds
// them left (the first one died) can tell whether they still run and end
// them, and never touches another process that got the same id (the
// machine's boot, recorded with them, tells a record of an earlier start).
#pragma once

#include <cstdint>
#include <string>

namespace win {

// When process `pid` started, in clock ticks since the system's start; 0
// when there is no such process (or it has ended and waits to be reaped).
std::uint64_t processStartTime(std::int64_t pid);

// The wall-clock time of a start time in clock ticks since the system's
// start, in milliseconds since 1970 (UTC); 0 when the system does not say
// when it started.
std::int64_t startTimeToEpochMs(std::uint64_t started);

// Whether process `pid` runs, started at `started`, and belongs to this user.
bool isRecordedProcess(std::int64_t pid, std::uint64_t started);

// The system's name for its present start (its boot): another one each
// time the machine starts, so that a process id and start time recorded
// with it are known to be of an earlier start when it differs (both
// counters start again with the machine). Empty when the system does not
// say.
std::string bootId();

// Ends the process `pid` when it is still the one that started at `started`
// and belongs to this user (it need not be a child of ours): asked to end,
// given `graceMs` milliseconds, then killed; waits until it is gone. Returns
// whether it was running.
bool endRecordedProcess(std::int64_t pid, std::uint64_t started, int graceMs);

} // namespace win
