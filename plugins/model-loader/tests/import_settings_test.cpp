// Importer settings: which options the file sets, the output name, the
// number conversion, the global options and the import progress.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "collada/ImporterSettings.h"
#include "collada/LoaderRules.h"
#include "import_fixture.h"

using namespace importtest;
using namespace collada;

namespace {

void writeFile(const QString& path, const char* text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(ImporterSettings, OnlyOptionsWithTheTypeBitAreReadAndTheOutputNameIsCleared)
{
    DefaultSettings defaults;
    QTemporaryDir dir;
    writeFile(dir.filePath(kUiSettingsFile), "[Morvane3dsExporter]\n"
                                             "Include_Normals = 0\n"        // type 3: read
                                             "Export_PC = 0\n"              // type 1: read
                                             "Remote_IP_Psx2 = 10.0.0.1\n"  // type 0: not read
                                             "ExportedFileName = out.zub\n" // type 2: not read
                                             "zuActor = 1\n");              // type 2: not read
    setUiOption(kExportedFileName, QStringLiteral("before.zub"));
    ASSERT_TRUE(loadUiOptions(dir.path()));
    EXPECT_EQ(uiOptionText(kIncludeNormals), "0");
    EXPECT_EQ(uiOptionText(21), "0");
    EXPECT_EQ(uiOptionText(kRemoteIpPsx2), ""); // the viewer's address replaces it: empty here
    EXPECT_EQ(uiOptionText(kExportedFileName), "");
    EXPECT_EQ(uiOptionText(57), "0");
    EXPECT_EQ(uiOptionText(kIncludeTextures), "1"); // not in the file: default
}

TEST(ImporterSettings, MissingFileOrSectionKeepsTheValues)
{
    DefaultSettings defaults;
    QTemporaryDir dir;
    setUiOption(kIncludeNormals, QStringLiteral("0"));
    EXPECT_FALSE(loadUiOptions(dir.path()));
    writeFile(dir.filePath(kUiSettingsFile), "[Other]\nInclude_Normals = 1\n");
    EXPECT_FALSE(loadUiOptions(dir.path()));
    EXPECT_EQ(uiOptionText(kIncludeNormals), "0");
}

TEST(ImporterSettings, NumbersAndBooleansOfText)
{
    DefaultSettings defaults;
    struct Case {
        const char* text;
        int number;
        bool flag;
    } cases[] = {{"1", 1, true},   {"0", 0, false}, {"yes", 0, false},  {"true", 0, false},
                 {"-3", -3, true}, {"", 0, false},  {"0x10", 0, false}, {" 7", 7, true}};
    for (const Case& c : cases) {
        setUiOption(kOptimizer, QString::fromLatin1(c.text));
        EXPECT_EQ(uiOptionInt(kOptimizer), c.number) << c.text;
        EXPECT_EQ(uiOptionBool(kOptimizer), c.flag) << c.text;
    }
}

TEST(ImporterSettings, GlobalOptionsComeFromTheirFileOnceOrTheDefault)
{
    QTemporaryDir dir;
    EXPECT_FALSE(loadGlobalOptions(dir.path()));
    EXPECT_EQ(readGlobalOption(2), 1); // "usePhysiqueOffset" default
    writeFile(dir.filePath(kGlobalSettingsFile), "[Morvane3dsExporter]\nreportIndividualExportErrors = 4\n");
    ASSERT_TRUE(loadGlobalOptions(dir.path()));
    QFile::remove(dir.filePath(kGlobalSettingsFile)); // read once: the values stay
    EXPECT_EQ(readGlobalOption(kReportIndividualExportErrors), 4);
    EXPECT_EQ(readGlobalOption(2), 0); // section present, key missing
    EXPECT_EQ(findGlobalOption(99).name, "ParameterNotFound");
    EXPECT_EQ(findGlobalOption(99).id, 7);
    loadGlobalOptions(QDir(QStringLiteral(MODEL_LOADER_SOURCE_DIR "/morvane")).path());
    EXPECT_EQ(readGlobalOption(kReportIndividualExportErrors), 0);
}

TEST(ImportProgress, OnlyRisingValuesAreForwardedAndEachBecomesTheLast)
{
    RecordedNotices notices;
    reportImportProgress(-1, notices);
    for (int p : {10, 5, 20, 20, 100}) reportImportProgress(p, notices);
    reportImportProgress(-1, notices); // a new import
    reportImportProgress(0, notices);
    EXPECT_EQ(notices.percents(kPhaseImporting), (std::vector<int>{10, 20, 100, 0}));
}

TEST(ImportProgress, CountElementsCountsEveryElementOnce)
{
    Document doc;
    ASSERT_NE(doc.parse(colladaText("<library_nodes><node id=\"a\"><node id=\"b\"/></node></library_nodes>")),
              nullptr)
        << doc.result;
    // COLLADA, asset, created, modified, library_nodes, two nodes.
    EXPECT_EQ(countElements(doc.root), 7);
    EXPECT_EQ(countElements(nullptr), 0);
}

} // namespace
