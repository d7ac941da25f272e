#include "exp_fixture.h"

#include <atomic>
#include <unistd.h>

namespace exptest {

namespace {
std::vector<ReportRecorder::Report>& recorded()
{
    static std::vector<ReportRecorder::Report> r;
    return r;
}
Qel::Core::zuReportHandler gPrevious = nullptr;
int recordReport(int type, const char* message)
{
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
bool ReportRecorder::saw(const std::string& part) const
{
    for (const auto& r : recorded())
        if (r.text.find(part) != std::string::npos) return true;
    return false;
}
void ReportRecorder::clear() { recorded().clear(); }

TempFolder::TempFolder()
{
    static std::atomic<int> counter{0};
    _path = std::filesystem::temp_directory_path() /
            ("zuexp_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
}
TempFolder::~TempFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

zuMatrix44f translation(float x, float y, float z)
{
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(x, y, z);
    return m;
}

zuSmartPointer<zuImpSceneGraphBuilder> rootWithGroups(const std::vector<std::string>& names)
{
    auto root = make<zuImpSceneGraphBuilder>("scene");
    root->setRoot(root);
    for (const std::string& n : names) root->appendChild(make<zuImpGroupBuilder>(n.c_str()));
    return root;
}

std::string childNames(zuNode* node)
{
    std::string out;
    zuGroup* g = zuGroup::dynamicCast(node);
    for (int i = 0; g && i < g->getChildCount(); ++i)
        out += (out.empty() ? "" : " ") + std::string(g->getChild(i) ? g->getChild(i)->getName() : "-");
    return out;
}

} // namespace exptest
