// The plug-in side, compiled into this test as into a plug-in.
#include "brundle/plugin.h"
#include "sample.h"

#include <gtest/gtest.h>

using namespace nuvra::component;

namespace {

struct Thing : ISample, nuvra::HostAllocated {
    QString hello() override { return "thing"; }
};

// Supplies what the info and creator templates need for one component: the offered interface, its
// id, its name and a way to make it.
struct Trait {
    using Interface = ISample;
    static const QString& id()
    {
        // Static because callers receive a reference that must outlive the call.
        static const QString text = "Thing";
        return text;
    }
    static const char* interfaceName() { return "ISample"; }
    static Interface* create() { return new Thing; }
};

} // namespace

BRUNDLE_REGISTER_COMPONENT(Trait)
BRUNDLE_LIBRARY_ENTRY_POINTS()

TEST(PluginSide, TheLibraryIsCountedAndDeletedWithItsLastReference)
{
    ASSERT_NE(Library::sLibrary, nullptr) << "registered while the program was loaded";
    ILibrary* first = OpenLibrary();
    ILibrary* second = OpenLibrary();
    EXPECT_EQ(first, second);
    // Two opens give exactly 2, so registration during program start creates the library without
    // taking a reference.
    EXPECT_EQ(Library::sLibrary->getRefCount(), 2);
    EXPECT_EQ(first->getInfoCount(), 1);
    EXPECT_EQ(first->getCreatorCount(), 1);
    EXPECT_EQ(first->getInfo(0)->getId(), "Thing");
    CloseLibrary();
    // The first close takes the count from 2 to 1, so the library stays; the next one reaches 0
    // and deletes it.
    EXPECT_NE(Library::sLibrary, nullptr);
    CloseLibrary();
    EXPECT_EQ(Library::sLibrary, nullptr);
    CloseLibrary(); // one too many: nothing happens

    // Opened again while still in memory: the registered components are listed again.
    ILibrary* again = OpenLibrary();
    EXPECT_EQ(again->getInfoCount(), 1);
    EXPECT_EQ(again->getCreator(0)->getId(), "Thing");
    CloseLibrary();
}

TEST(PluginSide, InfoAndCreatorAnswerOnlyForTheOfferedType)
{
    auto* info = ComponentInfo<Trait>::GetSingleton();
    EXPECT_EQ(ComponentInfo<Trait>::GetSingleton(), info);
    EXPECT_EQ(info->getInterfaceCount(), 1) << "each request adds the name, but only once";
    // Lives on the stack, since a cast only converts the pointer and takes no ownership.
    Thing t;
    EXPECT_EQ(info->cast(typeid(ISample), &t), &t);
    EXPECT_EQ(info->cast(typeid(IOther), &t), nullptr);

    auto* creator = ComponentCreator<Trait>::GetSingleton();
    EXPECT_EQ(creator->create(typeid(IOther)), nullptr);
    // The caller owns what the creator returns. Requesting ISample makes the cast back from the
    // untyped pointer valid, and the virtual destructor lets the object be deleted through it.
    std::unique_ptr<ISample> made(static_cast<ISample*>(creator->create(typeid(ISample))));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->hello(), "thing");
}
