// The memory and disk caches of converted models.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "collada/CacheRules.h"
#include "loader_fixture.h"
#include "nuvra/system.h"
#include "zip_writer.h"

using namespace collada;
using namespace collada::fixtures;

namespace {

// Moves the time on from the file's own time, not from now, so the new stamp differs even just
// after the file was written. A failed ASSERT here leaves only this helper, not the test that
// calls it.
void touchLater(const QString& path, int seconds)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QFileInfo(path).lastModified().addSecs(seconds), QFileDevice::FileModificationTime));
}

// Counts the models attached to the target. The scene graph must be a group, as the cast's result
// is used unchecked.
int childCount(zuSceneInfo* target) { return zuGroup::dynamicCast(target->getSceneGraph())->getChildCount(); }

using MemoryCacheTest = LoaderTest;

TEST_F(MemoryCacheTest, ALocalModelChangedOnDiskIsStale)
{
    const QString file = modelPath("m.dae"), kmz = modelPath("Town.kmz");
    writeFile(file, "<COLLADA/>");
    ASSERT_TRUE(nuvra::net::fixtures::writeZip(kmz, {{"doc/m.dae", "<COLLADA/>"}}));
    // The same rule for a plain path, a file URL and a member of an archive. A member has no file
    // of its own on disk, so the archive's time stands for it.
    for (const QString& url : {file, "file://" + file, kmz + "/doc/m.dae"}) {
        auto target = makeTarget();
        loader->storeMemoryCache(url, makeModel(), nullptr);
        EXPECT_TRUE(loader->lookupMemoryCache(url, target)) << url.toStdString();
        // The first two rounds share one file. The second still starts with a hit, because its
        // entry is stored with the time the first round left.
        touchLater(url.startsWith(kmz) ? kmz : file, 10);
        EXPECT_FALSE(loader->lookupMemoryCache(url, target)) << url.toStdString();
        EXPECT_EQ(loader->memoryCacheSize(), 0) << "the stale entry is removed";
        // One child: the hit attached the model and the stale lookup attached nothing.
        EXPECT_EQ(childCount(target), 1);
    }
    // One hit for each of the three URLs; the stale lookups do not count.
    EXPECT_EQ(modelsSettings().modelMemCacheHitCount, 3);
}

