// Replays every seed corpus file (corpus/<reader>/), every hostile file
// (repro/) and the walk's hostile models (walk_seeds.h) through its reader:
// each gives a result or a clear error, within a bounded time and memory,
// without a crash or a sanitizer report.
#include "fuzz/entries.h"
#include "class_seeds.h"
#include "fuzz_load.h"
#include "heap_watch.h"
#include "walk_seeds.h"

#include <zucore/zuMetaObject.h>
#include <zucore/zuReport.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using vfuzz::Outcome;

// What a hostile file may cost its reader (processor seconds, peak memory growth).
constexpr double kMaxSeconds = 2.0;
constexpr long kMaxGrowthKiB = 200 * 1024;
// The size of the walk's models that grow with the size they are given:
// enough for the slow paths and amplifiers they showed at full size.
constexpr size_t kWalkSeedBytes = 1 << 20;

using Entry = Outcome (*)(std::string_view);

// Readers by the name of their corpus folder.
const std::map<std::string, Entry>& readers()
{
    static const std::map<std::string, Entry> all = {
        {"dbf", vfuzz::readDbfTable},
        {"query", vfuzz::runQueryText},
        {"shapefile", vfuzz::loadShapefileSet},
        {"xls_reply", vfuzz::decodeXlsReply},
        {"xls_workbook", vfuzz::readXlsWorkbook},
        {"zub", vfuzz::readZub},
        {"png", vfuzz::readPng},
        {"jpeg", vfuzz::readJpeg},
        {"tga", vfuzz::readTga},
        {"config", vfuzz::readConfigText},
        {"aircraft", vfuzz::readAircraftText},
        {"xml", vfuzz::readXmlText},
        {"metafile", vfuzz::readMetafile},
#ifdef FUZZ_HAS_COLLADA
        {"collada", vfuzz::readColladaDocument},
#endif
#ifdef FUZZ_HAS_OPTIMIZER
        {"opt_script", vfuzz::runOptimizerScript},
        {"opt_pass", vfuzz::runOptimizerPass},
#endif
#ifdef FUZZ_HAS_BUILDERS
        {"builder_dump", vfuzz::readBuilderDump},
#endif
#ifdef FUZZ_HAS_SHADERS
        {"shader", vfuzz::readShaderDescription},
#endif
#ifdef FUZZ_HAS_CENSUS_TEXT
        {"painted_kml", vfuzz::paintKml},
        {"census_text", vfuzz::readCensusText},
#endif
#ifdef FUZZ_HAS_CENSUS_IMPORT
        {"census_import", vfuzz::importOutsideTable},
#endif
    };
    return all;
}

// The reader of a hostile file, by its extension (.shp files go with their
// .shx and .dbf as one shapefile set).
const std::map<std::string, std::string> kReproReaderByExtension = {
    {".xml", "xml"},
    {".zub", "zub"},
    {".png", "png"},
    {".tga", "tga"},
    {".bin", "shapefile"},
    {".shp", "shapefile"},
    {".sql", "query"},
    {".xls", "xls_workbook"},
    {".dbf", "dbf"},
    {".dae", "collada"},
    {".opt", "opt_script"},
    {".dumpxml", "builder_dump"},
    {".asd", "shader"},
    {".kmlin", "painted_kml"},
    {".wmf", "metafile"},
    {".emf", "metafile"},
    {".import", "census_import"},
    {".censustext", "census_text"},
};

// Readers whose seeds are all sound files, each of which they must accept:
// a refused seed of the workbooks means that the reader process could not
// start (or read a sound workbook) in this build; a refused ZUB seed (a
// loader cache file, a zuopt output), that a class such files hold is not
// registered.
const std::set<std::string> kSeedsAccepted = {"xls_workbook", "zub"};

// Hostile files that a check still fails on, by file name, with the fault;
// those cases are disabled until the reader is mended.
using OpenFaults = std::map<std::string, std::string>;
const OpenFaults kOpenBoundFaults = {};
const OpenFaults kOpenVerdictFaults = {};

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct ReplayCase {
    std::string reader;
    fs::path file;
    std::string origin; // "corpus", "repro", "walk" or the library keeping the hostile file
    std::string (*make)(size_t mostBytes) = nullptr; // the maker of a model made by the test (origin "walk")

    // The bytes the reader takes: a .shp file brings its .shx and .dbf; a
    // walk's model is made here, when its case runs.
    std::string bytes() const
    {
        if (origin == "walk") {
            (void)vfuzz::readZub({}); // registers the classes the ZUB models are made of
            return make(kWalkSeedBytes);
        }
        if (file.extension() != ".shp") return readBytes(file);
        fs::path shx = file, dbf = file;
        return vfuzz::shapefileSetBlob(readBytes(file), readBytes(shx.replace_extension(".shx")),
                                       readBytes(dbf.replace_extension(".dbf")));
    }
};

