/*
 * Checks the host's texture attribute against the real engine core: its registration by name, its
 * ownership of the resource and what survives a round trip through a file. The resource used here
 * writes its release into the fixture's log, so ownership shows as an exact sequence of entries.
 * The classes must be registered before a test looks up or instantiates one.
 */
#include "nuvra/morvaneext/texture_attr.h"

#include <gtest/gtest.h>
#include <zucore/ZezCore.h>
#include <zucore/zuDirectory.h>
#include <zucore/zuMetaObject.h>

#include <string>
#include <vector>

#include "nuvra/morvaneext/texture_resource.h"

using namespace nuvra::morvaneext;
using namespace Qel::Core;

namespace {

struct Resource : ITextureResource {
    explicit Resource(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void release() override
    {
        log->push_back("release " + name);
        // Deletes itself last, after name and log are used, so a Resource must come from new.
        delete this;
    }
    QString text() const override { return QString::fromStdString(name); }
    std::vector<std::string>* log;
    std::string name;
};

class TextureAttrTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Goes from the engine core through the attribute library to the host's class, which
        // derives from one of that library's.
        ZezCore::registerCoreClasses();
        Qel::libZUAttrs_zezRegister();
        nuvra::tnmorvaneext_zezRegister();
    }
    std::vector<std::string> log;
};

TEST_F(TextureAttrTest, IsAnEngineTextureAttributeRegisteredByName)
{
    zuMetaObject* meta = zuMetaObject::findType("TNTextureAttr");
    ASSERT_NE(meta, nullptr);
    EXPECT_TRUE(meta->isRegistered());
    zuSmartPointer<TNTextureAttr> a = zuAdopt(TNTextureAttr::_instantiate());
    EXPECT_TRUE(a->isOfType(Qel::Attrs::zuTextureAttr::getClassMetaSafe()));
    EXPECT_EQ(a->getTextureResource(), nullptr);
}

TEST_F(TextureAttrTest, OwnsItsResourceReplacingAndDyingReleaseIt)
{
    zuSmartPointer<TNTextureAttr> a = zuAdopt(TNTextureAttr::_instantiate());
    auto* first = new Resource(&log, "first");
    a->setTextureResource(first);
    // Same pointer again: a release here would delete the object the attribute still holds.
    a->setTextureResource(first);
    EXPECT_TRUE(log.empty()) << "setting the same resource again keeps it";
    a->setTextureResource(new Resource(&log, "second"));
    EXPECT_EQ(log, std::vector<std::string>{"release first"});
    // Drops the only reference, which destroys the attribute and thereby releases "second".
    a = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"release first", "release second"}));
}

TEST_F(TextureAttrTest, ResourceIsNotWrittenToFiles)
{
    zuSmartPointer<TNTextureAttr> a = zuAdopt(TNTextureAttr::_instantiate());
    a->setTextureResource(new Resource(&log, "bound"));
    // A value that is written to the file, so the read shows the attribute itself came through
    // while its resource did not.
    a->setWrapS(0);
    zuSmartPointer<zuZUBFile> w = zuAdopt(zuZUBFile::_instantiate());
    w->addObject(a);
    std::string bytes;
    ASSERT_EQ(w->writeToMemory(bytes), 1);
    zuSmartPointer<zuZUBFile> r = zuAdopt(zuZUBFile::_instantiate());
    ASSERT_EQ(r->readFromMemory(bytes.data(), bytes.size()), 1) << r->getLastError();
    auto* read = TNTextureAttr::dynamicCast(r->getRoot(0));
    // The root must come back as the host's own class, not merely its base.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getWrapS(), 0);
    EXPECT_EQ(read->getTextureResource(), nullptr);
}

} // namespace