TEST_F(MemoryCacheTest, RemoteModelsNeverGoStaleAndLocalOnesNeedTheirFile)
{
    auto target = makeTarget();
    loader->storeMemoryCache("http://h/m.dae", makeModel(), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(loader->lookupMemoryCache("http://h/m.dae", target));
    // No such file is written, so there is no time to compare with later and the store is dropped.
    // The one entry counted below is the remote model.
    loader->storeMemoryCache(modelPath("missing.dae"), makeModel(), nullptr);
    EXPECT_EQ(loader->memoryCacheSize(), 1) << "a local model without its file has no source time";
    EXPECT_EQ(modelsSettings().currentTotalMemCacheEntries, 1);
}

TEST_F(MemoryCacheTest, SwitchedOffItMissesAndStoresNothingButKeepsItsEntries)
{
    auto target = makeTarget();
    loader->storeMemoryCache("http://h/kept.dae", makeModel(), nullptr);
    // The switch turns away both lookups and stores but leaves the entries alone, so the first
    // model answers again once it is back on.
    modelsSettings().enableMemoryCache = false;
    EXPECT_FALSE(loader->lookupMemoryCache("http://h/kept.dae", target));
    loader->storeMemoryCache("http://h/new.dae", makeModel(), nullptr);
    // The kept model only; new.dae was not added.
    EXPECT_EQ(loader->memoryCacheSize(), 1);
    modelsSettings().enableMemoryCache = true;
    EXPECT_TRUE(loader->lookupMemoryCache("http://h/kept.dae", target));
}

// Compares the pointers, since the size of 1 would also hold if the first model had stayed.
TEST_F(MemoryCacheTest, StoringAKeyAgainReplacesADifferentModel)
{
    auto first = makeModel(), second = makeModel();
    loader->storeMemoryCache("http://h/m.dae", first, nullptr);
    loader->storeMemoryCache("http://h/m.dae", second, nullptr);
    EXPECT_EQ(loader->memoryCacheSize(), 1);
    auto target = makeTarget();
    EXPECT_EQ(loader->lookupMemoryCache("http://h/m.dae", target), second.get());
}

// Of five entries, a, b and the two keys of one model are held by the cache alone, while the shown
// model is also held by its target. The next store evicts those four and adds its own, which
// leaves two.
TEST_F(MemoryCacheTest, LimitZeroRemovesEveryReleasableEntryAtTheNextNewKey)
{
    auto shown = makeTarget();
    loader->storeMemoryCache("http://h/a.dae", makeModel(), nullptr);
    loader->storeMemoryCache("http://h/b.dae", makeModel(), nullptr);
    auto attached = makeModel();
    loader->storeMemoryCache("http://h/shown.dae", attached, nullptr);
    ASSERT_TRUE(loader->attachToTarget(shown, attached, nullptr, false, nullptr));
    // Drops the test's own reference, so that apart from the cache only the target's scene keeps
    // this model.
    attached = nullptr;
    // One model held under two keys (a disk-cache path and its URL), by nothing else.
    auto twice = makeModel();
    loader->storeMemoryCache("http://h/path.zub", twice, nullptr);
    loader->storeMemoryCache("http://h/twice.dae", twice, nullptr);
    // From here only the two cache entries hold the model. Two references must still count as
    // releasable, because both belong to the cache.
    twice = nullptr;
    ASSERT_EQ(loader->memoryCacheSize(), 5);

    modelsSettings().maxReleasableMemCacheEntries = 0;
    // The limit takes effect in this store. The temporary from makeModel lives until the call
    // ends, so the new model has a holder outside the cache meanwhile.
    loader->storeMemoryCache("http://h/new.dae", makeModel(), nullptr);
    EXPECT_EQ(loader->memoryCacheSize(), 2) << "left: the model shown and the new one";
    EXPECT_EQ(modelsSettings().modelMemCacheEvictionCount, 4);
    EXPECT_EQ(modelsSettings().releasableMemCacheEntries, 0);
    EXPECT_EQ(modelsSettings().currentTotalMemCacheEntries, 2);
    // Shows that the entry left beside the new one is the shown model, which the counts alone do
    // not tell.
    auto target = makeTarget();
    EXPECT_TRUE(loader->lookupMemoryCache("http://h/shown.dae", target));
}

// The last argument names the request an entry was made for. A lookup under the same key but with
// another request's URL must miss, or one model's cache file would answer for a different model.
TEST_F(MemoryCacheTest, AnEntryMadeForAnotherRequestDoesNotAnswer)
{
    auto target = makeTarget();
    loader->storeMemoryCache("http://h/cache/72AE05A7.zub", makeModel(), nullptr, "http://h/m.dae");
    EXPECT_FALSE(loader->lookupMemoryCache("http://h/cache/72AE05A7.zub", target, "http://h/other.dae"));
    EXPECT_TRUE(loader->lookupMemoryCache("http://h/cache/72AE05A7.zub", target, "http://h/m.dae"));
}

class DiskCacheTest : public LoaderTest {
protected:
    // Sets the URL only; these tests hand the target to the loader as a separate argument.
    ModelLoadRequest requestFor(const QString& url)
    {
        ModelLoadRequest r;
        r.url = url;
        return r;
    }
    // Lists folders as well as files, in name order, so comparing with a single name also catches
    // a stray folder.
    QStringList cacheFiles() const
    {
        return QDir(loader->cacheFolder())
            .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Shared by the tests, so wherever two cache files differ in name here, the URL makes the
    // difference.
    const quint32 key = documentKey("<COLLADA/>");

    // Writes the cache file of `model` for `url` while the host keeps
    // switching the model between two states with `show` (which takes the
    // host lock), in rounds: each file left must be the whole file of one
    // state, as written alone (at least `leastBytes` long), or, where
    // `noneAllowed`, no file at all.
    void expectOneStatePerFile(const QString& url, zuGroup* model, const std::function<void(int)>& show,
                               int leastBytes, bool noneAllowed);
};

// Pins the name for a known URL and key. If the naming changed, files already in a user's cache
// would no longer be found.
TEST_F(DiskCacheTest, PathsAreTheGoldenNamesInTheModelsFolder)
{
    EXPECT_EQ(loader->diskCachePath("http://h/m.dae", 0x2997CEFDu),
              cacheRoot.path() + "/models/72AE05A7.zub");
}

TEST_F(DiskCacheTest, AWrittenModelIsReadBackForItsUrl)
{
    const ModelLoadRequest request = requestFor("http://h/m.dae");
    auto model = makeModel("roof");
    auto target = makeTarget();
    // The name travels through the file and shows below that the model read is the one written.
    model->setName("converted");
    ASSERT_TRUE(loader->attachToTarget(target, model, nullptr, false, nullptr));
    target->setAnimationEnd(42);
    loader->writeDiskCache(newLoad(), request, key, model, target);
    EXPECT_EQ(cacheFiles(), QStringList{diskCacheFileName(request.url, key)}) << "no temporary file is left";
    EXPECT_EQ(loader->memoryCacheSize(), 1) << "kept in memory under the file's path";

    // Without this the entry under the file's path would answer, and the file itself would not be
    // read.
    loader->clearMemoryCache();
    auto reader = makeTarget();
    zuSmartPointer<Qel::Sg::zuNode> read = loader->readDiskCache(newLoad(), request, key, reader);
    ASSERT_TRUE(read);
    EXPECT_EQ(QString::fromUtf8(read->getName()), "converted");
    EXPECT_EQ(childCount(reader), 1);
    EXPECT_EQ(reader->getTextures()->getCount(), 1);
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 1);
    EXPECT_EQ(loader->memoryCacheSize(), 2) << "under the path and under the URL";

    auto again = makeTarget();
    // The same object as before, and the disk hit count stays at 1, so the file was not read a
    // second time.
    EXPECT_EQ(loader->readDiskCache(newLoad(), request, key, again).get(), read.get())
        << "now answered from memory";
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 1);
    // The key is the same; only the URL differs, and that alone must give a miss.
    EXPECT_FALSE(loader->readDiskCache(newLoad(), requestFor("http://h/other.dae"), key, again))
        << "no file for that URL";
}