void PrintTo(const ReplayCase& c, std::ostream* os)
{
    *os << c.origin << '/' << c.reader << '/' << c.file.filename();
}

std::vector<fs::path> filesOf(const fs::path& folder)
{
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// "repro" for fuzz/repro, else the library whose tests keep the folder
// ("maplt" for platform/maplt/tests/data).
std::string keeperOf(const fs::path& folder)
{
    for (fs::path p = folder; p.has_relative_path(); p = p.parent_path())
        if (p.filename() == "tests") return p.parent_path().filename().string();
    return "repro";
}

std::vector<ReplayCase> allCases()
{
    std::vector<ReplayCase> cases;
    for (const auto& [reader, entry] : readers())
        for (const fs::path& f : filesOf(fs::path(FUZZ_CORPUS_DIR) / reader))
            cases.push_back({reader, f, "corpus"});
    std::istringstream folders(FUZZ_REPRO_DIRS);
    for (std::string folder; std::getline(folders, folder, ':');)
        for (const fs::path& f : filesOf(folder)) {
            const auto it = kReproReaderByExtension.find(f.extension().string());
            if (it != kReproReaderByExtension.end() && readers().count(it->second))
                cases.push_back({it->second, f, keeperOf(folder)});
        }
    for (const vfuzz::WalkSeedRecipe& seed : vfuzz::walkSeedRecipes())
        if (readers().count(seed.reader)) cases.push_back({seed.reader, seed.name, "walk", seed.make});
    return cases;
}

std::string caseName(const ReplayCase& c, const OpenFaults& open)
{
    std::string name = c.origin + "_" + c.reader + "_" + c.file.filename().string();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    const bool faulty =
        c.origin != "corpus" && c.origin != "walk" && open.count(c.file.filename().string()) > 0;
    return faulty ? "DISABLED_" + name : name;
}

std::string boundCaseName(const testing::TestParamInfo<ReplayCase>& info)
{
    return caseName(info.param, kOpenBoundFaults);
}

std::string verdictCaseName(const testing::TestParamInfo<ReplayCase>& info)
{
    return caseName(info.param, kOpenVerdictFaults);
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The .dbf part of a shapefile-set blob (empty when the blob is short).
std::string tableOfSet(const std::string& blob)
{
    if (blob.size() < 8) return {};
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int b = 3; b >= 0; --b) v = (v << 8) | uint8_t(blob[at + size_t(b)]);
        return uint64_t(v);
    };
    const uint64_t start = 8 + u32(0) + u32(4);
    return start < blob.size() ? blob.substr(start) : std::string();
}

class Replay : public testing::TestWithParam<ReplayCase> {};

TEST_P(Replay, ResultOrClearErrorInBounds)
{
    const ReplayCase& c = GetParam();
    const std::string bytes = c.bytes();
    const Entry entry = readers().at(c.reader);
    (void)entry({}); // first use sets up the reader's fixed state outside the measure

    const long peakBefore = peakResidentKiB();
    // Processor time, not wall time: a loaded machine stretches the wall clock, never the work.
    const std::clock_t start = std::clock();
    const Outcome outcome = entry(bytes);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    const long growth = peakResidentKiB() - peakBefore;

    // The verdict in the test report (--gtest_output=xml), to read what each file gave.
    RecordProperty("outcome", outcome.accepted ? "accepted" : "refused: " + outcome.error);
    EXPECT_FALSE(outcome.fault) << outcome.error;
    if (!outcome.accepted) {
        EXPECT_FALSE(outcome.error.empty()) << "refused without a message";
    }
    if (c.origin == "corpus" && kSeedsAccepted.count(c.reader) > 0) {
        EXPECT_TRUE(outcome.accepted) << "a sound seed was refused: " << outcome.error;
    }
    EXPECT_LT(seconds, kMaxSeconds);
    EXPECT_LT(growth, kMaxGrowthKiB) << "peak memory grew by " << growth / 1024 << " MiB";
}

