// Reports (warnings and errors, printf-style) with a switch per call site,
// a replaceable handler, the standard output helper and the global timer.
//
// zuReportWarning(format, ...) and zuReportError(format, ...) are macros so
// that each call site owns its switch: the handler's answer 2 silences that
// site for the rest of the run, 1 asks for a debugger break (raised as
// SIGTRAP only when a debugger is attached), anything else goes on.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace Qel::Core {

enum zuReportType { kReportInternalError = 0, kReportError = 1, kReportWarning = 2 };

struct zuReportSite {
    const char* file;
    int line;
    bool silenced;
};

// The handler gets the type and the formatted text (UTF-8) and answers.
typedef int (*zuReportHandler)(int type, const char* message);
zuReportHandler zuSetReportHandler(zuReportHandler handler); // answers the previous one
zuReportHandler zuGetReportHandler();
zuReportHandler zuGetDefaultReportHandler(); // writes "Warning: ..." / "Error: ..." to stderr
// A handler of the calling thread only: while set (not null) it receives the
// reports raised on this thread in place of the process's handler. Answers
// the thread's previous one.
zuReportHandler zuSetThreadReportHandler(zuReportHandler handler);
zuReportHandler zuGetThreadReportHandler();
// Reports of a type above the level are dropped (default 2: all).
void zuSetReportLevel(int level);
int zuGetReportLevel();
// How many reports were raised on the calling thread so far, each counted
// also when its site is silenced or its type is above the level.
uint64_t zuGetThreadReportCount();

int zuReportAt(zuReportSite& site, int type, const char* format, ...) __attribute__((format(printf, 3, 4)));
int zuReportAtV(zuReportSite& site, int type, const char* format, va_list args);
int zuReportWarningAt(zuReportSite& site, const char* format, ...) __attribute__((format(printf, 2, 3)));
int zuReportErrorAt(zuReportSite& site, const char* format, ...) __attribute__((format(printf, 2, 3)));
int zuReportInternalErrorAt(zuReportSite& site, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

class zuOutput {
public:
    static void toStandardOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void flushStandardOut();
};

class zuTimer {
public:
    // Monotonic time of the process in nanoseconds.
    static int64_t getGlobalTimeAsLong();
    void start();
    void stop();
    double getElapsedSeconds() const; // running: up to now
    int64_t getElapsedNanoseconds() const;

private:
    int64_t _start = 0, _stop = 0;
    bool _running = false;
};

} // namespace Qel::Core

using Qel::Core::zuReportErrorAt;
using Qel::Core::zuReportInternalErrorAt;
using Qel::Core::zuReportWarningAt;

#define ZU_REPORT_SITE                                                                                       \
    ([]() -> ::Qel::Core::zuReportSite& {                                                                    \
        static ::Qel::Core::zuReportSite s{__FILE__, __LINE__, false};                                       \
        return s;                                                                                            \
    }())
#define zuReportWarning(...) zuReportWarningAt(ZU_REPORT_SITE, __VA_ARGS__)
#define zuReportError(...) zuReportErrorAt(ZU_REPORT_SITE, __VA_ARGS__)
#define zuReportInternalError(...) zuReportInternalErrorAt(ZU_REPORT_SITE, __VA_ARGS__)
