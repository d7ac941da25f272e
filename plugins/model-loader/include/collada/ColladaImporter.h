#pragma once
// The import driver: turns a parsed COLLADA document (the DOM's element
// tree and database) into a tree of scene builders under one
// zuImpSceneGraphBuilder. Its passes build the elements in a fixed order;
// the write pass validates, trims to the scene and optimizes. The engine's
// reports raised on the importing thread during a run reach the import
// notices as failures (errors code 0, warnings code 1).
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuLoadContext.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include "collada/DomChildren.h"
#include "collada/ExportPass.h"
#include "collada/ImporterSettings.h"

class daeDatabase;
namespace Qel::Sg {
class zuSceneInfo;
}
namespace nuvra {
class ResourceDictionary;
}

namespace collada {

class ImportNotices;

// What an import run is asked beyond its document. The defaults are the
// loader's run: no file written, the engine's reports routed, geometry built.
struct RunOptions {
    // The master file the write pass writes the scene to; empty: none.
    QString outputFileName{};
    // The engine's reports raised on the importing thread go to the notices;
    // without it only when the importer setting reportIndividualExportErrors
    // reads 0.
    bool routeReports = true;
    // Bits: ColladaImporter::kGeometryOff.
    int flags = 0;
};

class ColladaImporter : public nuvra::HostAllocated {
public:
    // Builder names are cut to this many characters.
    static constexpr int kMaxNameLength = 500;
    // Elements reached through more nested walks than this are not built.
    static constexpr int kMaxWalkDepth = 512;
    // Bit of RunOptions::flags: build no geometry.
    static constexpr int kGeometryOff = 1;

    // The lists a pass joins when it attaches: the write passes run before
    // and after the walk, the element passes on each element the walk
    // reaches, the sub-passes on an element whose element pass asks for them;
    // each list in the order its passes joined.
    enum class PassList { Write, Element, Sub };

    // An importer for the load `load` (zuLoadContext): what its runs build
    // counts against the load's budget, what they read is read through it,
    // and its cancel stops the walk, the scene's build and the optimization
    // script. Outside loads (zuOutsideLoads) each run imports within a load
    // of its own, unbounded but for the cap of its images' pixels
    // (maxTextureMiB). Not owned; it must outlive the importer's runs.
    explicit ColladaImporter(Qel::Core::zuLoadContext* load, ImportNotices* notices = nullptr);
    ~ColladaImporter();
    ColladaImporter(const ColladaImporter&) = delete;
    ColladaImporter& operator=(const ColladaImporter&) = delete;

    // Takes over the request's texture dictionary and copies the model URL.
    void setSource(nuvra::ResourceDictionary* dictionary, const QString& modelUrl);
    // Called by each run once its walk has built the document's elements,
    // before the write pass, which reads the document no more: its owner
    // can free it there, so that the document and the scene are not held
    // at once. The run forgets the root and the database first.
    // `releasedElements`, when given, is told how many elements each
    // branch that leaves the document during the walk held.
    void setDocumentRelease(std::function<void()> release,
                            std::function<void(std::size_t)> releasedElements = {});
    // The load of the run under way, or of the last run.
    Qel::Core::zuLoadContext* loadContext() const { return runLoad; }
    // The global settings the runs use, as the caller read them for its
    // load (and told their warnings). Without them each run reads the file
    // itself and sends its warnings to the notices.
    void setGlobalSettings(const GlobalSettings& settings) { givenSettings = settings; }
    // The global settings of the last run.
    const GlobalSettings& globalSettings() const { return runSettings; }
    // Walks the document; false (nothing done) without root or database,
    // true otherwise, also when the walk was cancelled.
    bool run(daeElement* documentRoot, daeDatabase* database, const RunOptions& options = {});
    // Called by a pass's attach.
    void addPass(PassList list, ExportPass* pass);
    // The sub-pass that isNamed `name`; null when none is.
    ExportPass* subPassNamed(const char* name) const;
    // The walk step of one element; also used by passes for the elements
    // they reach through references.
    zuSmartPointer<zuImpTreeBuilder> buildElement(daeElement* element);
    // The element the reference attribute of `from` ("url", ...) names, as
    // resolveReference finds it. A reference found once in a run is not
    // looked up again: the instances of one element resolve it once.
    daeElement* resolve(daeElement* from, const char* attribute);
    // One warning per run for each reference that names nothing (for an
    // empty one, per tag of the element `from` that holds it); none for a
    // reference of `from` that went to the URI resolver, which reported it.
    void warnUnresolved(const std::string& reference, const daeElement* from = nullptr);
    // The warning, once per run for each text.
    void warnOnce(const QString& text);
    // Whether the element is being built by an enclosing step of the walk.
    bool isBeingBuilt(const daeElement* element) const;
    // The run's registry of builders by the element they were made for
    // (the passes' tree registry): the first builder registered for an
    // element stays. Null when none was.
    zuImpTreeBuilder* registeredTree(const daeElement* element) const;
    void registerTree(const daeElement* element, zuImpTreeBuilder* tree);