// Each refusal is tried alone: key 0 with writes on, then a usable key with writes off.
TEST_F(DiskCacheTest, KeyZeroAndSwitchedOffWritesWriteNothing)
{
    auto model = makeModel();
    auto target = makeTarget();
    loader->writeDiskCache(newLoad(), requestFor("http://h/m.dae"), 0, model, target);
    modelsSettings().enableDiskCacheWrites = false;
    loader->writeDiskCache(newLoad(), requestFor("http://h/m.dae"), key, model, target);
    EXPECT_TRUE(cacheFiles().isEmpty());
}

TEST_F(DiskCacheTest, AFileMadeForAnotherUrlOrDamagedIsAMissAndIsDeleted)
{
    const ModelLoadRequest request = requestFor("http://h/m.dae");
    const QString path = loader->diskCachePath(request.url, key);
    const QByteArray planted = zubOf(makeModel(), "http://elsewhere/planted.dae");
    // A whole file that names another URL, the same file cut in half, and bytes that are no model.
    // Each round writes the file anew because the miss before deleted it.
    for (const QByteArray& bytes : {planted, planted.left(planted.size() / 2), QByteArray("junk")}) {
        writeFile(path, bytes);
        auto target = makeTarget();
        EXPECT_FALSE(loader->readDiskCache(newLoad(), request, key, target));
        EXPECT_FALSE(QFileInfo::exists(path));
        // The file is judged before anything is attached, so a rejected one leaves the target as
        // it was.
        EXPECT_EQ(childCount(target), 0);
    }
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 0);
    EXPECT_EQ(loader->memoryCacheSize(), 0);
}

