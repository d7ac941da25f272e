// The loader's worker: which request it takes, the ZUB and COLLADA roads,
// the failure table, cancelling and the disk cache.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <zlib.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <sys/stat.h>
// jpeglib.h needs the standard types declared first.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include "collada/LoaderRules.h"
#include "import_fixture.h"
#include "loader_fixture.h"
#include "worker_fixture.h"
#include "nuvra/system.h"
#include "zip_writer.h"

using namespace collada;
using namespace collada::fixtures;

// A geometry node that calls a function when it is written into a file: the
// loader writes a converted model out only for its disk cache file.
class zuTestWrittenGeometry : public Qel::Sg::zuGeometry {
    ZU_DECLARE_CLASS(zuTestWrittenGeometry)
public:
    // Shared by all nodes of the class and null while no hook lives, so a node that outlives its
    // hook is written without a call.
    static const std::function<void()>* onWrite;
    // Calls the function before the base class prepares the node, so what the function does, such
    // as cancelling the load, happens while the writing is still under way.
    void preWrite() override
    {
        if (onWrite) (*onWrite)();
        Qel::Sg::zuGeometry::preWrite();
    }
};
const std::function<void()>* zuTestWrittenGeometry::onWrite = nullptr;
ZU_CLASS(zuTestWrittenGeometry, Qel::Sg::zuGeometry, Qel::Core::ZU_CONCRETE)

// While it lives, the geometry nodes made (by a model's import) are
// zuTestWrittenGeometry nodes that call `onWrite`.
struct GeometryWriteHook {
    // Keeps the address of the function, not a copy: the function must outlive the hook. The
    // substitution is global, so it reaches nodes made on the worker's thread as well.
    explicit GeometryWriteHook(const std::function<void()>& onWrite)
    {
        // The class is registered and the function set before the substitution, so a node made
        // right after it is complete.
        zuTestWrittenGeometry::zezRegister();
        zuTestWrittenGeometry::onWrite = &onWrite;
        Qel::Sg::zuGeometry::getClassMetaSafe()->setConcreteType(zuTestWrittenGeometry::getClassMetaSafe());
    }
    // Ends the substitution first, then the call. It sets both to null rather than to what they
    // were, so hooks cannot be nested.
    ~GeometryWriteHook()
    {
        Qel::Sg::zuGeometry::getClassMetaSafe()->setConcreteType(nullptr);
        zuTestWrittenGeometry::onWrite = nullptr;
    }
    // A copy would end the substitution when it is destroyed, while the first hook still lives.
    GeometryWriteHook(const GeometryWriteHook&) = delete;
    GeometryWriteHook& operator=(const GeometryWriteHook&) = delete;
};

