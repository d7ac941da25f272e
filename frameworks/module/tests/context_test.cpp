/*
 * Tests the module context with real plug-ins from the viewer folder and manifests written to a
 * temporary folder. Modules report what happens to them in a shared log, which each test hands
 * over through the manifest's user pointer, so the order of starting, stopping and deleting can be
 * compared as text. The fixture deletes the context after each test, so the next one starts
 * without managed modules or loaded plug-ins.
 */
#include "tessarin/context.h"

#include "brundle/context.h"
#include "fenwary/fenwary.h"
#include "module_log.h"
#include "nuvra/system.h"
#include "nuvra/version.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace nuvra::module;
using nuvra::System;
using nuvra::component::ComponentContext;

namespace {

struct Log : ModuleLog {
    void record(const QString& entry) override { entries << entry; }
    QStringList entries;
};

// Writes into the same log as the modules, which shows where the notice falls among their
// shutdowns.
struct UnmanageAllRecorder : IManageObserver {
    explicit UnmanageAllRecorder(Log& log) : log(log) {}
    void onManage(ManageEvent&) override {}
    void onUnmanage(ManageEvent&) override {}
    void onManagerEvent(ManageEvent&) override {}
    void onUnmanageAll(ManageEvent&) override { log.record("unmanageAll"); }
    Log& log;
};

class ContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        System::setInstallDirectory(VIEWER_DIR);
        System::setBrowserHook([](const QString&) { return true; });
        VersionInfo::setUserSettingsFile(dir.filePath("user.ini"));
        nuvra::vorn::Fenwary::resetProcessState();
    }
    // The context goes first, so modules still shut down with the test's settings file and browser
    // hook in place.
    void TearDown() override
    {
        ModuleContext::DeleteSingleton();
        VersionInfo::setUserSettingsFile(QString());
        System::setBrowserHook({});
    }

    // Writing truncates an existing file, so a test may use one name for several manifests. The
    // file is closed on return, before a reader opens it.
    QString manifest(const QString& name, const QByteArray& text)
    {
        QString path = dir.filePath(name + ".xml");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    // The library picks the plug-in and the id picks the module in it: "alpha" and "Alpha" give
    // plugins/libalpha.so and the file Alpha.xml.
    QString moduleManifest(const char* library, const char* id)
    {
        return manifest(id, QByteArray("<manifest><name>") + id + "</name><fileName>plugins/lib" + library +
                                ".so</fileName><objects><module><id>" + id +
                                "</id></module></objects></manifest>");
    }
    // The handle comes back unmanaged, so the test must manage it or delete it. The log is
    // attached before manage, because init already writes to it.
    IModuleHandle* create(const QString& manifestPath, Log* log = nullptr)
    {
        IModuleHandle* h = ModuleContext::GetSingleton()->getFactory()->createHandle(manifestPath);
        if (h && log) h->getManifest()->setUserPointer(log);
        return h;
    }

    QTemporaryDir dir;
    Log log; // outlives the modules, which are deleted in TearDown
};

} // namespace

