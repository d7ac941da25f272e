/*
 * Checks the registry on its own, without loading a plug-in. Fake infos and creators supply little
 * more than an id; the tests add them, look them up by id and remove them, and compare pointers to
 * see which entry was found.
 */
#include "brundle/context.h"

#include <gtest/gtest.h>

using namespace nuvra::component;

namespace {

struct FakeInfo : IComponentInfo {
    explicit FakeInfo(QString id) : id(std::move(id)) {}
    void* cast(const std::type_info&, void*) override { return nullptr; }
    const QString& getId() override { return id; }
    int getInfoNumber() override { return 1; }
    int getInterfaceCount() override { return 0; }
    // Answers for any index, although the reported interface count is 0.
    const QString& getInterfaceName(int) override { return id; }
    ILibrary* getLibrary() override { return nullptr; }
    QString id;
};

struct FakeCreator : IComponentCreator {
    explicit FakeCreator(QString id) : id(std::move(id)) {}
    void* create(const std::type_info&) override { return nullptr; }
    const QString& getId() override { return id; }
    QString id;
};

} // namespace

TEST(RegistryTest, AddsEachPointerOnceAndRefusesNull)
{
    Registry r;
    // Entries live on the stack and go away before the registry does, so the registry must neither
    // delete them nor use them when destroyed.
    FakeInfo a("A");
    FakeCreator c("A");
    EXPECT_TRUE(r.addInfo(&a));
    EXPECT_FALSE(r.addInfo(&a));
    EXPECT_FALSE(r.addInfo(nullptr));
    EXPECT_TRUE(r.addCreator(&c));
    EXPECT_FALSE(r.addCreator(&c));
    EXPECT_FALSE(r.addCreator(nullptr));
    EXPECT_EQ(r.getInfoCount(), 1);
    EXPECT_EQ(r.getCreatorCount(), 1);
    EXPECT_TRUE(r.hasInfo(&a));
    EXPECT_TRUE(r.hasCreator(&c));
}

TEST(RegistryTest, FindByIdGivesTheFirstAddedAndExactTextOnly)
{
    Registry r;
    FakeInfo first("Module"), second("Module"), other("module");
    FakeCreator creator("Module");
    r.addInfo(&first);
    r.addInfo(&second);
    r.addInfo(&other);
    r.addCreator(&creator);
    EXPECT_EQ(r.findInfo("Module"), &first);
    EXPECT_EQ(r.findInfo("module"), &other);
    EXPECT_EQ(r.findInfo("Unknown"), nullptr);
    EXPECT_EQ(r.findCreator("Module"), &creator);
    // The text "module" belongs to an info but to no creator, so the two kinds are searched
    // separately.
    EXPECT_EQ(r.findCreator("module"), nullptr);

    r.removeInfo(&first);
    // Once the first entry is gone, the next one added with the same id is found.
    EXPECT_EQ(r.findInfo("Module"), &second);
}

TEST(RegistryTest, RemovingAnUnknownEntryChangesNothing)
{
    Registry r;
    FakeInfo a("A"), b("B");
    FakeCreator c("C");
    r.addInfo(&a);
    // True here does not mean that something was removed; the count below still being 1 shows that
    // nothing was.
    EXPECT_TRUE(r.removeInfo(&b));
    EXPECT_TRUE(r.removeCreator(&c));
    EXPECT_EQ(r.getInfoCount(), 1);
}
