// The .ini registry and reports.
#include "test_classes.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

using namespace Qel::Core;

namespace {
// The text mixes good lines with traps: a key before any section, an empty list item, quoted
// padding, a line without an equals sign and a header without its bracket. The bad header does not
// end the current section, so count still belongs to render.
const char* kSettings = "; engine settings\n"
                        "topLevel = 1\n"
                        "[Shaders]\n"
                        "shaderFilePath = shaders/desc\n"
                        "implementations = a.asd, b.asd ,, c.asd\n"
                        "[render]\n"
                        "maxLightStateCount = 64\n"
                        "use3PassGlossMap = yes\n"
                        "ratio = 0.75\n"
                        "label = \"  padded  \"\n"
                        "broken line without equals\n"
                        "[unclosed\n"
                        "count = twelve\n";
}

TEST(Registry, SectionsKeysAndTypedValuesWithDefaults)
{
    tc::ReportCatcher reports;
    zuRegistry r;
    ASSERT_TRUE(r.loadFromText(kSettings));
    EXPECT_EQ(reports.count, 2); // the two malformed lines
    // Section names ignore case: [render] in the text fills the predefined Render section, which
    // is index 7 in the reads below.
    EXPECT_EQ(r.findSection("Render"), zuRegistry::kSectionRender);
    EXPECT_STREQ(zuRegistry::getPredefinedSectionName(7), "Render");
    int shaders = r.findSection("SHADERS");
    // Sections that are not predefined get indices after the predefined ones.
    ASSERT_GE(shaders, zuRegistry::kPredefinedCount);
    EXPECT_EQ(r.findSection("nothing"), -1);

    // The start value differs from both 64 and 256, so each read below visibly writes to it.
    int i = -5;
    EXPECT_TRUE(r.getValue(7, "maxlightstatecount", i, 256));
    EXPECT_EQ(i, 64);
    // A missing key returns false but still stores the default.
    EXPECT_FALSE(r.getValue(7, "missing", i, 256));
    EXPECT_EQ(i, 256);
    // The result tells whether the key exists, not whether its text could be read, so this returns
    // true and stores the default 3.
    EXPECT_TRUE(r.getValue(7, "count", i, 3)); // there, but not a number
    EXPECT_EQ(i, 3);
    bool b = false;
    EXPECT_TRUE(r.getValue(7, "use3PassGlossMap", b, false));
    EXPECT_TRUE(b);
    // b is true from the read above, so the false that follows must come from the default.
    EXPECT_FALSE(r.getValue(7, "disableBumpDotProduct", b, false));
    EXPECT_FALSE(b);
    float f = 0;
    EXPECT_TRUE(r.getValue(7, "ratio", f, 1.f));
    EXPECT_FLOAT_EQ(f, 0.75f);
    std::string s;
    EXPECT_TRUE(r.getValue(7, "label", s));
    // The quotes are removed, but the spaces inside them stay.
    EXPECT_EQ(s, "  padded  ");
    zuStringObj path;
    EXPECT_TRUE(r.getValue(shaders, "shaderFilePath", path, ""));
    EXPECT_STREQ(path.c_str(), "shaders/desc");
    zuSmartPointer<zuStringRefList> list = zuStringRefList::_instantiateRef();
    EXPECT_TRUE(r.getValue(shaders, "implementations", list.get()));
    // Splitting at the commas gives four pieces; each is trimmed and the empty one dropped, so
    // three remain and b.asd has index 1.
    ASSERT_EQ(list->getCount(), 3);
    EXPECT_STREQ(list->get(1).c_str(), "b.asd");
    // Keys that stand before the first header go to section 0.
    EXPECT_TRUE(r.getValue(0, "topLevel", i, 0));
    EXPECT_EQ(i, 1);
    // Section indices out of range behave like a missing key, so the -1 of a failed findSection
    // can be passed straight on.
    EXPECT_FALSE(r.getValue(-1, "topLevel", i, 9));
    EXPECT_FALSE(r.getValue(99, "topLevel", i, 9));
    EXPECT_EQ(i, 9);
}

