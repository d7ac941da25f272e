/*
 * Loads small plug-in libraries from disk through the component framework and checks what they
 * register, create, refuse and report when closed. The fixture makes a handle with the factory and
 * passes it to the manager; the tests then look entries up by id in the registry. The framework is
 * a process singleton shared by these steps, so it is deleted after each test. The order of
 * closing is observed through a hook that plug-ins call from CloseLibrary.
 */
#include "brundle/context.h"
#include "nuvra/library.h"
#include "sample.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace nuvra::component;

namespace {

QString pluginPath(const char* name)
{
    return QStringLiteral(PLUGIN_DIR "/lib%1.so").arg(QLatin1String(name));
}

// What the plug-ins report from CloseLibrary, with what the framework
// looked like at that moment.
struct CloseRecord {
    std::string plugin;
    bool contextAlive;
};
std::vector<CloseRecord> closeLog;

void recordClose(const char* plugin)
{
    // CheckSingleton reports a missing framework as null; GetSingleton would create a new one here
    // and make the record look alive.
    ComponentContext* c = ComponentContext::CheckSingleton();
    closeLog.push_back({plugin, c && c->getRegistry()});
}

// Calls an exported test hook of a plug-in through a second reference to it.
template <class F> F pluginFunction(nuvra::Library& lib, const char* symbol)
{
    EXPECT_TRUE(lib.load(false));
    // The cast is unchecked, so F must match the exported signature. A missing symbol gives null,
    // which callers test before calling.
    return reinterpret_cast<F>(lib.resolve(symbol));
}

class Loading : public ::testing::Test {
protected:
    // Also runs after a test that has already deleted the framework, so deleting must work when
    // there is none.
    void TearDown() override { ComponentContext::DeleteSingleton(); }

    // Returns the handle even when loading fails, so a test can inspect it. The manager owns it
    // from then on; a caller may delete it only after a successful unload.
    ILibraryHandle* load(const char* name, bool expected = true)
    {
        ComponentContext* c = ComponentContext::GetSingleton();
        ILibraryHandle* h = c->getFactory()->create(pluginPath(name));
        EXPECT_EQ(c->getManager()->load(h), expected) << name;
        return h;
    }
    IRegistry* registry() { return ComponentContext::GetSingleton()->getRegistry(); }

    std::unique_ptr<ISample> make(const QString& id)
    {
        IComponentCreator* creator = registry()->findCreator(id);
        if (!creator) return nullptr;
        // The creator returns an untyped pointer, so the cast holds only because the same type was
        // requested. The object's code lives in the plug-in: it must be destroyed before the
        // framework unloads, which the local owners in the tests ensure.
        return std::unique_ptr<ISample>(static_cast<ISample*>(creator->create(typeid(ISample))));
    }
};

} // namespace

TEST_F(Loading, APluginRegistersItsComponentsWhichCreateAndCast)
{
    load("good");
    IComponentInfo* info = registry()->findInfo("good.First");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getInterfaceCount(), 1);
    EXPECT_EQ(info->getInterfaceName(0), "ISample");
    EXPECT_EQ(info->getInfoNumber(), 1);
    ASSERT_NE(info->getLibrary(), nullptr);
    EXPECT_EQ(info->getLibrary()->getInfoCount(), 1);
    // With one entry only index 0 is valid; one past the end and a negative index both answer
    // null.
    EXPECT_EQ(info->getLibrary()->getInfo(1), nullptr);
    EXPECT_EQ(info->getLibrary()->getCreator(-1), nullptr);

    std::unique_ptr<ISample> object = make("good.First");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->hello(), "good.First");
    EXPECT_EQ(info->cast(typeid(ISample), object.get()), object.get());
    // The sample class does derive from IOther, yet the answer is null, because a cast goes by the
    // interface the component offers and not by the object's bases.
    EXPECT_EQ(info->cast(typeid(IOther), object.get()), nullptr);
}

TEST_F(Loading, APluginWithTwoComponentsRegistersBothInOrder)
{
    load("pair");
    EXPECT_EQ(make("pair.First")->hello(), "pair.First");
    EXPECT_EQ(make("pair.Second")->hello(), "pair.Second");
    IComponentInfo* second = registry()->findInfo("pair.Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getLibrary()->getCreatorCount(), 2);
    // Index 1 is the second registration, so the list keeps the order in which the plug-in
    // registered.
    EXPECT_EQ(second->getLibrary()->getCreator(1)->getId(), "pair.Second");
}

TEST_F(Loading, ACreatorAskedForAnotherTypeGivesNothingAndLeavesNothing)
{
    load("refusing");
    IComponentCreator* creator = registry()->findCreator("refusing.First");
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->create(typeid(ISample)), nullptr);

    nuvra::Library lib(pluginPath("refusing"));
    // The second reference reaches the same loaded image, so this reads the very counter that the
    // creator's objects change.
    auto live = pluginFunction<LiveObjectsFunction>(lib, "liveSampleObjects");
    ASSERT_NE(live, nullptr);
    // Zero shows that the refused request left no object behind.
    EXPECT_EQ(live(), 0);
    void* other = creator->create(typeid(IOther));
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(live(), 1);
    // IOther is the second base of the sample, so the pointer must have been converted to IOther
    // before it became untyped. The virtual destructor then takes the counter from 1 back to 0.
    delete static_cast<IOther*>(other);
    EXPECT_EQ(live(), 0);
}

