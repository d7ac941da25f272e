// Importing a generated 1,000,000-triangle COLLADA document in-process, and
// a textured one through the plug-in from load request to `finished`:
// parse through the expat plug-in into the DOM, walk the passes, then
// validate and optimize (the write pass), side by side with `assimp info`
// on the same file in the same run. Counters: seconds per phase, MB/s of
// the parse, triangles per second of the whole import, peak resident
// memory of this process and of assimp, and both triangle counts.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zucore/zuProcessHeap.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <sys/resource.h>
#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuImage.h>

#include "collada/ColladaApi.h"
#include "collada/ColladaDom.h"
#include "collada/ColladaImporter.h"
#include "collada/ImportNotices.h"
#include "nuvra/library.h"
#include "nuvra/morvaneext/texture_resource.h"
#include "nuvra/system.h"
#include "nuvra/thread.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long long kTriangles = 1000000;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Remembers when the import last asked whether it is cancelled: its last
// check point is the one before the write pass (validate, trim, optimize),
// so the walk ends there.
struct TimingNotices : collada::ImportNotices {
    mutable Clock::time_point lastCancelCheck;
    int failures = 0;
    void progress(int, int) override {}
    void failure(int, const QString&) override { ++failures; }
    bool aborted() const override
    {
        lastCancelCheck = Clock::now();
        return false;
    }
};

long long distinctTriangles(Qel::Sg::zuNode* root)
{
    std::set<Qel::Sg::zuGeometry*> seen;
    long long n = 0;
    std::vector<Qel::Sg::zuNode*> pending{root};
    while (!pending.empty()) {
        Qel::Sg::zuNode* node = pending.back();
        pending.pop_back();
        if (auto* g = Qel::Sg::zuGeometry::dynamicCast(node); g && seen.insert(g).second)
            for (int i = 0; i < g->getGeometryAttrCount(); ++i)
                if (auto* a = Qel::Attrs::zuGeometryAttr::dynamicCast(g->getGeometryAttr(i)))
                    n += a->getTriangleCount();
        if (auto* group = Qel::Sg::zuGroup::dynamicCast(node))
            for (int i = 0; i < group->getChildCount(); ++i) pending.push_back(group->getChild(i));
    }
    return n;
}

// Runs a command; its standard output, or empty on failure.
std::string runCommand(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        if (pclose(p) != 0) out.clear();
    }
    return out;
}

long long facesOf(const std::string& assimpInfo)
{
    const std::size_t at = assimpInfo.find("Faces:");
    return at == std::string::npos ? -1 : std::atoll(assimpInfo.c_str() + at + 6);
}

void BM_ImportMillionTriangles(benchmark::State& state)
{
    nuvra::System::setInstallDirectory(QStringLiteral(MODEL_LOADER_SOURCE_DIR));
    QTemporaryDir dir;
    const std::string file = dir.filePath("grid.dae").toStdString();
    if (runCommand(std::string(COLLADA_GEN) + " --triangles " + std::to_string(kTriangles) +
                   " --normals --uv --up Y_UP -o '" + file + "' && echo ok")
            .empty()) {
        state.SkipWithError("collada-gen failed");
        return;
    }
    QFile f(QString::fromStdString(file));
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll() + '\0';
    const double megabytes = double(bytes.size() - 1) / 1e6;

    double parse = 0, walk = 0, write = 0, total = 0, assimp = 0;
    long long ours = 0, theirs = 0;
    int failures = 0;
    for (auto _ : state) {
        TimingNotices notices;
        const auto t0 = Clock::now();
        auto dom = std::make_unique<collada::ColladaDom>(&notices, Qel::Core::zuOutsideLoads);
        daeElement* root = dom->load(file, bytes.constData());
        const auto t1 = Clock::now();
        collada::ColladaImporter importer(Qel::Core::zuOutsideLoads, &notices);
        const auto t2 = Clock::now();
        notices.lastCancelCheck = t2;
        importer.run(root, dom->database());
        const auto t3 = Clock::now();
        ours = importer.sceneInfo() ? distinctTriangles(importer.sceneInfo()->getSceneGraph()) : -1;
        failures = notices.failures;
        parse = seconds(t0, t1);
        walk = seconds(t2, notices.lastCancelCheck);
        write = seconds(notices.lastCancelCheck, t3);
        total = seconds(t0, t3);

        const auto a0 = Clock::now();
        theirs = facesOf(runCommand("assimp info '" + file + "'"));
        assimp = seconds(a0, Clock::now());
    }
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    state.counters["document_MB"] = megabytes;
    state.counters["parse_s"] = parse;
    state.counters["walk_s"] = walk;
    state.counters["validate_optimize_s"] = write;
    state.counters["import_total_s"] = total;
    state.counters["parse_MB_per_s"] = megabytes / parse;
    state.counters["triangles_per_s"] = double(ours) / total;
    state.counters["peak_MiB"] = double(self.ru_maxrss) / 1024.0;
    state.counters["triangles"] = double(ours);
    state.counters["notices"] = failures;
    state.counters["assimp_s"] = assimp;
    state.counters["assimp_triangles"] = double(theirs);
    state.counters["assimp_peak_MiB"] = double(children.ru_maxrss) / 1024.0;
    if (ours != theirs) state.SkipWithError("triangle counts differ");
}
BENCHMARK(BM_ImportMillionTriangles)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Hears when the one load ends.
struct EndObserver : collada::ColladaApiObserver {
    nuvra::Semaphore ended{0};
    std::atomic<bool> succeeded{false};
    std::atomic<int> failures{0};
    void finished(const collada::ModelLoadEvent&) override
    {
        succeeded = true;
        ended.post();
    }
    void failed(const collada::ModelLoadFailure& f) override
    {
        ++failures;
        if (f.code == collada::kFailureCanceled) ended.post();
    }
};

