/*
 * Turns a parsed COLLADA document into a tree of scene graph builders by walking its elements
 * depth first and offering them to a list of export passes. A run resets the state of the one
 * before, measures what shared nodes would add, and only then walks: write passes first, then the
 * root's children, then the write passes again once the document was given back. The steps share
 * the walk stack, the list of children and the maps of trees and resolved references; the maps
 * point into the document, so they are emptied before it goes. Stopping is polled between steps.
 * The dictionary and the release functions serve one walk and must be set again before the next.
 */
#include "collada/ColladaImporter.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>
#include <dae/daeElement.h>
#include <zucore/zuReport.h>
#include <zusg/zuSg.h>
#include "DomAccess.h"

#include "collada/ColladaApi.h"
#include "collada/ExportPasses.h"
#include "collada/ImportNotices.h"
#include "collada/ImporterSettings.h"
#include "collada/SceneSharing.h"
#include <zucore/zuLoadBudget.h>
#include "nuvra/resource_dictionary.h"

namespace collada {
namespace {

// Whether the element's reference (its "url") went to the URI resolver,
// which reports every reference it cannot resolve, naming its document.
bool resolverReported(const daeElement* from)
{
    return from && uriAttribute(const_cast<daeElement*>(from), "url") != nullptr;
}

} // namespace

bool ExportPass::attach(ColladaImporter& importer)
{
    // A pass that does not override this becomes a sub pass. The driver is stored before
    // registering, because createPasses reports a pass that does not know its importer after
    // attaching.
    driver = &importer;
    importer.addPass(ColladaImporter::PassList::Sub, this);
    return true;
}

void ExportPass::setCurrent(daeElement* element, double t)
{
    current = element;
    time = t;
    root = driver ? driver->sceneGraphBuilder() : nullptr;
    // A null element is normal here: walk passes one to the write passes, which belong to no
    // element. Only a real element without a builder root is an error.
    if (element && !root) zuReportError("No scenegraph builder for current export");
}

ColladaImporter::ColladaImporter(Qel::Core::zuLoadContext* load, ImportNotices* notices)
    : sink(notices ? notices : &ImportNotices::loaderNotices()), loadGiven(load)
{
    ensureImporterSettingsLoaded();
    reportImportProgress(-1, *sink);
}

ColladaImporter::~ColladaImporter()
{
    builderRoot = nullptr;
    reportImportProgress(-1, *sink);
    deletePasses();
}

void ColladaImporter::addPass(PassList list, ExportPass* pass)
{
    // The lists hold plain pointers to passes that the passes member keeps, so they are emptied
    // whenever that member is. Appending keeps the order of attachment, which decides the element
    // pass that is asked first.
    switch (list) {
    case PassList::Write: writePasses.push_back(pass); break;
    case PassList::Element: elementPasses.push_back(pass); break;
    case PassList::Sub: subPasses.push_back(pass); break;
    }
}

ExportPass* ColladaImporter::subPassNamed(const char* name) const
{
    for (ExportPass* pass : subPasses)
        if (pass->isNamed(name)) return pass;
    return nullptr;
}

void ColladaImporter::setDocumentRelease(std::function<void()> release,
                                         std::function<void(std::size_t)> releasedElements)
{
    documentRelease = std::move(release);
    branchRelease = std::move(releasedElements);
}

void ColladaImporter::setSource(nuvra::ResourceDictionary* dict, const QString& modelUrl)
{
    // The importer takes ownership of the dictionary. Resetting to the pointer already held would
    // free it while it is still in use, hence the comparison.
    if (dict != dictionary.get()) dictionary.reset(dict);
    url = modelUrl;
}

bool ColladaImporter::abortRequested() const
{
    // Gathers every reason to stop: the importer's own atomic flag, which may be set while the
    // walk runs, the notices' sink, a canceled load and a refused budget. The walk asks after each
    // build and drops the unfinished result.
    return abortFlag.load(std::memory_order_acquire) || sink->aborted() || (runLoad && runLoad->canceled()) ||
           budgetRefused();
}

bool ColladaImporter::budgetRefused() const { return budget && budget->refused(); }

bool ColladaImporter::countBuilt(Qel::Core::zuLoadBudget::Part part, std::uint64_t count)
{
    return !budget || budget->take(part, count);
}

bool ColladaImporter::fitsBudget(Qel::Core::zuLoadBudget::Part part, std::uint64_t count)
{
    // A count that fits returns before take is reached, unlike in countBuilt, which goes to take
    // at once. Without a budget everything fits.
    return !budget || budget->wouldFit(part, count) || budget->take(part, count);
}

Qel::Sg::zuSceneInfo* ColladaImporter::sceneInfo() const
{
    // A refused run still has a builder root, perhaps with part of a scene below it; the flag
    // keeps that part from being handed out.
    return builderRoot && !refusedScene ? builderRoot->getSceneInfo() : nullptr;
}

void ColladaImporter::progress(int percent) { reportImportProgress(percent, *sink); }

bool ColladaImporter::run(daeElement* documentRoot, daeDatabase* database, const RunOptions& options)
{
    // False means only that the input was null. A refused scene and a walk that threw still end in
    // true, so a caller learns of a refusal from sceneInfo being null.
    if (!documentRoot || !database) return false;
    builderRoot = nullptr;
    refusedScene = false;
    missedFetch = false;
    outputName = options.outputFileName;
    db = database;
    rootElement = documentRoot;
    const char* tag = documentRoot->getElementName();
    // The root's tag is kept only where it differs from its type name; otherwise rootName is
    // empty.
    rootName = tag && std::strcmp(tag, documentRoot->getTypeName()) != 0 ? QByteArray(tag) : QByteArray();
    // Settings given by the caller are used as they are; warnings about refused values are passed
    // on only when the settings are read here.
    if (givenSettings) {
        runSettings = *givenSettings;
    } else {
        runSettings = GlobalSettings::read();
        for (const QString& warning : runSettings.warnings()) sink->failure(kFailureWarning, warning);
    }
    // Held in an optional so that the routing, once set up, lasts until the run returns and covers
    // the counting as well as the walk.
    std::optional<RoutedReports> routing;
    if (options.routeReports || runSettings.option(kReportIndividualExportErrors) == 0)
        routing.emplace(*sink);
    geometryDisabled = (options.flags & kGeometryOff) != 0;
    progress(0);
    processedCount = 0;
    // Must start at zero: an exception inside buildElement skips its decrement, and a leftover
    // count would keep releaseWalked from ever dropping a branch.
    referenceBuilds = 0;
    unresolved.clear();
    resolved.clear();
    warned.clear();
    runLoad = loadGiven;
    if (!runLoad) {
        // Without a load from the caller the run makes its own unbounded one, in which the
        // settings cap the textures. From here on runLoad and budget are set on either path.
        ownLoad =
            std::make_unique<Qel::Core::zuLoadContext>(Qel::Core::zuLoadContext::kUnbounded, "no setting");
        runSettings.capTextures(ownLoad->budget());
        runLoad = ownLoad.get();
    }
    budget = &runLoad->budget();
    // The core's lists, arrays and images count what the run grows them by.
    const Qel::Core::zuLoadContext::Use building(runLoad);
    trees.clear();
    placeLayouts.clear();
    // Serves the progress figure and the size of the tree map. The clamp to zero below keeps a
    // negative count from turning into a huge unsigned size.
    totalCount = countElements(documentRoot);
    // Nearly every element gets a builder.
    trees.reserve(std::size_t(std::max(totalCount, 0)));
    builderRoot = Qel::Core::zuAdopt(zuImpSceneGraphBuilder::_instantiateFromPool(nullptr));
    if (withinSharingLimit()) {
        walk();
    } else {
        refusedScene = true;
        // walk drops the dictionary at its end; a run that never walks has to do it here.
        dictionary.reset();
    }
    // A walk that the load's budget stopped leaves no scene.
    if (budgetRefused()) refusedScene = true;
    progress(100);
    return true;
}

void ColladaImporter::createPasses()
{
    writePasses.clear();
    elementPasses.clear();
    subPasses.clear();
    passes = makeExportPasses();
    // A pass that declines to attach is erased. erase already returns the next position, so the
    // iterator advances only past a pass that stays.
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
    // The lists go first, so that none of them points to a pass that is already destroyed.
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
        for (daeElement* child : childElements(rootElement)) {
            if (abortRequested()) break;
            if (ExportPass::BuilderRef b = buildStep(child)) builderRoot->appendChild(b);
        }
        // The document goes before the closing calls of the write passes, which lowers the peak of
        // memory. When a release function was set, rootElement and db are null in afterWalk.
        releaseDocument();
        for (ExportPass* pass : writePasses) {
            pass->setCurrent(nullptr);
            if (abortRequested()) break;
            if (ExportPass::BuilderRef b = pass->afterWalk()) {
                b->validate();
                builderRoot->appendChild(b);
            }
        }
    } catch (...) {
        // Whatever was appended before the exception stays under the builder root, and the cleanup
        // below runs as after a normal walk.
        const QString text = QCoreApplication::translate(
            "ColladaImporter", "An error occurred while loading.  The file may be corrupt.");
        zuReportError("%s", text.toUtf8().constData());
    }
    // Does the work when an exception skipped the call above; after a normal walk the release
    // function is already used up and this returns at once.
    releaseDocument();
    isBusy = false;
    deletePasses();
    dictionary.reset();
}

