/*
 * Tests the choice of render target, the library names, and the opening, binding and closing of
 * the libraries. The fixture gives each test its own settings file in a temporary folder and
 * resets the process-wide state, since a target cached by one test would otherwise decide the
 * next. Failures are provoked by pointing the install directory at differently filled folders, and
 * openError turns the thrown message into a value to compare. The support pages requested are read
 * back from System.
 */
#include "fenwary/fenwary.h"

#include "nuvra/perf.h"
#include "nuvra/system.h"
#include "nuvra/version.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using nuvra::System;
using nuvra::vorn::API;
using nuvra::vorn::Fenwary;

namespace {

// Has to equal the key the loader uses, as the tests write and read the settings file directly.
const QString kKey = "/Render/RenderingApi";

class FenwaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settingsFile = dir.filePath("user.ini");
        VersionInfo::setUserSettingsFile(settingsFile);
        VersionInfo::setControlType(false);
        // Type 2 selects the library name "vorn"; types 0 and 1 would select "vornp".
        VersionInfo::setAppType(2);
        // Has to come before a test asks for the target, or the value cached by an earlier test
        // would be returned without reading the new file.
        Fenwary::resetProcessState();
        System::setBrowserHook([](const QString&) { return true; });
        System::clearLaunchedUrls();
        System::setDefaultSupportAnswerUrl("https://support.example/answer?id=");
        useInstall("ok");
    }
    void TearDown() override
    {
        VersionInfo::setUserSettingsFile(QString());
        System::setBrowserHook({});
    }

    void useInstall(const char* name)
    {
        // INSTALL_ROOT is a string literal supplied by the build, which is why it can be joined to
        // "/" at compile time.
        System::setInstallDirectory(QStringLiteral(INSTALL_ROOT "/") + name);
    }
    void store(const QVariant& value)
    {
        // The local QSettings object writes its changes out when it is destroyed, so the value is
        // in the file once store returns.
        QSettings s(settingsFile, QSettings::IniFormat);
        s.setValue(kKey, value);
    }
    QVariant stored() const { return QSettings(settingsFile, QSettings::IniFormat).value(kKey); }

    // The message open() throws, or nothing when it succeeds.
    std::optional<QString> openError(Fenwary& f)
    {
        // Only QString is caught; an exception of another type leaves the helper and fails the
        // test. A plain false from open is reported by the expectation.
        try {
            EXPECT_TRUE(f.open());
            return std::nullopt;
        } catch (const QString& message) {
            return message;
        }
    }

    QTemporaryDir dir;
    QString settingsFile;
};

const QString kModuleMessage =
    "<html>Trivok Nuvra was unable to load the module \"%1\". The most common reason for this error is "
    "an out of date graphics driver.  Please see the help topic at the web site listed below for more "
    "information on how to fix this problem (it should be automatically opened in a browser for you): "
    "%2</html>";

} // namespace

TEST_F(FenwaryTest, TargetComesFromTheUserSetting)
{
    struct Case {
        std::optional<QVariant> storedValue;
        Fenwary::Target expected;
    };
    // Stored 0 is absent because reading it writes the setting back, which would break the check
    // that the stored value is unchanged. The next test covers it.
    const Case cases[] = {
        {std::nullopt, Fenwary::OpenGL},    {QVariant(7), Fenwary::OpenGL}, {QVariant(-1), Fenwary::OpenGL},
        {QVariant("abc"), Fenwary::OpenGL}, {QVariant(1), Fenwary::OpenGL}, {QVariant(2), Fenwary::DirectX9},
    };
    for (const Case& c : cases) {
        QString label = c.storedValue ? c.storedValue->toString() : "none";
        // Each round ends by storing 0, which must not be left for the next one, least of all for
        // the case with no stored value.
        QFile::remove(settingsFile);
        Fenwary::resetProcessState();
        if (c.storedValue) store(*c.storedValue);
        EXPECT_EQ(Fenwary::getRenderTarget(), c.expected) << label.toStdString();
        // Values out of range are used as OpenGL but stay stored as they were.
        EXPECT_EQ(stored().isValid(), c.storedValue.has_value()) << label.toStdString();
        if (c.storedValue) {
            EXPECT_EQ(stored().toString(), c.storedValue->toString());
        }
        // Read once: later changes of the setting do not matter in this process.
        store(QVariant(0));
        // The 0 just stored would give DirectX 8 if it were read, and no case expects that, so a
        // second read would show up here.
        EXPECT_EQ(Fenwary::getRenderTarget(), c.expected) << label.toStdString();
    }
}

TEST_F(FenwaryTest, StoredZeroIsWrittenBackOnlyOutsideControlInstallations)
{
    for (bool control : {false, true}) {
        Fenwary::resetProcessState();
        VersionInfo::setControlType(control);
        // The text has to differ from "0" although both convert to the same number; otherwise a
        // write-back could not be told from an untouched setting.
        store(QVariant("00")); // reads as 0; a write-back stores "0"
        EXPECT_EQ(Fenwary::getRenderTarget(), Fenwary::DirectX8);
        EXPECT_EQ(stored().toString(), control ? "00" : "0") << control;
    }
}

TEST_F(FenwaryTest, ATargetSetFirstIsUsedWithoutReadingOrWritingSettings)
{
    store(QVariant(0));
    Fenwary::setRenderTarget(Fenwary::DirectX9, false);
    // Reading the stored 0 would have given DirectX 8, so this result shows that the target set
    // beforehand won.
    EXPECT_EQ(Fenwary::getRenderTarget(), Fenwary::DirectX9);
    EXPECT_EQ(stored().toInt(), 0);

    // With persist true and no control installation, the stored 0 becomes 1.
    Fenwary::setRenderTarget(Fenwary::OpenGL, true);
    EXPECT_EQ(stored().toInt(), 1);
}