namespace {

// ---- the pick rule -----------------------------------------------------------------------------

struct PickCase {
    const char* name;
    // The frame stamp of each waiting request, in the order of the queue; the expected pick is an
    // index into this list.
    std::vector<quint32> stamps;
    quint32 frame;
    int picked; // -1: none
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class PickRule : public ::testing::TestWithParam<PickCase> {};

// The first request with a recent stamp is taken, even if a later one is newer; when none is
// recent, the newest is, and of equal stamps the earliest.
TEST_P(PickRule, TakesTheFirstRecentRequestElseTheNewest)
{
    const PickCase& c = GetParam();
    const std::optional<std::size_t> picked = pickRequest(c.stamps, c.frame);
    // Turns "no request" into -1, so that one comparison covers the empty queue too.
    EXPECT_EQ(picked ? int(*picked) : -1, c.picked);
}

// At frame 10 a stamp of 8 is recent and 7 is not: {7, 8, 9} gives index 1, and so does {5, 9, 7},
// where 9 is the first recent one. At frame 20 the stamps {5, 3, 5} are all stale, and the first 5
// wins. Frame 1 is the edge where taking 2 from an unsigned frame would wrap around; there the
// newest is picked, index 1 of {0, 1, 1}.
INSTANTIATE_TEST_SUITE_P(Stamps, PickRule,
                         ::testing::Values(PickCase{"recent_overtakes_older", {5, 9, 7}, 10, 1},
                                           PickCase{"all_stale_newest_earliest_of_equals", {5, 3, 5}, 20, 0},
                                           PickCase{"first_at_threshold", {7, 8, 9}, 10, 1},
                                           PickCase{"first_is_recent", {10, 2, 30}, 10, 0},
                                           PickCase{"below_frame_two_newest_wins", {0, 1, 1}, 1, 1},
                                           PickCase{"empty_queue", {}, 10, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last extension decides, and it needs its dot: a name that merely is "zub" does not count.
TEST(ZubUrls, EndingInZubInAnyCase)
{
    EXPECT_TRUE(isZubUrl("/m/model.zub"));
    EXPECT_TRUE(isZubUrl("http://h/MODEL.ZUB"));
    EXPECT_FALSE(isZubUrl("/m/model.zub.dae"));
    EXPECT_FALSE(isZubUrl("/m/zub"));
}

// A slash after the archive's name still names no model, so it is bare as well. The extension has
// to end a part of the path: in "models.kmz.dae" it does not.
TEST(ArchiveUrls, AnArchiveWithoutAModelInsideIsBare)
{
    EXPECT_TRUE(isBareArchiveUrl("/m/models.kmz"));
    EXPECT_TRUE(isBareArchiveUrl("http://h/MODELS.KMZ"));
    EXPECT_TRUE(isBareArchiveUrl("/m/models.kmz/"));
    EXPECT_FALSE(isBareArchiveUrl("/m/models.kmz/doc.dae"));
    EXPECT_FALSE(isBareArchiveUrl("/m/models.kmz.dae"));
}

// The answer is the inner archive's path within the outer one, in its own letter case. A backslash
// parts names as a slash does, hence "b/c.Kmz" from the second URL. There is no answer when
// nothing is named inside the inner archive, or when there is one archive or none.
TEST(ArchiveUrls, AModelInAnArchiveInsideAnotherNamesTheInnerArchive)
{
    EXPECT_EQ(archiveOfNestedArchive("/m/outer.kmz/inner.kmz/doc.dae"), QString("inner.kmz"));
    EXPECT_EQ(archiveOfNestedArchive("http://h/a.KMZ\\b/c.Kmz/doc.dae"), QString("b/c.Kmz"));
    EXPECT_FALSE(archiveOfNestedArchive("/m/models.kmz/doc.dae"));
    EXPECT_FALSE(archiveOfNestedArchive("/m/models.kmz/inner.kmz"));
    EXPECT_FALSE(archiveOfNestedArchive("/m/doc.dae"));
}

// Again the last extension decides; a document inside a .kmz archive is not a .zae archive.
TEST(ArchiveUrls, ColladaArchivesEndInZaeInAnyCase)
{
    EXPECT_TRUE(isColladaArchiveUrl("/m/model.zae"));
    EXPECT_TRUE(isColladaArchiveUrl("http://h/MODEL.ZAE"));
    EXPECT_FALSE(isColladaArchiveUrl("/m/model.zae.dae"));
    EXPECT_FALSE(isColladaArchiveUrl("/m/models.kmz/doc.dae"));
}

// ---- the worker --------------------------------------------------------------------------------

std::string cubeDocument()
{
    // One node with one cube. The tests below know it by its 12 triangles, two for each of six
    // faces.
    return importtest::colladaText(
        "<library_geometries>" + importtest::cubeGeometry() + "</library_geometries>" +
        importtest::sceneWith("<node id=\"n\"><instance_geometry url=\"#cube\"/></node>"));
}

// -1 tells a scene graph that is not a group from an empty group, which gives 0.
int childCount(zuSceneInfo* target)
{
    auto* root = zuGroup::dynamicCast(target->getSceneGraph());
    return root ? root->getChildCount() : -1;
}

TEST_F(WorkerTest, ZubFilesInAnyCaseTakeTheShortRoad)
{
    for (const char* name : {"model.zub", "MODEL.ZUB"}) {
        // waitForEnds counts the notices held by the observer; without this the second round would
        // be satisfied by the end of the first.
        observer.clear();
        loader->clearMemoryCache();
        auto model = makeModel("wall.png");
        // The name travels inside the file, so finding it on the attached child shows that the
        // child came from there.
        model->setName("zub model");
        const QString url = writeModel(name, zubOf(model, "record"));
        auto target = makeTarget();
        ASSERT_TRUE(queueLoad(url, target));
        ASSERT_TRUE(waitForEnds(1)) << name;
        // The whole list is compared: one start and one finish, with no failure between them.
        EXPECT_EQ(observer.lines(),
                  (std::vector<std::string>{"started " + url.toStdString(), "finished " + url.toStdString()}))
            << name;
        ASSERT_EQ(childCount(target), 1) << name;
        EXPECT_STREQ(zuGroup::dynamicCast(target->getSceneGraph())->getChild(0)->getName(), "zub model");
        EXPECT_TRUE(firstHostTexture(target) && firstHostTexture(target)->getTextureResource())
            << "the textures are bound to host resources";
        // The scene is let go under the lock that the host shares with the loader; the tests below
        // do the same with their targets.
        dropUnderHostLock(target);
    }
}

// Follows a document through the whole road once: fetched, converted, attached and kept in memory.
// The triangle count shows that the geometry arrived, and the load count that the worker ran once.
TEST_F(WorkerTest, AColladaDocumentIsConvertedAttachedAndCached)
{
    const QString url = writeModel("cube.dae", QByteArray::fromStdString(cubeDocument()));
    auto target = makeTarget();
    ASSERT_TRUE(queueLoad(url, target, true));
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(observer.count("finished"), 1);
    EXPECT_TRUE(failures().empty()) << ::testing::PrintToString(failures());
    EXPECT_EQ(importtest::trianglesBelow(target->getSceneGraph()), 12);
    EXPECT_GE(loader->memoryCacheSize(), 1);
    EXPECT_EQ(modelsSettings().modelFileLoadCount, 1);

    // A second load of the URL is answered from the memory cache at once.
    auto second = makeTarget();
    ASSERT_TRUE(queueLoad(url, second, true));
    // Checked without a wait: the model is attached by the time queueLoad returns, so the worker
    // had no part in it.
    EXPECT_EQ(childCount(second), 1);
    EXPECT_EQ(modelsSettings().modelMemCacheHitCount, 1);
    dropUnderHostLock(target);
    dropUnderHostLock(second);
}

// ---- the failure table --------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    // Names what the test prepares before it queues the load; the switch in the test turns each
    // value into a file, a URL or a target.
    enum Setup {
        kNoTarget,
        kPlainNodeGraph,
        kMissingFile,
        kNotCollada,
        kZubAsCollada,
        kZubDamaged,
        kZubCountBeyondTheFile,
        kZubWithoutScene,
        kZubWithoutWhatAClassNeeds,
        kColladaArchive,
        kEmptyUrl,
        kArchiveInAnArchive,
        kFolderNamedLikeAnArchive,
        kPipeAsDocument
    } setup;
    // The failure notices expected, complete and in order, as "code message". The url and folder
    // marks in angle brackets are filled in by the test, since the paths are known only when it
    // runs.
    std::vector<std::string> failed;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// A ZUB file whose class table claims 2^32 - 1 classes, its checksum made good.
QByteArray zubWithHugeClassCount()
{
    constexpr int kClassCountAt = 12, kChecksumBytes = 4;
    QByteArray bytes = zubOf(makeModel(), "record");
    // Four bytes of 0xFF make the count 4294967295, far more classes than a file of this size can
    // hold.
    for (int i = 0; i < 4; ++i) bytes[kClassCountAt + i] = char(0xFF);
    // The checksum is the last four bytes and covers what lies before them. It is computed after
    // the count was changed: with the old one the file would be refused as damaged, and the count
    // would never be looked at.
    const qsizetype body = bytes.size() - kChecksumBytes;
    const quint32 sum = quint32(crc32_z(0L, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(body)));
    std::memcpy(bytes.data() + body, &sum, sizeof sum);
    return bytes;
}

// A zip archive holding a COLLADA document, as a ".zae" file is.
QByteArray zipOfCube()
{
    // The archive is written to a real file because writeZip takes a path; its bytes are read
    // before the folder is removed on return.
    QTemporaryDir dir;
    const QString path = dir.filePath("archive.zip");
    EXPECT_TRUE(
        nuvra::net::fixtures::writeZip(path, {{"doc.dae", QByteArray::fromStdString(cubeDocument())}}));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

class WorkerFailures : public WorkerTest, public ::testing::WithParamInterface<FailureCase> {};

// Prepares the target and the URL of the case, queues one load and compares the failures heard
// with the table. A failed load must neither report a finish nor leave a child in the target.
TEST_P(WorkerFailures, GiveTheirNoticesAndAttachNothing)
{
    const FailureCase& c = GetParam();
    auto target = makeTarget();
    // Nothing is written under this name, so a case that leaves the URL alone names a file that is
    // not there.
    QString url = modelPath("missing.dae");
    // Kept apart from the target, so that the case without a target can queue null and the test
    // can still look at an untouched scene afterwards.
    zuObject* queued = target.get();
    switch (c.setup) {
    case FailureCase::kNoTarget: queued = nullptr; break;
    case FailureCase::kPlainNodeGraph:
        // A plain node cannot take children, so there is no place to attach a model. The document
        // is a good one, which leaves the graph as the sole cause of the failure.
        target->setSceneGraph(Qel::Core::zuAdopt(Qel::Sg::zuNode::_instantiate()));
        url = writeModel("cube.dae", QByteArray::fromStdString(cubeDocument()));
        break;
    case FailureCase::kMissingFile: break;
    case FailureCase::kNotCollada: url = writeModel("text.dae", "just some words"); break;
    // The last extension is .dae, so the bytes of a ZUB file reach the XML parser, and the failure
    // is one of XML.
    case FailureCase::kZubAsCollada: url = writeModel("model.zub.dae", zubOf(makeModel(), "record")); break;
    case FailureCase::kZubDamaged: {
        QByteArray bytes = zubOf(makeModel(), "record");
        // An exclusive or with a value other than zero changes the byte whatever it was, so the
        // checksum cannot match by chance.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
        url = writeModel("damaged.zub", bytes);
        break;
    }
    case FailureCase::kZubCountBeyondTheFile: url = writeModel("counted.zub", zubWithHugeClassCount()); break;
    case FailureCase::kZubWithoutScene: url = writeModel("empty.zub", zubOf(nullptr, "record")); break;
    case FailureCase::kZubWithoutWhatAClassNeeds:
        url = writeModel("sorter.zub", sorterWithoutItsParts());
        break;
    case FailureCase::kColladaArchive: url = writeModel("model.zae", zipOfCube()); break;
    case FailureCase::kEmptyUrl: url.clear(); break;
    case FailureCase::kArchiveInAnArchive:
        // The inner archive is a whole zip holding doc.dae, so the path names a model that does
        // exist; the refusal is about the nesting.
        EXPECT_TRUE(nuvra::net::fixtures::writeZip(modelPath("outer.kmz"), {{"inner.kmz", zipOfCube()}}));
        url = modelPath("outer.kmz") + "/inner.kmz/doc.dae";
        break;
    case FailureCase::kFolderNamedLikeAnArchive:
        // The document exists on disk, but its folder has a name that is read as an archive; the
        // message has to name the folder as the cause.
        EXPECT_TRUE(QDir().mkpath(modelPath("models.kmz")));
        url = writeModel("models.kmz/doc.dae", QByteArray::fromStdString(cubeDocument()));
        break;
    case FailureCase::kPipeAsDocument:
        url = modelPath("pipe.dae");
        // Opening a pipe for reading normally blocks until something opens it for writing, and
        // nothing does here. The load has to end by itself, or the wait below runs out.
        EXPECT_EQ(::mkfifo(QFile::encodeName(url).constData(), 0600), 0);
        break;
    }
    ASSERT_TRUE(queueLoad(url, queued));
    // Waits for the worker's iteration and not for an end notice, so a load that failed to give
    // one would show up as a difference in the lists below.
    ASSERT_TRUE(waitForLoadCount(1));
    // A copy, because the parameter is shared and constant. The url mark is replaced wherever it
    // occurs, the folder mark once per line.
    std::vector<std::string> expected = c.failed;
    for (std::string& line : expected)
        for (std::size_t at; (at = line.find("<url>")) != std::string::npos;)
            line.replace(at, 5, url.toStdString());
    for (std::string& line : expected)
        if (const std::size_t at = line.find("<folder>"); at != std::string::npos)
            line.replace(at, 8, modelPath("models.kmz").toStdString());
    EXPECT_EQ(failures(), expected);
    EXPECT_EQ(observer.count("finished"), 0);
    // In that case the graph is not a group, and childCount gives -1 instead of 0.
    if (c.setup != FailureCase::kPlainNodeGraph) {
        EXPECT_EQ(childCount(target), 0);
    }
    dropUnderHostLock(target);
}

// Errors carry code 0, and the end of the load follows as a line of its own with code 2. The texts
// are compared word for word, so a message changed in the loader has to be changed here too.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkerFailures,
    ::testing::Values(
        FailureCase{
            "empty_url", FailureCase::kEmptyUrl, {"0 Internal Error loading file.", "2 Load aborted."}},
        FailureCase{
            "archive_in_an_archive",
            FailureCase::kArchiveInAnArchive,
            {"0 Could not read file: <url> names a model inside the archive inner.kmz, which lies inside "
             "another archive; such a model is not read. Take inner.kmz out of the outer archive and name "
             "the model inside it, as in inner.kmz/doc.dae.",
             "2 Load aborted."}},
        FailureCase{
            "folder_named_like_an_archive",
            FailureCase::kFolderNamedLikeAnArchive,
            {"0 Could not read file: <url> names a model inside <folder>, which is a folder, not an archive "
             "(a name that ends in .kmz is read as an archive). Rename the folder.",
             "2 Load aborted."}},
        // Each request ends: "Load aborted." follows the error of one the worker cannot take.
        FailureCase{
            "no_target", FailureCase::kNoTarget, {"0 Internal Error loading file.", "2 Load aborted."}},
        FailureCase{"graph_not_a_group",
                    FailureCase::kPlainNodeGraph,
                    {"0 Internal Error loading file.", "2 Load aborted."}},
        FailureCase{"fetch_failed",
                    FailureCase::kMissingFile,
                    {"0 Could not read file: \"<url>\" cannot be read: it is not there.", "2 Load aborted."}},
        FailureCase{"pipe_as_document",
                    FailureCase::kPipeAsDocument,
                    {"0 Could not read file: \"<url>\" cannot be read: it is a named pipe, not a file.",
                     "2 Load aborted."}},
        FailureCase{"rejected_document",
                    FailureCase::kNotCollada,
                    {"0 XML parse error 2 at line 1: syntax error. The document is not well-formed XML; mend "
                     "it there.",
                     "0 Could not understand file.", "2 Load aborted."}},
        FailureCase{"zub_then_another_extension_is_collada",
                    FailureCase::kZubAsCollada,
                    {"0 XML parse error 4 at line 1: not well-formed (invalid token). The document is not "
                     "well-formed "
                     "XML; mend it there.",
                     "0 Could not understand file.", "2 Load aborted."}},
        FailureCase{"zub_damaged",
                    FailureCase::kZubDamaged,
                    {"0 Could not understand file: the file is damaged (checksum).", "2 Load aborted."}},
        FailureCase{"zub_count_beyond_the_file",
                    FailureCase::kZubCountBeyondTheFile,
                    {"0 Could not understand file: a count exceeds the file.", "2 Load aborted."}},
        FailureCase{"zub_without_scene",
                    FailureCase::kZubWithoutScene,
                    {"0 Could not understand file: the file holds no scene.", "2 Load aborted."}},
        FailureCase{
            "zub_record_without_what_its_class_needs",
            FailureCase::kZubWithoutWhatAClassNeeds,
            {"0 Could not understand file: damaged object of class zuSorter: its field _dlist refers to no "
             "object, and the class cannot be without one.",
             "2 Load aborted."}},
        FailureCase{
            "collada_archive",
            FailureCase::kColladaArchive,
            {"0 Could not understand file: <url> is a COLLADA archive (.zae), a format that is not read.",
             "2 Load aborted."}}),
    [](const auto& info) { return std::string(info.param.name); });

// An observer that throws once the document is built (25 %): the
// conversion fails with "Could not load file." before anything is attached.
struct ThrowingObserver : ObserverRecorder {
    // Records the notice first and then throws, out of the loader's own call to its observer.
    void progress(const ModelLoadProgress& p) override
    {
        ObserverRecorder::progress(p);
        if (p.percent == 25) throw std::runtime_error("observer failed");
    }
};

TEST_F(WorkerTest, AnExceptionDuringTheConversionIsReportedAndAttachesNothing)
{
    ThrowingObserver throwing;
    // The throwing observer takes the place of the fixture's one, so the notices are read from it.
    loader->removeObserver(&observer);
    loader->addObserver(&throwing);
    const QString url = writeModel("cube.dae", QByteArray::fromStdString(cubeDocument()));
    auto target = makeTarget();
    ASSERT_TRUE(queueLoad(url, target));
    // waitForEnds would not do here: it counts what the fixture's observer hears, and that one has
    // been removed.
    ASSERT_TRUE(waitForLoadCount(1));
    EXPECT_EQ(failedLines(throwing), (std::vector<std::string>{"0 Could not load file.", "2 Load aborted."}));
    EXPECT_EQ(childCount(target), 0);
    // The observer is a local of the test; the loader must let go of its address before it is
    // destroyed.
    loader->removeObserver(&throwing);
    dropUnderHostLock(target);
}

// ---- cancelling --------------------------------------------------------------------------------

// Cancels its target when the import reports its first progress.
struct CancelingObserver : ObserverRecorder {
    // Both pointers have to be set before the observer is added, since progress uses them without
    // a check.
    ModelLoader* loader = nullptr;
    zuObject* target = nullptr;
    // Atomic because the worker's progress calls set it and the test's thread reads it.
    std::atomic<bool> canceled{false};
    void progress(const ModelLoadProgress& p) override
    {
        ObserverRecorder::progress(p);
        // Beyond 25 % the document has been built and the import is running. The exchange lets one
        // call through, so the load is cancelled once, however many reports follow.
        if (p.percent > 25 && !canceled.exchange(true)) loader->cancel(target);
    }
};

TEST_F(WorkerTest, CancelDuringTheImportEndsInLoadAbortedWithNothingAttached)
{
    CancelingObserver canceling;
    auto target = makeTarget();
    canceling.loader = loader.get();
    canceling.target = target.get();
    loader->removeObserver(&observer);
    loader->addObserver(&canceling);
    const QString url = writeModel("cube.dae", QByteArray::fromStdString(cubeDocument()));
    ASSERT_TRUE(queueLoad(url, target));
    ASSERT_TRUE(waitForLoadCount(1));
    EXPECT_TRUE(canceling.canceled);
    // Keeps the notices that can end a load and drops starts and progress; a cancelled load must
    // give one end and no finish.
    std::vector<std::string> ends;
    for (const auto& n : canceling.notices())
        if (n.kind == "failed" || n.kind == "finished") ends.push_back(n.kind + " " + std::to_string(n.code));
    EXPECT_EQ(ends, (std::vector<std::string>{"failed 2"}));
    EXPECT_EQ(childCount(target), 0);
    // A cancelled conversion must not be kept, or a later load would be answered with it.
    EXPECT_EQ(loader->memoryCacheSize(), 0);
    loader->removeObserver(&canceling);

    // The abort does not reach the next load.
    loader->addObserver(&observer);
    // The same URL and target again, so nothing but the earlier cancel could stop it. The load
    // count runs on from the first load, hence 2 in the wait; this observer was added after the
    // first load and hears one finish.
    ASSERT_TRUE(queueLoad(url, target));
    ASSERT_TRUE(waitForLoadCount(2));
    EXPECT_EQ(observer.count("finished"), 1);
    dropUnderHostLock(target);
}

// A cancel that comes while the converted model's disk cache file is
// written (as its objects are written out) is taken: no cache file (nor a
// draft of one) is left, nothing is attached or kept in memory, and the
// load ends canceled. The next load of the model converts and caches it.
TEST_F(WorkerTest, ACancelWhileTheCacheFileIsWrittenLeavesNoFileAndNothingAttached)
{
    auto target = makeTarget();
    // Counted up during the load and read by the test afterwards, hence atomic. Writes after the
    // first find it above zero and do not cancel again.
    std::atomic<int> writes{0};
    const std::function<void()> cancelAtTheFirstWrite = [&] {
        if (writes++ == 0) loader->cancel(target.get());
    };
    const QString url = writeModel("cube.dae", QByteArray::fromStdString(cubeDocument()));
    {
        // The hook lives for the first load alone; it ends with this block, before the second load
        // makes its nodes.
        const GeometryWriteHook hook(cancelAtTheFirstWrite);
        ASSERT_TRUE(queueLoad(url, target, true));
        ASSERT_TRUE(waitForLoadCount(1));
    }
    // Without this the test could not tell a cancel during the writing from a load that never came
    // to write its cache file.
    EXPECT_GT(writes.load(), 0) << "the model was written out";
    std::vector<std::string> ends;
    for (const auto& n : observer.notices())
        if (n.kind == "failed" || n.kind == "finished") ends.push_back(n.kind + " " + std::to_string(n.code));
    EXPECT_EQ(ends, (std::vector<std::string>{"failed 2"}));
    // Hidden files are listed as well, so a draft under a hidden name would be found.
    EXPECT_EQ(QDir(loader->cacheFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(childCount(target), 0);
    EXPECT_EQ(loader->memoryCacheSize(), 0);

    // The cancelled load counts as an end for waitForEnds; clearing makes the 1 below stand for
    // the second load.
    observer.clear();
    ASSERT_TRUE(queueLoad(url, target, true));
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(observer.count("finished"), 1);
    EXPECT_EQ(diskCacheFiles(loader->cacheFolder()), 1);
    EXPECT_EQ(childCount(target), 1);
    dropUnderHostLock(target);
}

// The other side of the cancel tests: once the model is in the scene, a cancel comes too late. The
// load is reported finished, without a failure, and the model stays.
TEST_F(WorkerTest, AModelAttachedBeforeACancelIsReportedFinished)
{
    auto target = makeTarget();
    // The cancel comes while the model's textures are bound, after it was attached.
    factory.onCreate = [&] { loader->cancel(target.get()); };
    const QString url = writeModel("model.zub", zubOf(makeModel("wall.png"), "record"));
    ASSERT_TRUE(queueLoad(url, target));
    ASSERT_TRUE(waitForLoadCount(1));
    // The function holds the test's target by reference and must be gone before the target is.
    factory.onCreate = nullptr;
    EXPECT_EQ(observer.count("finished"), 1);
    EXPECT_TRUE(failures().empty()) << ::testing::PrintToString(failures());
    EXPECT_EQ(childCount(target), 1);
    // The late cancel must not leave a request behind that would stop the next load.
    EXPECT_FALSE(loader->abortRequested());
    dropUnderHostLock(target);
}

// ---- the disk cache ---------------------------------------------------------------------------------

TEST_F(WorkerTest, WithoutDiskCacheReadsNothingIsWritten)
{
    // Writing is switched on and reading off: the loader then writes no file, although the model
    // itself is converted and drawn.
    modelsSettings().enableDiskCacheReads = false;
    modelsSettings().enableDiskCacheWrites = true;
    const QString url = writeModel("cube.dae", QByteArray::fromStdString(cubeDocument()));
    auto target = makeTarget();
    ASSERT_TRUE(queueLoad(url, target, true));
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(observer.count("finished"), 1);
    EXPECT_EQ(diskCacheFiles(loader->cacheFolder()), 0);
    dropUnderHostLock(target);
}

TEST_F(WorkerTest, TheDiskCacheAnswersASecondLoaderAndItsFileLoadsAsZub)
{
    const QString url = writeModel("cube.dae", QByteArray::fromStdString(cubeDocument()));
    auto target = makeTarget();
    // The path of the one file written; an empty string stands for a load that failed or did not
    // leave exactly one file.
    const QString cached = convertedAndCached(url, target);
    ASSERT_FALSE(cached.isEmpty());

    // A new loader (the next run of the host) reads the converted model.
    loader.reset();
    observer.clear();
    // The memory cache belonged to the old loader, so a hit must now come from the disk. The
    // texture factory and the observer are set again, because a new loader has neither.
    loader = std::make_unique<ModelLoader>(&hostLock);
    loader->setTextureResourceFactory(&factory);
    loader->addObserver(&observer);
    auto again = makeTarget();
    ASSERT_TRUE(queueLoad(url, again, true));
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 1);
    EXPECT_EQ(importtest::trianglesBelow(again->getSceneGraph()), 12);

    // The cache file itself loads as a ZUB URL with the same content.
    auto direct = makeTarget();
    // The path of the cache file ends in .zub, so it is loaded like any ZUB file, without regard
    // to the document it was made from.
    ASSERT_TRUE(queueLoad(cached, direct, false));
    // Two ends since the observer was cleared: the one answered from the disk cache and this one.
    ASSERT_TRUE(waitForEnds(2));
    EXPECT_EQ(importtest::trianglesBelow(direct->getSceneGraph()), 12);
    dropUnderHostLock(target);
    dropUnderHostLock(again);
    dropUnderHostLock(direct);
}

// One model under several spellings of its path is one model: converted
// once, then answered from the memory cache, and from the one disk cache file.
TEST_F(WorkerTest, OneModelUnderManySpellingsIsConvertedOnce)
{
    ASSERT_TRUE(QDir().mkpath(modelPath("m")));
    const QString url = writeModel("m/cube.dae", QByteArray::fromStdString(cubeDocument()));
    // A link to the folder, not to the file: the path has to be resolved along its whole length to
    // be recognised.
    ASSERT_TRUE(QFile::link(modelPath("m"), modelPath("linked")));
    const QString folder = modelPath("") + "/";
    // Single dots, a step up and back, doubled slashes, the linked folder and a file URL all lead
    // to the same file.
    const QStringList spellings = {url,
                                   folder + "m/./cube.dae",
                                   folder + "m/../m/cube.dae",
                                   folder + "/m//cube.dae",
                                   folder + "linked/cube.dae",
                                   "file://" + url};
    std::vector<zuSmartPointer<zuSceneInfo>> targets;
    for (const QString& spelling : spellings) {
        targets.push_back(makeTarget());
        ASSERT_TRUE(queueLoad(spelling, targets.back(), true));
        // Each load ends before the next is queued, so the converted model is in the memory cache
        // when the next spelling asks for it.
        ASSERT_TRUE(waitForEnds(int(targets.size()))) << spelling.toStdString();
    }
    // Six spellings: the first is converted and the other five are hits.
    EXPECT_EQ(modelsSettings().modelMemCacheHitCount, int(spellings.size()) - 1) << "converted once";
    EXPECT_EQ(diskCacheFiles(loader->cacheFolder()), 1);

    loader->clearMemoryCache();
    targets.push_back(makeTarget());
    // A spelling not used before, with the memory cache empty: the disk cache too must go by the
    // model and not by the text of its URL.
    ASSERT_TRUE(queueLoad(folder + "linked/./cube.dae", targets.back(), true));
    ASSERT_TRUE(waitForEnds(int(targets.size())));
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 1) << "the disk cache file of the first spelling";
    for (auto& target : targets) dropUnderHostLock(target);
}

// A cache file whose child list closes a cycle reads with the child left
// out: the next load takes it for a miss, converts the document again and
// writes the cache file anew.
TEST_F(WorkerTest, ACacheFileThatDoesNotReadWholeIsConvertedAgain)
{
    const QString url = writeModel("cube.dae", QByteArray::fromStdString(cubeDocument()));
    auto target = makeTarget();
    const QString cached = convertedAndCached(url, target);
    ASSERT_FALSE(cached.isEmpty());
    dropUnderHostLock(target);

    // Replaces the contents under the same file name, so the next load of the document finds this
    // file as its cache entry.
    writeFile(cached, zubOfCycle(url));

    loader->clearMemoryCache();
    auto again = makeTarget();
    ASSERT_TRUE(queueLoad(url, again, true));
    ASSERT_TRUE(waitForEnds(2));
    // The damaged entry does not count as a hit. The 12 triangles below then come from the
    // document, which was converted again.
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 0);
    EXPECT_EQ(importtest::trianglesBelow(again->getSceneGraph()), 12);
    dropUnderHostLock(again);

    // The file written anew reads whole and answers the next load.
    loader->clearMemoryCache();
    auto third = makeTarget();
    ASSERT_TRUE(queueLoad(url, third, true));
    ASSERT_TRUE(waitForEnds(3));
    // The count was 0 after the second load, so this hit belongs to the rewritten file.
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 1);
    EXPECT_EQ(importtest::trianglesBelow(third->getSceneGraph()), 12);
    dropUnderHostLock(third);
}

// A cache that cannot be written leaves the model drawn and says so once
// per load, with the reason.
TEST_F(WorkerTest, ACacheThatCannotBeWrittenIsSaidOncePerLoad)
{
    const QString folder = loader->cacheFolder();
    // The folder gives way to a file of the same name, so no cache file can be created below it,
    // whatever rights the test runs with.
    QDir(folder).removeRecursively();
    writeFile(folder, "not a folder");
    const QString url = writeModel("cube.dae", QByteArray::fromStdString(cubeDocument()));
    for (int load = 1; load <= 2; ++load) {
        // Without this the second load would be answered from memory and would never try to write
        // a cache file.
        loader->clearMemoryCache();
        auto target = makeTarget();
        ASSERT_TRUE(queueLoad(url, target, true));
        ASSERT_TRUE(waitForEnds(load));
        EXPECT_EQ(importtest::trianglesBelow(target->getSceneGraph()), 12);
        dropUnderHostLock(target);
    }
    const std::string said = "1 The converted model is not kept in the disk cache: " + folder.toStdString() +
                             " is a file, not a folder.";
    const std::vector<std::string> heard = failures();
    // Two loads and two notices. The code at the head of the line is 1: the load itself went well,
    // as the triangles above show.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), said), 2) << ::testing::PrintToString(heard);
    QFile::remove(folder);
}

// ---- bounds of one model's textures and of a cache file ---------------------------------------------

class BoundedModels : public WorkerTest {
protected:
    // 300 x 300 RGBA: 360,000 bytes of pixels in a PNG of a few hundred bytes.
    static constexpr int kSide = 300;
    // Together 2,880,000 bytes of pixels, more than the bounds of 1 MiB and 2 MiB that the tests
    // below set.
    static constexpr int kTextures = 8;

    // An archive of a small document binding kTextures different PNGs, as a
    // hostile download would be (there with 8000 x 8000 pixels each).
    QString writeArchive()
    {
        std::vector<nuvra::net::fixtures::ZipEntry> entries{
            {"doc.dae", QByteArray::fromStdString(importtest::documentWithTextures(kTextures))}};
        // The names match those the document binds, and the grey goes from 0 to 112 in steps of
        // 16, so no two images are equal.
        for (int i = 0; i < kTextures; ++i)
            entries.push_back({QString("t%1.png").arg(i), importtest::flatPng(kSide, 16 * i)});
        const QString archive = modelPath("hostile.kmz");
        EXPECT_TRUE(nuvra::net::fixtures::writeZip(archive, entries));
        return archive + "/doc.dae";
    }
    // Loads the URL on a new target; the target, after the load ended.
    zuSmartPointer<zuSceneInfo> load(const QString& url, int ends)
    {
        auto target = makeTarget();
        EXPECT_TRUE(queueLoad(url, target, true));
        EXPECT_TRUE(waitForEnds(ends));
        return target;
    }
    int textureCount(zuSceneInfo* target)
    {
        // The loader may change the scene on its own thread, so the texture list is read under the
        // host's lock. A scene without a list has no textures.
        nuvra::CSMutex host(hostLock);
        return target->getTextures() ? target->getTextures()->getCount() : 0;
    }
    // Counts lines, not loads: those that begin with code 1 and name the setting in brackets.
    // Earlier loads of the same test are counted too.
    int warningsNaming(const std::string& setting) const
    {
        int n = 0;
        for (const std::string& line : failures())
            n += line.rfind("1 ", 0) == 0 &&
                 line.find("(the importer setting " + setting + ")") != std::string::npos;
        return n;
    }
    std::vector<qint64> cacheFileSizes() const
    {
        std::vector<qint64> sizes;
        for (const QFileInfo& f : QDir(loader->cacheFolder()).entryInfoList({"*.zub"}, QDir::Files))
            sizes.push_back(f.size());
        return sizes;
    }
    importtest::DefaultSettings defaults;
};

// A model drawn without a texture its load had no room for is not kept:
// under a larger bound the next load draws it whole.
TEST_F(BoundedModels, TexturesBeyondTheModelsBoundAreLeftOutAndTheRestIsDrawnButNotKept)
{
    const QString url = writeArchive();
    {
        // The bound holds while this object lives, so the load after the block runs without it.
        importtest::GlobalSettingsFile bounds("maxTextureMiB = 1\n");
        auto target = load(url, 1);
        EXPECT_EQ(observer.count("finished"), 1);
        // Two textures take 720,000 of the 1,048,576 bytes; a third would make 1,080,000. The
        // other six are left out, each with its own warning.
        EXPECT_EQ(textureCount(target), 2) << "two of 360,000 bytes fit in 1 MiB, a third does not";
        EXPECT_EQ(warningsNaming("maxTextureMiB"), kTextures - 2);
        EXPECT_TRUE(cacheFileSizes().empty());
        dropUnderHostLock(target);
    }
    auto whole = load(url, 2);
    // That all eight are there shows that the poorer model was kept in neither cache: a kept one
    // would have answered with two.
    EXPECT_EQ(textureCount(whole), kTextures);
    EXPECT_EQ(cacheFileSizes().size(), 1u);
    dropUnderHostLock(whole);
}

// A flat grey progressive JPEG, written by libjpeg: its decoder holds the
// image's coefficients (4:2:0, 1.5 blocks of 128 bytes per 8 x 8 pixels)
// beside the pixels it makes.
QByteArray flatProgressiveJpeg(int side)
{
    // One row of grey, three bytes to a pixel, written again for each line of the image.
    const std::vector<uint8_t> row(size_t(side) * 3, 0x80);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error handler has to be in place before the compressor is created, since creating it can
    // already report an error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer itself and may move it as it grows. The caller owns it in the
    // end and frees it with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(side);
    cinfo.image_height = JDIMENSION(side);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the colour space set above. The progressive scans are set after them,
    // because the defaults would put a plain sequential image back.
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library takes rows without const but only reads them when compressing; it moves
        // next_scanline on, which ends the loop.
        JSAMPROW rows = const_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&cinfo, &rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied after the compression is finished, since pointer and size are final only then, and
    // before the buffer is freed.
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// A texture whose pixels fit what is left of the load but whose decoding
// does not (a 2048 x 2048 progressive JPEG: 12 MiB of pixels and 12 MiB of
// coefficients, within 16 MiB) is left out as one whose pixels do not fit:
// named with the setting, the model drawn without it and not kept.
TEST_F(BoundedModels, ATextureWhoseDecodingDoesNotFitIsLeftOutAndTheModelLoads)
{
    // Either part alone, 2048 x 2048 x 3 bytes of pixels or 256 x 256 blocks x 1.5 x 128 bytes of
    // coefficients, is below 16 MiB; the two together come to 24 MiB.
    importtest::GlobalSettingsFile bounds("maxModelMiB = 16\n");
    std::string document = importtest::documentWithTextures(1);
    // The document must name t0.png: if find missed it, replace would throw.
    document.replace(document.find("t0.png"), 6, "t0.jpeg");
    writeFile(modelPath("t0.jpeg"), flatProgressiveJpeg(2048));
    const QString url = writeModel("doc.dae", QByteArray::fromStdString(document));
    auto target = load(url, 1);
    EXPECT_EQ(observer.count("finished"), 1) << ::testing::PrintToString(failures());
    EXPECT_EQ(textureCount(target), 0);
    ASSERT_EQ(warningsNaming("maxModelMiB"), 1) << ::testing::PrintToString(failures());
    // The warning must name the texture and give decoding as the reason; a texture refused for its
    // pixels alone would not match.
    int named = 0;
    for (const std::string& line : failures())
        named +=
            line.find("t0.jpeg is left out: decoding it would take more than 16 MiB") != std::string::npos;
    EXPECT_EQ(named, 1) << ::testing::PrintToString(failures());
    EXPECT_TRUE(cacheFileSizes().empty()) << "the model without its texture is not kept";
    dropUnderHostLock(target);
}

// A value that does not fit its setting, and a key that is not a setting,
// are named once per load; the default holds in their place.
TEST_F(BoundedModels, SettingsThatDoNotFitAreNamedAtEachLoadAndTheDefaultsHold)
{
    importtest::GlobalSettingsFile bounds("maxTextureMiB = 0.0001\nmaxSceneNode = 5\n");
    const QString url = writeArchive();
    // Counts over all loads of the test so far, which is why the same line is expected once now
    // and twice after the next load.
    auto count = [this](const std::string& part) {
        int n = 0;
        for (const std::string& line : failures())
            n += line.rfind("1 ", 0) == 0 && line.find(part) != std::string::npos;
        return n;
    };
    auto target = load(url, 1);
    EXPECT_EQ(textureCount(target), kTextures) << "the default bound keeps every texture";
    EXPECT_EQ(
        count("ImporterGlobalSettings.ini: maxTextureMiB = \"0.0001\" is not a whole number of MiB; 512 "
              "is used instead."),
        1);
    EXPECT_EQ(count("ImporterGlobalSettings.ini: the key \"maxSceneNode\" is not a setting"), 1);
    dropUnderHostLock(target);
    // The next load, answered by the disk cache, reads the file again.
    loader->clearMemoryCache();
    auto again = load(url, 2);
    // The hit shows that the settings are read and their faults named even when nothing is
    // converted.
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 1);
    EXPECT_EQ(count("maxTextureMiB = \"0.0001\""), 2);
    dropUnderHostLock(again);
}

TEST_F(BoundedModels, AModelLargerThanACacheFileMayBeIsDrawnButNotCached)
{
    const QString url = writeArchive();
    {
        // The pixels alone, 2,880,000 bytes, exceed the 2,097,152 bytes of 2 MiB. The textures
        // themselves are within their own bound, so the model is drawn with all eight.
        importtest::GlobalSettingsFile bounds("maxDiskCacheFileMiB = 2\n");
        auto target = load(url, 1);
        EXPECT_EQ(observer.count("finished"), 1);
        EXPECT_EQ(textureCount(target), kTextures);
        EXPECT_EQ(warningsNaming("maxDiskCacheFileMiB"), 1);
        EXPECT_TRUE(cacheFileSizes().empty());
        dropUnderHostLock(target);
    }
    // Under the default bounds the same model is drawn whole and cached.
    loader->clearMemoryCache();
    auto target = load(url, 2);
    EXPECT_EQ(textureCount(target), kTextures);
    // Still the one warning of the first load; the second adds none.
    EXPECT_EQ(warningsNaming("maxDiskCacheFileMiB"), 1);
    const std::vector<qint64> files = cacheFileSizes();
    ASSERT_EQ(files.size(), 1u);
    // The file is larger than the pixels of its textures, so they are stored as pixels and not as
    // the small PNGs they came from. That is why it is beyond the bound set next.
    EXPECT_GT(files[0], kTextures * 360000);
    dropUnderHostLock(target);

    // A cache file beyond the bound (written under a larger one) is not
    // read: it is deleted and the document converted again.
    importtest::GlobalSettingsFile smaller("maxDiskCacheFileMiB = 2\n");
    loader->clearMemoryCache();
    // The count runs over the whole test, so it is compared with its value before this load.
    const int hits = modelsSettings().modelDiskCacheHitCount;
    auto again = load(url, 3);
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, hits);
    EXPECT_EQ(textureCount(again), kTextures);
    // The old file is gone, and the model converted anew is over the same bound, so no other takes
    // its place.
    EXPECT_TRUE(cacheFileSizes().empty());
    dropUnderHostLock(again);
}

// A texture that could not be fetched for a reason that may pass (not
// there) leaves the model drawn without it, but kept in neither cache: once
// the texture is there, the next load converts the model again with it.
TEST_F(BoundedModels, AModelMissingATextureThatMayComeIsKeptInNoCache)
{
    const QString url = writeModel("doc.dae", QByteArray::fromStdString(importtest::documentWithTextures(1)));
    // The document binds t0.png, which has not been written yet; the load still counts as
    // finished.
    auto missing = load(url, 1);
    EXPECT_EQ(observer.count("finished"), 1);
    EXPECT_EQ(textureCount(missing), 0);
    EXPECT_TRUE(cacheFileSizes().empty()) << "the model without its texture is not kept";
    dropUnderHostLock(missing);

    writeFile(modelPath("t0.png"), importtest::flatPng(kSide, 0));
    auto found = load(url, 2);
    // The memory cache is not cleared between the two loads, so a model kept there would have
    // answered this one without its texture.
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 0);
    EXPECT_EQ(textureCount(found), 1) << "converted again, with the texture now there";
    EXPECT_EQ(cacheFileSizes().size(), 1u);
    dropUnderHostLock(found);
}

} // namespace