void ColladaImporter::releaseDocument()
{
    // Without a release function the document belongs to the caller for good, and the maps stay
    // filled until the next run clears them.
    if (!documentRelease || !rootElement) return;
    rootElement = nullptr;
    db = nullptr;
    trees.clear();
    resolved.clear();
    placeLayouts.clear();
    // Moved to a local and nulled before the call, so that a nested call finds nothing to release.
    // The pointers and maps above are cleared first because release may free the elements they
    // refer to.
    const std::function<void()> release = std::move(documentRelease);
    documentRelease = nullptr;
    branchRelease = nullptr;
    release();
}

bool ColladaImporter::withinSharingLimit()
{
    const int limit = runSettings.maxSceneNodes();
    const SceneSharing sharing = countSceneSharing(rootElement, [this] { return abortRequested(); });
    // The documents it refers to were read meanwhile.
    if (sharing.stopped || budgetRefused()) return false;
    // With 50 places and 10 distinct elements, 40 are added: a limit of 40 lets the model through,
    // one of 39 refuses it.
    if (sharing.added() > std::uint64_t(limit)) {
        zuReportError(
            "The model's shared nodes, used at several places, would add more than %d scene nodes there, "
            "the most an import may add that way (the importer setting %s); it is not loaded.",
            limit, kMaxSceneNodesKey);
        return false;
    }
    // The budget is charged with all places, not just the added ones, since each place counts
    // towards the size of the scene.
    return !budget || budget->take(Qel::Core::zuLoadBudget::kPlaces, sharing.places);
}

