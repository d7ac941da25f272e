// Processes known by their id and the time they started: a process id is
// reused by the system, so an id alone may name another program later. A
// run records the processes it started this way, and a later run that finds
// them left (the first one died) can tell whether they still run and end
// them, and never touches another process that got the same id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Whether process `pid` runs this program: its program file is the one
// this process runs, or a file of the same name (another copy or a newer
// build of the program). False when it is known to run another program (or
// none); true when the system does not say (a process of another user).
// Under a loader that runs the program inside itself (a memory checker),
// whose file the system names as the file both processes run, the program
// each one loads is told by its command line.
bool runsThisProgram(std::int64_t pid);

// What the system tells of the program a process runs.
struct ProcessProgram {
    std::uint64_t device = 0, inode = 0; // the file it runs (a loader's, under one)
    std::string file;                    // its program's path (for this process, its own also under a loader)
    bool underLoader = false;            // (this process) the file it runs is not its program
    std::vector<std::string> arguments;  // its command line, the first word the name it was started by
};

// Whether `other` runs the program `self` runs: the same file, a file of
// the same name, or (both under the same loader) the program the loader was
// given (its first word after the loader's own options, "-..."), by name.
bool runSameProgram(const ProcessProgram& self, const ProcessProgram& other);

// Ends the process `pid` when it is still the one that started at `started`
// and belongs to this user (it need not be a child of ours): asked to end,
// given `graceMs` milliseconds, then killed; waits until it is gone. Returns
// whether it was running.
bool endRecordedProcess(std::int64_t pid, std::uint64_t started, int graceMs);

} // namespace win
