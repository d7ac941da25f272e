/*
 * Captures engine reports by installing a free function as the report handler, which appends to
 * one list shared by the whole process. The recorder objects hold no data: their methods read that
 * list, and the handler to restore is shared too, hence one recorder at a time.
 */
#include "zutest/ReportRecorder.h"

#include <zucore/zuReport.h>

namespace zutest {

namespace {
std::vector<ReportRecorder::Report>& recorded()
{
    static std::vector<ReportRecorder::Report> reports;
    return reports;
}
Qel::Core::zuReportHandler gPrevious = nullptr;
int recordReport(int type, const char* message)
{
    // A null message is kept as empty text, since a std::string cannot be built from null.
    recorded().push_back({type, message ? message : ""});
    return 0;
}
} // namespace

ReportRecorder::ReportRecorder()
{
    recorded().clear();
    gPrevious = Qel::Core::zuSetReportHandler(&recordReport);
}

ReportRecorder::~ReportRecorder() { Qel::Core::zuSetReportHandler(gPrevious); }

const std::vector<ReportRecorder::Report>& ReportRecorder::reports() const { return recorded(); }

int ReportRecorder::count() const { return int(recorded().size()); }

std::vector<std::string> ReportRecorder::texts() const
{
    std::vector<std::string> out;
    for (const Report& r : recorded()) out.push_back(r.text);
    return out;
}

std::string ReportRecorder::all() const
{
    std::string out;
    for (const Report& r : recorded()) out += r.text + "\n";
    return out;
}

bool ReportRecorder::saw(const std::string& part) const
{
    for (const Report& r : recorded())
        if (r.text.find(part) != std::string::npos) return true;
    return false;
}

void ReportRecorder::clear() { recorded().clear(); }

} // namespace zutest