// A cache file the reader has to change (a child list that closes a cycle
// left out) is a miss: deleted, so that the document is converted again.
TEST_F(DiskCacheTest, AFileThatDoesNotReadWholeIsAMissAndIsDeleted)
{
    const ModelLoadRequest request = requestFor("http://h/m.dae");
    const QString path = loader->diskCachePath(request.url, key);
    // The file carries the right URL, so the cycle is the only ground for the miss.
    writeFile(path, zubOfCycle(request.url));
    auto target = makeTarget();
    EXPECT_FALSE(loader->readDiskCache(newLoad(), request, key, target));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(childCount(target), 0);
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 0);
}

// Where the cache file cannot be written, the model is kept in memory as
// ever, and the write says once why the disk cache does not keep it.
enum class Unwritable {
    FolderInPlaceOfTheFile,
    ModelsAFile,
    CacheFolderAFile,
    WriteCutShort,
    ReadOnlyFolder
};

struct UnwritableCase {
    const char* name;
    Unwritable kind;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

// prepare() has to run before the write: it may replace the loader, and it sets the flag that
// writeCacheFile reads. Take cachePath() after it as well, since a new loader has another cache
// folder.
class DiskCacheUnwritable : public DiskCacheTest, public ::testing::WithParamInterface<UnwritableCase> {
protected:
    // Makes the case's surroundings; the reason the notice must give, or
    // empty when the case cannot be made here.
    QString prepare()
    {
        const QString models = loader->cacheFolder();
        const QString path = cachePath();
        switch (GetParam().kind) {
        // mkpath makes a folder under the very name the cache file needs.
        case Unwritable::FolderInPlaceOfTheFile: QDir().mkpath(path); return "a folder stands at " + path;
        case Unwritable::ModelsAFile:
            // The folder has to go first, as a file cannot be made under its name.
            QDir(models).removeRecursively();
            writeFile(models, "not a folder");
            return models + " is a file, not a folder";
        case Unwritable::CacheFolderAFile: {
            // The host's cache folder itself is a file: the loader cannot make
            // its folder in it.
            const QString file = cacheRoot.filePath("cache");
            writeFile(file, "not a folder");
            remakeLoaderWithCacheFolder(file);
            return file + " is a file, not a folder";
        }
        case Unwritable::WriteCutShort:
            // The file size limit stands for a disk that fills while the file
            // is written: the write fails after some bytes went out.
            limitFileSize = true;
            return path +
                   " cannot be written: File too large (the file is larger than the system lets this program "
                   "write)";
        case Unwritable::ReadOnlyFolder:
            // Read and execute without write: the folder can still be entered and listed, but no
            // file can be made in it.
            QFile(models).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            // A process that may write anywhere (the superuser) cannot show it.
            if (::access(models.toLocal8Bit().constData(), W_OK) == 0) return {};
            return path + " cannot be written: Permission denied";
        }
        return {};
    }
    QString cachePath() const { return loader->diskCachePath(url, key); }
    const QString url = "http://h/m.dae";
    bool limitFileSize = false;

