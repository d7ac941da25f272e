/*
 * Checks how the master settings file is read, refused and reported, and how the one shared
 * configuration object hands out its results. The fixture points the process-wide resource folder,
 * user settings file and prompt at temporary ones, and the tests write an edited copy of a sample
 * file there. Parsing rules are tested through the static reader, which returns fresh contents at
 * each call. Tests of selection, change flags, saved switches and ownership go through the
 * singleton instead, so the file must be written before its first use in a test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "cpl/util/registry.h"
#include "nuvra/system.h"
#include "nuvra/version.h"
#include "volantra/MasterConfig.h"
#include "volantra/UserPrompt.h"

using namespace nuvra::volantra;

namespace {

// Stands in for the dialogs and keeps "caption|text". Both kinds of message go into one list, so
// its size counts whatever the user would have been shown.
struct RecordingPrompt : UserPrompt {
    void critical(const QString& caption, const QString& text) override
    {
        shown.append(caption + "|" + text);
    }
    void warning(const QString& caption, const QString& text) override { shown.append(caption + "|" + text); }
    QStringList shown;
};

// The expectation does not stop the test: if the sample can't be opened, an empty text comes back
// and the edits made to it then fail too.
QByteArray sample()
{
    QFile f(QStringLiteral(VOLANTRA_TEST_DATA "/volantra.ini"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Gives each test its own folder and settings file. What SetUp sets is process-wide, so TearDown
// has to take all of it back before the folder and the prompt, both members here, are destroyed.
class MasterConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resources = dir.path() + "/resources";
        // Only the folder is made. Until a test writes the file, the master configuration is
        // missing, which some tests rely on.
        QDir().mkpath(resources + "/volantra");
        nuvra::System::setResourceDirectory(resources);
        settingsFile = dir.path() + "/user.ini";
        VersionInfo::setUserSettingsFile(settingsFile);
        setUserPrompt(&prompt);
    }
    void TearDown() override
    {
        // Goes first: deleting the object saves its switches to the user settings, and that must
        // still reach the temporary file.
        MasterConfig::DeleteSingleton();
        setUserPrompt(nullptr);
        VersionInfo::setUserSettingsFile(QString());
        nuvra::System::setResourceDirectory(QString());
    }

    QString iniPath() const { return resources + "/volantra/volantra.ini"; }
    // Replaces the whole file, so a test can write one case after another.
    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The sample with each (from, to) replacement applied once.
    void writeSample(std::initializer_list<std::pair<const char*, const char*>> edits)
    {
        QByteArray text = sample();
        for (const auto& [from, to] : edits) {
            // Reports an edit whose text is not in the sample, which would otherwise test
            // something else than intended. Edits run in order, each on the result of those before
            // it, and change the first occurrence.
            EXPECT_TRUE(text.contains(from)) << from;
            text.replace(text.indexOf(from), int(qstrlen(from)), to);
        }
        writeIni(text);
    }
    void writeUserSetting(const QString& key, const QVariant& value)
    {
        // The settings object is local, so its destructor has written the file by the time the
        // function returns and a configuration created later reads the new value.
        QSettings s(settingsFile, QSettings::IniFormat);
        s.setValue(key, value);
    }

    QTemporaryDir dir;
    QString resources;
    QString settingsFile;
    RecordingPrompt prompt;
};

TEST_F(MasterConfigTest, ReadsTheSampleWithUnitsPathsAndDefaults)
{
    writeSample({});
    MasterConfig* mc = MasterConfig::GetSingleton();
    // A second call gives the same object and does not read the file again into another one.
    EXPECT_EQ(MasterConfig::GetSingleton(), mc);
    ASSERT_TRUE(mc->valid());

    EXPECT_EQ(mc->aileronSensitivity(), 0.5);
    EXPECT_EQ(mc->elevatorSensitivity(), 0.4);
    EXPECT_EQ(mc->crashTimeThreshold(), 2);
    EXPECT_EQ(mc->aglLimit(), 3000);
    EXPECT_EQ(mc->dt(), 0.01);
    EXPECT_EQ(mc->vAngleMin(), -60);
    EXPECT_EQ(mc->vAngleMax(), 30);
    EXPECT_EQ(mc->keyboardShortcutsUrl(), "http://example.invalid/shortcuts");
    EXPECT_EQ(mc->defaultLocation(), 1);

    const auto& locations = mc->takeoffLocations();
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(locations[0].code, "KSFO");
    EXPECT_EQ(locations[0].airportName, "San Francisco International");
    EXPECT_EQ(locations[0].runway, "28R");
    // The file holds degrees and the results are radians: a heading of 298 becomes about 5.2011.
    // The tolerance of 1e-15 leaves room for hardly more than one rounding step of a double of
    // that size.
    const double deg = M_PI / 180;
    EXPECT_NEAR(locations[0].start.latitude, 37.6188 * deg, 1e-15);
    EXPECT_NEAR(locations[0].start.longitude, -122.3754 * deg, 1e-15);
    EXPECT_NEAR(locations[0].start.heading, 298 * deg, 1e-15);
    EXPECT_NEAR(locations[1].start.latitude, 49.0097 * deg, 1e-15);

    // The start position is the default location's.
    ASSERT_NE(mc->startPosition(), nullptr);
    // The kind has to be checked before the cast below, since static_cast does not check the type
    // itself.
    ASSERT_EQ(mc->startPosition()->kind(), 0);
    const auto* start = static_cast<const PositionHeading*>(mc->startPosition());
    // Locations are counted from 0, so default_location = 1 means the second one.
    EXPECT_EQ(start->latitude, locations[1].start.latitude);
    EXPECT_EQ(start->heading, locations[1].start.heading);

    // The default configuration's files are current, but no name is selected.
    const QString folder = resources + "/volantra/";
    EXPECT_EQ(mc->currentName(), "");
    EXPECT_EQ(mc->currentFiles().aircraftFile, folder + "sr22/sr22.ini");
    EXPECT_EQ(mc->currentFiles().environmentFile, folder + "earth.ini");
    EXPECT_EQ(mc->currentFiles().hudLayoutFile, folder + "sr22/hud.ini");
    EXPECT_EQ(mc->currentFiles().keyboardFile, folder + "keyboard.ini");
    EXPECT_EQ(mc->currentFiles().controllerFolder, folder + "controllers");
    EXPECT_EQ(mc->currentFiles().defaultControllerFile, folder + "controllers/default.ini");
    EXPECT_EQ(mc->configurations().size(), 2u);

    // take() returns the flag and clears it, so one change is seen once: true, then false.
    EXPECT_TRUE(mc->configurationChanged.take());
    EXPECT_FALSE(mc->configurationChanged.take());
    EXPECT_TRUE(mc->initialStateChanged.take());
    EXPECT_FALSE(mc->loadErrorPending.take());
    // With no load error pending this must show nothing.
    mc->reportLoadError();
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST_F(MasterConfigTest, SelectConfiguration)
{
    writeSample({});
    MasterConfig* mc = MasterConfig::GetSingleton();
    // Loading raised both flags. They are taken here so that the checks below see just what a
    // selection raises.
    mc->configurationChanged.take();
    mc->initialStateChanged.take();

    // An unknown name is refused without any effect: the current name stays and no change is
    // announced.
    EXPECT_FALSE(mc->selectConfiguration("B52"));
    EXPECT_EQ(mc->currentName(), "");
    EXPECT_FALSE(mc->configurationChanged.take());

    EXPECT_TRUE(mc->selectConfiguration("F16"));
    EXPECT_EQ(mc->currentName(), "F16");
    EXPECT_EQ(mc->currentFiles().aircraftFile, resources + "/volantra/f16/f16.ini");
    EXPECT_TRUE(mc->configurationChanged.take());
    // A selection also announces a new initial state, not just new files.
    EXPECT_TRUE(mc->initialStateChanged.take());

    EXPECT_TRUE(mc->selectConfiguration("SR22"));
    EXPECT_EQ(mc->currentName(), "SR22");
    EXPECT_EQ(mc->currentFiles().hudLayoutFile, resources + "/volantra/sr22/hud.ini");
}

// Runs one edit of the sample after another through the reader and compares validity and the full
// message. Problems found while parsing start with file and line; those found when a value is
// checked name the key.
TEST_F(MasterConfigTest, ValidityRulesAndTheirMessages)
{
    struct Case {
        const char* what;
        std::initializer_list<std::pair<const char*, const char*>> edits;
        const char* error; // "" when the file is valid; F stands for the file's path
    };
    // Writing "[] unused = [" empties a list and hands its old elements to another key, which
    // keeps the brackets balanced. Takeoff groups have 6 elements, so the tenth lies in the second
    // group: a string there drops that group and leaves one location. Default 1 is then out of
    // range, while default 0 is valid. In the same way a number in the second configuration drops
    // SR22, and the default name is no longer found. The edits add no lines, so the line numbers
    // stay those of the sample.
    const Case cases[] = {
        {"empty takeoff list",
         {{"takeoff_locations = [", "takeoff_locations = [] unused = ["}},
         "key takeoff_locations (line 13 in F): should hold at least one takeoff location"},
        {"default location at the count",
         {{"default_location = 1", "default_location = 2"}},
         "key default_location (line 10 in F): should be below the number of takeoff locations (2)"},
        {"default location not an integer",
         {{"default_location = 1", "default_location = 1.5"}},
         "default_location (line 10 in F): should be an integer"},
        {"tenth element a string, default 1",
         {{"49.0097", "'north'"}},
         "key default_location (line 10 in F): should be below the number of takeoff locations (1)"},
        {"tenth element a string, default 0",
         {{"49.0097", "'north'"}, {"default_location = 1", "default_location = 0"}},
         ""},
        {"takeoff list not in sixes",
         {{"'28R' 37.6188", "'28R' 'extra' 37.6188"}},
         "key takeoff_locations (line 13 in F): should have a multiple of 6 elements"},
        {"thirteen configuration elements",
         {{"SR22 'sr22/sr22.ini'", "'x' SR22 'sr22/sr22.ini'"}},
         "key configurations (line 18 in F): should have a multiple of 7 elements"},
        {"second configuration has a number",
         {{"SR22 'sr22/sr22.ini'", "SR22 42"}},
         "key default_configuration (line 11 in F): should name one of the configurations"},
        {"no configurations",
         {{"configurations = [", "configurations = [] unused = ["}},
         "key configurations (line 18 in F): should hold at least one configuration"},
        {"unknown default configuration",
         {{"default_configuration = SR22", "default_configuration = B52"}},
         "key default_configuration (line 11 in F): should name one of the configurations"},
        {"key given twice", {{"VAngleMin = -60", "VAngleMin = -60 dt = 0.02"}}, "dt redefined (line 6 in F)"},
        {"zero step", {{"dt = 0.01", "dt = 0"}}, "key dt (line 6 in F): should be > 0"},
        {"tiny step", {{"dt = 0.01", "dt = 1e-7"}}, "key dt (line 6 in F): should be >= 0.0001"},
        {"missing key", {{"agl_limit = 3000", ""}}, "key agl_limit: not defined"},
        {"url not a string",
         {{"'http://example.invalid/shortcuts'", "[1]"}},
         "keyboard_shortcuts_url (line 9 in F): should be a string"},
        {"syntax error", {{"'LFPG'", "\"LFPG\""}}, "F:15: unknown input character: \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from the untouched sample, so the edits of earlier cases don't add up.
        writeSample(c.edits);
        const MasterConfigContents contents = MasterConfig::readMasterConfigFile();
        // An empty expected message is the mark of a valid file.
        EXPECT_EQ(contents.valid, *c.error == 0);
        // F is replaced together with the bracket or colon after it, so a capital F elsewhere in a
        // message would stay as it is.
        EXPECT_EQ(
            contents.error.toStdString(),
            QString(c.error).replace("F)", iniPath() + ")").replace("F:", iniPath() + ":").toStdString());
    }
}

// Every way the master file is refused says which file, where in it (the
// line, or the key) and why.
struct MasterFileRefusal {
    const char* name;
    // Makes the file at the path given (from the sample where it edits it).
    std::function<void(MasterConfigTest&, const QString&)> make;
    const char* error; // @ stands for the file's path
};

// Shows the case's name in failure messages instead of a dump of its bytes.
void PrintTo(const MasterFileRefusal& c, std::ostream* os) { *os << c.name; }

class MasterFileRefusals : public MasterConfigTest, public ::testing::WithParamInterface<MasterFileRefusal> {
public:
    // writeSample is protected in the fixture. The functions that make the files are not members,
    // so they need this public way in.
    void editSample(std::initializer_list<std::pair<const char*, const char*>> edits) { writeSample(edits); }
};

// Returns a function that applies one edit. It owns the replacement as a string, because one case
// builds two million characters at run time, but keeps just the pointer for the text to find,
// which therefore has to be a literal. The cast holds because the test that calls it passes
// itself, a MasterFileRefusals.
auto edited(const char* from, std::string to)
{
    return [from, to](MasterConfigTest& t, const QString&) {
        static_cast<MasterFileRefusals&>(t).editSample({{from, to.c_str()}});
    };
}

TEST_P(MasterFileRefusals, SayWhichFileWhereAndWhy)
{
    // Runs inside the test, after SetUp, so nothing exists yet at the path. An assertion that
    // fails in the maker leaves only the maker.
    GetParam().make(*this, iniPath());
    const MasterConfigContents contents = MasterConfig::readMasterConfigFile();
    EXPECT_FALSE(contents.valid);
    EXPECT_EQ(contents.error.toStdString(), QString(GetParam().error).replace("@", iniPath()).toStdString());
}

// Shows at which stage a value is refused. 1e-9 is a readable number, so the range check names the
// key; 1e999 does not fit a double and fails while reading, with file and line. 1e20 is a number
// but above the largest int, 2147483647, printed as 2.14748e+09. The nested brackets go on a line
// of their own and must end at the depth limit of 256 rather than use up the stack.
INSTANTIATE_TEST_SUITE_P(
    MasterFile, MasterFileRefusals,
    ::testing::Values(
        MasterFileRefusal{"step_too_small", edited("dt = 0.01", "dt = 1e-9"),
                          "key dt (line 6 in @): should be >= 0.0001"},
        MasterFileRefusal{"step_beyond_a_number", edited("dt = 0.01", "dt = 1e999"),
                          "@:6: error reading floating point value"},
        MasterFileRefusal{"location_beyond_a_whole_number",
                          edited("default_location = 1", "default_location = 1e20"),
                          "default_location (line 10 in @): should be between 0 and 2.14748e+09"},
        MasterFileRefusal{"brackets_nested_a_million_deep",
                          edited("agl_limit = 3000", "agl_limit = 3000\nnest = " + std::string(1000000, '[') +
                                                         std::string(1000000, ']')),
                          "@:6: lists and expressions nested more than 256 deep"},
        MasterFileRefusal{"string_not_closed", edited("'LFPG'", "'LFPG"), "@:15: unterminated string"},
        MasterFileRefusal{"other_quote", edited("'LFPG'", "\"LFPG\""), "@:15: unknown input character: \""},
        MasterFileRefusal{"a_named_pipe",
                          [](MasterConfigTest&, const QString& path) {
                              // Opening a pipe for reading normally waits for a writer, and there
                              // is none here. The reader has to refuse it by its kind, or the test
                              // would hang.
                              ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                          },
                          "couldn't open @ for reading:\n@: Is a named pipe, not a file"},
        MasterFileRefusal{"a_folder",
                          [](MasterConfigTest&, const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
                          "couldn't open @ for reading:\n@: Is a directory"},
        MasterFileRefusal{"beyond_the_bound_of_settings_files",
                          [](MasterConfigTest&, const QString& path) {
                              QFile f(path);
                              ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                              // 16 << 20 is 16777216 bytes, so the file is one byte over the
                              // limit. Resizing gives it that size without writing any contents.
                              ASSERT_TRUE(f.resize((qint64(16) << 20) + 1));
                          },
                          "couldn't open @ for reading:\n@: File too large: it holds more than the 16 MiB a "
                          "settings file may "
                          "hold (16777217 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MasterConfigTest, KeepsGroupsBeforeABadOneAndTheLaterOfTwoNames)
{
    // Spoils the second location and gives both configurations the name F16. The two defaults have
    // to change as well: location 1 and the name SR22 no longer exist, and the file would be
    // refused for that.
    writeSample({{"49.0097", "'north'"},
                 {"SR22 'sr22/sr22.ini'", "F16 'sr22/sr22.ini'"},
                 {"default_configuration = SR22", "default_configuration = F16"},
                 {"default_location = 1", "default_location = 0"}});
    const MasterConfigContents c = MasterConfig::readMasterConfigFile();
    ASSERT_TRUE(c.valid) << c.error.toStdString();
    ASSERT_EQ(c.takeoffLocations.size(), 1u);
    EXPECT_EQ(c.takeoffLocations[0].code, "KSFO");
    ASSERT_EQ(c.configurations.size(), 1u);
    // The sr22 path under the name F16 shows that the later entry replaced the earlier one.
    EXPECT_EQ(c.configurations.at("F16").aircraftFile, resources + "/volantra/sr22/sr22.ini");
}

TEST_F(MasterConfigTest, BadFileIsReportedOnceWithItsCause)
{
    writeSample({{"dt = 0.01", "dt = -1"}});
    MasterConfig* mc = MasterConfig::GetSingleton();
    EXPECT_FALSE(mc->valid());
    // The address comes after the failing key, so it was never read.
    EXPECT_EQ(mc->keyboardShortcutsUrl(), "");
    EXPECT_EQ(mc->startPosition(), nullptr);
    // Even a failed load announces a changed configuration, so users of the object notice it. No
    // initial state is announced, because there is no start position.
    EXPECT_TRUE(mc->configurationChanged.take());
    EXPECT_FALSE(mc->initialStateChanged.take());

    mc->reportLoadError();
    // The second call must add nothing: the pending error is used up by the first report.
    mc->reportLoadError();
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0], "Flight Simulator|Bad or inexistent flight simulator master config file "
                               "volantra.ini. Flight simulator may not work properly.\n\nkey dt (line 6 in " +
                                   iniPath() + "): should be > 0");
}

// Writes no file at all, so the reader's own message about opening it is what comes back.
TEST_F(MasterConfigTest, MissingFileIsInvalidAndNamesThePath)
{
    const MasterConfigContents c = MasterConfig::readMasterConfigFile();
    EXPECT_FALSE(c.valid);
    EXPECT_EQ(c.error,
              "couldn't open " + iniPath() + " for reading:\n" + iniPath() + ": No such file or directory");
}

TEST_F(MasterConfigTest, UrlIsTakenOverEvenFromAnInvalidFile)
{
    // This check fails after the address has been read, unlike the bad step in the test above, so
    // the address is kept although the file is invalid.
    writeSample({{"default_configuration = SR22", "default_configuration = B52"}});
    MasterConfig* mc = MasterConfig::GetSingleton();
    EXPECT_FALSE(mc->valid());
    EXPECT_EQ(mc->keyboardShortcutsUrl(), "http://example.invalid/shortcuts");
}

// Follows the two switches through a whole life of the object: absent settings mean on, a change
// made through a variable is saved on deletion, and the next object starts from what was saved.
TEST_F(MasterConfigTest, DisplaySwitchesComeFromAndGoBackToUserSettings)
{
    writeSample({});
    {
        MasterConfig* mc = MasterConfig::GetSingleton();
        EXPECT_EQ(mc->hudEnabled(), 1); // absent: on
        EXPECT_EQ(mc->showControls(), 1);
        cpl::util::variable_table vars;
        // The table receives pointers to the object's own integers, so writing through them
        // changes the configuration at once. They are good only until the singleton is deleted.
        mc->addSwitchVariables(vars);
        *boost::any_cast<int*>(vars.lookup("HUDEnabled")) = 0; // a key binding turns it off
        EXPECT_EQ(mc->hudEnabled(), 0);
        int* controls = boost::any_cast<int*>(vars.lookup("ControlsIndicationEnabled"));
        *controls = 0;
        EXPECT_EQ(mc->showControls(), 0);
        *controls = 1;
        // Deleting the object is what writes the switches, so the settings file is opened after
        // this.
        MasterConfig::DeleteSingleton();
    }
    {
        QSettings s(settingsFile, QSettings::IniFormat);
        EXPECT_EQ(s.value("hud_enabled").toString(), "0");
        EXPECT_EQ(s.value("show_controls").toString(), "1");
    }
    // A stored false has to read back as 0, just as the "0" saved above does.
    writeUserSetting("show_controls", false);
    MasterConfig* mc = MasterConfig::GetSingleton();
    EXPECT_EQ(mc->hudEnabled(), 0);
    EXPECT_EQ(mc->showControls(), 0);
}

// Counts the start positions alive.
struct CountedState : InitialState {
    CountedState() { ++alive; }
    ~CountedState() override { --alive; }
    // Differs from the kind 0 of a position read from the file, so the check below can tell the
    // two apart.
    int kind() const override { return 7; }
    static int alive;
};
int CountedState::alive = 0;

// The configuration owns its start position: setting a second one destroys the first, which leaves
// 1 alive, and deleting the configuration destroys the last.
TEST_F(MasterConfigTest, StartPositionIsOwnedAndReplaced)
{
    writeSample({});
    MasterConfig* mc = MasterConfig::GetSingleton();
    mc->setStartPosition(std::make_unique<CountedState>());
    mc->setStartPosition(std::make_unique<CountedState>());
    EXPECT_EQ(CountedState::alive, 1);
    EXPECT_EQ(mc->startPosition()->kind(), 7);
    MasterConfig::DeleteSingleton();
    EXPECT_EQ(CountedState::alive, 0);
}

} // namespace