// ---- host threads while the worker imports ---------------------------------------------------------

namespace {

// Counts the ends of loads and the texts of failures, without keeping them.
struct EndCounter : ColladaApiObserver {
    void started(const ModelLoadEvent&) override { ++starts; }
    void finished(const ModelLoadEvent&) override { ++ends; }
    void failed(const ModelLoadFailure& f) override
    {
        // An error with another code is followed by the notice that ends its load; counting both
        // would count the load twice.
        if (f.code == kFailureCanceled || f.code == kFailureTooOld) ++ends;
        std::lock_guard<std::mutex> l(mutex);
        texts.insert(f.message.toStdString());
    }
    // Looks for a part of a text. It takes the lock because the worker may be adding texts at the
    // same time.
    bool heard(const std::string& part)
    {
        std::lock_guard<std::mutex> l(mutex);
        for (const std::string& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    std::atomic<int> starts{0}, ends{0};
    std::mutex mutex;
    // A set, so the many equal failures of the repeated loads take one entry.
    std::set<std::string> texts;
};

std::string hostileIndices()
{
    // The source has three points, so 0 to 2 are the valid indices. 4000000000 fits an unsigned
    // 32-bit number but not a signed one, so it has to be caught by comparison with the source and
    // not by its sign.
    return importtest::colladaText(
        "<library_geometries><geometry id=\"g\"><mesh><source id=\"pos\"><float_array id=\"pa\" "
        "count=\"9\">0 0 0 1 "
        "0 0 0 1 0</float_array><technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"/>"
        "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" "
        "source=\"#pos\"/></vertices>"
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 4000000000</p>"
        "</triangles></mesh></geometry></library_geometries>" +
        importtest::sceneWith("<node id=\"n\"><instance_geometry url=\"#g\"/></node>"));
}

} // namespace

// Four threads disturb the worker at once: one loads a good model, one loads broken ones, one
// cancels and one ages the waiting requests. Whatever the interleaving, each load accepted must
// give one start and one end.
TEST_F(WorkerTest, LoadsCancelsAndAgeingFromFourHostThreadsWhileTheWorkerImports)
{
    // The fixture's observer keeps its notices; the counter is used in its place, as it needs no
    // more than numbers and distinct texts.
    loader->removeObserver(&observer);
    EndCounter counted;
    loader->addObserver(&counted);
    modelsSettings().enableMemoryCache = false; // every load goes to the worker
    const QString cube = writeModel("cube.dae", QByteArray::fromStdString(cubeDocument()));
    // The text breaks off inside open elements, so it is not well-formed, and the load fails at
    // the parser. The other document parses and loses its triangles during the import.
    const QString broken = writeModel("broken.dae", "<COLLADA version=\"1.4.1\"><asset><created>");
    const QString indices = writeModel("indices.dae", QByteArray::fromStdString(hostileIndices()));
    constexpr int kTargets = 6, kLoadsPerThread = 40;
    // Two sets of targets, so the cancelling thread, which works on the first, does not cancel
    // loads of the broken documents.
    std::vector<zuSmartPointer<zuSceneInfo>> targets, hostileTargets;
    for (int i = 0; i < kTargets; ++i) {
        targets.push_back(makeTarget());
        hostileTargets.push_back(makeTarget());
    }
    // Counts the loads that queueLoad took; a refused one gives no end to wait for.
    std::atomic<int> accepted{0};
    std::atomic<bool> loading{true};
    std::thread loads([&] {
        for (int i = 0; i < kLoadsPerThread; ++i) {
            // With 40 loads on 6 targets, a target is asked for again while an earlier load of it
            // may still be waiting or running.
            accepted += queueLoad(cube, targets[std::size_t(i % kTargets)], i % 2 == 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread hostile([&] {
        for (int i = 0; i < kLoadsPerThread; ++i) {
            accepted += queueLoad(i % 2 ? broken : indices, hostileTargets[std::size_t(i % kTargets)]);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread cancels([&] {
        // Cancels go on until the last load has ended, so some meet a running load, some a waiting
        // one and some a target without any.
        for (int i = 0; loading; ++i) {
            loader->cancel(targets[std::size_t(i % kTargets)]);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    std::thread ages([&] {
        while (loading) {
            // Frames pass far faster than in a drawing host, so requests grow old while they wait.
            // Only the first target of each set is passed as the list here.
            loader->ageRequests({targets[0], hostileTargets[0]}, nuvra::System::advanceFrame(), 8);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Both loading threads are joined first, so the number accepted is final when the wait below
    // compares with it.
    loads.join();
    hostile.join();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The wait has a limit, so a load that never ends makes the comparison below fail instead of
    // hanging the test.
    while (counted.ends < accepted && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Cleared after the wait, not before it: the loads still waiting are to end under cancels and
    // ageing as well.
    loading = false;
    cancels.join();
    ages.join();

    EXPECT_EQ(counted.starts, accepted);
    EXPECT_EQ(counted.ends, accepted) << "each load ends once";

    // Undisturbed, the hostile documents give their texts.
    ASSERT_TRUE(queueLoad(broken, hostileTargets[1]));
    ASSERT_TRUE(queueLoad(indices, hostileTargets[2]));
    // Two more ends on top of the earlier ones, within what is left of the same limit.
    while (counted.ends < accepted + 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(counted.heard("Could not understand file."));
    EXPECT_TRUE(counted.heard("has indices outside its sources and is dropped"));
    {
        // The host's lock is taken after the loader's own, never around a call into the loader.
        nuvra::CSMutex host(hostLock);
        // The triangle with the wild index was dropped and the broken text gave no model, so none
        // of these scenes may hold a triangle.
        for (auto& t : hostileTargets) EXPECT_EQ(importtest::trianglesBelow(t->getSceneGraph()), 0);
    }
    // The counter is a local, so the loader must forget it before the test returns.
    loader->removeObserver(&counted);
    targets.clear();
    hostileTargets.clear();
}