    // Writes the cache file, within the case's file size limit.
    void writeCacheFile(const ModelLoadRequest& request, zuNode* model, zuObject* target)
    {
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, the
        // "File too large" of the expected message.
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        if (limitFileSize) {
            // Only the soft limit is lowered. The hard limit stays, so the process may raise the
            // soft one again after the write.
            struct rlimit small = before;
            small.rlim_cur = kBytesBeforeTheWriteFails;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        loader->writeDiskCache(newLoad(), request, key, model, target);
        ::setrlimit(RLIMIT_FSIZE, &before);
        // The limit and the signal's handling belong to the whole process, so both are put back
        // right after the one write.
        std::signal(SIGXFSZ, previous);
    }
    // Far less than a model's file, so the write starts and then breaks off.
    static constexpr rlim_t kBytesBeforeTheWriteFails = 64;

    // The old loader goes before the directory changes and the new one is made after it, so no
    // loader sees its folder change. The new one starts bare and needs the texture factory and the
    // observer again.
    void remakeLoaderWithCacheFolder(const QString& folder)
    {
        loader.reset();
        nuvra::System::setCacheDirectory(folder);
        loader = std::make_unique<ModelLoader>(&hostLock);
        loader->setTextureResourceFactory(&factory);
        loader->addObserver(&observer);
    }
    void TearDown() override
    {
        // Write permission has to come back before the base class cleans up, because files in a
        // read-only folder cannot be removed.
        QFile(loader->cacheFolder())
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        DiskCacheTest::TearDown();
    }
};

TEST_P(DiskCacheUnwritable, TheWriteSaysOnceWhyTheModelIsNotKept)
{
    const QString reason = prepare();
    // An empty reason means the permission does not bind this process, so the case would prove
    // nothing.
    if (reason.isEmpty()) GTEST_SKIP() << "this process writes into read-only folders";
    const ModelLoadRequest request = requestFor(url);
    const QString path = cachePath();
    auto model = makeModel();
    auto target = makeTarget();
    ASSERT_TRUE(loader->attachToTarget(target, model, nullptr, false, nullptr));
    // A fatal failure inside the helper only returns from the helper; this macro makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(writeCacheFile(request, model, target));
    std::vector<QString> warnings;
    for (const auto& n : observer.notices())
        if (n.kind == "failed" && n.code == kFailureWarning) warnings.push_back(n.message);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "The converted model is not kept in the disk cache: " + reason + ".");
    // Asks for a file rather than for existence, since in one case a folder stands at this path on
    // purpose.
    EXPECT_FALSE(QFileInfo(path).isFile());
    // In two of the cases the cache folder cannot be a folder, and there is nothing to list.
    // Hidden names are included because a temporary file's name may start with a dot.
    if (QFileInfo(loader->cacheFolder()).isDir()) {
        EXPECT_EQ(QDir(loader->cacheFolder()).entryList(QDir::Files | QDir::Hidden), QStringList())
            << "no temporary file is left";
    }
    EXPECT_EQ(loader->memoryCacheSize(), 0) << "nothing is kept under the path of a file not written";
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Places, DiskCacheUnwritable,
    ::testing::Values(UnwritableCase{"folder_in_place_of_the_file", Unwritable::FolderInPlaceOfTheFile},
                      UnwritableCase{"models_a_file", Unwritable::ModelsAFile},
                      UnwritableCase{"cache_folder_a_file", Unwritable::CacheFolderAFile},
                      UnwritableCase{"write_cut_short", Unwritable::WriteCutShort},
                      UnwritableCase{"read_only_folder", Unwritable::ReadOnlyFolder}),
    [](const auto& info) { return std::string(info.param.name); });

// A model of `vertices` positions numbered from `first`, large enough that
// writing its cache file takes a while.
zuSmartPointer<zuGroup> largeModel(const char* name, int vertices, float first)
{
    // The vertices lie along the x axis at first, first + 1 and so on, so two models with
    // different `first` values give different files. A position takes 12 bytes: 400000 of them
    // make 4.8 million bytes.
    zuSmartPointer<zuGroup> model = makeModel();
    model->setName(name);
    auto geometry = Qel::Core::zuAdopt(Qel::Sg::zuGeometry::_instantiate());
    auto attr = Qel::Core::zuAdopt(Qel::Attrs::zuGeometryAttr::_instantiate());
    attr->configureVertexArray(Qel::Gfx::zuVertexFormat::kPosition, vertices);
    for (int v = 0; v < vertices; ++v)
        attr->getVertexArray()->setPosition(v, Qel::Math::zuVec3f(first + float(v), 0, 0));
    attr->setPrimitive(3, vertices / 3);
    geometry->addGeometryAttr(attr);
    model->appendChild(geometry);
    return model;
}

// A file that is missing or cannot be opened gives an empty array, which the callers take as no
// file.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A cache file is held twice while it is written (the file without its
// large blocks, then its bytes): a load whose budget has no room for that
// does not keep the model, and says which setting bounds it.
TEST_F(DiskCacheTest, TheFilesBytesCountAgainstTheLoadsBudget)
{
    const ModelLoadRequest request = requestFor("http://h/budget.dae");
    zuSmartPointer<zuGroup> model = largeModel("large", 300000, 0.f); // a file of about 3.4 MiB
    auto target = makeTarget();
    ASSERT_TRUE(loader->attachToTarget(target, model, nullptr, false, nullptr));
    // 4 MiB would hold the file's 3.4 MiB once, but not all that the write holds while it runs.
    Qel::Core::zuLoadContext load(4 * Qel::Core::zuLoadBudget::kBytesPerMiB,
                                  "the importer setting maxModelMiB");
    loader->writeDiskCache(load, request, key, model, target);
    EXPECT_TRUE(cacheFiles().isEmpty());
    int warned = 0;
    // Each comparison adds 1 or 0, so exactly one notice must match in kind, code and text.
    for (const auto& n : observer.notices())
        warned +=
            n.kind == "failed" && n.code == kFailureWarning &&
            n.message.contains("more than the load may still take within its 4 MiB (the importer setting "
                               "maxModelMiB); it is not kept in the disk cache.");
    EXPECT_EQ(warned, 1);
    // Only the cache write is given up. A refused budget would have failed the load itself.
    EXPECT_FALSE(load.budget().refused()) << "the model stays drawn";
    // Whatever the write had charged before it gave up has been returned.
    EXPECT_EQ(load.budget().count(Qel::Core::zuLoadBudget::kFileBytes), 0u);

    // With room for it, it is kept, and the bytes go back once written.
    Qel::Core::zuLoadContext roomy(16 * Qel::Core::zuLoadBudget::kBytesPerMiB,
                                   "the importer setting maxModelMiB");
    // The same model and request with 16 MiB, so only the budget decides between the two outcomes.
    loader->writeDiskCache(roomy, request, key, model, target);
    EXPECT_EQ(cacheFiles(), QStringList{diskCacheFileName(request.url, key)});
    EXPECT_EQ(roomy.budget().count(Qel::Core::zuLoadBudget::kFileBytes), 0u);
}

void DiskCacheTest::expectOneStatePerFile(const QString& url, zuGroup* model,
                                          const std::function<void(int)>& show, int leastBytes,
                                          bool noneAllowed)
{
    const ModelLoadRequest request = requestFor(url);
    const QString path = loader->diskCachePath(request.url, key);
    auto target = makeTarget();
    // The files of both states, written with nobody changing the model, are what every later file
    // is compared with byte for byte.
    QByteArray alone[2];
    for (int state = 0; state < 2; ++state) {
        show(state);
        loader->writeDiskCache(newLoad(), request, key, model, target);
        alone[state] = fileBytes(path);
        // A file that is too small would be written before the host changes anything, and the
        // rounds would then test nothing.
        ASSERT_GT(alone[state].size(), leastBytes);
    }
    constexpr int kRounds = 6;
    // Between two changes the host does a frame's other work, so that the
    // writer gets the lock now and then.
    constexpr auto kHostsOtherWork = std::chrono::microseconds(100);
    for (int round = 0; round < kRounds; ++round) {
        // The round begins in one state and the loop below in the other, so its first step already
        // changes the model. Both starting states take turns.
        show(round % 2);
        std::atomic<bool> written{false};
        std::thread writer([&] {
            // Each write has a load of its own on its own thread, with a budget so large that it
            // cannot be the reason for a missing file.
            Qel::Core::zuLoadContext ownLoad(UINT64_MAX, "none");
            loader->writeDiskCache(ownLoad, request, key, model, target);
            written = true;
        });
        // The host keeps switching until the writer is done, so changes can fall anywhere in the
        // write.
        for (int state = round + 1; !written; ++state) {
            show(state % 2);
            std::this_thread::sleep_for(kHostsOtherWork);
        }
        // Joined before the file is read, so nothing is still writing to the folder.
        writer.join();
        const QByteArray file = fileBytes(path);
        EXPECT_TRUE((noneAllowed && file.isEmpty()) || file == alone[0] || file == alone[1])
            << "round " << round << ": " << file.size() << " bytes, neither state's whole file";
        const QStringList left = cacheFiles();
        EXPECT_TRUE((noneAllowed && left.isEmpty()) ||
                    left == QStringList{diskCacheFileName(request.url, key)})
            << "no temporary file is left";
    }
}

TEST_F(DiskCacheTest, LoadsThatWriteTheSameFileAtOnceLeaveOneWholeFile)
{
    const ModelLoadRequest request = requestFor("http://h/raced.dae");
    const QString path = loader->diskCachePath(request.url, key);
    // A large model and a small one: when the large one takes the locks
    // first, the small one is ready to write while the large one's file is
    // still being written.
    zuSmartPointer<zuGroup> models[] = {largeModel("large", 400000, 0.f), largeModel("small", 30, 1e6f)};
    auto target = makeTarget();
    // Each model's file written alone.
    QByteArray alone[2];
    for (int m = 0; m < 2; ++m) {
        loader->writeDiskCache(newLoad(), request, key, models[m], target);
        alone[m] = fileBytes(path);
        ASSERT_FALSE(alone[m].isEmpty());
    }
    // 4 MiB is 4194304 bytes, and the large model's positions alone take 4800000.
    ASSERT_GT(alone[0].size(), 4 << 20);

    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        // Both threads count themselves in and spin until the other has arrived, so the two writes
        // start as close together as possible.
        std::atomic<int> ready{0};
        auto load = [&](int m) {
            ++ready;
            while (ready < 2) std::this_thread::yield();
            Qel::Core::zuLoadContext ownLoad(UINT64_MAX, "none");
            loader->writeDiskCache(ownLoad, request, key, models[m], target);
        };
        std::thread first(load, 0), second(load, 1);
        first.join();
        second.join();
        const QByteArray written = fileBytes(path);
        // Either writer may come last. What must not appear is a mix of the two or a file cut
        // short.
        EXPECT_TRUE(written == alone[0] || written == alone[1])
            << "round " << round << ": " << written.size() << " bytes, neither writer's whole file";
        EXPECT_EQ(cacheFiles(), QStringList{diskCacheFileName(request.url, key)})
            << "no temporary file is left";
    }
}

