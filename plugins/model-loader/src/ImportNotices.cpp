#include "collada/ImportNotices.h"

#include "collada/ModelLoader.h"

namespace collada {
namespace {

class LoaderNotices final : public ImportNotices {
public:
    void progress(int phase, int percent) override
    {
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
};

} // namespace

ImportNotices& ImportNotices::loaderNotices()
{
    static LoaderNotices notices;
    return notices;
}

} // namespace collada
