/*
 * Tests the process-wide state behind System, the choice of the user settings file, and a timer
 * that counts runs. That state outlives a single test, so the tests that install a clock, a
 * browser hook or a settings path put it back at the end.
 */
#include "nuvra/perf.h"
#include "nuvra/system.h"
#include "nuvra/version.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

using nuvra::System;

TEST(System, FrameCounterIsUnderTheProgramsControl)
{
    // Sets a known start, so the result does not depend on frames counted earlier.
    System::setCurrentFrame(41);
    EXPECT_EQ(System::advanceFrame(), 42u);
    EXPECT_EQ(System::getCurrentFrame(), 42u);
}

TEST(System, ClockCanBeReplacedAndRestored)
{
    double t0 = System::getTime();
    System::setClock([] { return 1234.5; });
    EXPECT_EQ(System::getTime(), 1234.5);
    // An empty function brings back the built-in clock, whose reading must not fall below t0.
    System::setClock({});
    EXPECT_GE(System::getTime(), t0);
}

TEST(System, FoldersHaveNoTrailingSeparator)
{
    System::setCacheDirectory("/tmp/cache/");
    System::setResourceDirectory("/tmp/res//");
    EXPECT_EQ(System::getCacheDirectory(), "/tmp/cache");
    EXPECT_EQ(System::getResourceDirectory(), "/tmp/res");
}

TEST(System, OnlyTheMainThreadIsMain)
{
    EXPECT_TRUE(System::isMainThread());
    // Starts true, so that only the thread's answer can make it false.
    bool other = true;
    std::thread([&] { other = System::isMainThread(); }).join();
    EXPECT_FALSE(other);
}

TEST(System, BrowserAddressesAreRecordedAndHandedToTheHook)
{
    QString opened;
    System::setBrowserHook([&](const QString& url) {
        opened = url;
        return true;
    });
    // The record is shared by the whole process; clearing it makes the comparison with a one-entry
    // list valid.
    System::clearLaunchedUrls();
    QString url = System::computeSupportUrl("https://support.example/answer?id=", 5173);
    EXPECT_EQ(url, "https://support.example/answer?id=5173");
    EXPECT_TRUE(System::LaunchExternalBrowser(url, true, false));
    EXPECT_EQ(opened, url);
    EXPECT_EQ(System::launchedUrls(), QStringList{url});
    System::setBrowserHook({});
}

TEST(VersionInfoTest, UserSettingsGoToTheChosenFile)
{
    QTemporaryDir dir;
    QString file = dir.filePath("user.ini");
    VersionInfo::setUserSettingsFile(file);
    {
        // Destroying the object at the end of this block writes its values out, so the second
        // QSettings can read them from the file.
        std::unique_ptr<QSettings> s(VersionInfo::createUserAppSettings());
        s->setValue("/Render/RenderingApi", 2);
    }
    QSettings check(file, QSettings::IniFormat);
    EXPECT_EQ(check.value("/Render/RenderingApi").toInt(), 2);
    VersionInfo::setUserSettingsFile(QString());
}

TEST(PerfTimerTest, CountsCompletedRunsOnly)
{
    nuvra::PerfTimer t;
    // A stop without a start must not count as a run.
    t.stop();
    EXPECT_EQ(t.getRunCount(), 0);
    t.start();
    EXPECT_TRUE(t.isRunning());
    t.stop();
    EXPECT_EQ(t.getRunCount(), 1);
    EXPECT_GE(t.getTotalSeconds(), 0.0);
}
