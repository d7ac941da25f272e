// ZUB models loaded from memory, attached to scene records, textures bound.
#include <zucore/zuDirectory.h>

#include "loader_fixture.h"
#include "nuvra/resource_dictionary.h"

using namespace collada;
using namespace collada::fixtures;
using Qel::Core::zuAdopt;

namespace {

using ZubLoadingTest = LoaderTest;

QByteArray zubOfInfos(std::initializer_list<Qel::Core::zuInfo*> infos)
{
    zuSmartPointer<Qel::Core::zuZUBFile> file = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    for (Qel::Core::zuInfo* info : infos) file->appendInfo(info);
    std::string bytes;
    EXPECT_EQ(file->writeToMemory(bytes), 1);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

zuSmartPointer<zuSceneInfo> recordOf(const char* name, zuGroup* graph)
{
    zuSmartPointer<zuSceneInfo> record = zuAdopt(zuSceneInfo::_instantiate());
    record->setName(name);
    record->setSceneGraph(graph);
    return record;
}

QString childName(zuSceneInfo* target, int index)
{
    auto* root = zuGroup::dynamicCast(target->getSceneGraph());
    Qel::Sg::zuNode* child = root ? root->getChild(index) : nullptr;
    return child ? QString::fromUtf8(child->getName()) : QString();
}

TEST_F(ZubLoadingTest, TheFirstSceneRecordIsAttachedAndCached)
{
    auto first = makeModel(), second = makeModel();
    first->setName("first");
    second->setName("second");
    const QByteArray bytes = zubOfInfos({recordOf("a", first), recordOf("b", second)});
    auto target = makeTarget();
    ModelLoadRequest request;
    request.url = "http://h/m.zub";
    request.target = target.get();
    zuSmartPointer<Qel::Sg::zuNode> node = loader->loadZubFromMemory(bytes, request, false);
    ASSERT_TRUE(node);
    EXPECT_EQ(QString::fromUtf8(node->getName()), "first");
    EXPECT_EQ(childName(target, 0), "first");
    EXPECT_EQ(loader->memoryCacheSize(), 1);
    auto other = makeTarget();
    EXPECT_EQ(loader->lookupMemoryCache("http://h/m.zub", other), node.get());
}

TEST_F(ZubLoadingTest, OtherRootsDamagedFilesAndEmptyRecordsGiveNothing)
{
    auto info = zuAdopt(Qel::Core::zuInfo::_instantiate());
    info->setName("not a scene");
    const QByteArray valid = zubOfInfos({recordOf("a", makeModel())});
    QByteArray flipped = valid;
    flipped[valid.size() / 2] = char(flipped[valid.size() / 2] ^ 0x5A);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"another info first", zubOfInfos({info, recordOf("a", makeModel())})},
        {"record without a graph", zubOfInfos({recordOf("a", nullptr)})},
        {"flipped byte", flipped},
        {"cut short", valid.left(valid.size() - 9)},
        {"not a ZUB file", QByteArray("<COLLADA/>")},
        {"nothing", QByteArray()},
    };
    auto target = makeTarget();
    ModelLoadRequest request;
    request.url = "http://h/m.zub";
    request.target = target.get();
    for (const Case& c : cases) {
        EXPECT_FALSE(loader->loadZubFromMemory(c.bytes, request, false)) << c.name;
        EXPECT_EQ(zuGroup::dynamicCast(target->getSceneGraph())->getChildCount(), 0) << c.name;
    }
    EXPECT_EQ(loader->memoryCacheSize(), 0);
}

TEST_F(ZubLoadingTest, OneNodeOnTwoTargetsAndTheRefusals)
{
    auto model = makeModel();
    auto first = makeTarget(), second = makeTarget();
    EXPECT_TRUE(loader->attachToTarget(first, model, nullptr, false, nullptr));
    EXPECT_TRUE(loader->attachToTarget(second, model, nullptr, false, nullptr));
    EXPECT_EQ(zuGroup::dynamicCast(first->getSceneGraph())->getChild(0), model.get());
    EXPECT_EQ(zuGroup::dynamicCast(second->getSceneGraph())->getChild(0), model.get());

    auto camera = zuAdopt(Qel::Sg::zuCamera::_instantiate());
    auto cameraTarget = makeTarget();
    cameraTarget->setSceneGraph(camera);
    EXPECT_FALSE(loader->attachToTarget(first, camera, nullptr, false, nullptr)) << "a model must be a group";
    EXPECT_FALSE(loader->attachToTarget(cameraTarget, model, nullptr, false, nullptr))
        << "the target's graph must be a group";
    EXPECT_FALSE(loader->attachToTarget(nullptr, model, nullptr, false, nullptr));
    EXPECT_FALSE(loader->attachToTarget(makeModel(), model, nullptr, false, nullptr))
        << "a target must be a scene record";
}

TEST_F(ZubLoadingTest, ResourcesAreBoundAndEmptyOnesReleased)
{
    auto model = makeModel("roof");
    auto plain = zuAdopt(Qel::Sg::zuAttrSet::_instantiate());
    plain->appendAttr(zuAdopt(Qel::Attrs::zuTextureAttr::_instantiate()));
    model->appendChild(plain);
    auto target = makeTarget();
    ASSERT_TRUE(loader->attachToTarget(target, model, nullptr, false, nullptr));
    ASSERT_EQ(target->getTextures()->getCount(), 2) << "the list is rebuilt from the graph";
    EXPECT_EQ(factory.created, 1) << "only host texture attributes get resources";
    TNTextureAttr* bound = firstHostTexture(target);
    ASSERT_NE(bound, nullptr);
    ASSERT_NE(bound->getTextureResource(), nullptr);
    EXPECT_EQ(bound->getTextureResource()->text(), "bound");

    ASSERT_TRUE(loader->attachToTarget(makeTarget(), model, nullptr, false, nullptr));
    EXPECT_EQ(factory.created, 1) << "an attribute with a resource is left alone";

    factory.text.clear();
    auto unusable = makeModel("sky");
    auto other = makeTarget();
    ASSERT_TRUE(loader->attachToTarget(other, unusable, nullptr, false, nullptr));
    EXPECT_EQ(factory.created, 2);
    EXPECT_EQ(factory.released, 1) << "a resource with an empty text is released";
    ASSERT_NE(firstHostTexture(other), nullptr);
    EXPECT_EQ(firstHostTexture(other)->getTextureResource(), nullptr);
}

TEST_F(ZubLoadingTest, LoadedImagesAreRenamedAfterTheirResolvedFiles)
{
    const nuvra::ResourceId id{"../images/roof.png", ""};
    const QByteArray name = nuvra::ResourceDictionary::createDictionaryEntryString(id, "stored").toUtf8();
    const QByteArray bytes = zubOf(makeModel(name.constData()), "m");
    auto target = makeTarget();
    ModelLoadRequest request;
    request.url = "/Models/Town.kmz/doc/house.zub";
    request.target = target.get();
    request.dictionary = std::make_unique<nuvra::ResourceDictionary>();
    request.dictionary->insert({"../images/roof.png", ""}, "tex/roof_hi.png");
    ASSERT_TRUE(loader->loadZubFromMemory(bytes, request, true));
    EXPECT_EQ(firstImageName(target), nuvra::ResourceDictionary::createDictionaryEntryString(
                                          id, "/Models/Town.kmz/doc/tex/roof_hi.png"));
    EXPECT_EQ(factory.created, 1);
}

} // namespace