// The status element between the windows must not take an index, and the window without an id must
// keep its own, so "third" lands at index 2.
TEST_F(ContextTest, ManifestsAreReadFieldByField)
{
    ModuleFactory factory;
    std::unique_ptr<IModuleManifest> full(factory.readManifest(manifest("full", R"(<?xml version="1.0"?>
<manifest>
  <name>Flight</name>
  <fileName>plugins/libvolantra.so</fileName>
  <objects>
    <module><id>VolantraModule</id></module>
    <window><id>first</id></window>
    <window/>
    <status><id>VolantraStatus</id></status>
    <window><id>third</id></window>
  </objects>
</manifest>)")));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->getName(), "Flight");
    EXPECT_EQ(full->getFileName(), "plugins/libvolantra.so");
    EXPECT_EQ(full->getModuleId(), "VolantraModule");
    EXPECT_EQ(full->getStatusId(), "VolantraStatus");
    ASSERT_EQ(full->getWindowCount(), 3);
    EXPECT_EQ(full->getWindowId(0), "first");
    EXPECT_EQ(full->getWindowId(1), "");
    EXPECT_EQ(full->getWindowId(2), "third");
    EXPECT_EQ(full->getUserPointer(), nullptr);

    std::unique_ptr<IModuleManifest> bare(
        factory.readManifest(manifest("bare", "<manifest><name>x</name></manifest>")));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getWindowCount(), 0);
    EXPECT_EQ(bare->getModuleId(), "");
    EXPECT_EQ(bare->getFileName(), "");

    // XML that does not parse and a file that does not exist both give null, unlike the bare
    // manifest above, which is read with empty fields.
    EXPECT_EQ(factory.readManifest(manifest("broken", "<manifest><name>x</manifest>")), nullptr);
    EXPECT_EQ(factory.readManifest(dir.filePath("missing.xml")), nullptr);
    ComponentContext::DeleteSingleton();
}

// Setting index 4 in an empty list makes five entries, with 0 to 3 empty.
TEST_F(ContextTest, WindowIdsGrowTheListToTheIndex)
{
    ModuleManifest m;
    m.setWindowId(4, "w");
    EXPECT_EQ(m.getWindowCount(), 5);
    EXPECT_EQ(m.getWindowId(0), "");
    EXPECT_EQ(m.getWindowId(4), "w");
}

// Follows a module through three states: no context at all, a handle that is created but not
// managed, and a managed module. GetModule finds it in the last one only.
TEST_F(ContextTest, AManifestBecomesAManagedModuleFoundById)
{
    EXPECT_EQ(ModuleContext::GetModule("Alpha"), nullptr);
    EXPECT_EQ(ModuleContext::CheckSingleton(), nullptr) << "GetModule never creates the context";

    IModuleHandle* h = create(moduleManifest("alpha", "Alpha"), &log);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(ModuleContext::GetSingleton()->getLoader()->getApi(), nullptr);
    EXPECT_EQ(ModuleContext::GetModule("Alpha"), nullptr) << "not managed yet";
    ASSERT_TRUE(ModuleContext::GetSingleton()->getManager()->manage(h));
    IModule* module = ModuleContext::GetModule("Alpha");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getId(), "Alpha");
    EXPECT_EQ(log.entries, QStringList{"init Alpha"});
}

// The cases stop createHandle at different steps: the broken manifest at reading, the missing file
// name at the name check, the two bad libraries at loading, and the two bad ids at the search for
// a creator.
TEST_F(ContextTest, ManifestsThatLeadToNoModuleGiveNoHandle)
{
    struct Case {
        const char* what;
        QByteArray text;
    };
    const Case cases[] = {
        {"empty module id", "<manifest><fileName>plugins/libalpha.so</fileName><objects><module><id></id></"
                            "module></objects></manifest>"},
        {"unknown module id", "<manifest><fileName>plugins/libalpha.so</"
                              "fileName><objects><module><id>Nobody</id></module></objects></manifest>"},
        {"no file name", "<manifest><objects><module><id>Alpha</id></module></objects></manifest>"},
        {"missing plug-in", "<manifest><fileName>plugins/libabsent.so</fileName><objects><module><id>Absent</"
                            "id></module></objects></manifest>"},
        {"not a plug-in",
         "<manifest><fileName>plugins/libnotaplugin.so</fileName><objects><module><id>Alpha</"
         "id></module></objects></manifest>"},
        {"broken manifest", "<manifest>"},
    };
    // A library of the install folder that is no plug-in, placed among the plug-ins.
    QFile::remove(VIEWER_DIR "/plugins/libnotaplugin.so");
    // The copy needs the name to be free, as QFile::copy does not overwrite. The case asks for
    // Alpha, which the first case has already registered, so a null handle here shows that loading
    // itself was refused.
    ASSERT_TRUE(QFile::copy(VIEWER_DIR "/libvorn.so", VIEWER_DIR "/plugins/libnotaplugin.so"));
    for (const Case& c : cases) EXPECT_EQ(create(manifest("m", c.text)), nullptr) << c.what;
    QFile::remove(VIEWER_DIR "/plugins/libnotaplugin.so");
    // The plug-in named by the first manifest stays loaded with its components.
    EXPECT_NE(ComponentContext::GetSingleton()->getRegistry()->findCreator("Alpha"), nullptr);
}

// The failed handle was never on the unmanaged list, so the manager lets go of it completely. The
// log has no shutdown entry, because a module that did not start is not stopped.
TEST_F(ContextTest, AModuleThatFailsToStartIsNotManaged)
{
    IModuleHandle* h = create(moduleManifest("failing", "Failing"), &log);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(ModuleContext::GetSingleton()->getManager()->manage(h));
    EXPECT_EQ(ModuleContext::GetModule("Failing"), nullptr);
    delete h; // ours, as it never was managed; before the plug-in goes
    EXPECT_EQ(log.entries, (QStringList{"init Failing", "delete Failing"}));
}

