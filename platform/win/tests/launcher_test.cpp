/*
 * Starts real processes through win::ProcessLauncher and checks what reaches them and what comes
 * back. Most tests run the fake program, which is steered by environment variables and writes its
 * folder and arguments to a log; the tests read that log to see the start from the program's side.
 * Others cover the output log, the time limit, the search for programs and the recording launcher
 * that other tests put in its place.
 */
#include "test_support.h"

#include "win/clock.h"
#include "win/launcher.h"
#include "win/path.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace wintest;

namespace {

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        log = tmp.filePath(QStringLiteral("log"));
    }
    void TearDown() override
    {
        // The time limit test sets a hook that refers to a local counter. It has to go before
        // later code dispatches events through it, as the counter no longer exists by then.
        win::setProcessMessagesHook({});
        QDir::setCurrent(startDir);
    }

    QString startDir = QDir::currentPath();
    QTemporaryDir tmp;
    QString log;
};

// Whatever an argument holds reaches the program as one argument, unchanged:
// there is no shell to split, expand or run anything.
TEST_F(LauncherTest, ArgumentsArriveUnchanged)
{
    const QStringList args{
        QStringLiteral("C:\\Arquivos de programas\\Trivok Nuvra\\mapa.kml"),
        QStringLiteral("/tmp/Base de Informações/Censo 2007/São José.kml"),
        QStringLiteral("a \"quoted\" 'word'"),
        QStringLiteral("$(touch pwned); rm -rf x | cat && `id`"),
        QStringLiteral("*.kml"),
        QStringLiteral(""),
        QStringLiteral("--option-like"),
        QStringLiteral("  leading and trailing  "),
    };
    ScopedEnv env("FAKE_LOG", QFile::encodeName(log));
    ScopedEnv exitNow("FAKE_EXIT", "0");
    win::ProcessLauncher launcher;
    win::LaunchOptions wait;
    // Waiting means the program has ended, and so has written its log, by the time start returns.
    wait.wait = true;
    wait.timeoutMs = 10000;
    const win::LaunchResult r = launcher.start(fakeProgram(), args, wait);
    ASSERT_TRUE(r.started) << r.error.toStdString();
    EXPECT_TRUE(r.finished);
    FakeLog got;
    ASSERT_TRUE(readFakeLog(log, got));
    EXPECT_EQ(got.args, args);
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

// A code other than 0 is still a normal end: started and finished are true and the code is handed
// on. The folder in the log comes from the program itself, so it proves that the given name was
// resolved to the spelling on disk.
TEST_F(LauncherTest, WaitReportsExitCodeAndWorkingFolder)
{
    ScopedEnv env("FAKE_LOG", QFile::encodeName(log));
    ScopedEnv exitCode("FAKE_EXIT", "7");
    const QString work = tmp.filePath(QStringLiteral("Pasta de Trabalho"));
    QDir().mkpath(work);
    win::LaunchOptions opts;
    opts.wait = true;
    opts.timeoutMs = 10000;
    // A Windows-style folder, found without regard to case.
    opts.workingDir = tmp.path() + QStringLiteral("\\PASTA DE TRABALHO");
    const win::LaunchResult r = win::ProcessLauncher().start(fakeProgram(), {}, opts);
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7);
    FakeLog got;
    ASSERT_TRUE(readFakeLog(log, got));
    EXPECT_EQ(got.cwd, work);
}

// With an output log, what the program writes goes to the log, appended,
// and not to our terminal.
TEST_F(LauncherTest, OutputGoesToTheLogWhenOneIsGiven)
{
    const QString output = tmp.filePath(QStringLiteral("programa.log"));
    win::LaunchOptions opts;
    opts.wait = true;
    opts.timeoutMs = 10000;
    opts.outputLog = output;
    // The second run shows that the log is added to and not emptied. Each run writes one line to
    // the error output and then one to the standard output, so the expected text also proves that
    // both go to the same file in the order written.
    for (const char* word : {"primeiro", "segundo"}) {
        const win::LaunchResult r = win::ProcessLauncher().start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("echo aviso-%1 >&2; echo saida").arg(word)}, opts);
        ASSERT_TRUE(r.started) << r.error.toStdString();
        EXPECT_EQ(r.exitCode, 0);
    }
    QFile f(output);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("aviso-primeiro\nsaida\naviso-segundo\nsaida\n"));
}

// A program that hangs is stopped after the time limit; events keep being
// dispatched while we wait.
TEST_F(LauncherTest, TimeoutKillsAHangingProgramWhileEventsRun)
{
    // With the polite request ignored, only a forced kill can end the program, so the test covers
    // that last step too.
    ScopedEnv ignore("FAKE_IGNORE_TERM", "1");
    int pumped = 0;
    win::setProcessMessagesHook([&] { ++pumped; });
    win::LaunchOptions opts;
    opts.wait = true;
    opts.timeoutMs = 200;
    const win::LaunchResult r = win::ProcessLauncher().start(fakeProgram(), {}, opts);
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.finished);
    // The program must be gone by the time start returns, not merely have been told to end.
    EXPECT_FALSE(processAlive(r.pid));
    EXPECT_GT(pumped, 0);
}

