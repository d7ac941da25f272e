/*
 * Runs the viewer control against real child processes, using a small fake program in place of the
 * viewer. The fixture gives each test a document, a log path and a ViewerProcess; environment
 * variables set before a start tell the child to log its arguments, ignore the closing request or
 * exit at once. Tests start it, wait for the log where the child must be ready, then close it and
 * ask the system whether the process is gone. A second process started outside ViewerProcess shows
 * that other people's viewers are left alone. Later tests cover processes known just by recorded
 * id and start time, and the sending of keys.
 */
#include "test_support.h"

#include "win/clock.h"
#include "win/drives.h"
#include "win/path.h"
#include "win/process_identity.h"
#include "win/language.h"
#include "win/viewer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <spawn.h>
#include <sys/wait.h>

// Handed to posix_spawn below, so that variables set through ScopedEnv also reach the process
// started outside ViewerProcess.
extern char** environ;

using namespace wintest;

namespace {

TEST(KeyStroke, ModifiersWrapTheKeyInTheirFixedOrder)
{
    using K = win::KeyEvent;
    const std::uint16_t E = 'E', V = 'V';
    // Modifiers go down as Control, Shift, Alt and come up in reverse, whatever order they are
    // combined in. The extended flag must be on both the press and the release, as the Delete row
    // shows.
    struct Case {
        std::uint16_t key;
        win::TShiftState shift;
        bool extended;
        std::vector<K> expected;
    } cases[] = {
        {E, win::ssAlt, false, {{win::VK_MENU, true}, {E, true}, {E, false}, {win::VK_MENU, false}}},
        {V,
         win::ssCtrl | win::ssShift,
         false,
         {{win::VK_CONTROL, true},
          {win::VK_SHIFT, true},
          {V, true},
          {V, false},
          {win::VK_SHIFT, false},
          {win::VK_CONTROL, false}}},
        {win::VK_TAB,
         win::ssAlt | win::ssShift | win::ssCtrl,
         false,
         {{win::VK_CONTROL, true},
          {win::VK_SHIFT, true},
          {win::VK_MENU, true},
          {win::VK_TAB, true},
          {win::VK_TAB, false},
          {win::VK_MENU, false},
          {win::VK_SHIFT, false},
          {win::VK_CONTROL, false}}},
        {win::VK_DELETE, 0, true, {{win::VK_DELETE, true, true}, {win::VK_DELETE, false, true}}},
    };
    for (const Case& c : cases) EXPECT_EQ(win::keyStroke(c.key, c.shift, c.extended), c.expected) << c.key;
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        log = tmp.filePath(QStringLiteral("log"));
        // The blank, accents and capitals make the path a real test of case lookup and of passing
        // it as a single argument.
        kml = tmp.filePath(QStringLiteral("Censo 2007/São Tomé A.kml"));
        writeFile(kml, "<kml/>");
        viewer.setExecutable(fakeProgram());
    }
    void TearDown() override
    {
        // Closes without grace time. The foreign process is not known to the viewer, so it is
        // killed separately and then waited for, or it would remain as a zombie of the test
        // program.
        viewer.close(0);
        if (foreign > 0) {
            ::kill(static_cast<pid_t>(foreign), SIGKILL);
            ::waitpid(static_cast<pid_t>(foreign), nullptr, 0);
        }
        win::clearDrives();
    }
    // A viewer that someone else started (same program, same title).
    void startForeignViewer()
    {
        // Must stay alive until the spawn returns, since argv points into it.
        const QByteArray exe = QFile::encodeName(fakeProgram());
        char* argv[] = {const_cast<char*>(exe.constData()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.constData(), nullptr, nullptr, argv, environ), 0);
        // Set after the assertion, so TearDown signals a process just when one was really started.
        foreign = pid;
    }

    QTemporaryDir tmp;
    QString log;
    QString kml;
    win::ViewerProcess viewer;
    // Zero means none. A test that has already waited for the process sets it back to 0, because
    // the system may give the same id to another process.
    std::int64_t foreign = 0;
};