daeElement* ColladaImporter::resolve(daeElement* from, const char* attribute)
{
    daeURI* uri = uriAttribute(from, attribute);
    // The map's key is the full URI rather than the text as written, so "#a" in two documents
    // gives two entries.
    if (!uri || uri->originalStr().empty()) return nullptr;
    // Only what was found is kept: a reference that names nothing goes to
    // the resolver each time, as it decides what to report.
    if (const auto known = resolved.find(uri->str()); known != resolved.end()) {
        // A hit skips getElement, which would otherwise set the state, so it is set by hand for
        // code that reads it afterwards.
        uri->setState(daeURI::uri_success);
        return known->second;
    }
    daeElement* element = uri->getElement();
    if (element) resolved.emplace(uri->str(), element);
    return element;
}

void ColladaImporter::warnUnresolved(const std::string& reference, const daeElement* from)
{
    if (reference.empty()) {
        const char* type = from ? from->getElementName() : "";
        // The leading line break keeps these entries, one per element type, apart from the
        // references stored in the same set.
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
    // The text goes through "%s" because it may hold percent signs, which must not be read as a
    // format.
    zuReportWarning("%s", text.toUtf8().constData());
}

zuImpTreeBuilder* ColladaImporter::registeredTree(const daeElement* element) const
{
    const auto found = trees.find(element);
    return found == trees.end() ? nullptr : found->second.get();
}

void ColladaImporter::registerTree(const daeElement* element, zuImpTreeBuilder* tree)
{
    // emplace keeps the first tree registered for an element; later ones are ignored.
    if (element && tree) trees.emplace(element, tree);
}

bool ColladaImporter::isBeingBuilt(const daeElement* element) const
{
    // The innermost step is the element's own, not an enclosing one.
    if (walkStack.empty()) return false;
    // Tells whether building the element would loop. With A holding B and B referring to A, the
    // stack is A, B, A; leaving out the last entry still finds A. A stack of A alone gives false.
    const auto enclosingEnd = walkStack.end() - 1;
    return std::find(walkStack.begin(), enclosingEnd, element) != enclosingEnd;
}

zuSmartPointer<zuImpTreeBuilder> ColladaImporter::buildElement(daeElement* element)
{
    // Builds an element reached by a reference. While the count is above zero releaseWalked drops
    // nothing, because the same element may be built again for another place.
    ++referenceBuilds;
    zuSmartPointer<zuImpTreeBuilder> built = buildStep(element);
    --referenceBuilds;
    return built;
}

namespace {

// Whether a reference can name the element: it has an id, or a sid.
bool isNamedForReferences(daeElement* element)
{
    if (element->getID()) return true;
    daeMetaAttribute* sid = element->getAttributeObject("sid");
    if (!sid) return false;
    daeAtomicType* type = sid->getType();
    // Text kept as a string reference (a token is one) is read where it is
    // kept; other kinds are printed.
    const daeEnum kind = type ? type->getTypeEnum() : -1;
    if (kind == daeAtomicType::StringRefType || kind == daeAtomicType::TokenType) {
        const daeString text = *reinterpret_cast<const daeStringRef*>(sid->get(element));
        return text && *text;
    }
    return !attributeText(element, "sid").empty();
}

} // namespace

bool ColladaImporter::releaseWalked(daeElement* parent, daeElement* child, std::optional<ChildPlaces>& places)
{
    // Branches are dropped only during the direct walk below a node or visual scene, and only when
    // nothing in them can be named by a reference, since a later one would look for them in vain.
    if (!documentRelease || referenceBuilds > 0 ||
        !(isType(parent, "node") || isType(parent, "visual_scene")))
        return false;
    // What is left of the branch: the branches below it that went already
    // are not there.
    std::vector<daeElement*>& branch = releaseBranch;
    // The branch grows while the loop reads it, breadth first, so it is indexed: appending may
    // move the storage and would invalidate iterators.
    branch.assign(1, child);
    for (std::size_t i = 0; i < branch.size(); ++i) {
        if (isNamedForReferences(branch[i])) return false;
        appendChildElements(branch[i], branch);
    }
    if (!places) places.emplace(parent, &placeLayouts);
    if (!places->drop(child)) return false;
    // The map is keyed by address. An entry left behind could be taken for the tree of a later
    // element that comes to lie at the same address.
    for (daeElement* element : branch) trees.erase(element);
    if (branchRelease) branchRelease(branch.size());
    return true;
}

zuSmartPointer<zuImpTreeBuilder> ColladaImporter::buildStep(daeElement* element)
{
    if (!element || !builderRoot) return {};
    // Steps started through buildElement count too, so this bounds the recursion for long chains
    // of references as well as for deep nesting.
    if (int(walkStack.size()) >= kMaxWalkDepth) {
        zuReportWarning("COLLADA elements nested deeper than %d are not built.", kMaxWalkDepth);
        return {};
    }
    // For the progress, 30 of 120 elements give 25, and 150 of 120 are held at 100. The product is
    // formed in 64 bits, as an int would overflow beyond about 21 million elements.
    ++processedCount;
    // Elements of documents read while the walk goes (references to other
    // documents) come beyond the count taken at the start.
    progress(totalCount > 0 ? int(std::min<long long>(100, (long long)processedCount * 100 / totalCount))
                            : 0);

    // The entry is removed by a destructor so that the early returns and exceptions below leave
    // the stack balanced.
    struct StackEntry {
        std::vector<const daeElement*>& stack;
        StackEntry(std::vector<const daeElement*>& s, const daeElement* e) : stack(s) { stack.push_back(e); }
        ~StackEntry() { stack.pop_back(); }
    } entry(walkStack, element);

    ExportPass::BuilderRef result;
    ExportPass* builtBy = nullptr;
    bool children = false, subs = false;
    // The first pass that both accepts the element and returns a builder wins. One that accepts
    // but returns null leaves the element to the passes after it.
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
    // Null when the builder is not a group. Sub passes and children still run then, but their
    // builders are not attached.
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
        // The children are listed after those of the enclosing steps and
        // taken off again when this step ends, however it ends.
        const std::size_t first = walkChildren.size();
        struct ListedChildren {
            std::vector<daeElement*>& list;
            std::size_t first;
            ~ListedChildren() { list.resize(first); }
        } listed{walkChildren, first};
        appendChildElements(element, walkChildren);
        const std::size_t end = walkChildren.size();
        std::optional<ChildPlaces> places; // listed when the first child goes
        // The end is fixed beforehand and the list is indexed, because nested steps append to the
        // same vector and may move its storage.
        for (std::size_t i = first; i < end; ++i) {
            daeElement* child = walkChildren[i];
            ExportPass::BuilderRef c = buildStep(child);
            if (abortRequested()) return {};
            if (c && group) group->appendChild(c);
            // Comes after the child's step and its abort check, because the step still reads the
            // branch that may be dropped here.
            releaseWalked(element, child, places);
        }
    }
    result->validate();
    // Reached only by the pass whose builder was kept, once its sub passes and children are done;
    // an aborted step returns before it.
    builtBy->finish();
    return result;
}

