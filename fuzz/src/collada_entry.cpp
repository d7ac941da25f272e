// COLLADA documents through the model loader's plug-in and import, as the
// loader's worker converts one: a load of its own (zuLoadContext) within a
// small bound, the document parsed into the DOM and imported, the document
// let go once walked. The settings and scripts of the plug-in's sources
// stand for the installed ones. The references the document makes reach
// the document itself (any other document it names) and images of the size
// their names say (fuzz_load.h), so that one input can name itself through
// folders and archives and bind textures of any size.
#include "fuzz/entries.h"

#include "fuzz_load.h"
#include "heap_watch.h"

#include <collada/ColladaDom.h>
#include <collada/ColladaImporter.h>
#include <collada/ImportNotices.h>
#include <collada/ImporterSettings.h>
#include <nuvra/system.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuReference.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

namespace vfuzz {

namespace {

using Qel::Core::zuLoadContext;

// The first failure notice of a document, kept; what the references reach,
// served.
struct ServedNotices final : collada::ImportNotices {
    std::string first;
    std::string document;
    void progress(int, int) override {}
    void failure(int, const QString& message) override
    {
        if (first.empty()) first = message.toStdString();
    }
    bool fetch(zuLoadContext*, QByteArray& bytes, const Qel::Core::zuReferenceTarget& target) override
    {
        const std::string& name = target.member.empty() ? target.path : target.member;
        const bool isDocument = name.size() > 4 && name.compare(name.size() - 4, 4, ".dae") == 0;
        bytes = QByteArray::fromStdString(isDocument ? document : servedImage(name));
        return true;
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

Outcome importDocument(ServedNotices& notices, const collada::GlobalSettings& settings)
{
    zuLoadContext load(kLoadBoundBytes, "the fuzz load's bound");
    settings.capTextures(load.budget());
    load.setOrigin("/fuzz/model.dae");
    const zuLoadContext::Use counting(&load);
    auto dom = std::make_unique<collada::ColladaDom>(&notices, &load);
    daeElement* root = dom->load(load.originLocation(), notices.document.c_str());
    auto refusal = [&](const char* fallback) {
        if (load.budget().refused()) return Outcome::refused(load.budget().refusalText());
        return Outcome::refused(notices.first.empty() ? fallback : notices.first);
    };
    if (!root) return refusal("document refused without a notice");
    collada::ColladaImporter importer(&load, &notices);
    importer.setGlobalSettings(settings);
    importer.setDocumentRelease([&dom] { dom.reset(); },
                                [&dom](std::size_t elements) { dom->plugin().giveBackElements(elements); });
    importer.run(root, dom->database());
    if (importer.refused() || !importer.sceneInfo()) return refusal("no scene was made");
    return Outcome::ok();
}

} // namespace

Outcome readColladaDocument(std::string_view bytes)
{
    prepareImport();
    ServedNotices notices;
    notices.document = std::string(bytes); // the plug-in reads up to the zero byte
    // The worker reads them at each load; they do not change here.
    static const collada::GlobalSettings settings = collada::GlobalSettings::read();
    const HeapWatch watch(kLoadMostGrowthBytes);
    const LoadClock clock;
    Outcome outcome = importDocument(notices, settings);
    if (watch.exceeded()) return Outcome::faulty(watch.exceededText());
    if (clock.exceeded()) return Outcome::faulty(clock.exceededText());
    return outcome;
}

} // namespace vfuzz