TEST_F(Loading, LibrariesThatAreNotPluginsFailToLoadAndRegisterNothing)
{
    for (const char* name : {"noentry", "absent"}) {
        ILibraryHandle* h = load(name, false);
        // The manager keeps the handle and deletes it with the framework.
        EXPECT_TRUE(ComponentContext::GetSingleton()->getManager()->isManaged(h)) << name;
    }
    EXPECT_EQ(registry()->findCreator("noentry.First"), nullptr);
}

TEST_F(Loading, AHandleIsManagedOnceAndLoadedOnce)
{
    ILibraryHandle* h = load("good");
    ILibraryManager* manager = ComponentContext::GetSingleton()->getManager();
    EXPECT_FALSE(manager->load(h)) << "a second add would unload and delete it twice";
    EXPECT_FALSE(manager->load(nullptr));
    // Loading the handle directly a second time succeeds, unlike adding it to the manager again.
    EXPECT_TRUE(h->load());
    EXPECT_NE(registry()->findInfo("good.First"), nullptr);
    EXPECT_EQ(h->getFilePath(), pluginPath("good"));
}

TEST_F(Loading, UnloadingAHandleRemovesItsEntriesAndGivesItBack)
{
    ILibraryHandle* h = load("good");
    ILibraryManager* manager = ComponentContext::GetSingleton()->getManager();
    EXPECT_TRUE(manager->unload(h));
    EXPECT_FALSE(manager->isManaged(h));
    EXPECT_EQ(registry()->findInfo("good.First"), nullptr);
    EXPECT_EQ(registry()->findCreator("good.First"), nullptr);
    // Unloading gave ownership back to the test, so the manager no longer deletes the handle.
    delete h;
}

TEST_F(Loading, PluginsLoadedTogetherKeepTheirOwnEntries)
{
    load("good");
    ILibraryHandle* second = load("second");
    IComponentInfo* goodInfo = registry()->findInfo("good.First");
    IComponentInfo* secondInfo = registry()->findInfo("second.First");
    ASSERT_NE(goodInfo, nullptr);
    ASSERT_NE(secondInfo, nullptr);
    // Both plug-ins export the same symbol names, so each must still end up with its own library
    // object.
    EXPECT_NE(goodInfo->getLibrary(), secondInfo->getLibrary());
    EXPECT_EQ(goodInfo->getLibrary()->getInfoCount(), 1);

    ComponentContext::GetSingleton()->getManager()->unload(second);
    delete second;
    EXPECT_EQ(registry()->findInfo("second.First"), nullptr);
    // Compares with the pointer found earlier: the remaining entry is the same object, not a new
    // registration.
    EXPECT_EQ(registry()->findInfo("good.First"), goodInfo);
    EXPECT_EQ(make("good.First")->hello(), "good.First");
}

TEST_F(Loading, DeletingTheFrameworkUnloadsLastLoadedFirstWhileItStillExists)
{
    // These extra references keep the plug-ins in memory after the framework lets go of them, so
    // their hooks can still be called at the end.
    std::vector<std::unique_ptr<nuvra::Library>> hooks;
    for (const char* name : {"good", "second", "third"}) {
        load(name);
        hooks.push_back(std::make_unique<nuvra::Library>(pluginPath(name)));
        auto setLog = pluginFunction<SetCloseLogFunction>(*hooks.back(), "setCloseLog");
        ASSERT_NE(setLog, nullptr);
        setLog(&recordClose);
    }
    closeLog.clear();
    ComponentContext::DeleteSingleton();
    ASSERT_EQ(closeLog.size(), 3u);
    // Loaded as good, second, third, so the log must read third, second, good.
    EXPECT_EQ(closeLog[0].plugin, "third");
    EXPECT_EQ(closeLog[1].plugin, "second");
    EXPECT_EQ(closeLog[2].plugin, "good");
    for (const CloseRecord& r : closeLog) EXPECT_TRUE(r.contextAlive) << r.plugin;
    EXPECT_EQ(ComponentContext::CheckSingleton(), nullptr);
    for (auto& h : hooks) {
        auto setLog = reinterpret_cast<SetCloseLogFunction>(h->resolve("setCloseLog"));
        // Each plug-in holds the hook in a static variable; clearing it stops later closes from
        // writing to this log.
        setLog(nullptr);
    }
}

TEST_F(Loading, AFreshFrameworkStartsEmptyAndCanLoadThePluginAgain)
{
    load("good");
    ComponentContext::DeleteSingleton();
    // Asking for the registry creates a new framework here, and nothing from the deleted one may
    // show up in it.
    EXPECT_EQ(registry()->findInfo("good.First"), nullptr);
    load("good");
    ASSERT_NE(make("good.First"), nullptr);
}
