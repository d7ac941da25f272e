// Process helpers shared by the launcher, the viewer and the media player.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace win::detail {

// Starts `program` (a full path) with `args` through posix_spawn; no shell.
// With `outputLog`, its standard output and error are appended to that file.
// Returns the pid, or 0 with `error` set.
std::int64_t spawn(const QString& program, const QStringList& args, const QString& workingDir, QString* error,
                   const QString& outputLog = {});

// Checks a child without blocking: true while it runs. When it has ended it
// is reaped and `exitCode` receives its code (128 + signal when killed).
bool running(std::int64_t pid, int* exitCode = nullptr);

// Waits up to `timeoutMs` (-1: no limit) for a child to end, dispatching
// events through processMessages() when `pump` is set. True when it ended.
bool waitFor(std::int64_t pid, int timeoutMs, bool pump, int* exitCode = nullptr);

// Asks a child to end (SIGTERM), waits up to `graceMs`, then kills it and
// reaps it. True when it was still running.
bool terminate(std::int64_t pid, int graceMs, bool pump);

// Children started without waiting are remembered and reaped later, so
// they leave no zombies behind.
void adoptChild(std::int64_t pid);
void reapAdopted();

} // namespace win::detail
