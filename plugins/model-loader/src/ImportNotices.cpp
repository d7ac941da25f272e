/*
 * Carries progress, failures, abort requests and fetches from an import to the loader, and turns
 * the engine's reports on a thread into failures. LoaderNotices forwards to the current
 * ModelLoader, while a RoutedReports object makes routeReport the thread's report handler and sets
 * the notices it feeds. Such objects may nest, since each restores what it replaced; they must end
 * on the thread that made them, the latest first.
 */
#include "collada/ImportNotices.h"

#include <zucore/zuReference.h>
#include <zucore/zuReport.h>

#include "collada/ModelLoader.h"

namespace collada {
namespace {

class LoaderNotices final : public ImportNotices {
public:
    void progress(int phase, int percent) override
    {
        // The loader is looked up on each call. Without one, progress and failures are dropped,
        // aborted says no and fetch fails.
        if (ModelLoader* loader = ModelLoader::instance()) loader->notifyProgress(phase, percent);
    }
    void failure(int code, const QString& message) override
    {
        if (ModelLoader* loader = ModelLoader::instance()) loader->reportFailure(code, message);
    }
    bool aborted() const override
    {
        ModelLoader* loader = ModelLoader::instance();
        return loader && loader->abortRequested();
    }
    bool fetch(Qel::Core::zuLoadContext* context, QByteArray& bytes,
               const Qel::Core::zuReferenceTarget& target) override
    {
        ModelLoader* loader = ModelLoader::instance();
        return loader && context && loader->fetch(*context, bytes, target, false);
    }
};

thread_local ImportNotices* routedNotices = nullptr;

int routeReport(int type, const char* message)
{
    // Types above the report level are dropped. Errors are passed on with code 0 and warnings with
    // code 1.
    if (!routedNotices || type > Qel::Core::zuGetReportLevel()) return 0;
    const QString text = QString::fromUtf8(message ? message : "");
    if (type == Qel::Core::kReportInternalError || type == Qel::Core::kReportError)
        routedNotices->failure(0, text);
    else if (type == Qel::Core::kReportWarning)
        routedNotices->failure(1, text);
    return 0;
}

} // namespace

RoutedReports::RoutedReports(ImportNotices& notices)
    : previousNotices(routedNotices), previousHandler(Qel::Core::zuSetThreadReportHandler(&routeReport))
{
    routedNotices = &notices;
}

RoutedReports::~RoutedReports()
{
    routedNotices = previousNotices;
    Qel::Core::zuSetThreadReportHandler(previousHandler);
}

bool ImportNotices::fetch(Qel::Core::zuLoadContext*, QByteArray&, const Qel::Core::zuReferenceTarget&)
{
    return false;
}

ImportNotices& ImportNotices::loaderNotices()
{
    static LoaderNotices notices;
    return notices;
}

} // namespace collada
