// Key strokes reach the viewer's own window on a real (virtual) X display,
// and no other window.
#include "test_support.h"

#include "win/launcher.h"
#include "win/viewer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace wintest;

namespace {

// Each test gets its own Xvfb server, with DISPLAY pointing at it and a small KML file for the
// viewer to open. GoogleTest runs TearDown even after a skip in SetUp, so both process ids start
// at 0 and are signalled only once set.
class X11KeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        const QString xvfb = win::findProgram(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
        // A display number of our own; parallel test processes pick others.
        for (int n = 100 + ::getpid() % 300; n < 1000 && display.isEmpty(); n += 7) {
            // The first number comes from the process id: 4321 gives 100 + 121 = 221, then 228,
            // 235 and so on below 1000. A lock file marks a number that an X server holds.
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) continue;
            const QString name = QStringLiteral(":%1").arg(n);
            const win::LaunchResult r = win::ProcessLauncher().start(
                xvfb, {name, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("640x480x24")});
            if (!r.started) continue;
            // The server needs a moment before it takes connections, so a successful open is the
            // sign that it is ready; the wait ends after about 3 seconds.
            for (int i = 0; i < 300; ++i) {
                if (Display* d = XOpenDisplay(name.toLatin1().constData())) {
                    XCloseDisplay(d);
                    display = name;
                    xvfbPid = r.pid;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (display.isEmpty()) ::kill(static_cast<pid_t>(r.pid), SIGKILL);
        }
        if (display.isEmpty()) GTEST_SKIP() << "no virtual display could be started";
        env = std::make_unique<ScopedEnv>("DISPLAY", display.toLatin1());
        viewer.setExecutable(QStringLiteral(FAKE_X11_CLIENT));
        kml = tmp.filePath(QStringLiteral("mapa.kml"));
        writeFile(kml, "<kml/>");
    }
    void TearDown() override
    {
        viewer.close(0);
        // Spawned by the test itself, so it is also reaped here. The guard matters: kill with pid
        // 0 would signal the test's own process group.
        if (foreign > 0) {
            ::kill(static_cast<pid_t>(foreign), SIGKILL);
            ::waitpid(static_cast<pid_t>(foreign), nullptr, 0);
        }
        if (xvfbPid > 0) ::kill(static_cast<pid_t>(xvfbPid), SIGTERM);
    }
    static bool waitFor(const QString& file)
    {
        for (int i = 0; i < 500 && !QFile::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return QFile::exists(file);
    }
    static QStringList linesOf(const QString& file, int wanted)
    {
        QStringList lines;
        for (int i = 0; i < 300; ++i) {
            // The log is read afresh each time, and after about 3 seconds whatever it holds is
            // returned, so a missing key shows up in the caller's comparison instead of hanging
            // the test.
            lines = QString::fromLatin1(readFile(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (lines.size() >= wanted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    QTemporaryDir tmp;
    QString display;
    std::int64_t xvfbPid = 0;
    // Made in SetUp once the display's name is known; declared before the viewer, so it is
    // destroyed after it.
    std::unique_ptr<ScopedEnv> env;
    win::ViewerProcess viewer;
    QString kml;
    std::int64_t foreign = 0;
};

TEST_F(X11KeysTest, KeysReachOnlyOurViewersWindow)
{
    // Another program's window, with the viewer's title, shown first.
    const QString otherLog = tmp.filePath(QStringLiteral("other"));
    {
        ScopedEnv log("FAKE_LOG", QFile::encodeName(otherLog));
        const QByteArray exe(FAKE_X11_CLIENT);
        char* argv[] = {const_cast<char*>(exe.constData()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.constData(), nullptr, nullptr, argv, environ), 0);
        // Stored at once so that TearDown ends the process even when a later assertion stops the
        // test.
        foreign = pid;
    }
    ASSERT_TRUE(waitFor(otherLog + QStringLiteral(".ready")));

    const QString ourLog = tmp.filePath(QStringLiteral("ours"));
    {
        ScopedEnv log("FAKE_LOG", QFile::encodeName(ourLog));
        ASSERT_TRUE(viewer.start(kml));
    }
    ASSERT_TRUE(waitFor(ourLog + QStringLiteral(".ready")));
    // Our viewer's own window, never the other one.
    const std::uint64_t ours = win::findProcessWindow(viewer.pid());
    EXPECT_NE(ours, 0u);
    EXPECT_NE(ours, win::findProcessWindow(foreign));

    ASSERT_TRUE(viewer.sendKeys(win::keyStroke('E', win::ssAlt, false)));
    ASSERT_TRUE(viewer.sendKeys({{win::VK_DELETE, true, true}, {win::VK_RETURN, true, false}}));
    // An X key event carries the modifiers held just before it, so pressing Alt shows 0 while
    // releasing it still shows Mod1Mask (8).
    const QString alt = QString::number(Mod1Mask);
    EXPECT_EQ(linesOf(ourLog, 6),
              (QStringList{QStringLiteral("down Alt_L 0"), QStringLiteral("down e ") + alt,
                           QStringLiteral("up e ") + alt, QStringLiteral("up Alt_L ") + alt,
                           QStringLiteral("down Delete 0"), QStringLiteral("down Return 0")}));
    EXPECT_TRUE(readFile(otherLog).isEmpty());
}

TEST_F(X11KeysTest, AProcessWithoutAWindowGetsNothing)
{
    // The test process exists but owns no window: sending reports false and the lookup gives 0.
    EXPECT_FALSE(win::sendKeysToProcessWindow(::getpid(), win::keyStroke('E', 0, false)));
    EXPECT_EQ(win::findProcessWindow(::getpid()), 0u);
}

} // namespace
