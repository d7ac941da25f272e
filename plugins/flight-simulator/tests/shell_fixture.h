/*
 * Replaces what the simulator would reach outside itself with recorders that a test can script and
 * read. ShellEnvironment installs process-wide hooks for the clock, the browser and the message
 * boxes and takes them out again in its destructor, together with the singletons, so tests do not
 * affect one another. HostModules writes a manifest for each host module, has the module framework
 * load it, and hands out the recording objects. A fixture that uses both declares the environment
 * first.
 */
#pragma once
// Shared pieces of the simulator shell's tests: the resources of
// shell_resources.h, a scripted host clock, recorded message boxes and
// browser pages, and a module framework holding the recording host modules.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "brundle/context.h"
#include "fenwary/fenwary.h"
#include "nuvra/modules/HostModuleIds.h"
#include "nuvra/modules/RecordingApplicationContext.h"
#include "nuvra/modules/RecordingController.h"
#include "nuvra/modules/RecordingLayerContext.h"
#include "nuvra/modules/RecordingNavigateContext.h"
#include "nuvra/system.h"
#include "nuvra/version.h"
#include "nuvra/vorn_recording.h"
#include "shell_resources.h"
#include "tessarin/context.h"
#include "volantra/HostModules.h"
#include "volantra/MasterConfig.h"
#include "volantra/UserPrompt.h"
#include "volantra/VolantraStats.h"

namespace shell_test {

using namespace nuvra::volantra;
using nuvra::modules::RecordingApplicationContext;
using nuvra::modules::RecordingController;
using nuvra::modules::RecordingLayerContext;
using nuvra::modules::RecordingNavigateContext;

// Parts of a message are joined with a bar, so a test can compare caption and text in one string.
// Critical messages, warnings and questions go to separate lists, and an unexpected message of one
// kind does not hide in another.
struct RecordingPrompt : UserPrompt {
    void critical(const QString& caption, const QString& text) override { shown << caption + "|" + text; }
    void warning(const QString& caption, const QString& text) override { warned << caption + "|" + text; }
    // Questions: "caption|text|first|second"; answered with the next of
    // `answers` (no answer when they ran out).
    int information(const QString& caption, const QString& text, const QString& first,
                    const QString& second) override
    {
        asked << caption + "|" + text + "|" + first + "|" + second;
        // With no scripted answer left the question counts as unanswered; takeFirst must not be
        // called on an empty list.
        if (answers.isEmpty()) return NO_ANSWER;
        return answers.takeFirst();
    }
    QStringList shown;  // critical messages
    QStringList warned; // warnings
    QStringList asked;
    QList<int> answers;
};

// Everything the simulator reads from outside, made fresh for one test.
class ShellEnvironment : public SimulatorResources {
public:
    explicit ShellEnvironment(const QByteArray& masterConfig = sampleMasterConfig())
        : SimulatorResources(masterConfig)
    {
        EXPECT_TRUE(dir.isValid());
        // The hook captures this object and reads now at each call, so a test moves time by
        // changing the field. It must be removed before the object goes.
        nuvra::System::setClock([this] { return now; });
        // Returns true for any address, so the simulator sees a page opened while no browser
        // starts.
        nuvra::System::setBrowserHook([](const QString&) { return true; });
        nuvra::System::clearLaunchedUrls();
        setUserPrompt(&prompt);
    }
    ~ShellEnvironment()
    {
        // The singletons go while the temporary folder is still in place, as the base class
        // destructor runs after this body. The next test then reads its own master configuration
        // and counts from fresh statistics.
        MasterConfig::DeleteSingleton();
        VolantraStats::DeleteSingleton();
        setUserPrompt(nullptr);
        nuvra::System::setClock({});
        nuvra::System::setBrowserHook({});
    }

    void write(const QString& name, const QByteArray& text)
    {
        ASSERT_TRUE(SimulatorResources::write(name, text));
    }
    void setUserSetting(const QString& key, const QVariant& value)
    {
        // The temporary QSettings is destroyed at the end of the statement, which writes the value
        // to the file for the next reader.
        QSettings(settingsFile(), QSettings::IniFormat).setValue(key, value);
    }
    QVariant userSetting(const QString& key) const
    {
        return QSettings(settingsFile(), QSettings::IniFormat).value(key);
    }

    double now = 1000; // the host clock, seconds
    RecordingPrompt prompt;
};

// A module framework (with the stand-in back end and engine library of
// VIEWER_DIR) managing the recording host modules named.
class HostModules {
public:
    static QStringList allIds()
    {
        using namespace nuvra::modules;
        return {applicationModuleId(), navigationModuleId(), layerModuleId(), inputModuleId()};
    }

    explicit HostModules(const QStringList& ids = allIds())
    {
        nuvra::System::setInstallDirectory(VIEWER_DIR);
        // Process-wide state from an earlier test is reset before the framework is asked for.
        nuvra::vorn::Fenwary::resetProcessState();
        nuvra::module::ModuleContext* context = nuvra::module::ModuleContext::GetSingleton();
        for (const QString& id : ids) {
            const QString path = manifests.filePath(id + ".xml");
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(("<manifest><name>" + id +
                     "</name><fileName>plugins/libhostmodules.so</fileName>"
                     "<objects><module><id>" +
                     id + "</id></module></objects></manifest>")
                        .toUtf8());
            // Closing flushes the manifest to disk, which has to happen before createHandle reads
            // it by its path.
            f.close();
            nuvra::module::IModuleHandle* handle = context->getFactory()->createHandle(path);
            EXPECT_NE(handle, nullptr) << id.toStdString();
            // EXPECT_NE does not stop the constructor, so a failed handle is skipped here rather
            // than passed on.
            if (handle) {
                EXPECT_TRUE(context->getManager()->manage(handle));
            }
        }
    }
    ~HostModules()
    {
        nuvra::module::ModuleContext::DeleteSingleton();
        nuvra::System::setInstallDirectory(QString());
    }

    RecordingApplicationContext* application()
    {
        // The cast is unchecked and relies on the module found being the recording one, which the
        // manifest above names. The same holds for the three accessors below.
        return static_cast<RecordingApplicationContext*>(findApplicationModule());
    }
    RecordingNavigateContext* navigation()
    {
        return static_cast<RecordingNavigateContext*>(findNavigationModule());
    }
    RecordingLayerContext* layers() { return static_cast<RecordingLayerContext*>(findLayerModule()); }
    RecordingController* input() { return static_cast<RecordingController*>(findInputModule()); }

private:
    // Holds the manifests; as a member it outlives the destructor body, in which the framework is
    // shut down.
    QTemporaryDir manifests;
};

} // namespace shell_test
