// COLLADA documents through the model loader's plug-in and import, with
// the settings and scripts of the plug-in's sources standing for the
// installed ones.
#include "fuzz/entries.h"

#include <collada/ColladaDom.h>
#include <collada/ColladaImporter.h>
#include <collada/ImportNotices.h>
#include <nuvra/system.h>

#include <QString>

namespace vfuzz {

namespace {

// The first failure notice of a document, kept.
struct KeptNotices final : collada::ImportNotices {
    std::string first;
    void progress(int, int) override {}
    void failure(int, const QString& message) override
    {
        if (first.empty()) first = message.toStdString();
    }
};

void prepareImport()
{
    static const bool prepared = [] {
        nuvra::System::setInstallDirectory(QStringLiteral(FUZZ_MODEL_LOADER_DIR));
        return true;
    }();
    (void)prepared;
}

} // namespace

Outcome readColladaDocument(std::string_view bytes)
{
    prepareImport();
    const std::string text(bytes); // the plug-in reads up to the zero byte
    KeptNotices notices;
    collada::ColladaDom dom(&notices);
    daeElement* root = dom.load("/fuzz/model.dae", text.c_str());
    if (!root)
        return Outcome::refused(notices.first.empty() ? "document refused without a notice" : notices.first);
    collada::ColladaImporter importer(&notices);
    importer.run(QString(), root, dom.database(), true, 0);
    if (importer.refused() || !importer.sceneInfo())
        return Outcome::refused(notices.first.empty() ? "no scene was made" : notices.first);
    return Outcome::ok();
}

} // namespace vfuzz