// The limit counts QString's UTF-16 units, so the UTF-8 result may have more bytes than
// kMaxNameLength.
QByteArray ColladaImporter::cutName(const QString& text) { return text.left(kMaxNameLength).toUtf8(); }

namespace {

bool isAscii(std::string_view text)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
}

} // namespace

QByteArray ColladaImporter::joinedName(std::string_view prefix, std::string_view suffix)
{
    // The extra 1 is the colon: "node" and "arm" need 4 + 1 + 3 = 8 bytes for "node:arm". An empty
    // suffix adds no colon.
    const std::size_t size = prefix.size() + (suffix.empty() ? 0 : 1 + suffix.size());
    // ASCII text is its own UTF-8 and one character a byte.
    if (isAscii(prefix) && isAscii(suffix)) {
        QByteArray name;
        name.reserve(qsizetype(std::min<std::size_t>(size, kMaxNameLength)));
        name.append(prefix.data(), qsizetype(prefix.size()));
        if (!suffix.empty()) name.append(':').append(suffix.data(), qsizetype(suffix.size()));
        name.truncate(kMaxNameLength);
        return name;
    }
    // Decoded before cutting, since a cut by bytes could end inside a multi-byte character.
    QString name = QString::fromUtf8(prefix.data(), qsizetype(prefix.size()));
    if (!suffix.empty())
        name += QLatin1Char(':') + QString::fromUtf8(suffix.data(), qsizetype(suffix.size()));
    return cutName(name);
}