// Binds every texture to a resource of no use (nothing is drawn).
struct NoResources : nuvra::morvaneext::TextureResourceFactory {
    nuvra::morvaneext::ITextureResource* create(nuvra::morvaneext::TNTextureAttr*) override
    {
        return nullptr;
    }
};

// The same kind of document with four textured materials, loaded through
// the plug-in the way the host loads it: from the load request on the host
// thread to the observer's `finished` (fetch, parse, import, attach, memory
// and disk caches on the worker), beside `assimp info` on the same file,
// with both peaks of resident memory.
void BM_LoadThroughPluginMillionTriangles(benchmark::State& state)
{
    QTemporaryDir dir, cache, install;
    nuvra::System::setCacheDirectory(cache.path());
    QDir(install.path()).mkpath("morvane");
    for (const char* name : {"ImporterUISettings.ini", "ImporterGlobalSettings.ini", "PcMorvane.ini"})
        QFile::copy(QStringLiteral(MODEL_LOADER_SOURCE_DIR "/morvane/") + name,
                    install.path() + "/morvane/" + name);
    nuvra::System::setInstallDirectory(install.path());
    constexpr int kMaterials = 4;
    const std::string file = dir.filePath("textured.dae").toStdString();
    if (runCommand(std::string(COLLADA_GEN) + " --triangles " + std::to_string(kTriangles) +
                   " --normals --uv --materials " + std::to_string(kMaterials) + " --images -o '" + file +
                   "' && echo ok")
            .empty()) {
        state.SkipWithError("collada-gen failed");
        return;
    }
    for (int k = 0; k < kMaterials; ++k) {
        auto picture = Qel::Core::zuAdopt(Qel::Gfx::zuImage::_instantiate());
        picture->allocateImageMemory(256, 256, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
        picture->saveAsPNG(dir.filePath(QString("texture%1.png").arg(k)).toUtf8().constData());
    }
    nuvra::Library plugin(QStringLiteral(COLLADA_MODULE_PATH));
    if (!plugin.load(false)) {
        state.SkipWithError("the collada plug-in does not load");
        return;
    }
    using Initialize = void (*)(nuvra::morvaneext::TextureResourceFactory*, nuvra::SpinLock*);
    using GetApi = collada::ColladaApi* (*)();
    using ShutDown = void (*)();
    auto initialize = reinterpret_cast<Initialize>(plugin.resolve("gInitializeCollada"));
    auto getApi = reinterpret_cast<GetApi>(plugin.resolve("gGetColladaApi"));
    auto shutDown = reinterpret_cast<ShutDown>(plugin.resolve("gShutDownCollada"));
    nuvra::SpinLock hostLock(0);
    NoResources factory;
    initialize(&factory, &hostLock);
    collada::ColladaApi* api = getApi();

    double load = 0, assimp = 0;
    long long ours = 0, theirs = 0, textures = 0;
    int failures = 0;
    for (auto _ : state) {
        EndObserver observer;
        api->addObserver(&observer);
        Qel::Core::zuSmartPointer<Qel::Sg::zuSceneInfo> target;
        {
            nuvra::CSMutex host(hostLock);
            target = Qel::Core::zuAdopt(Qel::Sg::zuSceneInfo::_instantiate());
            target->setSceneGraph(Qel::Core::zuAdopt(Qel::Sg::zuGroup::_instantiate()));
        }
        const QString url = QString::fromStdString(file);
        const auto t0 = Clock::now();
        api->load(url, target, false, url, nullptr);
        observer.ended.wait();
        load = seconds(t0, Clock::now());
        api->removeObserver(&observer);
        {
            nuvra::CSMutex host(hostLock);
            ours = observer.succeeded ? distinctTriangles(target->getSceneGraph()) : -1;
            textures = target->getTextures() ? target->getTextures()->getCount() : 0;
            target = nullptr;
        }
        failures = observer.failures;
        const auto a0 = Clock::now();
        theirs = facesOf(runCommand("assimp info '" + file + "'"));
        assimp = seconds(a0, Clock::now());
    }
    shutDown();
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    state.counters["load_to_finished_s"] = load;
    // Peaks of the whole process and of its children: run this benchmark
    // alone (--benchmark_filter) for the load's own peak.
    state.counters["peak_MiB"] = double(self.ru_maxrss) / 1024.0;
    state.counters["assimp_peak_MiB"] = double(children.ru_maxrss) / 1024.0;
    state.counters["triangles_per_s"] = double(ours) / load;
    state.counters["triangles"] = double(ours);
    state.counters["textures"] = double(textures);
    state.counters["notices"] = failures;
    state.counters["assimp_s"] = assimp;
    state.counters["assimp_triangles"] = double(theirs);
    if (ours != theirs) state.SkipWithError("triangle counts differ");
}
BENCHMARK(BM_LoadThroughPluginMillionTriangles)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

// The loads run with the heap as the viewer host's main chooses it.
int main(int argc, char** argv)
{
    Qel::Core::zuProcessHeap::chooseForLargeModels();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