// The geometry of largeModel in one of two states: the second has fewer
// vertices, numbered from elsewhere.
zuSmartPointer<Qel::Sg::zuGeometry> hostGeometry(int state)
{
    // State 0 has 400000 vertices from 0, and state 1 has 300000 from 500000, so the states differ
    // in length and in every position.
    zuSmartPointer<zuGroup> model =
        largeModel("state", state == 0 ? 400000 : 300000, state == 0 ? 0.f : 5e5f);
    // The returned pointer takes its reference before the local group goes, which keeps the
    // geometry alive. Child 0 is the geometry only while makeModel returns a group without
    // children.
    return zuSmartPointer<Qel::Sg::zuGeometry>(Qel::Sg::zuGeometry::dynamicCast(model->getChild(0)));
}

TEST_F(DiskCacheTest, AHostReplacingTheModelsGeometryWhileTheFileIsWrittenLeavesOneWholeState)
{
    zuSmartPointer<zuGroup> model = makeModel();
    model->setName("changing");
    // The host makes and drops scene objects under its lock only (their memory pools are shared).
    auto show = [&](int state) {
        // Declared first and so released last: the local geometry pointer lets go while the lock
        // is still held.
        nuvra::CSMutex host(hostLock);
        zuSmartPointer<Qel::Sg::zuGeometry> geometry = hostGeometry(state);
        // The model has no child the first time, so that call only appends.
        if (model->getChildCount() > 0) model->removeChild(0); // nobody else holds it: it goes
        model->appendChild(geometry);
    };
    // The limit of 3 MiB, 3145728 bytes, lies below the smaller state's 3600000 bytes of
    // positions. A missing file is not accepted here.
    expectOneStatePerFile("http://h/changing.dae", model, show, 3 << 20, false);
}

