// Keeps the engine core's reports off the console while a test expects them
// (shared by the test programs).
#pragma once

#include <zucore/zuReport.h>

namespace zutest {

inline int dropReport(int, const char*) { return 0; }

// The reports are dropped for the object's lifetime.
struct QuietReports {
    Qel::Core::zuReportHandler old = Qel::Core::zuSetReportHandler(&dropReport);
    QuietReports() = default;
    QuietReports(const QuietReports&) = delete;
    QuietReports& operator=(const QuietReports&) = delete;
    ~QuietReports() { Qel::Core::zuSetReportHandler(old); }
};

} // namespace zutest