void ColladaImporter::setJoinedName(zuImpTreeBuilder* builder, std::string_view prefix,
                                    std::string_view suffix)
{
    if (!isAscii(prefix) || !isAscii(suffix)) {
        builder->setName(joinedName(prefix, suffix).constData());
        return;
    }
    // An ASCII name is put together in place, cut where joinedName cuts it.
    char name[kMaxNameLength + 1];
    std::size_t size = 0;
    const auto put = [&name, &size](std::string_view text) {
        // Copies only what still fits, so size never passes kMaxNameLength and the closing zero
        // has its byte. Were the limit 10, "node", ":" and "skeleton" would give "node:skele".
        const std::size_t count = std::min(text.size(), std::size_t(kMaxNameLength) - size);
        std::memcpy(name + size, text.data(), count);
        size += count;
    };
    put(prefix);
    if (!suffix.empty()) {
        put(":");
        put(suffix);
    }
    name[size] = '\0';
    builder->setName(name);
}

void ColladaImporter::nameBuilder(zuImpTreeBuilder* builder, daeElement* element)
{
    if (!builder || !element) return;
    const char* existing = builder->getName();
    // A name the pass has already given is kept.
    if (existing && *existing) return;
    const char* type = element->getTypeName();
    const char* id = element->getID();
    const char* tag = element->getElementName();
    std::string_view suffix;
    if (id && *id)
        suffix = id;
    else if (tag && *tag && std::strcmp(tag, type) != 0)
        suffix = tag;
    // Type "node" with id "arm" gives "node:arm". Without an id the tag follows the type if it
    // differs; otherwise the type stands alone.
    setJoinedName(builder, type, suffix);
}

} // namespace collada