// Ways a host writes the values of a vertex array in place.
struct InPlaceEdit {
    const char* name;
    // A plain function pointer, so the lambdas given for it may capture nothing.
    void (*setPosition)(Qel::Gfx::zuVertexArray*, int vertex, const Qel::Math::zuVec3f&);
};

void PrintTo(const InPlaceEdit& c, std::ostream* os) { *os << c.name; }

class DiskCacheEditTest : public DiskCacheTest, public ::testing::WithParamInterface<InPlaceEdit> {};

TEST_P(DiskCacheEditTest, AHostEditingVerticesInPlaceWhileTheFileIsWrittenLeavesOneWholeStateOrNone)
{
    constexpr int kVertices = 400000;
    zuSmartPointer<zuGroup> model = largeModel("edited", kVertices, 0.f);
    // The array is fetched once and edited in place, so the geometry object stays the same and
    // only its values change.
    auto* attr = Qel::Attrs::zuGeometryAttr::dynamicCast(
        Qel::Sg::zuGeometry::dynamicCast(model->getChild(0))->getGeometryAttr(0));
    ASSERT_TRUE(attr);
    Qel::Gfx::zuVertexArray* vertices = attr->getVertexArray();
    // The first and the last vertex, copied in the first and the last steps
    // of the copy, move together under the host lock.
    auto show = [&](int state) {
        nuvra::CSMutex host(hostLock);
        // Both ends get the state as their y value. A file with the first vertex from one state
        // and the last from the other equals neither reference file and fails.
        for (int v : {0, kVertices - 1})
            GetParam().setPosition(vertices, v, Qel::Math::zuVec3f(float(v), float(state), 0));
    };
    // Unlike a replaced geometry, an edit in place may leave no file at all. 4194304 bytes is
    // below the 4800000 of the positions.
    expectOneStatePerFile("http://h/edited.dae", model, show, 4 << 20, true);
}

