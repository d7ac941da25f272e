// The library's registration: the fixed order of its passes, the library
// object, the passes created by name from scripts, and the field named
// without underscore.
#include "ext_fixture.h"
#include "pass_order.h"

#include <cstring>

namespace exttest {
namespace {

TEST(ExtensionLibrary, RegistersItsPassesInTheFixedOrder)
{
    ASSERT_EQ(zuOptExtensionGetRegistrationCount(), 22);
    EXPECT_EQ(zuOptExtensionGetRegistration(22).name, nullptr);
    registerAll();
    EXPECT_TRUE(Qel::_zuOptExtensionLibrary_IsInitialized());
    for (int i = 0; i < 22; ++i) {
        const Qel::Opt::zuOptRegistration& r = zuOptExtensionGetRegistration(i);
        EXPECT_STREQ(r.name, kPassOrder[i]);
        Qel::Core::zuMetaObject* type = Qel::Core::zuMetaObject::findType(r.name);
        // Every class of the list is part of the library.
        ASSERT_NE(r.zezRegister, nullptr) << r.name;
        ASSERT_NE(type, nullptr) << r.name;
        EXPECT_TRUE(type->isDerivedFrom(Qel::Opt::zuOptBase::getClassMetaSafe())) << r.name;
        EXPECT_FALSE(type->isAbstract()) << r.name;
    }
}

TEST(ExtensionLibrary, LibraryObjectCarriesTheRegisterHook)
{
    zuSmartPointer<Qel::Core::zuLibrary> library;
    createLibraryObject(library);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->getRefCount(), 1);
    EXPECT_EQ(library->getRegisterFunction(), &Qel::zuOptExtensionLibrary_zezRegister);
}

TEST(ExtensionLibrary, ScriptNamingZuEmptyChangesNothing)
{
    auto manager = newManager();
    auto registry = script("[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuEmpty\n");
    manager->getOptManager()->setRegistry(registry.get());
    // A segment root, which passes that keep the base test refuse.
    zuSmartPointer<zuNode> root = make<Qel::Sg::zuSegment>("root");
    zuNode* before = root.get();
    captured([&] { EXPECT_TRUE(manager->getOptManager()->apply(root, Qel::Core::zuOutsideLoads)); });
    EXPECT_EQ(root.get(), before);
    EXPECT_EQ(manager->getOptManager()->getLastRunCounts().applied, 1);
    EXPECT_EQ(manager->getOptManager()->getLastRunCounts().problems(), 0);
}

TEST(ExtensionLibrary, MipmapTaggedOnlyIsReadUnderItsOwnName)
{
    struct Case {
        const char* key;
        bool expected;
    };
    // The field has no leading underscore: only its own name reaches it.
    const Case cases[] = {
        {"mipmapTaggedOnly = false", false}, {"_mipmapTaggedOnly = false", true}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
        std::unique_ptr<zuRegistry> registry;
        zuSmartPointer<zuUseMipmap> pass;
        captured([&] {
            pass = configuredPass<zuUseMipmap>(
                std::string("[OPTIMIZATION1]\nname = zuUseMipmap\n") + c.key + "\n", manager, registry);
        });
        ASSERT_TRUE(pass);
        EXPECT_EQ(pass->getMipmapTaggedOnly(), c.expected);
        Qel::Core::zuMetaField* field = zuUseMipmap::getClassMetaSafe()->getMetaField("mipmapTaggedOnly");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(static_cast<Qel::Core::zuMetaField*>(zuUseMipmap::kMipmapTaggedOnly), field);
    }
}

} // namespace
} // namespace exttest