// The resident memory one step of a test takes at its most, above what the
// process held as it started: the process's peak is set back to what it
// holds now when the step starts (Linux's clear_refs), so that an earlier
// step's peak hides nothing. Unmeasured (-1) where the peak cannot be set
// back.
class StepResidentPeak {
public:
    StepResidentPeak()
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << kSetPeakBack;
        clear.flush();
        if (clear) _startKiB = statusKiB("VmRSS:");
    }
    long growthKiB() const { return _startKiB < 0 ? -1 : statusKiB("VmHWM:") - _startKiB; }

private:
    static constexpr const char* kSetPeakBack = "5";
    static long statusKiB(const std::string& key)
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
        return -1;
    }
    long _startKiB = -1;
};

const vfuzz::WalkSeed* seedNamed(const std::vector<vfuzz::WalkSeed>& seeds, const std::string& name)
{
    for (const vfuzz::WalkSeed& seed : seeds)
        if (seed.name == name) return &seed;
    return nullptr;
}

// The seeds of every class (class_seeds.h), made here in one go rather
// than in every test's process: each is read or refused with its reason,
// without a fault and in time; and a read of one record holds no more than
// the load's bound and what a refused load may take after its refusal: more
// is growth the budget refused and the read took anyway (the harness's own
// watch of that needs a sanitizer's allocator).
TEST(ClassSeeds, EachIsReadOrRefusedWithItsReasonInBounds)
{
    if (!readers().count("zub")) GTEST_SKIP() << "no ZUB reader in this build";
    (void)vfuzz::readZub({}); // registers the classes the seeds are made of
    const std::vector<vfuzz::WalkSeed> seeds = vfuzz::classSeeds();
    EXPECT_GT(seeds.size(), size_t(100)) << "a seed of every registered class";
    constexpr long kMostRecordKiB =
        long((vfuzz::kLoadBoundBytes + vfuzz::HeapWatch::kMostGrowthAfterRefusal) >> 10);
    for (const vfuzz::WalkSeed& seed : seeds) {
        const StepResidentPeak resident;
        // Processor time, as in the replay above.
        const std::clock_t start = std::clock();
        const Outcome outcome = vfuzz::readZub(seed.bytes);
        const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        EXPECT_FALSE(outcome.fault) << seed.name << ": " << outcome.error;
        if (!outcome.accepted) {
            EXPECT_FALSE(outcome.error.empty()) << seed.name << " refused without a message";
        }
        EXPECT_LT(seconds, kMaxSeconds) << seed.name;
        EXPECT_LT(resident.growthKiB(), kMostRecordKiB)
            << seed.name << ": the read grew resident memory by " << resident.growthKiB() / 1024 << " MiB";
    }
}

