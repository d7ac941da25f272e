// The engine's warning and error reports kept for a test to read.
#pragma once

#include <string>
#include <vector>

namespace zutest {

// While it lives, every report of the engine is recorded (type and text)
// instead of printed; the handler before it is put back at its end. One
// recorder at a time.
class ReportRecorder {
public:
    ReportRecorder();
    ~ReportRecorder();
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    struct Report {
        int type;
        std::string text;
    };
    const std::vector<Report>& reports() const;
    // How many reports were recorded.
    int count() const;
    // The texts of the reports, in order.
    std::vector<std::string> texts() const;
    // The texts joined by new lines.
    std::string all() const;
    // Whether a report holds `part`.
    bool saw(const std::string& part) const;
    void clear();
};

} // namespace zutest