INSTANTIATE_TEST_SUITE_P(
    DiskCache, DiskCacheEditTest,
    ::testing::Values(InPlaceEdit{"Setter", [](Qel::Gfx::zuVertexArray* va, int v,
                                               const Qel::Math::zuVec3f& p) { va->setPosition(v, p); }},
                      InPlaceEdit{"ComponentPointer",
                                  [](Qel::Gfx::zuVertexArray* va, int v, const Qel::Math::zuVec3f& p) {
                                      // This way writes through a raw pointer between open and
                                      // close, where the other case goes through the array's own
                                      // setter. The pointer is not used after the close.
                                      auto* positions = static_cast<Qel::Math::zuVec3f*>(
                                          va->openComponent(Qel::Gfx::zuVertexArray::kPositionComponent,
                                                            Qel::Gfx::zuVertexArray::kWrite));
                                      positions[v] = p;
                                      va->closeComponent(Qel::Gfx::zuVertexArray::kPositionComponent);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskCacheTest, ClearingDeletesOnlyCacheFiles)
{
    const QDir folder(loader->cacheFolder());
    // Every file holds the same single byte, so only the names can decide. The lower-case
    // 0123abcd.zub does not count as a cache file and stays, while 0123ABCD.zub and its _temp file
    // go.
    for (const char* name : {"0123ABCD.zub", "0123ABCD.zub_temp", ".0123ABCD.zub.77-0.part", "mine.zub",
                             "notes.txt", "0123abcd.zub"})
        writeFile(folder.filePath(name), "x");
    // A folder stays even though its name has the form of a cache file.
    ASSERT_TRUE(folder.mkdir("89ABCDEF.zub"));
    loader->clearDiskCache();
    EXPECT_EQ(cacheFiles(), (QStringList{"0123abcd.zub", "89ABCDEF.zub", "mine.zub", "notes.txt"}));
}

} // namespace