TEST_F(ContextTest, ShutDownStopsLastManagedFirstAndDeletesModulesBeforeUnloading)
{
    IModuleManager* manager = ModuleContext::GetSingleton()->getManager();
    UnmanageAllRecorder recorder(log);
    manager->addObserver(&recorder);
    // Each handle is managed as soon as it is created, so the managed list reads Alpha, Beta,
    // Gamma.
    for (auto [library, id] : {std::pair{"alpha", "Alpha"}, {"beta", "Beta"}, {"gamma", "Gamma"}})
        ASSERT_TRUE(manager->manage(create(moduleManifest(library, id), &log)));
    // Drops the three init entries, so the next comparison sees the stop sequence alone.
    log.entries.clear();

    ModuleContext::GetSingleton()->unmanageAll();
    // The notice comes first, while the three modules are still managed.
    EXPECT_EQ(log.entries, (QStringList{"unmanageAll", "shutdown Gamma", "shutdown Beta", "shutdown Alpha"}));
    manager->removeObserver(&recorder);

    log.entries.clear();
    ModuleContext::DeleteSingleton();
    // Deletion follows the unmanaged list, which was filled in the order of stopping, hence Gamma
    // first. No second shutdown appears, as the managed list was already empty.
    EXPECT_EQ(log.entries, (QStringList{"delete Gamma", "delete Beta", "delete Alpha"}));
    EXPECT_EQ(ModuleContext::CheckSingleton(), nullptr);
    EXPECT_EQ(ComponentContext::CheckSingleton(), nullptr);
}

// The temporary folder has no back end to open, so the constructor throws before it sets
// sSingleton. With the real folder restored, the same call succeeds.
TEST_F(ContextTest, AMissingBackEndLeavesNoContext)
{
    System::setInstallDirectory(dir.path());
    EXPECT_THROW(ModuleContext::GetSingleton(), QString);
    EXPECT_EQ(ModuleContext::CheckSingleton(), nullptr);
    System::setInstallDirectory(VIEWER_DIR);
    EXPECT_NE(ModuleContext::GetSingleton(), nullptr) << "a later attempt tries again";
}

// Checks the name rule first on plain text, where the files need not exist, and then through
// createHandle with manifests on disk.
TEST_F(ContextTest, LibrariesLoadOnlyFromThePluginFolder)
{
    struct Case {
        const char* fileName;
        const char* problem; // a part of the reason; empty: accepted
    };
    // Empty, "." and ".." steps share one message, which is why "plugins/./libalpha.so" also
    // expects the text with "..".
    const Case cases[] = {
        {"plugins/libalpha.so", ""},
        {"plugins/sub/libx.so", ""},
        {"plugins\\libalpha.so", ""},
        {"/usr/lib/libc.so.6", "absolute path"},
        {"C:/plugins/libalpha.so", "absolute path"},
        {"plugins/../libvorn.so", "\"..\" step"},
        {"../viewer/plugins/libalpha.so", "\"..\" step"},
        {"plugins/./libalpha.so", "\"..\" step"},
        {"libvorn.so", "not in the plug-in folder"},
        {"other/libalpha.so", "not in the plug-in folder"},
        {"", "no library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString problem = ModuleFactory::libraryNameProblem(QString::fromUtf8(c.fileName));
        if (*c.problem == '\0')
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
    }

    // A manifest naming a library by an absolute path or with ".." gives no handle and says why.
    auto* factory = dynamic_cast<ModuleFactory*>(ModuleContext::GetSingleton()->getFactory());
    ASSERT_NE(factory, nullptr);
    // Both names lead to the plug-in that other tests load, so the refusal comes from how the name
    // is written and not from a missing file.
    for (const char* fileName : {VIEWER_DIR "/plugins/libalpha.so", "plugins/../plugins/libalpha.so"}) {
        SCOPED_TRACE(fileName);
        const QString path = manifest("outside", QByteArray("<manifest><fileName>") + fileName +
                                                     "</fileName><objects><module><id>Alpha</id></module>"
                                                     "</objects></manifest>");
        EXPECT_EQ(factory->createHandle(path), nullptr);
        EXPECT_TRUE(factory->getLastError().contains("refused")) << factory->getLastError().toStdString();
    }
    // Without a creator for Alpha, the library was not loaded at all, rather than loaded and then
    // rejected.
    EXPECT_EQ(ComponentContext::GetSingleton()->getRegistry()->findCreator("Alpha"), nullptr);
}