    // The scene made by the last run; null when there is none or the run
    // refused it (refused()).
    Qel::Sg::zuSceneInfo* sceneInfo() const;
    // Whether the last run refused its document: its shared nodes, at the
    // places they are used, would add more scene nodes than the importer
    // setting maxSceneNodes allows (found before the walk), or the budget of
    // the load refused what the documents, the walk or the scene took.
    bool refused() const { return refusedScene; }
    // Whether the last run left out what it could not fetch for a reason
    // that may pass (not there, no answer in time): its model is drawn but
    // not kept as whole.
    bool missedForNow() const { return missedFetch; }
    void noteMissedForNow() { missedFetch = true; }
    // Whether the budget of the load has refused a count.
    bool budgetRefused() const;
    // Counts what a pass builds against the budget of the load (when there
    // is one); false once it refused, and the walk stops at its next check.
    bool countBuilt(Qel::Core::zuLoadBudget::Part part, std::uint64_t count);
    // Whether `count` more would stay within the budget; when not, they are
    // counted (the budget refuses) and the walk stops at its next check.
    bool fitsBudget(Qel::Core::zuLoadBudget::Part part, std::uint64_t count);
    zuImpSceneGraphBuilder* sceneGraphBuilder() const { return builderRoot.get(); }
    // Cancels the walk at its next check point (any thread).
    void requestAbort() { abortFlag.store(true, std::memory_order_release); }
    // Whether the walk stops: cancelled, or the load's budget refused.
    bool abortRequested() const;
    bool geometryOff() const { return geometryDisabled; }
    bool busy() const { return isBusy; }
    daeDatabase* database() const { return db; }
    daeElement* documentRoot() const { return rootElement; }
    // The document root's own element name (its tag when that differs from
    // its type), else empty; kept after the document is released.
    const QByteArray& documentName() const { return rootName; }
    const QString& modelUrl() const { return url; }
    const QString& outputFileName() const { return outputName; }
    nuvra::ResourceDictionary* resourceDictionary() const { return dictionary.get(); }
    ImportNotices& notices() const { return *sink; }
    // The budget of the run's load (null before the first run).
    Qel::Core::zuLoadBudget* loadBudget() const { return budget; }
    int totalElements() const { return totalCount; }
    int processedElements() const { return processedCount; }

    // The naming rule: "type:id", else "type:name" for an element whose
    // tag differs from its type, else "type"; a builder that has a name
    // keeps it.
    static void nameBuilder(zuImpTreeBuilder* builder, daeElement* element);
    // The text cut to kMaxNameLength characters, as UTF-8.
    static QByteArray cutName(const QString& text);
    // The UTF-8 name "prefix:suffix" (the prefix alone for an empty suffix)
    // cut as cutName cuts it.
    static QByteArray joinedName(std::string_view prefix, std::string_view suffix);
    // Names the builder joinedName(prefix, suffix), an ASCII name without
    // making a byte array.
    static void setJoinedName(zuImpTreeBuilder* builder, std::string_view prefix, std::string_view suffix);

private:
    void walk();
    // The walk step of one element reached through the document's tree.
    zuSmartPointer<zuImpTreeBuilder> buildStep(daeElement* element);
    // With a release callback, a walked branch of a visual scene (a child of
    // a node or visual scene built by the document's walk) that holds no
    // element with an id or sid goes from the document: nothing can refer
    // to it, and nothing walks or reads it again. The builders made of it
    // stay with the builder tree.
    // True when the child went.
    bool releaseWalked(daeElement* parent, daeElement* child, std::optional<ChildPlaces>& places);
    // With a release callback: forgets the document and calls it, once.
    void releaseDocument();
    // Whether what the document's sharing adds to the scene stays within
    // the importer setting maxSceneNodes (reported otherwise), and the places
    // of its scene within the load's budget.
    bool withinSharingLimit();
    void createPasses();
    void deletePasses();
    void progress(int percent);

    ImportNotices* sink;
    int totalCount = 0;
    int processedCount = 0;
    QString outputName;
    zuSmartPointer<zuImpSceneGraphBuilder> builderRoot;
    std::vector<std::unique_ptr<ExportPass>> passes;
    std::vector<ExportPass*> writePasses, elementPasses, subPasses;
    bool geometryDisabled = false;
    std::atomic<bool> abortFlag{false};
    bool isBusy = false;
    bool refusedScene = false;
    bool missedFetch = false;
    daeElement* rootElement = nullptr;
    QByteArray rootName;
    std::function<void()> documentRelease;
    std::function<void(std::size_t)> branchRelease;
    daeDatabase* db = nullptr;
    std::unique_ptr<nuvra::ResourceDictionary> dictionary;
    QString url;
    std::vector<const daeElement*> walkStack;
    // The children of the steps under way, each step's after those of the
    // steps enclosing it.
    std::vector<daeElement*> walkChildren;
    int referenceBuilds = 0; // walk steps under way for elements reached through references
    // Held here rather than in the scene graph builder's sorted tree pool,
    // whose every insertion moves the entries after its place: a model of
    // many elements would take time in the square of their number.
    std::unordered_map<const daeElement*, zuSmartPointer<zuImpTreeBuilder>> trees;
    // The element attributes of the document's types, for the walk's
    // releases; forgotten with the document.
    PlaceLayouts placeLayouts;
    std::vector<daeElement*> releaseBranch; // the branch a release looks at
    // The elements references found in this run, by absolute reference.
    std::unordered_map<std::string, daeElement*> resolved;
    std::set<std::string> unresolved;
    std::set<QString> warned;
    std::optional<GlobalSettings> givenSettings;
    GlobalSettings runSettings;
    Qel::Core::zuLoadContext* const loadGiven;
    std::unique_ptr<Qel::Core::zuLoadContext> ownLoad; // outside loads
    Qel::Core::zuLoadContext* runLoad = nullptr;
    Qel::Core::zuLoadBudget* budget = nullptr; // of the load under way, when there is one
};

} // namespace collada