TEST_F(ViewerTest, StartsWithTheKmlRunsAndCloses)
{
    // Set before the start, because a child receives its environment when it is created.
    ScopedEnv env("FAKE_LOG", QFile::encodeName(log));
    win::setDriveRoot(QLatin1Char('D'), tmp.path());
    QString error;
    // The path as the program writes it: a drive letter, backslashes, any case.
    ASSERT_TRUE(viewer.start(QStringLiteral("d:\\CENSO 2007\\são tomé a.KML"), &error))
        << error.toStdString();
    EXPECT_TRUE(viewer.isRunning());
    FakeLog got;
    ASSERT_TRUE(readFakeLog(log, got));
    // Exactly one argument, in the spelling on disk and with the drive letter resolved, although
    // the start was given neither.
    EXPECT_EQ(got.args, QStringList{kml});
    // Kept while the viewer runs, since pid() gives 0 for one that has ended.
    const std::int64_t pid = viewer.pid();
    EXPECT_TRUE(viewer.close());
    EXPECT_FALSE(viewer.isRunning());
    EXPECT_FALSE(processAlive(pid));
    EXPECT_FALSE(viewer.close()); // nothing left to close
}

TEST_F(ViewerTest, AViewerThatIgnoresTheRequestIsKilledAfterTheGraceTime)
{
    ScopedEnv ignore("FAKE_IGNORE_TERM", "1");
    ScopedEnv env("FAKE_LOG", QFile::encodeName(log));
    ASSERT_TRUE(viewer.start(kml));
    FakeLog got;
    // Without this wait the closing request could arrive before the child ignores it, and the kill
    // after the grace time would not be exercised.
    ASSERT_TRUE(readFakeLog(log, got)); // it has set up its signal handling
    int pumped = 0;
    // Counts how often close() lets the program handle its messages while it waits, so the check
    // below fails if the wait blocks.
    win::setProcessMessagesHook([&] { ++pumped; });
    const std::int64_t pid = viewer.pid();
    EXPECT_TRUE(viewer.close(100));
    // The hook refers to a local variable, so it is removed before that goes out of scope.
    win::setProcessMessagesHook({});
    EXPECT_FALSE(processAlive(pid));
    EXPECT_GT(pumped, 0);
}

TEST_F(ViewerTest, NeverTouchesAViewerItDidNotStart)
{
    startForeignViewer();
    // A viewer is running on the system, but these calls look just at processes this object
    // started and report that there is nothing to act on.
    EXPECT_FALSE(viewer.isRunning());
    EXPECT_FALSE(viewer.close(0));
    EXPECT_FALSE(viewer.sendKeys(win::keyStroke('E', win::ssAlt, false)));

    // Starting and closing our own leaves the other one alone.
    ASSERT_TRUE(viewer.start(kml));
    EXPECT_NE(viewer.pid(), foreign);
    EXPECT_TRUE(viewer.close(500));
    EXPECT_TRUE(processAlive(foreign));
}

TEST_F(ViewerTest, EveryViewerStartedIsKeptAndClosed)
{
    ASSERT_TRUE(viewer.start(kml));
    const std::int64_t first = viewer.pid();
    ASSERT_TRUE(viewer.start(kml));
    const std::int64_t second = viewer.pid();
    EXPECT_NE(second, first);
    // A second start adds to the list and does not replace the first: pids() keeps the order of
    // starting, while pid() gives the latest. One close() then ends both.
    EXPECT_EQ(viewer.pids(), (std::vector<std::int64_t>{first, second}));
    EXPECT_TRUE(processAlive(first));
    EXPECT_TRUE(viewer.close(500));
    EXPECT_FALSE(processAlive(first));
    EXPECT_FALSE(processAlive(second));
    EXPECT_TRUE(viewer.pids().empty());
}

TEST_F(ViewerTest, OnlyAnExecutableFileIsStarted)
{
    QString error;
    const QString plainFile = tmp.filePath(QStringLiteral("viewer.txt"));
    writeFile(plainFile, "not a program");
    EXPECT_FALSE(viewer.startWith(plainFile, kml, &error));
    EXPECT_FALSE(error.isEmpty());
    // A folder normally has the execute permission too, so the check has to ask for a file as
    // well.
    EXPECT_FALSE(viewer.startWith(tmp.path(), kml, &error));
    EXPECT_FALSE(viewer.isRunning());
    EXPECT_TRUE(viewer.startWith(fakeProgram(), kml, &error)) << error.toStdString();
}

