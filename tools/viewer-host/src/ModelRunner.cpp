#include "ModelRunner.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>
#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuReference.h>
#include <zusg/zuSg.h>

#include "collada/ColladaApi.h"
#include "nuvra/library.h"
#include "nuvra/morvaneext/texture_attr.h"
#include "nuvra/morvaneext/texture_resource.h"
#include "nuvra/resource_dictionary.h"
#include "nuvra/settings.h"
#include "nuvra/system.h"
#include "nuvra/thread.h"

namespace viewer_host {

namespace {

using Qel::Core::zuSmartPointer;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;
using Qel::Sg::zuSceneInfo;

std::mutex printing;

void say(const QString& text)
{
    std::lock_guard<std::mutex> l(printing);
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// A URL as it is printed: without the user information (a password) it
// may hold.
QString shown(const QString& url)
{
    return QString::fromStdString(Qel::Core::zuShownLocation(url.toStdString()));
}

// A texture resource that shows the file its image's name stands for.
class NamedResource : public nuvra::morvaneext::ITextureResource {
public:
    explicit NamedResource(QString text) : shown(std::move(text)) {}
    void release() override { delete this; }
    QString text() const override { return shown; }

private:
    QString shown;
};

// Binds every texture whose image is named with a dictionary entry string
// to a resource of its path, and prints the binding.
class RecordingFactory : public nuvra::morvaneext::TextureResourceFactory {
public:
    nuvra::morvaneext::ITextureResource* create(nuvra::morvaneext::TNTextureAttr* attribute) override
    {
        Qel::Gfx::zuImage* image = attribute ? attribute->getImage(0) : nullptr;
        nuvra::ResourceId id;
        QString path;
        if (!image || !image->getName() ||
            !nuvra::ResourceDictionary::decodeDictionaryEntryString(QString::fromUtf8(image->getName()), id,
                                                                    path))
            return nullptr;
        say("bound texture " + path);
        return new NamedResource(path);
    }
};

// What a failure notice of the code is: an error or a warning of the
// conversion, or the end of a load that was canceled or dropped.
QString failureKind(int code)
{
    switch (code) {
    case collada::kFailureError: return QStringLiteral("error");
    case collada::kFailureWarning: return QStringLiteral("warning");
    case collada::kFailureCanceled: return QStringLiteral("canceled or aborted");
    case collada::kFailureTooOld: return QStringLiteral("dropped as too old");
    default: return QStringLiteral("notice %1").arg(code);
    }
}

// Prints the notices and counts the loads that ended.
class PrintingObserver : public collada::ColladaApiObserver {
public:
    void started(const collada::ModelLoadEvent& e) override { say("started " + shown(e.url)); }
    void finished(const collada::ModelLoadEvent& e) override
    {
        say("finished " + shown(e.url));
        {
            std::lock_guard<std::mutex> l(finishing);
            finishedTargets.insert(e.target);
        }
        ++ended;
    }
    bool hasFinished(const Qel::Core::zuObject* target)
    {
        std::lock_guard<std::mutex> l(finishing);
        return finishedTargets.count(target) > 0;
    }
    void progress(const collada::ModelLoadProgress& p) override
    {
        // Each tenth of the way, not every step.
        if (p.percent / 10 == lastTenth.exchange(p.percent / 10)) return;
        say(QString("progress %1 %2%").arg(shown(p.url)).arg(p.percent));
    }
    void failed(const collada::ModelLoadFailure& f) override
    {
        say(QString("%1 %2: %3").arg(failureKind(f.code), shown(f.url), f.message.simplified()));
        if (f.code == collada::kFailureCanceled || f.code == collada::kFailureTooOld) ++ended;
    }
    std::atomic<int> ended{0};

private:
    std::atomic<int> lastTenth{-1};
    std::mutex finishing;
    std::set<const Qel::Core::zuObject*> finishedTargets;
};

// What a graph holds, a part held at several places counted at each; sums
// stop at the largest count rather than wrap.
struct Counts {
    std::uint64_t nodes = 0, geometries = 0, triangles = 0;
    int textures = 0;
    void add(const Counts& other)
    {
        const auto sum = [](std::uint64_t a, std::uint64_t b) {
            return b > UINT64_MAX - a ? UINT64_MAX : a + b;
        };
        nodes = sum(nodes, other.nodes);
        geometries = sum(geometries, other.geometries);
        triangles = sum(triangles, other.triangles);
    }
};

// The triangles the attribute draws: those whose corners lie at three
// places (the joins of strips repeat a corner and draw nothing).
int drawnTriangles(const Qel::Attrs::zuGeometryAttr& a)
{
    const Qel::Attrs::zuVertexArray* va = a.getVertexArray();
    if (!va) return 0;
    int drawn = 0;
    for (int t = 0, n = a.getTriangleCount(); t < n; ++t) {
        int c[3];
        if (!a.getTriangle(t, c)) continue;
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        const Qel::Math::zuVec3f p0 = va->getPosition(c[0]), p1 = va->getPosition(c[1]),
                                 p2 = va->getPosition(c[2]);
        if (p0 == p1 || p1 == p2 || p0 == p2) continue;
        ++drawn;
    }
    return drawn;
}

// What a node counts for itself: one node, and a geometry with the
// triangles its attributes draw.
Counts ownCounts(zuNode* n)
{
    Counts c;
    c.nodes = 1;
    if (auto* g = Qel::Sg::zuGeometry::dynamicCast(n)) {
        ++c.geometries;
        for (int i = 0; i < g->getGeometryAttrCount(); ++i)
            if (auto* a = Qel::Attrs::zuGeometryAttr::dynamicCast(g->getGeometryAttr(i)))
                c.triangles += drawnTriangles(*a);
    }
    return c;
}

// Walks the graph without recursion; shared nodes count at each place: the
// counts below a node held more than once are taken once and added at each
// place it is met. Textures are the distinct texture attributes the graph
// holds, whether the loader listed them or the object file held them.
Counts countGraph(zuNode* root)
{
    Counts c;
    if (!root) return c;
    struct Step {
        zuNode* node;
        zuGroup* group;
        int next;
        int count;
        Counts below; // the node's own counts and those of the children done
    };
    std::vector<Step> path;
    std::unordered_map<const zuNode*, Counts> shared;
    // Adds what `n` counts, with all below it, to `into`, or starts its step.
    auto enter = [&](zuNode* n, Counts& into) {
        const bool held = n->getRefCount() > 1;
        if (held)
            if (auto known = shared.find(n); known != shared.end()) {
                into.add(known->second);
                return;
            }
        const Counts own = ownCounts(n);
        auto* group = zuGroup::dynamicCast(n);
        if (group && group->getChildCount() > 0) {
            path.push_back({n, group, 0, group->getChildCount(), own});
            return;
        }
        if (held) shared.emplace(n, own);
        into.add(own);
    };
    enter(root, c);
    while (!path.empty()) {
        const size_t top = path.size() - 1;
        if (path[top].next < path[top].count) {
            Step& step = path[top];
            if (zuNode* child = step.group->getChild(step.next++)) {
                Counts below;
                enter(child, below);
                path[top].below.add(below);
            }
            continue;
        }
        const Step done = path.back();
        path.pop_back();
        if (done.node->getRefCount() > 1) shared.emplace(done.node, done.below);
        (path.empty() ? c : path.back().below).add(done.below);
    }
    zuSmartPointer<zuSceneInfo> held = Qel::Core::zuAdopt(zuSceneInfo::_instantiate());
    held->setSceneGraph(root);
    held->updateTextureList();
    c.textures = held->getTextures() ? held->getTextures()->getCount() : 0;
    return c;
}

using Initialize = void (*)(nuvra::morvaneext::TextureResourceFactory*, nuvra::SpinLock*);
using GetApi = collada::ColladaApi* (*)();
using ShutDown = void (*)();

int settingValue(const QString& group, const QString& name)
{
    nuvra::SettingGroup* g = nuvra::SettingGroup::find(group);
    nuvra::Setting* s = g ? g->getSetting(name) : nullptr;
    return s ? s->toVariant().toInt() : -1;
}

} // namespace

int runModelLoads(const QString& installFolder, const ModelOptions& options)
{
    if (!options.cacheFolder.isEmpty()) nuvra::System::setCacheDirectory(options.cacheFolder);
    nuvra::Library plugin(installFolder + "/plugins/collada.so");
    if (!plugin.load(false)) {
        say("cannot load the collada plug-in: " + plugin.getLastError());
        return 1;
    }
    auto initialize = reinterpret_cast<Initialize>(plugin.resolve("gInitializeCollada"));
    auto getApi = reinterpret_cast<GetApi>(plugin.resolve("gGetColladaApi"));
    auto shutDown = reinterpret_cast<ShutDown>(plugin.resolve("gShutDownCollada"));
    if (!initialize || !getApi || !shutDown) {
        say("the collada plug-in lacks its entry points");
        return 1;
    }
    Qel::Sg::zuZezRegisterForZUBFiles();
    nuvra::SpinLock hostLock(0);
    RecordingFactory factory;
    initialize(&factory, &hostLock);
    collada::ColladaApi* api = getApi();
    if (!api) {
        say("the collada plug-in made no loader");
        return 1;
    }
    PrintingObserver observer;
    api->addObserver(&observer);

    std::vector<zuSmartPointer<zuSceneInfo>> targets;
    std::vector<Qel::Core::zuObject*> inUse;
    {
        nuvra::CSMutex host(hostLock);
        for (int i = 0; i < options.urls.size(); ++i) {
            zuSmartPointer<zuSceneInfo> target = Qel::Core::zuAdopt(zuSceneInfo::_instantiate());
            target->setName(QString("target %1").arg(i + 1).toUtf8().constData());
            target->setSceneGraph(Qel::Core::zuAdopt(zuGroup::_instantiate()));
            targets.push_back(target);
            inUse.push_back(target.get());
        }
    }
    int accepted = 0;
    int failures = 0;
    std::vector<bool> refused(targets.size(), false);
    for (int i = 0; i < options.urls.size(); ++i)
        if (api->load(options.urls[i], targets[std::size_t(i)], true, options.urls[i], nullptr)) {
            ++accepted;
        } else {
            say("refused " + shown(options.urls[i]));
            refused[std::size_t(i)] = true;
            ++failures;
        }

    bool canceled = false;
    int frame = 0;
    for (; observer.ended < accepted && frame < options.maxFrames; ++frame) {
        const unsigned now = nuvra::System::advanceFrame();
        api->ageRequests(inUse, now, 1000);
        if (frame == options.cancelAfter) {
            say(QString("canceling at frame %1").arg(frame));
            canceled = true;
            for (Qel::Core::zuObject* target : inUse) api->cancel(target);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(options.framePeriodMs));
    }
    if (observer.ended < accepted) {
        say(QString("loads still running after %1 frames").arg(frame));
        ++failures;
    }
    {
        nuvra::CSMutex host(hostLock);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const Counts c = countGraph(targets[i]->getSceneGraph());
            say(QString("summary %1 %2: nodes %3, geometries %4, triangles %5, textures %6")
                    .arg(QString::fromUtf8(targets[i]->getName()), shown(options.urls[int(i)]))
                    .arg(c.nodes)
                    .arg(c.geometries)
                    .arg(c.triangles)
                    .arg(c.textures));
        }
    }
    // A load that ended without its model failed, unless it was canceled
    // as asked.
    if (!canceled)
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (!refused[i] && !observer.hasFinished(targets[i].get())) {
                say("failed " + shown(options.urls[int(i)]));
                ++failures;
            }
    say(QString("models loaded %1, disk cache hits %2, memory cache hits %3")
            .arg(settingValue("Models", "modelFileLoadCount"))
            .arg(settingValue("Models", "modelDiskCacheHitCount"))
            .arg(settingValue("Models", "modelMemCacheHitCount")));
    api->removeObserver(&observer);
    shutDown();
    {
        nuvra::CSMutex host(hostLock);
        targets.clear();
    }
    return failures;
}

} // namespace viewer_host
