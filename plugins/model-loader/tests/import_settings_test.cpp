// Importer settings: which options the file sets, the output name, the
// number conversion, the global options and the import progress.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "collada/ImportNotices.h"
#include "collada/ImporterSettings.h"
#include "collada/LoaderRules.h"
#include "import_fixture.h"

using namespace importtest;
using namespace collada;

namespace {

// Checks how importer settings are read from text files in temporary folders, how bad values are
// refused, and how import progress and element counts are worked out. User interface options live
// in shared state that setUiOption and loadUiOptions change, so those tests start from a
// DefaultSettings object and read the result back by option number. Global options are instead
// read from their file at each use, either in the folder given to setGlobalSettingsFolder or in
// one passed straight to GlobalSettings::readFrom. The parsing rule behind them is tested alone
// with a table of texts. The last tests feed progress values and a small document to their
// functions and compare the outcome.
void writeFile(const QString& path, const char* text)
{
    // WriteOnly on its own truncates an existing file, so a second call for the same path replaces
    // the whole text. The tests that edit their settings file midway depend on this.
    QFile f(path);
    // A failed ASSERT returns from this helper alone; the calling test goes on and fails at its
    // own checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text ends at its null byte. The file is flushed and closed when f goes out of scope,
    // before the caller loads it.
    f.write(text);
}

TEST(ImporterSettings, OnlyOptionsWithTheTypeBitAreReadAndTheOutputNameIsCleared)
{
    DefaultSettings defaults;
    QTemporaryDir dir;
    // Types 3 and 1 have their lowest bit set, 0 and 2 do not, so the five keys cover both
    // outcomes with and without the second bit.
    writeFile(dir.filePath(kUiSettingsFile), "[Morvane3dsExporter]\n"
                                             "Include_Normals = 0\n"        // type 3: read
                                             "Export_PC = 0\n"              // type 1: read
                                             "Remote_IP_Psx2 = 10.0.0.1\n"  // type 0: not read
                                             "ExportedFileName = out.zub\n" // type 2: not read
                                             "zuActor = 1\n");              // type 2: not read
    // A text that is neither empty nor the file's out.zub: the empty result below then proves that
    // loading clears the name, not that it was never set.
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
    // The key is right but its section is foreign. Were the section name ignored, the option would
    // become 1 and the last check would fail.
    writeFile(dir.filePath(kUiSettingsFile), "[Other]\nInclude_Normals = 1\n");
    EXPECT_FALSE(loadUiOptions(dir.path()));
    EXPECT_EQ(uiOptionText(kIncludeNormals), "0");
}

TEST(ImporterSettings, NumbersAndBooleansOfText)
{
    DefaultSettings defaults;
    // In each row the flag is true exactly when the number is not 0, so -3 is true. Words such as
    // "yes" and "true" are no numbers and give 0 and false; "0x10" is not read as hexadecimal,
    // while a leading blank is accepted.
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

TEST(ImporterSettings, GlobalOptionsAreReadFromTheirFileAtEachUse)
{
    QTemporaryDir dir;
    // False because the folder holds no settings file yet. The folder is kept all the same: the
    // reads below find the file written there afterwards.
    EXPECT_FALSE(setGlobalSettingsFolder(dir.path()));
    EXPECT_EQ(readGlobalOption(2), 1); // "usePhysiqueOffset" default
    writeFile(dir.filePath(kGlobalSettingsFile), "[Morvane3dsExporter]\nreportIndividualExportErrors = 4\n");
    EXPECT_EQ(readGlobalOption(kReportIndividualExportErrors), 4);
    // The same option gave 1 while there was no file. Once the section exists, a key it lacks
    // reads as 0 instead of that default.
    EXPECT_EQ(readGlobalOption(2), 0); // section present, key missing
    // An edit counts from the next use on.
    writeFile(dir.filePath(kGlobalSettingsFile), "[Morvane3dsExporter]\nreportIndividualExportErrors = true\n"
                                                 "maxSceneNodes = 7\n");
    // The word "true" counts as 1 for a global option, unlike in the text of a user interface
    // option, where uiOptionInt gives 0.
    EXPECT_EQ(readGlobalOption(kReportIndividualExportErrors), 1);
    EXPECT_EQ(GlobalSettings::read().maxSceneNodes(), 7);
    // With the file gone, neither the 1 nor the limit of 7 read from it may linger.
    QFile::remove(dir.filePath(kGlobalSettingsFile));
    EXPECT_EQ(readGlobalOption(kReportIndividualExportErrors), 0);
    EXPECT_EQ(GlobalSettings::read().maxSceneNodes(), kDefaultMaxSceneNodes);
    // An unknown number yields a placeholder entry, not a failure. Its id is 7 and not the 99
    // asked for, so it is recognised by its name.
    EXPECT_EQ(findGlobalOption(99).name, "ParameterNotFound");
    EXPECT_EQ(findGlobalOption(99).id, 7);
    // MODEL_LOADER_SOURCE_DIR must expand to a string literal, since it is joined with "/morvane"
    // at compile time.
    EXPECT_TRUE(setGlobalSettingsFolder(QDir(QStringLiteral(MODEL_LOADER_SOURCE_DIR "/morvane")).path()));
    EXPECT_EQ(readGlobalOption(kReportIndividualExportErrors), 0);
    EXPECT_TRUE(GlobalSettings::read().warnings().isEmpty()) << "the plug-in's own file holds no mistake";
    // The folder outlives this test, so it is reset for the tests that follow. The checks above
    // are EXPECTs, which let the test reach this line even when one fails.
    setGlobalSettingsFolder(QString());
}

// ---- the text of a setting ---------------------------------------------------------------------

struct SettingCase {
    // Does double duty: it becomes the suffix of the test's name, so it must be unique and hold
    // just letters, digits and underscores, and its beginning selects the rule.
    const char* name;
    const char* text;
    // For a refused text this is the rule's default, 250000 or 512, and not the number that was
    // written.
    qint64 value;
    const char* refusal; // empty when taken
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettingCase; without it a failure would print the raw bytes of the case.
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class SettingText : public ::testing::TestWithParam<SettingCase> {};

// The values are the least, the most and the default, then the unit. With a null unit a refusal
// ends at "is not a whole number"; with "MiB" it goes on with "of MiB".
constexpr SettingRule kCountRule{"count", 1, 2147483647, 250000, nullptr};
constexpr SettingRule kMiBRule{"size", 1, 1024, 512, "MiB"};

TEST_P(SettingText, IsAWholeNumberInItsRangeOrRefusedWithTheReason)
{
    const SettingCase& c = GetParam();
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // prefix test: "mib_zero" takes kMiBRule, "count_zero" takes kCountRule.
    const SettingRule& rule = std::string(c.name).rfind("mib", 0) == 0 ? kMiBRule : kCountRule;
    const ParsedSetting parsed = parseSetting(QString::fromUtf8(c.text), rule);
    EXPECT_EQ(parsed.value, c.value);
    EXPECT_EQ(parsed.refusal.toStdString(), c.refusal);
}

// The rows sit on the edges of the ranges: 2147483647 is taken, 2147483648 refused. Numbers too
// long for 64 bits must still be reported as above or below the range, not as malformed, and
// "0.0001" must be refused rather than rounded to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingText,
    ::testing::Values(
        SettingCase{"count_plain", "300000", 300000, ""},
        SettingCase{"count_blanks_and_sign", " +12 ", 12, ""}, SettingCase{"count_least", "1", 1, ""},
        SettingCase{"count_most", "2147483647", 2147483647, ""},
        SettingCase{"count_above_int", "2147483648", 250000, "is above the most allowed, 2147483647"},
        SettingCase{"count_beyond_64_bits", "99999999999999999999", 250000,
                    "is above the most allowed, 2147483647"},
        SettingCase{"count_far_below", "-99999999999999999999", 250000, "is below the least allowed, 1"},
        SettingCase{"count_zero", "0", 250000, "is below the least allowed, 1"},
        SettingCase{"count_fraction", "2.5", 250000, "is not a whole number"},
        SettingCase{"mib_negative", "-5", 512, "is below the least allowed, 1"},
        SettingCase{"mib_zero", "0", 512, "is below the least allowed, 1"},
        SettingCase{"mib_nan", "nan", 512, "is not a whole number of MiB"},
        SettingCase{"mib_word", "lots", 512, "is not a whole number of MiB"},
        SettingCase{"mib_with_unit", "100 MiB", 512, "is not a whole number of MiB"},
        SettingCase{"mib_empty", "", 512, "is empty"},
        SettingCase{"mib_tiny_fraction", "0.0001", 512, "is not a whole number of MiB"},
        SettingCase{"mib_hex", "0x10", 512, "is not a whole number of MiB"},
        SettingCase{"mib_sign_alone", "-", 512, "is not a whole number of MiB"},
        SettingCase{"mib_above", "1025", 512, "is above the most allowed, 1024"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each value refused and each key that is not a setting gives one line
// naming the file, the key, the value and what is used instead.
TEST(ImporterSettings, RefusedValuesAndUnknownKeysAreNamedWithWhatIsUsedInstead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(kGlobalSettingsFile);
    // Six lines are wrong, each in its own way, and the last one is valid, to show that a refused
    // line does not stop the reading of those after it.
    writeFile(file, "stray = 1\n"
                    "[Morvane3dsExporter]\n"
                    "maxTextureMiB = 100 MiB\n"
                    "maxDiskCacheFileMiB = 0.0001\n"
                    "maxSceneNodes = 2147483648\n"
                    "maxTexureMiB = 64\n"
                    "reportIndividualExportErrors = often\n"
                    "usePhysiqueOffset = 0\n");
    // The folder is passed in directly, so the shared folder setting is not touched and needs no
    // reset.
    const GlobalSettings read = GlobalSettings::readFrom(dir.path());
    EXPECT_EQ(read.value(kMaxTextureMiBRule), 512);
    // One MiB is 2^20 bytes, so the default of 256 comes out as 268435456.
    EXPECT_EQ(read.maxDiskCacheFileBytes(), std::size_t(256) << 20);
    EXPECT_EQ(read.maxSceneNodes(), kDefaultMaxSceneNodes);
    EXPECT_EQ(read.option(kReportIndividualExportErrors), 0);
    // The default is 1, so this 0 can only come from the file.
    EXPECT_EQ(read.option(2), 0);
    const QStringList expected{
        file + ": the key \"stray\" stands outside the section [Morvane3dsExporter]; it is ignored.",
        file + ": maxTextureMiB = \"100 MiB\" is not a whole number of MiB; 512 is used instead.",
        file + ": maxDiskCacheFileMiB = \"0.0001\" is not a whole number of MiB; 256 is used instead.",
        file +
            ": maxSceneNodes = \"2147483648\" is above the most allowed, 2147483647; 250000 is used instead.",
        file + ": the key \"maxTexureMiB\" is not a setting of this file; it is ignored.",
        file + ": reportIndividualExportErrors = \"often\" is not a whole number; 0 is used instead.",
    };
    // The whole list is compared: an extra warning or another order than that of the lines in the
    // file fails the test.
    EXPECT_EQ(read.warnings(), expected);

    writeFile(file, "[Morvane3dsExporter]\nMAXTEXTUREMIB = 3\nmaxDiskCacheFileMiB = 9\nmaxModelMiB = 5\n");
    const GlobalSettings fitting = GlobalSettings::readFrom(dir.path());
    EXPECT_TRUE(fitting.warnings().isEmpty()) << fitting.warnings().join('\n').toStdString();
    EXPECT_EQ(fitting.maxTextureBytes(), std::size_t(3) << 20) << "keys compare without regard to case";
    EXPECT_EQ(fitting.maxDiskCacheFileBytes(), std::size_t(9) << 20);
    EXPECT_EQ(fitting.maxModelBytes(), std::size_t(5) << 20);
    // An object made without readFrom holds the defaults, here 1024 MiB and not the 5 read just
    // before.
    EXPECT_EQ(GlobalSettings().maxModelBytes(), std::size_t(1024) << 20);
}

// A settings file that is no file a reader can read to its end (a folder, a
// link to a device) is named with why, and the defaults are used: the load
// goes on at once.
TEST(ImporterSettings, ASettingsFileThatIsAFolderOrADeviceIsNamedAndTheDefaultsAreUsed)
{
    struct Case {
        const char* name;
        // Puts something other than a regular file at the path where the settings are expected.
        std::function<void(const QString&)> make;
        const char* why;
    };
    // Reading /dev/zero never reaches an end, so a reader that did not check what the link points
    // to would hang here. QFile::link takes the target first and the name of the link second.
    const Case cases[] = {
        {"folder", [](const QString& file) { QDir().mkpath(file); }, "Is a directory"},
        {"link to a device", [](const QString& file) { QFile::link("/dev/zero", file); },
         "Is a device, not a file"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, as both create their entry under the same name.
        QTemporaryDir dir;
        const QString file = dir.filePath(kGlobalSettingsFile);
        c.make(file);
        const GlobalSettings read = GlobalSettings::readFrom(dir.path());
        EXPECT_EQ(read.warnings(), QStringList{file + ": " + c.why + "; the defaults are used."}) << c.name;
        EXPECT_EQ(read.maxModelBytes(), std::size_t(1024) << 20) << c.name;
    }
}

TEST(ImporterSettings, AKeyThatIsNoUserInterfaceOptionIsNamedInAWarning)
{
    DefaultSettings defaults;
    QTemporaryDir dir;
    // The misspelt key stands before the right one: it must be reported and skipped, and
    // Include_Normals still read as 0.
    writeFile(dir.filePath(kUiSettingsFile),
              "[Morvane3dsExporter]\nInclude_Normal = 0\nInclude_Normals = 0\n");
    RecordedNotices notices;
    {
        RoutedReports routed(notices);
        ASSERT_TRUE(loadUiOptions(dir.path()));
    }
    // An ASSERT, because the lines below index the first element, which an empty list does not
    // have.
    ASSERT_EQ(notices.failures.size(), 1u);
    EXPECT_EQ(notices.failures[0].code, 1);
    EXPECT_EQ(notices.failures[0].message, (dir.filePath(kUiSettingsFile) +
                                            ": the key \"Include_Normal\" is not a setting of this file; it "
                                            "is ignored.")
                                               .toStdString());
    EXPECT_EQ(uiOptionText(kIncludeNormals), "0");
}

TEST(ImportProgress, OnlyRisingValuesAreForwardedAndEachBecomesTheLast)
{
    RecordedNotices notices;
    // The last value is kept between calls, so -1 first forgets what an earlier import left
    // behind.
    reportImportProgress(-1, notices);
    // 10 is forwarded, 5 is lower and dropped, 20 is forwarded once and its repeat dropped, then
    // 100 passes.
    for (int p : {10, 5, 20, 20, 100}) reportImportProgress(p, notices);
    reportImportProgress(-1, notices); // a new import
    // After the reset even 0 counts as rising. The -1 itself does not appear among the forwarded
    // values.
    reportImportProgress(0, notices);
    EXPECT_EQ(notices.percents(kPhaseImporting), (std::vector<int>{10, 20, 100, 0}));
}

TEST(ImportProgress, CountElementsCountsEveryElementOnce)
{
    Document doc;
    // Node b lies inside node a, so the count has to go down through the levels and not just along
    // the children of the root.
    ASSERT_NE(doc.parse(colladaText("<library_nodes><node id=\"a\"><node id=\"b\"/></node></library_nodes>")),
              nullptr)
        << doc.result;
    // COLLADA, asset, created, modified, library_nodes, two nodes.
    EXPECT_EQ(countElements(doc.root), 7);
    // A missing root counts as no elements, so a caller need not test for null first.
    EXPECT_EQ(countElements(nullptr), 0);
}

} // namespace