// An executable file that is no program the system can run (a text with
// the execute permission) is said as such in the program's language.
TEST_F(ViewerTest, AnExecutableFileThatIsNoProgramIsSaidSo)
{
    const QString text = tmp.filePath(QStringLiteral("viewer.txt"));
    writeFile(text, "not a program");
    // With the permission added the file passes the check for an executable, and the failure comes
    // from the attempt to run it.
    QFile::setPermissions(text, QFile::permissions(text) | QFileDevice::ExeOwner);
    win::setLanguage(win::Language::BrazilianPortuguese);
    QString error;
    const bool started = viewer.startWith(text, kml, &error);
    // The language applies to the whole process, so it is put back before the checks.
    win::setLanguage(win::Language::English);
    EXPECT_FALSE(started);
    EXPECT_FALSE(viewer.isRunning());
    EXPECT_EQ(error, QStringLiteral("%1 não é um programa que o sistema possa iniciar").arg(text));
}

TEST_F(ViewerTest, AViewerThatEndsOnItsOwnIsNoLongerRunning)
{
    ScopedEnv quick("FAKE_EXIT", "0");
    ASSERT_TRUE(viewer.start(kml));
    // Ends as soon as the exit is noticed. The limit of 500 turns keeps a viewer that never ends
    // from hanging the test.
    for (int i = 0; i < 500 && viewer.isRunning(); ++i) win::delay(10);
    EXPECT_FALSE(viewer.isRunning());
    EXPECT_EQ(viewer.pid(), 0);
}

