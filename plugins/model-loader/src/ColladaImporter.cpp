#include "collada/ColladaImporter.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>
#include <dae/daeElement.h>
#include <zucore/zuReport.h>
#include <zusg/zuSg.h>
#include "DomAccess.h"

#include "collada/ExportPasses.h"
#include "collada/ImportNotices.h"
#include "collada/ImporterSettings.h"
#include "nuvra/resource_dictionary.h"

namespace collada {
namespace {

std::atomic<ColladaImporter*> currentImporter{nullptr};

// The nodes the builders below `top` make once the scene is walked as a
// tree (a builder shared by n parents counts n times), counted up to
// `limit` + 1. Each builder is visited once; no recursion.
std::uint64_t nodesAsWalked(zuImpTreeBuilder* top, std::uint64_t limit)
{
    constexpr std::uint64_t kInProgress = ~std::uint64_t(0);
    std::unordered_map<const zuImpTreeBuilder*, std::uint64_t> counted;
    struct Step {
        Qel::Exp::zuImpGroupBuilder* group;
        int next;
        std::uint64_t total;
    };
    auto capped = [limit](std::uint64_t n) { return std::min(n, limit + 1); };
    auto start = [&](zuImpTreeBuilder* b, std::vector<Step>& steps) -> std::optional<std::uint64_t> {
        const auto found = counted.find(b);
        if (found != counted.end()) return found->second == kInProgress ? 1 : found->second;
        auto* group = Qel::Exp::zuImpGroupBuilder::dynamicCast(b);
        if (!group || group->getChildCount() == 0) return counted[b] = 1;
        counted[b] = kInProgress;
        steps.push_back({group, 0, 1});
        return std::nullopt;
    };
    if (!top) return 0;
    std::vector<Step> steps;
    std::optional<std::uint64_t> result = start(top, steps);
    while (!steps.empty()) {
        Step& step = steps.back();
        if (step.next < step.group->getChildCount()) {
            zuImpTreeBuilder* child = step.group->getChild(step.next++);
            if (!child) continue;
            if (std::optional<std::uint64_t> n = start(child, steps)) {
                Step& same = steps.back();
                same.total = capped(same.total + *n);
            }
            continue;
        }
        const std::uint64_t total = step.total;
        counted[step.group] = total;
        steps.pop_back();
        if (steps.empty())
            result = total;
        else
            steps.back().total = capped(steps.back().total + total);
    }
    return result.value_or(0);
}

// Whether the element's reference (its "url") went to the URI resolver,
// which reports every reference it cannot resolve, naming its document.
bool resolverReported(const daeElement* from)
{
    return from && uriAttribute(const_cast<daeElement*>(from), "url") != nullptr;
}

} // namespace

bool ExportPass::attach(ColladaImporter& importer)
{
    driver = &importer;
    importer.subPasses.push_back(this);
    return true;
}

void ExportPass::setCurrent(daeElement* element, double t)
{
    current = element;
    time = t;
    root = driver ? driver->sceneGraphBuilder() : nullptr;
    if (element && !root) zuReportError("No scenegraph builder for current export");
}

ColladaImporter::ColladaImporter(ImportNotices* notices)
    : sink(notices ? notices : &ImportNotices::loaderNotices())
{
    currentImporter.store(this);
    ensureImporterSettingsLoaded();
    reportImportProgress(-1, *sink);
}

ColladaImporter::~ColladaImporter()
{
    builderRoot = nullptr;
    ColladaImporter* self = this;
    currentImporter.compare_exchange_strong(self, nullptr);
    reportImportProgress(-1, *sink);
    deletePasses();
}

ColladaImporter* ColladaImporter::current() { return currentImporter.load(); }

void ColladaImporter::setSource(nuvra::ResourceDictionary* dict, const QString& modelUrl)
{
    if (dict != dictionary.get()) dictionary.reset(dict);
    url = modelUrl;
}

bool ColladaImporter::abortRequested() const
{
    return abortFlag.load(std::memory_order_acquire) || sink->aborted();
}

Qel::Sg::zuSceneInfo* ColladaImporter::sceneInfo() const
{
    return builderRoot && !refusedScene ? builderRoot->getSceneInfo() : nullptr;
}

void ColladaImporter::progress(int percent) { reportImportProgress(percent, *sink); }

bool ColladaImporter::run(const QString& outputFileName, daeElement* documentRoot, daeDatabase* database,
                          bool routeReports, int flags)
{
    if (!documentRoot || !database) return false;
    builderRoot = nullptr;
    refusedScene = false;
    outputName = outputFileName;
    db = database;
    rootElement = documentRoot;
    std::optional<RoutedReports> routing;
    if (routeReports || readGlobalOption(kReportIndividualExportErrors) == 0) routing.emplace(*sink);
    geometryDisabled = (flags & kGeometryOff) != 0;
    progress(0);
    processedCount = 0;
    unresolved.clear();
    warned.clear();
    textures = TextureBudget(maxTextureBytes());
    totalCount = countElements(documentRoot);
    builderRoot = Qel::Core::zuAdopt(zuImpSceneGraphBuilder::_instantiateFromPool(nullptr));
    walk();
    progress(100);
    return true;
}

void ColladaImporter::createPasses()
{
    writePasses.clear();
    elementPasses.clear();
    subPasses.clear();
    passes = makeExportPasses();
    for (auto it = passes.begin(); it != passes.end();) {
        if (!(*it)->attach(*this)) {
            it = passes.erase(it);
            continue;
        }
        if ((*it)->importer() != this) zuReportError("Exporter not set by plugin");
        ++it;
    }
}

void ColladaImporter::deletePasses()
{
    writePasses.clear();
    elementPasses.clear();
    subPasses.clear();
    passes.clear();
}

void ColladaImporter::walk()
{
    isBusy = true;
    createPasses();
    try {
        for (ExportPass* pass : writePasses) {
            pass->setCurrent(nullptr);
            if (abortRequested()) break;
            if (ExportPass::BuilderRef b = pass->beforeWalk()) {
                b->validate();
                builderRoot->appendChild(b);
            }
        }
        daeTArray<daeSmartRef<daeElement>> children = rootElement->getChildren();
        for (size_t i = 0; i < children.getCount() && !abortRequested(); ++i) {
            if (ExportPass::BuilderRef b = buildElement(children[i])) builderRoot->appendChild(b);
        }
        if (!abortRequested() && !withinNodeLimit()) refusedScene = true;
        for (ExportPass* pass : writePasses) {
            if (refusedScene) break;
            pass->setCurrent(nullptr);
            if (abortRequested()) break;
            if (ExportPass::BuilderRef b = pass->afterWalk()) {
                b->validate();
                builderRoot->appendChild(b);
            }
        }
    } catch (...) {
        const QString text = QCoreApplication::translate(
            "ColladaImporter", "An error occurred while loading.  The file may be corrupt.");
        zuReportError("%s", text.toUtf8().constData());
    }
    isBusy = false;
    deletePasses();
    dictionary.reset();
}

bool ColladaImporter::withinNodeLimit()
{
    const int limit = maxSceneNodes();
    const std::uint64_t nodes = nodesAsWalked(builderRoot.get(), std::uint64_t(limit));
    if (nodes <= std::uint64_t(limit)) return true;
    zuReportError(
        "The model would make more than %d scene nodes (its shared nodes counted at each place they "
        "are used), the most an import may make (the importer setting %s); it is not loaded.",
        limit, kMaxSceneNodesKey);
    return false;
}

void ColladaImporter::warnUnresolved(const std::string& reference, const daeElement* from)
{
    if (reference.empty()) {
        const char* type = from ? from->getElementName() : "";
        if (!unresolved.insert(std::string("\n") + type).second) return;
        zuReportWarning("An element %s without a reference is left out.", type && *type ? type : "(unnamed)");
        return;
    }
    // One notice per reference: the resolver's, when it gave one.
    if (resolverReported(from) || !unresolved.insert(reference).second) return;
    zuReportWarning("The reference %s names no element; it is left out.", reference.c_str());
}

void ColladaImporter::warnOnce(const QString& text)
{
    if (!warned.insert(text).second) return;
    zuReportWarning("%s", text.toUtf8().constData());
}

bool ColladaImporter::isBeingBuilt(const daeElement* element) const
{
    // The innermost step is the element's own, not an enclosing one.
    if (walkStack.empty()) return false;
    const auto enclosingEnd = walkStack.end() - 1;
    return std::find(walkStack.begin(), enclosingEnd, element) != enclosingEnd;
}

zuSmartPointer<zuImpTreeBuilder> ColladaImporter::buildElement(daeElement* element)
{
    if (!element || !builderRoot) return {};
    if (int(walkStack.size()) >= kMaxWalkDepth) {
        zuReportWarning("COLLADA elements nested deeper than %d are not built.", kMaxWalkDepth);
        return {};
    }
    ++processedCount;
    progress(totalCount > 0 ? int((long long)processedCount * 100 / totalCount) : 0);

    struct StackEntry {
        std::vector<const daeElement*>& stack;
        StackEntry(std::vector<const daeElement*>& s, const daeElement* e) : stack(s) { stack.push_back(e); }
        ~StackEntry() { stack.pop_back(); }
    } entry(walkStack, element);

    ExportPass::BuilderRef result;
    ExportPass* builtBy = nullptr;
    bool children = false, subs = false;
    for (ExportPass* pass : elementPasses) {
        pass->setCurrent(element);
        if (!pass->accepts(element)) continue;
        result = pass->build(element);
        if (abortRequested()) return {};
        if (!result) continue;
        result->setRoot(builderRoot);
        nameBuilder(result, element);
        builtBy = pass;
        children = pass->visitsChildren();
        subs = pass->runsSubPasses();
        break;
    }
    if (!result) return {};
    auto* group = Qel::Exp::zuImpGroupBuilder::dynamicCast(result.get());
    if (subs) {
        for (ExportPass* pass : subPasses) {
            pass->setCurrent(element);
            if (!pass->acceptsCurrent()) continue;
            ExportPass::BuilderRef b = pass->createForCurrent();
            if (b) nameBuilder(b, element);
            if (abortRequested()) return {};
            if (b && group) {
                b->validate();
                group->appendChild(b);
            }
        }
    }
    if (children) {
        daeTArray<daeSmartRef<daeElement>> kids = element->getChildren();
        for (size_t i = 0; i < kids.getCount(); ++i) {
            ExportPass::BuilderRef c = buildElement(kids[i]);
            if (abortRequested()) return {};
            if (c && group) group->appendChild(c);
        }
    }
    result->validate();
    builtBy->finish();
    return result;
}

QByteArray ColladaImporter::cutName(const QString& text) { return text.left(kMaxNameLength).toUtf8(); }

void ColladaImporter::nameBuilder(zuImpTreeBuilder* builder, daeElement* element)
{
    if (!builder || !element) return;
    const char* existing = builder->getName();
    if (existing && *existing) return;
    QString name = QString::fromUtf8(element->getTypeName());
    const char* id = element->getID();
    const char* tag = element->getElementName();
    if (id && *id)
        name += QLatin1Char(':') + QString::fromUtf8(id);
    else if (tag && *tag && std::strcmp(tag, element->getTypeName()) != 0)
        name += QLatin1Char(':') + QString::fromUtf8(tag);
    builder->setName(cutName(name).constData());
}

} // namespace collada