// The class a class seed holds a record of ("class_<name>[_variant].zub"),
// from the seeds of that variant.
std::string classOfSeed(const std::string& seedName, const std::string& variant)
{
    const std::string prefix = "class_", suffix = variant + ".zub";
    if (seedName.size() <= prefix.size() + suffix.size() || seedName.compare(0, prefix.size(), prefix) != 0 ||
        seedName.compare(seedName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    return seedName.substr(prefix.size(), seedName.size() - prefix.size() - suffix.size());
}

// Every class read with the references of its fields null, as a file may
// give them (every one, and every one but those the class cannot be
// without): its read hooks and the release of the record take it, and the
// file is read whole (no report of a change), or refused with the class
// named; never a fault, a crash or a sanitizer's report.
TEST(ClassSeeds, WithTheirReferencesNullEachIsReadWholeOrRefusedNamingTheClass)
{
    if (!readers().count("zub")) GTEST_SKIP() << "no ZUB reader in this build";
    (void)vfuzz::readZub({}); // registers the classes the seeds are made of
    size_t records = 0;
    for (const vfuzz::WalkSeed& seed : vfuzz::classSeeds()) {
        std::string className;
        for (const char* variant : {"_null_references", "_null_optional_references"})
            if (className.empty()) className = classOfSeed(seed.name, variant);
        if (className.empty()) continue;
        ++records;
        const uint64_t reportsBefore = Qel::Core::zuGetThreadReportCount();
        const Outcome outcome = vfuzz::readZub(seed.bytes);
        EXPECT_FALSE(outcome.fault) << seed.name << ": " << outcome.error;
        if (outcome.accepted) {
            EXPECT_EQ(Qel::Core::zuGetThreadReportCount(), reportsBefore)
                << seed.name << ": read with a change, not whole";
        } else {
            EXPECT_NE(outcome.error.find("class " + className + ":"), std::string::npos)
                << seed.name << ": " << outcome.error;
        }
    }
    EXPECT_GT(records, size_t(0)) << "a record of every class that holds references";
}

// Beside each class's seed within the bound, its record with the numbers
// at the largest values the reader takes: a histogram's significant bits
// adding up to 24, the most the class takes, size 2^24 cells, which the
// load's bound refuses before they are taken.
TEST(ClassSeeds, AtTheirLargestTheHistogramsSizeWhatTheBoundRefuses)
{
    if (!readers().count("zub")) GTEST_SKIP() << "no ZUB reader in this build";
    (void)vfuzz::readZub({}); // registers the classes the seeds are made of
    const std::vector<vfuzz::WalkSeed> seeds = vfuzz::classSeeds("zuImageHistogram_");
    for (const char* histogram : {"zuImageHistogram_RGB", "zuImageHistogram_RGBA", "zuImageHistogram_LA"}) {
        const std::string base = std::string("class_") + histogram;
        const vfuzz::WalkSeed* within = seedNamed(seeds, base + ".zub");
        const vfuzz::WalkSeed* largest = seedNamed(seeds, base + "_largest.zub");
        ASSERT_TRUE(within && largest) << base;
        EXPECT_TRUE(vfuzz::readZub(within->bytes).accepted) << base << ": the seed within the bound is read";
        const Outcome outcome = vfuzz::readZub(largest->bytes);
        EXPECT_FALSE(outcome.accepted || outcome.fault) << base;
        EXPECT_NE(outcome.error.find("the fuzz load's bound"), std::string::npos)
            << base << ": " << outcome.error;
    }
}

// The map layer and the database layer give one verdict on a set's table:
// a table the database layer refuses never loads as a layer.
class SetVerdict : public testing::TestWithParam<ReplayCase> {};

TEST_P(SetVerdict, RefusedWhenItsTableIs)
{
    const std::string blob = GetParam().bytes();
    const std::string table = tableOfSet(blob);
    const Outcome tableOutcome = vfuzz::readDbfTable(table);
    const Outcome layerOutcome = vfuzz::loadShapefileSet(blob);
    if (!table.empty() && !tableOutcome.accepted) {
        EXPECT_FALSE(layerOutcome.accepted) << "the table was refused: " << tableOutcome.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Replay, testing::ValuesIn(allCases()), boundCaseName);

std::vector<ReplayCase> shapefileCases()
{
    std::vector<ReplayCase> sets;
    for (const ReplayCase& c : allCases())
        if (c.reader == "shapefile") sets.push_back(c);
    return sets;
}

INSTANTIATE_TEST_SUITE_P(Files, SetVerdict, testing::ValuesIn(shapefileCases()), verdictCaseName);

// Every reader has seeds, so a lost corpus folder shows.
TEST(ReplayCorpus, EveryReaderHasSeeds)
{
    for (const auto& [reader, entry] : readers())
        EXPECT_FALSE(filesOf(fs::path(FUZZ_CORPUS_DIR) / reader).empty()) << reader;
}

// The ZUB target hands changed bytes past the file's checksum: a seed whose
// first class name is changed is refused by the class table's check, not
// by the checksum, and the seed itself is read.
TEST(ReplayCorpus, ZubChangesReachTheChecksBehindTheChecksum)
{
    const std::string seed = readBytes(fs::path(FUZZ_CORPUS_DIR) / "zub" / "image.zub");
    ASSERT_TRUE(vfuzz::readZub(seed).accepted);
    const size_t name = seed.find("zuImage");
    ASSERT_NE(name, std::string::npos);
    std::string renamed = seed;
    renamed[name + 6] = 'X';
    const Outcome outcome = vfuzz::readZub(renamed);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_NE(outcome.error.find("unknown class"), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.error.find("checksum"), std::string::npos) << outcome.error;
}

// The ZUB dictionary names every class a ZUB file read by the target can
// hold, so that a class added to the engine reaches the fuzzer's words
// (fuzz_make_seeds --zub-dictionary writes it again).
TEST(ReplayCorpus, ZubDictionaryNamesEveryClassFilesHold)
{
    (void)vfuzz::readZub({}); // registers the classes
    const std::string dictionary = readBytes(fs::path(FUZZ_DICTIONARY_DIR) / "zub.dict");
    ASSERT_FALSE(dictionary.empty());
    for (int i = 0; i < Qel::Core::zuMetaObject::getRegisteredTypeCount(); ++i) {
        const std::string name = Qel::Core::zuMetaObject::getRegisteredType(i)->getName();
        EXPECT_NE(dictionary.find(name + "\"\n"), std::string::npos) << name;
    }
}

} // namespace