TEST_F(ViewerTest, StartFailuresAreReported)
{
    QString error;
    // The program is available here, so this failure comes from the missing document alone.
    EXPECT_FALSE(viewer.start(tmp.filePath(QStringLiteral("missing.kml")), &error));
    EXPECT_FALSE(error.isEmpty());

    win::ViewerProcess none;
    // A name that nothing carries, searched in the temporary folder alone, keeps a viewer
    // installed on the machine from being found.
    none.setSearchNames({QStringLiteral("no-viewer-here")});
    none.setSearchDirs({tmp.path()});
    // Emptied so that the message of the first failure cannot pass for the second.
    error.clear();
    EXPECT_FALSE(none.start(kml, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(none.isRunning());
}

TEST_F(ViewerTest, FindsTheViewerBySettingOrSearch)
{
    const QString dir = tmp.filePath(QStringLiteral("opt/TrivokNuvra"));
    QDir().mkpath(dir);
    const QString installed = dir + QStringLiteral("/trivoknuvra");
    ASSERT_TRUE(QFile::copy(fakeProgram(), installed));

    win::ViewerProcess v;
    // A folder that does not exist is passed over. No names are set here, so the default ones must
    // match the copied file.
    v.setSearchDirs({QStringLiteral("/nonexistent"), dir});
    EXPECT_EQ(v.findExecutable(), installed);
    // A setting wins over the search, and may be a Windows-style path.
    win::setDriveRoot(QLatin1Char('E'), tmp.path());
    v.setExecutable(QStringLiteral("E:\\OPT\\trivoknuvra\\TrivokNuvra"));
    EXPECT_EQ(v.findExecutable(), installed);
    v.setExecutable(QStringLiteral("E:\\opt\\missing"));
    // A setting that leads nowhere gives no result. It does not fall back to the search, which
    // would find the copy in dir.
    EXPECT_TRUE(v.findExecutable().isEmpty());
}

TEST_F(ViewerTest, TheSettingIsReadEachTimeTheViewerIsLookedFor)
{
    const QString installed = tmp.filePath(QStringLiteral("visualizador"));
    ASSERT_TRUE(QFile::copy(fakeProgram(), installed));
    win::ViewerProcess v;
    v.setSearchNames({QStringLiteral("no-viewer-here")});
    v.setSearchDirs({tmp.path()});
    QString setting;
    int reads = 0;
    // Captures by reference, so the value assigned further down is what the next call returns.
    v.setExecutableSetting([&] {
        ++reads;
        return setting;
    });
    QString error;
    EXPECT_FALSE(v.start(kml, &error));
    // Written while the program runs: the next start takes it.
    setting = installed;
    EXPECT_EQ(v.findExecutable(), installed);
    EXPECT_TRUE(v.start(kml, &error)) << error.toStdString();
    // At least one reading each for the failed start, the lookup and the successful start.
    EXPECT_GE(reads, 3);
    // This viewer is local to the test, so the close in TearDown does not reach it.
    v.close(0);
}

TEST_F(ViewerTest, EachViewerStartedIsToldWithItsProcess)
{
    std::vector<std::int64_t> told;
    viewer.setStartedHook([&](std::int64_t pid) { told.push_back(pid); });
    ASSERT_TRUE(viewer.start(kml));
    ASSERT_TRUE(viewer.start(kml));
    // The hook is called once per start, in order, with the same ids the viewer keeps. A start
    // that fails, as below, is not announced.
    EXPECT_EQ(told, viewer.pids());
    QString error;
    EXPECT_FALSE(viewer.start(tmp.filePath(QStringLiteral("missing.kml")), &error));
    EXPECT_EQ(told.size(), 2u);
}

// ---- Processes recorded by a run -----------------------------------------------------------

TEST_F(ViewerTest, ARecordedProcessIsEndedOnlyWhileItIsTheOneRecorded)
{
    startForeignViewer();
    // The start time tells this process from a later one that is given the same id. The check that
    // follows rules out 0, which counts as no record.
    const std::uint64_t started = win::processStartTime(foreign);
    ASSERT_NE(started, 0u);
    EXPECT_TRUE(win::isRecordedProcess(foreign, started));
    // The same id with another start time is another process: left alone.
    EXPECT_FALSE(win::isRecordedProcess(foreign, started + 1));
    EXPECT_FALSE(win::endRecordedProcess(foreign, started + 1, 0));
    EXPECT_TRUE(processAlive(foreign));
    // An id or a start time of 0 is refused. For kill(), process 0 would mean the caller's whole
    // process group.
    EXPECT_FALSE(win::endRecordedProcess(0, started, 0));
    EXPECT_FALSE(win::endRecordedProcess(foreign, 0, 0));

    EXPECT_TRUE(win::endRecordedProcess(foreign, started, 1500));
    // The test is the parent and waits for the child further down, so the process may still be a
    // zombie here. It must count as ended all the same.
    EXPECT_FALSE(win::isRecordedProcess(foreign, started));
    ::waitpid(static_cast<pid_t>(foreign), nullptr, 0);
    foreign = 0;
}

TEST_F(ViewerTest, ARecordedProcessThatIgnoresTheRequestIsKilled)
{
    ScopedEnv ignore("FAKE_IGNORE_TERM", "1");
    ScopedEnv env("FAKE_LOG", QFile::encodeName(log));
    // Started after both variables are set, because it inherits the environment at this moment.
    startForeignViewer();
    FakeLog got;
    ASSERT_TRUE(readFakeLog(log, got)); // it has set up its signal handling
    const std::uint64_t started = win::processStartTime(foreign);
    // The child ignores the request, so success here means it was killed once the grace time of
    // 100 ran out.
    EXPECT_TRUE(win::endRecordedProcess(foreign, started, 100));
    EXPECT_FALSE(win::isRecordedProcess(foreign, started));
    ::waitpid(static_cast<pid_t>(foreign), nullptr, 0);
    foreign = 0;
}

TEST_F(ViewerTest, KeysGoOnlyToOurRunningViewer)
{
    std::vector<std::pair<std::int64_t, std::vector<win::KeyEvent>>> sent;
    // Takes the place of the real sender, so the test needs no display and can see which process
    // would get which keys.
    viewer.setKeySender([&](std::int64_t pid, const std::vector<win::KeyEvent>& events) {
        sent.emplace_back(pid, events);
        return true;
    });
    const auto keys = win::keyStroke('E', win::ssAlt, false);
    EXPECT_FALSE(viewer.sendKeys(keys)); // not started
    ASSERT_TRUE(viewer.start(kml));
    EXPECT_TRUE(viewer.sendKeys(keys));
    viewer.close(0);
    EXPECT_FALSE(viewer.sendKeys(keys)); // closed
    // One entry for three calls: before the start and after the close the sender is not called at
    // all.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_GT(sent[0].first, 0);
    EXPECT_EQ(sent[0].second, keys);
}

TEST(ProcessWindowKeys, NothingIsSentWithoutADisplayOrWindow)
{
    EXPECT_FALSE(win::sendKeysToProcessWindow(0, win::keyStroke('E', 0, false)));
    // ScopedEnv remembers the present value, and the next line then removes the variable
    // altogether, since set but empty is not the same as absent. Leaving the test puts the old
    // state back.
    ScopedEnv noDisplay("DISPLAY", "");
    qunsetenv("DISPLAY");
    // The test's own process is alive, so the refusal comes from the missing display and not from
    // a bad id.
    EXPECT_FALSE(win::sendKeysToProcessWindow(::getpid(), win::keyStroke('E', 0, false)));
}

} // namespace