// A reader of a script names the keys nobody looked up: every lookup marks
// the key it finds, a new value clears the mark.
TEST(Registry, LookupsMarkTheKeysTheyFind)
{
    zuRegistry r;
    ASSERT_TRUE(r.loadFromText("[pass]\nasked = 1\nprobed = 2\nnever = 3\n"));
    const int pass = r.findSection("pass");
    int i = 0;
    r.getValue(pass, "ASKED", i, 0);
    // Asking whether a key exists counts as a lookup too; this is the only thing that marks index
    // 1.
    EXPECT_TRUE(r.hasKey(pass, "probed"));
    r.getValue(pass, "absent", i, 0);
    // Looking up an absent key must not create it, so the section still has three keys.
    ASSERT_EQ(r.getKeyCount(pass), 3);
    EXPECT_TRUE(r.wasKeyRead(pass, 0));
    EXPECT_TRUE(r.wasKeyRead(pass, 1));
    EXPECT_FALSE(r.wasKeyRead(pass, 2));
    // Index 3 is one past the last key and reads as not marked.
    EXPECT_FALSE(r.wasKeyRead(pass, 3));
    r.setValue(pass, "asked", "4");
    EXPECT_FALSE(r.wasKeyRead(pass, 0));
    zuRegistry copy;
    copy.merge(r);
    // Key 1 is still marked in r, but merging carries over values without their marks.
    EXPECT_FALSE(copy.wasKeyRead(copy.findSection("pass"), 1));
}