// Covers a bare name that is not in the search path, a full path without a file, a Windows path
// and an empty name. Each must give a reason, not just a false result.
TEST_F(LauncherTest, MissingProgramIsReported)
{
    for (const QString& program :
         {QStringLiteral("no-such-program-here"), tmp.filePath(QStringLiteral("missing")),
          QStringLiteral("C:\\Arquivos de programas\\x.exe"), QString()}) {
        const win::LaunchResult r = win::ProcessLauncher().start(program, {QStringLiteral("a")});
        EXPECT_FALSE(r.started) << program.toStdString();
        EXPECT_FALSE(r.error.isEmpty()) << program.toStdString();
    }
}

// The opener gets web addresses as they are and local documents as absolute
// paths of existing files; anything else is refused without starting it.
TEST_F(LauncherTest, OpenHandsDocumentsAndAddressesToTheOpener)
{
    writeFile(tmp.filePath(QStringLiteral("Manual Técnico.PDF")), "%PDF");
    writeFile(tmp.filePath(QStringLiteral("-rf")), "x");
    // The row "-rf" is a relative name and is looked up from here. It reaches the opener as a full
    // path, which starts with a slash and so cannot be taken for an option.
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    struct Case {
        QString given;
        QString expected; // empty: refused
    } cases[] = {
        {QStringLiteral("https://www.exemplo.gov.br/censo?a=1&b=2"),
         QStringLiteral("https://www.exemplo.gov.br/censo?a=1&b=2")},
        {QStringLiteral("HTTP://exemplo.gov.br"), QStringLiteral("HTTP://exemplo.gov.br")},
        {tmp.path() + QStringLiteral("\\manual técnico.pdf"),
         tmp.filePath(QStringLiteral("Manual Técnico.PDF"))},
        {QStringLiteral("-rf"), tmp.filePath(QStringLiteral("-rf"))},
        {QStringLiteral("file:///etc/passwd"), QString()},
        {QStringLiteral("javascript:alert(1)"), QString()},
        {tmp.filePath(QStringLiteral("missing.pdf")), QString()},
    };
    win::ProcessLauncher launcher;
    launcher.setOpener({fakeProgram(), QStringLiteral("--fixed")});
    for (const Case& c : cases) {
        // A log left by the row before would otherwise be read as this row's, hiding a program
        // that wrote nothing.
        QFile::remove(log);
        ScopedEnv env("FAKE_LOG", QFile::encodeName(log));
        ScopedEnv exitNow("FAKE_EXIT", "0");
        const win::LaunchResult r = launcher.open(c.given);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(r.started) << c.given.toStdString();
            continue;
        }
        ASSERT_TRUE(r.started) << c.given.toStdString();
        FakeLog got;
        ASSERT_TRUE(readFakeLog(log, got));
        EXPECT_EQ(got.args, (QStringList{QStringLiteral("--fixed"), c.expected})) << c.given.toStdString();
    }
}

// Extra folders count only for the call that passes them: the same bare name is not found without
// them. A full path is resolved without regard to case, and a file that may not be executed is not
// a program.
TEST_F(LauncherTest, FindProgramLooksInPathThenInExtraFolders)
{
    const QString dir = tmp.filePath(QStringLiteral("Programas"));
    QDir().mkpath(dir);
    const QString exe = dir + QStringLiteral("/Visualizador");
    // QFile::copy carries the permissions over, so the copy can be executed, unlike the text file
    // written next to it.
    ASSERT_TRUE(QFile::copy(fakeProgram(), exe));
    writeFile(dir + QStringLiteral("/texto"), "not a program");
    EXPECT_EQ(win::findProgram(QStringLiteral("Visualizador"), {dir}), exe);
    EXPECT_EQ(win::findProgram(tmp.path() + QStringLiteral("\\programas\\VISUALIZADOR")), exe);
    EXPECT_TRUE(win::findProgram(QStringLiteral("Visualizador")).isEmpty());
    EXPECT_TRUE(win::findProgram(dir + QStringLiteral("/texto")).isEmpty());
    EXPECT_FALSE(win::findProgram(QStringLiteral("sh")).isEmpty());
}

TEST(RecordingLauncher, StandsInForTheProcessLauncher)
{
    win::RecordingLauncher rec;
    win::setLauncher(&rec);
    win::LaunchOptions options;
    options.workingDir = QStringLiteral("C:\\dados");
    options.wait = true;
    win::launcher().start(QStringLiteral("ogr2ogr"),
                          {QStringLiteral("-f"), QStringLiteral("KML"), QStringLiteral("São Paulo.kml")},
                          options);
    win::launcher().open(QStringLiteral("http://censo"));
    // Done before the checks, because a failing ASSERT returns at once and would leave the
    // process-wide pointer on a local object that is gone.
    win::setLauncher(nullptr);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], (win::RecordingLauncher::Call{QStringLiteral("ogr2ogr"),
                                                          {QStringLiteral("-f"), QStringLiteral("KML"),
                                                           QStringLiteral("São Paulo.kml")},
                                                          QStringLiteral("C:\\dados"),
                                                          true}));
    EXPECT_EQ(rec.opened, QStringList{QStringLiteral("http://censo")});
    // Clearing the launcher brings back another one, so launcher() gives a usable reference even
    // when none is set.
    EXPECT_NE(&win::launcher(), static_cast<win::Launcher*>(&rec));
}

} // namespace
