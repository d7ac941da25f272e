// One budget per load: a model whose documents, scene, geometry, shared
// parts or ZUB objects would take more than the importer setting
// maxModelMiB is refused with one error naming the setting, attaches
// nothing and leaves no disk cache file; the same models load under the
// default bounds. A library chain in a second document is refused by
// maxSceneNodes before anything is built.
#include <QDir>
#include <QFile>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>
#include <zuopt/zuImageHistogram.h>

#include "grid_geometry.h"
#include "import_fixture.h"
#include "loader_fixture.h"
#include "worker_fixture.h"

using namespace collada;
using namespace collada::fixtures;

namespace {

// `count` plain nodes, each with an instance of the cube.
QByteArray plainNodes(int count)
{
    return QByteArray::fromStdString(importtest::colladaText(
        "<library_geometries>" + importtest::cubeGeometry() + "</library_geometries>" +
        importtest::sceneWith(
            importtest::repeated("<node><instance_geometry url=\"#cube\"/></node>", count))));
}

// A document whose scene instances "lib.dae#L0": L0 uses L1 twice, and so
// on, `depth` deep (2^depth places).
QByteArray usingLibraryChain()
{
    return QByteArray::fromStdString(
        importtest::colladaText(importtest::sceneWith("<node><instance_node url=\"lib.dae#L0\"/></node>")));
}
QByteArray libraryChain(int depth)
{
    std::string nodes;
    for (int i = 0; i < depth; ++i) {
        const std::string next = "#L" + std::to_string(i + 1);
        nodes += "<node id=\"L" + std::to_string(i) + "\">" +
                 (i + 1 < depth ? "<instance_node url=\"" + next + "\"/><instance_node url=\"" + next + "\"/>"
                                : std::string()) +
                 "</node>";
    }
    return QByteArray::fromStdString(importtest::colladaText("<library_nodes>" + nodes + "</library_nodes>"));
}

// A grid of `triangles` triangles whose triangles take the symbol "m",
// instanced by `instances` nodes each binding another material: every
// instance builds the geometry again.
QByteArray gridBoundToManyMaterials(int triangles, int instances)
{
    std::string effects, materials, nodes;
    for (int i = 0; i < instances; ++i) {
        const std::string n = std::to_string(i);
        effects +=
            importtest::effect("fx" + n, "<lambert><diffuse><color>1 0 0 1</color></diffuse></lambert>");
        materials += importtest::material("mat" + n, "fx" + n);
        nodes += "<node>" + importtest::instance("grid", "mat" + n) + "</node>";
    }
    return QByteArray::fromStdString(importtest::colladaText(
        "<library_effects>" + effects + "</library_effects><library_materials>" + materials +
        "</library_materials><library_geometries>" + importtest::gridGeometry("grid", 100, triangles) +
        "</library_geometries>" + importtest::sceneWith(nodes)));
}

// A ZUB model of `count` groups below one.
QByteArray zubOfManyGroups(int count)
{
    zuSmartPointer<zuGroup> model = makeModel();
    for (int i = 0; i < count; ++i) model->appendChild(Qel::Core::zuAdopt(zuGroup::_instantiate()));
    return zubOf(model, "record");
}

// The model of zubOf with `count` colour histograms beside its record,
// which no object refers to, each of `bits` bits a component: the file
// holds their sizes, and reading it sizes each to 2^(3 x bits) cells (4 MiB
// each at 20 bits).
QByteArray zubWithHistograms(const QString& recordName, int count, uint32_t bits)
{
    zuSmartPointer<zuSceneInfo> record = Qel::Core::zuAdopt(zuSceneInfo::_instantiate());
    record->setName(recordName.toUtf8().constData());
    record->setSceneGraph(makeModel());
    record->updateTextureList();
    zuSmartPointer<Qel::Core::zuZUBFile> file = Qel::Core::zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    std::vector<zuSmartPointer<Qel::Opt::zuImageHistogram_RGB>> histograms;
    for (int i = 0; i < count; ++i) {
        histograms.push_back(Qel::Core::zuAdopt(Qel::Opt::zuImageHistogram_RGB::_instantiate()));
        auto* sigBits = static_cast<Qel::Core::zuMemoryRef<uint32_t>*>(
            Qel::Opt::zuImageHistogramBase::k_sigBits->getValueAddress(histograms.back()));
        std::fill_n(sigBits->_data, 3, bits);
        histograms.back()->truncate(0);
        file->addObject(histograms.back());
    }
    file->appendInfo(record);
    std::string bytes;
    EXPECT_EQ(file->writeToMemory(bytes), 1);
    // The roots (the histograms, each with an empty name, then the record)
    // become the record alone; the infos and the checksum follow.
    const size_t roots = bytes.size() - 4 - 8 - (4 + size_t(count + 1) * 8);
    uint32_t recordIndex;
    std::memcpy(&recordIndex, bytes.data() + bytes.size() - 8, 4);
    bytes.resize(roots);
    for (uint32_t word : {1u, recordIndex, 0u, 1u, recordIndex, 0u})
        bytes.append(reinterpret_cast<const char*>(&word), 4);
    const uint32_t sum =
        uint32_t(crc32_z(0L, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size() - 4));
    std::memcpy(bytes.data() + bytes.size() - 4, &sum, 4);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

struct RefusedLoad {
    const char* name;
    std::vector<std::pair<const char*, QByteArray (*)()>> files; // the first is loaded
    const char* settings;
    const char* refusal; // a text of the one error
    bool loadsByDefault;
};
void PrintTo(const RefusedLoad& c, std::ostream* os) { *os << c.name; }

class BudgetedLoads : public WorkerTest {
protected:
    // Loads the URL on a new target, observed afresh; the target once the
    // load ended.
    zuSmartPointer<zuSceneInfo> loadOnce(const QString& url)
    {
        observer.clear();
        loader->clearMemoryCache();
        auto target = makeTarget();
        EXPECT_TRUE(queueLoad(url, target, true));
        EXPECT_TRUE(waitForEnds(1));
        return target;
    }
    // The errors heard that hold the text.
    int errorsHolding(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : failures())
            n += line.rfind("0 ", 0) == 0 && line.find(text) != std::string::npos;
        return n;
    }
    importtest::DefaultSettings defaults;
};

class LoadBudget : public BudgetedLoads, public ::testing::WithParamInterface<RefusedLoad> {};

TEST_P(LoadBudget, AModelBeyondItsBoundIsRefusedOnceNamingTheSettingAndLeavesNothing)
{
    const RefusedLoad& c = GetParam();
    QString url;
    for (const auto& [name, bytes] : c.files) {
        const QString path = writeModel(name, bytes());
        if (url.isEmpty()) url = path;
    }
    {
        importtest::GlobalSettingsFile bounds(c.settings);
        auto target = loadOnce(url);
        EXPECT_EQ(observer.count("finished"), 0);
        EXPECT_EQ(errorsHolding(c.refusal), 1) << testing::PrintToString(failures());
        {
            nuvra::CSMutex host(hostLock);
            EXPECT_EQ(zuGroup::dynamicCast(target->getSceneGraph())->getChildCount(), 0);
        }
        EXPECT_EQ(diskCacheFiles(loader->cacheFolder()), 0);
        dropUnderHostLock(target);
    }
    if (!c.loadsByDefault) return;
    auto target = loadOnce(url);
    EXPECT_EQ(observer.count("finished"), 1) << testing::PrintToString(failures());
    dropUnderHostLock(target);
}

constexpr const char* kBudgetRefusal = "it would take more than 1 MiB, the most one load may take (the "
                                       "importer setting maxModelMiB)";

INSTANTIATE_TEST_SUITE_P(
    Parts, LoadBudget,
    ::testing::Values(
        RefusedLoad{"plain_nodes_document_elements",
                    {{"plain.dae", [] { return plainNodes(3000); }}},
                    "maxModelMiB = 1\n",
                    "document elements",
                    true},
        RefusedLoad{"geometry_built_per_material",
                    {{"bound.dae", [] { return gridBoundToManyMaterials(20000, 20); }}},
                    "maxModelMiB = 2\n",
                    "of vertices, indices and other lists",
                    true},
        RefusedLoad{"zub_objects",
                    {{"groups.zub", [] { return zubOfManyGroups(5000); }}},
                    "maxModelMiB = 1\n",
                    kBudgetRefusal,
                    true},
        // 40 histograms of 4 MiB each: refused at the fifth, before its cells.
        RefusedLoad{"zub_objects_sized_by_their_read_hooks",
                    {{"histograms.zub", [] { return zubWithHistograms("record", 40, 7); }}},
                    "maxModelMiB = 16\n",
                    "it would take more than 16 MiB, the most one load may take (the importer setting "
                    "maxModelMiB)",
                    false},
        RefusedLoad{"library_chain_in_a_second_document",
                    {{"main.dae", usingLibraryChain}, {"lib.dae", [] { return libraryChain(64); }}},
                    "",
                    "(the importer setting maxSceneNodes); it is not loaded.",
                    false},
        RefusedLoad{"library_chain_places",
                    {{"main.dae", usingLibraryChain}, {"lib.dae", [] { return libraryChain(28); }}},
                    "maxSceneNodes = 2147483647\n",
                    "places of the scene through its shared parts",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// The warnings heard that hold the text.
int warningsHolding(const std::vector<std::string>& failures, const std::string& text)
{
    int n = 0;
    for (const std::string& line : failures)
        n += line.rfind("1 ", 0) == 0 && line.find(text) != std::string::npos;
    return n;
}

// A disk cache file the load's budget refuses is not read beyond it: the
// file is removed with a notice and the model converted again from its
// source, which is refused here as well.
TEST_F(BudgetedLoads, ACacheFileBeyondTheBudgetIsDroppedAndTheModelConvertedAgain)
{
    const QString url = writeModel("plain.dae", plainNodes(3000));
    auto first = loadOnce(url);
    ASSERT_EQ(diskCacheFiles(loader->cacheFolder()), 1);
    dropUnderHostLock(first);

    importtest::GlobalSettingsFile bounds("maxModelMiB = 1\n");
    auto again = loadOnce(url);
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 0);
    EXPECT_EQ(observer.count("finished"), 0);
    EXPECT_EQ(warningsHolding(failures(), "is removed and the model is converted again"), 1)
        << testing::PrintToString(failures());
    EXPECT_EQ(errorsHolding("(the importer setting maxModelMiB)"), 1) << testing::PrintToString(failures());
    EXPECT_EQ(diskCacheFiles(loader->cacheFolder()), 0);
    dropUnderHostLock(again);
}

// A cache file whose objects' read hooks grow beyond the budget, a damaged
// one, or one holding a record without the objects its class needs, in
// place of a model's: the model loads, converted again from its source
// within the load's budget, with a notice naming why, and its cache file is
// written anew.
struct ReplacedCacheFile {
    const char* name;
    QByteArray (*bytes)(const QString& url);
    const char* why;
};
void PrintTo(const ReplacedCacheFile& c, std::ostream* os) { *os << c.name; }

class ReplacedCacheFiles : public BudgetedLoads, public ::testing::WithParamInterface<ReplacedCacheFile> {};

TEST_P(ReplacedCacheFiles, AreDroppedAndTheModelIsConvertedAgainWithANotice)
{
    importtest::GlobalSettingsFile bounds("maxModelMiB = 16\n");
    const QString url = writeModel("plain.dae", plainNodes(3));
    auto first = loadOnce(url);
    ASSERT_EQ(diskCacheFiles(loader->cacheFolder()), 1);
    dropUnderHostLock(first);
    const QString cacheFile =
        loader->cacheFolder() + "/" + QDir(loader->cacheFolder()).entryList({"*.zub"})[0];
    const QByteArray replaced = GetParam().bytes(url);
    writeFile(cacheFile, replaced);

    auto again = loadOnce(url);
    EXPECT_EQ(observer.count("finished"), 1) << testing::PrintToString(failures());
    EXPECT_EQ(modelsSettings().modelDiskCacheHitCount, 0);
    EXPECT_EQ(warningsHolding(failures(), GetParam().why), 1) << testing::PrintToString(failures());
    EXPECT_EQ(warningsHolding(failures(), "is removed and the model is converted again from its source"), 1);
    {
        nuvra::CSMutex host(hostLock);
        EXPECT_EQ(zuGroup::dynamicCast(again->getSceneGraph())->getChildCount(), 1);
    }
    ASSERT_EQ(diskCacheFiles(loader->cacheFolder()), 1);
    QFile written(cacheFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_NE(written.readAll(), replaced) << "the model's cache file is written anew";
    dropUnderHostLock(again);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReplacedCacheFiles,
    ::testing::Values(ReplacedCacheFile{"histograms_grown_beyond_the_budget",
                                        [](const QString& url) { return zubWithHistograms(url, 40, 7); },
                                        "reading it would take more than 16 MiB"},
                      ReplacedCacheFile{"damaged",
                                        [](const QString& url) {
                                            QByteArray bytes = zubWithHistograms(url, 1, 5);
                                            bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
                                            return bytes;
                                        },
                                        "the file is damaged (checksum)"},
                      ReplacedCacheFile{
                          "record_without_what_its_class_needs",
                          [](const QString&) { return sorterWithoutItsParts(); },
                          "(damaged object of class zuSorter: its field _dlist refers to no object"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