// The texts each typed read takes; anything else leaves the value as it was.
TEST(Registry, TypedTextsFitOrAreRefused)
{
    struct Case {
        const char* text;
        bool isInt, isBool, isNumber;
    };
    // Integers may be decimal, hexadecimal or the word true. Trailing text refuses the whole
    // value, as in "12 apples". 99999999999 is above 2147483647, the largest 32-bit int, so it
    // fails as an int but passes as a number.
    const Case cases[] = {
        {"12", true, true, true},   {"0x10", true, true, true},         {"true", true, true, false},
        {"on", false, true, false}, {"2.5", false, false, true},        {"lots", false, false, false},
        {"", false, false, false},  {"12 apples", false, false, false}, {"99999999999", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No text in the table stands for -7, so a refused read that wrote anything would show.
        int i = -7;
        bool b = false;
        double d = -7;
        EXPECT_EQ(zuRegistry::parseInt(c.text, i), c.isInt);
        EXPECT_EQ(zuRegistry::parseBool(c.text, b), c.isBool);
        EXPECT_EQ(zuRegistry::parseNumber(c.text, d), c.isNumber);
        if (!c.isInt) {
            EXPECT_EQ(i, -7);
        }
        if (!c.isNumber) {
            EXPECT_EQ(d, -7);
        }
    }
}

TEST(Registry, LoadFromFileMergeAndSave)
{
    auto dir = std::filesystem::temp_directory_path() / "zucore_registry_test";
    std::filesystem::create_directories(dir);
    auto file = dir / "Morvane.ini";
    // The stream is a temporary: it is closed at the end of this statement, so the text is on disk
    // before load opens the file.
    std::ofstream(file) << "[OPTIMIZE]\nstats = 1\noptimizationCount = 2\n";
    zuRegistry r;
    EXPECT_FALSE(r.load((dir / "missing.ini").c_str()));
    // The prefix goes in front of every section name read, so [OPTIMIZE] becomes pc.OPTIMIZE.
    ASSERT_TRUE(r.load(file.c_str(), "pc."));
    int n = 0;
    EXPECT_TRUE(r.getValue(r.findSection("pc.OPTIMIZE"), "optimizationCount", n, 0));
    EXPECT_EQ(n, 2);

    zuRegistry other;
    other.loadFromText("[pc.OPTIMIZE]\nstats = 0\n[Importer]\nwarnOnJointGraphs = true\n");
    // Values from the other registry win, so stats goes from 1 to 0. New sections are added, and
    // keys only r has, such as optimizationCount, stay.
    r.merge(other);
    EXPECT_TRUE(r.getValue(r.findSection("pc.optimize"), "stats", n, 5));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(r.hasKey(r.findSection("Importer"), "warnOnJointGraphs"));

    auto saved = dir / "saved.ini";
    ASSERT_TRUE(r.save(saved.c_str()));
    zuRegistry back;
    // The saved names already contain the prefix, so this load passes none.
    ASSERT_TRUE(back.load(saved.c_str()));
    EXPECT_TRUE(back.getValue(back.findSection("pc.OPTIMIZE"), "optimizationCount", n, 0));
    EXPECT_EQ(n, 2);

    ZezCore::setMorvanePath(dir.c_str());
    // The settings are loaded by bare name from the path set above, so the file has to be there
    // first. Overwriting keeps a leftover from an aborted run from throwing.
    std::filesystem::copy_file(file, dir / "Global.ini", std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(ZezCore::loadSettings("Global.ini"));
    EXPECT_TRUE(
        ZezCore::getGlobalRegistry()->hasKey(ZezCore::getGlobalRegistry()->findSection("OPTIMIZE"), "stats"));
    std::filesystem::remove_all(dir);
}

namespace {
// Silencing goes by call site, so repeated reports must come from one place in the source; three
// calls written out would be three sites.
int reportFromOneSite() { return zuReportWarning("site %d", 1); }
} // namespace

TEST(Reports, AnswerTwoSilencesOnlyThatCallSite)
{
    tc::ReportCatcher reports(2);
    reportFromOneSite();
    reportFromOneSite();
    reportFromOneSite();
    // The first report is answered with 2, which silences the site, so the next two never reach
    // the handler.
    EXPECT_EQ(reports.count, 1);
    EXPECT_EQ(reports.last, "site 1");
    zuReportError("another site %s", "x");
    EXPECT_EQ(reports.count, 2);
    EXPECT_EQ(reports.last, "another site x");
    // A new answer does not wake a silenced site, because its reports no longer get as far as the
    // handler.
    tc::ReportCatcher::answer = 0;
    reportFromOneSite();
    EXPECT_EQ(reports.count, 2); // silenced for the rest of the run
    // Answer 1 asks for a debugger break: without a debugger the run goes on.
    tc::ReportCatcher::answer = 1;
    // The handler's answer is also the return value of the report call.
    EXPECT_EQ(zuReportWarning("break here"), 1);
    EXPECT_EQ(reports.count, 3);
}

TEST(Reports, HandlerCanBeReplacedAndLevelFilters)
{
    zuReportHandler before = zuGetReportHandler();
    {
        // The catcher installs its handler when built and puts the earlier one back when the block
        // ends, as the check after the block confirms.
        tc::ReportCatcher reports;
        EXPECT_EQ(zuGetReportHandler(), &tc::ReportCatcher::handler);
        zuSetReportLevel(kReportError);
        zuReportWarning("dropped");
        zuReportError("kept");
        // The level outlasts the test, so it is set back to let warnings through for the tests
        // that follow.
        zuSetReportLevel(kReportWarning);
        EXPECT_EQ(reports.count, 1);
        EXPECT_EQ(reports.last, "kept");
    }
    EXPECT_EQ(zuGetReportHandler(), before);
    // Null does not switch reports off; it brings back the default handler.
    zuSetReportHandler(nullptr);
    EXPECT_EQ(zuGetReportHandler(), zuGetDefaultReportHandler());
}

namespace {
std::vector<std::string> threadReports;
int threadHandler(int, const char* message)
{
    threadReports.emplace_back(message);
    return 0;
}
} // namespace

TEST(Reports, ThreadHandlerTakesOnlyItsOwnThreadsReports)
{
    tc::ReportCatcher process;
    threadReports.clear();
    // The call returns the thread's earlier handler, null here because none was set.
    EXPECT_EQ(zuSetThreadReportHandler(&threadHandler), nullptr);
    zuReportWarning("mine");
    // The handler set above belongs to the test's thread, so a report from the new thread goes to
    // the process-wide catcher.
    std::thread other([] { zuReportWarning("other thread"); });
    // Joining first makes sure the other thread's report is counted before process is read.
    other.join();
    EXPECT_EQ(zuSetThreadReportHandler(nullptr), &threadHandler);
    zuReportWarning("after");
    EXPECT_EQ(threadReports, std::vector<std::string>{"mine"});
    // The two are "other thread" and "after"; "mine" was taken by the thread handler and not
    // passed on.
    EXPECT_EQ(process.count, 2);
    EXPECT_EQ(process.last, "after");
}