TEST_F(FenwaryTest, TargetNamesAndLowLevelLibraryName)
{
    EXPECT_EQ(Fenwary::getRenderTargetName(0), "DirectX 8");
    EXPECT_EQ(Fenwary::getRenderTargetName(1), "OpenGL");
    EXPECT_EQ(Fenwary::getRenderTargetName(2), "DirectX 9");
    EXPECT_EQ(Fenwary::getRenderTargetName(3), "InvalidTarget");
    EXPECT_EQ(Fenwary::getRenderTargetName(-1), "InvalidTarget");
    // Covers both sides of the boundary: 0 and 1 give "vornp", 2 and 5 give "vorn".
    for (int type : {0, 1, 2, 5}) {
        VersionInfo::setAppType(type);
        EXPECT_EQ(Fenwary::getVornLibraryName(), type <= 1 ? "vornp" : "vorn") << type;
    }
}

TEST_F(FenwaryTest, OpensBindsAndGivesTheInterfaceBack)
{
    for (int type : {2, 0}) { // "vorn" and "vornp"
        VersionInfo::setAppType(type);
        Fenwary f;
        // A non-null start value that is never dereferenced; it proves that loadAPI clears the
        // pointer even when nothing is bound.
        API* api = reinterpret_cast<API*>(&f);
        EXPECT_FALSE(f.loadAPI(api)) << "nothing is bound before open";
        EXPECT_EQ(api, nullptr);
        EXPECT_FALSE(f.releaseAPI());
        EXPECT_FALSE(f.close());

        EXPECT_EQ(openError(f), std::nullopt);
        EXPECT_TRUE(f.loadAPI(api));
        EXPECT_NE(api, nullptr);
        EXPECT_EQ(f.getApi(), api);
        EXPECT_TRUE(f.releaseAPI());
        EXPECT_EQ(f.getApi(), nullptr);
        EXPECT_TRUE(f.close());
        // close has cleared the entry pointers, so this call fails as it did before open.
        EXPECT_FALSE(f.loadAPI(api));
        EXPECT_TRUE(System::launchedUrls().isEmpty());
    }
}

TEST_F(FenwaryTest, OnlyTheFirstOpenOfTheProcessIsTimed)
{
    // The timers belong to the process and may hold runs from earlier tests.
    nuvra::PerfInfo::perfOptions.engineLibraryLoad.reset();
    nuvra::PerfInfo::perfOptions.vornLibraryLoad.reset();
    Fenwary a, b;
    a.open();
    // The open of a has cleared the first-open flag, so this one leaves both timers alone although
    // b is a different object.
    b.open();
    EXPECT_EQ(nuvra::PerfInfo::perfOptions.engineLibraryLoad.getRunCount(), 1);
    EXPECT_EQ(nuvra::PerfInfo::perfOptions.vornLibraryLoad.getRunCount(), 1);
}

TEST_F(FenwaryTest, AnEntryThatFailsStillHandsOutWhatItStored)
{
    useInstall("failing");
    Fenwary f;
    ASSERT_EQ(openError(f), std::nullopt);
    API* api = nullptr;
    // The entry returns non-zero here but has stored a pointer, and both facts reach the caller.
    EXPECT_FALSE(f.loadAPI(api));
    EXPECT_NE(api, nullptr);
}

TEST_F(FenwaryTest, EachMissingLibraryThrowsItsMessageAndOpensItsPage)
{
    const QString dx = "<html><p>Trivok Nuvra can not run without DirectX version 9. Please download "
                       "DirectX version 9 from the Microsoft web site using the link below (it should be "
                       "automatically opened in a browser for you):</p></html>";
    const QString noEngine = "<html>Could not initialize rendering library:</html>";
    const QString dxPage = "https://support.example/answer?id=2641";
    const QString modulePage = "https://support.example/answer?id=3180";
    struct Case {
        const char* install;
        int target;
        QString message;
        QStringList pages;
    };
    // With the "empty" install, OpenGL has no runtime to probe and goes straight to the general
    // message, while both DirectX targets stop at the missing runtime and open a page. "withd3d9"
    // passes the probe and so gets the general message with the dx9 folder. The last two get past
    // the engine and fail in openVorn, which ends in the same module message for both.
    const Case cases[] = {
        {"empty", Fenwary::OpenGL, noEngine + "morvane\\ogl\\libZUSg", {}},
        {"empty", Fenwary::DirectX9, dx + dxPage + "\n", {dxPage}},
        {"empty", Fenwary::DirectX8, dx + dxPage + "\n", {dxPage}},
        {"withd3d9", Fenwary::DirectX9, noEngine + "morvane\\dx9\\libZUSg", {}},
        {"novorn", Fenwary::OpenGL, kModuleMessage.arg("vorn", modulePage), {modulePage}},
        {"norelease", Fenwary::OpenGL, kModuleMessage.arg("vorn", modulePage), {modulePage}},
    };
    for (const Case& c : cases) {
        useInstall(c.install);
        // Not persisted: the cached target alone steers open, and the settings file plays no part.
        Fenwary::setRenderTarget(c.target, false);
        // Without this, pages from earlier rounds would be counted for this case.
        System::clearLaunchedUrls();
        Fenwary f;
        // If open succeeds, "opened" takes the place of the message and the comparison fails with
        // readable text.
        EXPECT_EQ(openError(f).value_or("opened"), c.message) << c.install << " " << c.target;
        EXPECT_EQ(System::launchedUrls(), c.pages) << c.install << " " << c.target;
        API* api = nullptr;
        EXPECT_FALSE(f.loadAPI(api)) << "no half-bound library after a failed open";
        EXPECT_FALSE(f.close());
    }
}
