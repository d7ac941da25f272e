// ZUB models loaded from memory, attached to scene records, textures bound.
#include <QDir>
#include <map>
#include <memory>
#include <vector>
#include <zucore/zuDirectory.h>
#include <zucore/zuImage.h>

#include "loader_fixture.h"
#include "nuvra/net/web_table.h"
#include "nuvra/resource_dictionary.h"

using namespace collada;
using namespace collada::fixtures;
using Qel::Core::zuAdopt;

namespace {

using ZubLoadingTest = LoaderTest;

// The infos are written in the order given, which matters because the loader is expected to judge
// a file by its first one. The list holds raw pointers, so temporaries passed in it, such as the
// results of recordOf, must last until the call returns, as they do within one full expression.
QByteArray zubOfInfos(std::initializer_list<Qel::Core::zuInfo*> infos)
{
    zuSmartPointer<Qel::Core::zuZUBFile> file = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    for (Qel::Core::zuInfo* info : infos) file->appendInfo(info);
    std::string bytes;
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. A
    // failed write therefore marks the test as failed but still hands its bytes on.
    EXPECT_EQ(file->writeToMemory(bytes), 1);
    // The size is passed because the bytes are binary: without it the copy would end at the first
    // zero byte.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// The graph may be null, which is how the case of a record without a graph is made.
zuSmartPointer<zuSceneInfo> recordOf(const char* name, zuGroup* graph)
{
    zuSmartPointer<zuSceneInfo> record = zuAdopt(zuSceneInfo::_instantiate());
    record->setName(name);
    record->setSceneGraph(graph);
    return record;
}

// A root that is not a group and a null child both give an empty string, so a comparison with an
// expected name fails without dereferencing null.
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
    // The graphs carry different names, so the name of the returned node tells which record was
    // taken.
    const QByteArray bytes = zubOfInfos({recordOf("a", first), recordOf("b", second)});
    auto target = makeTarget();
    ModelLoadRequest request;
    request.url = "http://h/m.zub";
    request.target = target.get();
    zuSmartPointer<Qel::Sg::zuNode> node = loader->loadZubFromMemory(newLoad(), bytes, request, false);
    ASSERT_TRUE(node);
    EXPECT_EQ(QString::fromUtf8(node->getName()), "first");
    EXPECT_EQ(childName(target, 0), "first");
    EXPECT_EQ(loader->memoryCacheSize(), 1);
    auto other = makeTarget();
    // The lookup is made for a different target and must still return the very same node, so the
    // cache is checked by pointer identity and not by name.
    EXPECT_EQ(loader->lookupMemoryCache("http://h/m.zub", other), node.get());
}

// Each case must return nothing, leave the target without children and leave the cache empty. One
// target and one URL serve all the cases.
TEST_F(ZubLoadingTest, OtherRootsDamagedFilesAndEmptyRecordsGiveNothing)
{
    auto info = zuAdopt(Qel::Core::zuInfo::_instantiate());
    info->setName("not a scene");
    const QByteArray valid = zubOfInfos({recordOf("a", makeModel())});
    QByteArray flipped = valid;
    // Writing to the copy detaches it from the shared data, so valid keeps its bytes for the case
    // that is cut short. XOR with a nonzero value changes the byte whatever it was.
    flipped[valid.size() / 2] = char(flipped[valid.size() / 2] ^ 0x5A);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first case has a usable scene record in second place, so it shows that the loader does
    // not search past a first info of another kind.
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
        EXPECT_FALSE(loader->loadZubFromMemory(newLoad(), c.bytes, request, false)) << c.name;
        // The count is taken after each case, so a node attached by mistake is reported with the
        // name of the case that did it. It would stay on the shared target and make the later
        // cases fail too.
        EXPECT_EQ(zuGroup::dynamicCast(target->getSceneGraph())->getChildCount(), 0) << c.name;
    }
    EXPECT_EQ(loader->memoryCacheSize(), 0);
}

// The same node is placed under two targets without being copied, which the pointer comparisons
// prove. The refusals then vary one argument at a time: the model, the target's graph, a null
// target and a target of another type.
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

// Follows the resource counters through three attachments. They are cumulative, so each expected
// value includes the steps before it: one created at first, still one after the second attachment,
// then two created and one released.
TEST_F(ZubLoadingTest, ResourcesAreBoundAndEmptyOnesReleased)
{
    auto model = makeModel("roof");
    auto plain = zuAdopt(Qel::Sg::zuAttrSet::_instantiate());
    // This attribute is of the base texture type. It counts among the target's textures but must
    // not get a resource, hence two textures and one creation.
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
    // A new model is needed here: the attribute of the first one already has a resource, so the
    // factory would not be asked again and the empty text would go untested.
    auto unusable = makeModel("sky");
    auto other = makeTarget();
    ASSERT_TRUE(loader->attachToTarget(other, unusable, nullptr, false, nullptr));
    EXPECT_EQ(factory.created, 2);
    EXPECT_EQ(factory.released, 1) << "a resource with an empty text is released";
    ASSERT_NE(firstHostTexture(other), nullptr);
    EXPECT_EQ(firstHostTexture(other)->getTextureResource(), nullptr);
}

// The stored image name combines a resource id with the file "stored". After loading, the id must
// be unchanged and the file replaced by the one the dictionary gives for that id.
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
    // The dictionary's value is relative and is resolved against the folder of the request's URL:
    // house.zub is dropped from /Models/Town.kmz/doc/house.zub and tex/roof_hi.png is put in its
    // place.
    request.dictionary->insert({"../images/roof.png", ""}, "tex/roof_hi.png");
    ASSERT_TRUE(loader->loadZubFromMemory(newLoad(), bytes, request, true));
    EXPECT_EQ(firstImageName(target), nuvra::ResourceDictionary::createDictionaryEntryString(
                                          id, "/Models/Town.kmz/doc/tex/roof_hi.png"));
    EXPECT_EQ(factory.created, 1);
}

// A ZUB model whose texture image lies beside it ("im ages/p #1.png") and
// whose second child is the entry "root" of another ZUB file
// ("geo/part #1.zub"), with the bytes of all three files.
struct ModelWithReferences {
    QByteArray scene, image, part;
    // The space and the # in both names have to be escaped in a URL but not in a file path, so a
    // mix-up of the two forms makes a reference fail.
    static constexpr const char* kImage = "im ages/p #1.png";
    static constexpr const char* kPart = "geo/part #1.zub";
    // This grey value is written into the PNG and read back by expectWhole, which shows that the
    // pixels came through and not just an image object.
    static constexpr uint8_t kShade = 77;

    // Builds the image and the part first, because the scene file needs the live objects: each
    // external entry pairs a file name with the object that is to come from that file.
    ModelWithReferences()
    {
        zuSmartPointer<zuGroup> model = makeModel("beside");
        auto* texture = firstTexture(model);
        Qel::Gfx::zuImage* image = texture->getImage(0);
        const uint8_t pixel[4] = {kShade, kShade, kShade, 255};
        image->loadBuffer(7, 1, 1, pixel);
        // The folder is deleted when the constructor ends, so the PNG has to be read into memory
        // before that. The QFile is declared later and so is destroyed first, which closes the
        // file before the folder is removed.
        QTemporaryDir scratch;
        const QString png = scratch.filePath("p.png");
        EXPECT_TRUE(image->saveAsPNG(png.toUtf8().constData()));
        QFile file(png);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // The local pointer image hides the member of the same name, hence the explicit this.
        this->image = file.readAll();

        zuSmartPointer<zuGroup> partNode = makeModel();
        partNode->setName("part");
        zuSmartPointer<Qel::Core::zuZUBFile> partFile = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
        // The name "root" has to match the object name set on the part's entry below, since the
        // scene finds the node in the part file by it.
        partFile->addObject(partNode, "root");
        std::string bytes;
        EXPECT_EQ(partFile->writeToMemory(bytes), 1);
        part = QByteArray(bytes.data(), qsizetype(bytes.size()));

        model->appendChild(partNode);
        zuSmartPointer<Qel::Core::zuZUBFile> sceneFile = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
        sceneFile->appendInfo(recordOf("m", model));
        auto imageEntry = zuAdopt(Qel::Gfx::zuExternalImageEntry::_instantiate());
        // Directory and entry name together must spell kImage, "im ages/p #1.png". They are
        // written out separately here, so a change to one place needs the other.
        imageEntry->setDirectoryName("im ages");
        imageEntry->setEntryName("p #1.png");
        imageEntry->setObject(image);
        sceneFile->insertEntry(imageEntry);
        auto partEntry = zuAdopt(Qel::Core::zuExternalDirEntry::_instantiate());
        partEntry->setInfoName(kPart);
        partEntry->setObjectName("root");
        partEntry->setObject(partNode);
        sceneFile->insertExternalEntry(partEntry);
        EXPECT_EQ(sceneFile->writeToMemory(bytes), 1);
        scene = QByteArray(bytes.data(), qsizetype(bytes.size()));
    }

    static TNTextureAttr* firstTexture(zuGroup* model)
    {
        auto* set = Qel::Sg::zuAttrSet::dynamicCast(model->getChild(0));
        return set ? TNTextureAttr::dynamicCast(set->getAttr(0)) : nullptr;
    }
    // Whether the target holds the model with its image and its part.
    static void expectWhole(zuSceneInfo* target)
    {
        auto* root = zuGroup::dynamicCast(target->getSceneGraph());
        auto* model = root ? zuGroup::dynamicCast(root->getChild(0)) : nullptr;
        // A failed ASSERT leaves only this helper, not the test that called it. Within the helper
        // the order matters: the image and its width are checked before the pixels are read.
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->getChildCount(), 2);
        EXPECT_STREQ(model->getChild(1)->getName(), "part");
        TNTextureAttr* texture = firstTexture(model);
        ASSERT_TRUE(texture && texture->getImage(0));
        ASSERT_EQ(texture->getImage(0)->getWidth(), 1);
        EXPECT_EQ(texture->getImage(0)->getPixels()[0], kShade);
    }
};

TEST_F(ZubLoadingTest, ReferencesAreReadFromTheModelsOwnPlace)
{
    const ModelWithReferences files;
    // Beside a model in a folder of an odd name.
    const QString folder = modelPath(QString::fromUtf8("m \u00fcn\u00ef #1 100%"));
    // The folder's name has a space, letters outside ASCII, a # and a %. Parsed as a URL, the #
    // would start a fragment and the % an escape, so the files are found only if the path is taken
    // literally.
    ASSERT_TRUE(QDir().mkpath(folder + "/im ages") && QDir().mkpath(folder + "/geo"));
    writeFile(folder + "/" + ModelWithReferences::kImage, files.image);
    writeFile(folder + "/" + ModelWithReferences::kPart, files.part);
    auto local = makeTarget();
    ModelLoadRequest request;
    request.url = folder + "/scene.zub";
    request.target = local.get();
    ASSERT_TRUE(loader->loadZubFromMemory(newLoad(), files.scene, request, false));
    ModelWithReferences::expectWhole(local);

    // On a web server of another port than 80, nothing local.
    auto web = std::make_shared<nuvra::net::WebTable>();
    // The keys are in escaped form while the request's URL and the stored names are not: "m x"
    // becomes m%20x and "p #1.png" becomes p%20%231.png. The port must survive as well, or the
    // lookup misses.
    web->setBytes("http://h.example:8765/m%20x/im%20ages/p%20%231.png", files.image);
    web->setBytes("http://h.example:8765/m%20x/geo/part%20%231.zub", files.part);
    nuvra::net::Fetcher::setWebTable(web);
    auto remote = makeTarget();
    request.url = "http://h.example:8765/m x/scene.zub";
    request.target = remote.get();
    // The result is kept and asserted only after the web table is taken out again. An ASSERT on
    // the call itself could leave the test early with the table still set for the tests that
    // follow.
    const bool loaded = bool(loader->loadZubFromMemory(newLoad(), files.scene, request, false));
    nuvra::net::Fetcher::setWebTable(nullptr);
    ASSERT_TRUE(loaded);
    ModelWithReferences::expectWhole(remote);
    EXPECT_EQ(web->requestCount("http://h.example:8765/m%20x/im%20ages/p%20%231.png"), 1);

    // Bytes without a place reach no file: not the working folder's.
    const QString before = QDir::currentPath();
    // The working folder is set to the one that holds both files under their relative names, so a
    // loader that fell back to it would succeed and be caught. The check below is an EXPECT so
    // that the old folder is restored even on failure.
    QDir::setCurrent(folder);
    request.url = QString();
    auto nowhere = makeTarget();
    request.target = nowhere.get();
    EXPECT_FALSE(loader->loadZubFromMemory(newLoad(), files.scene, request, false));
    QDir::setCurrent(before);
}

// A lattice of ZUB files: the scene names both files of the first level,
// and each file of a level both files of the next, so that the files of the
// last level are reached by 2^levels paths.
struct ZubLattice {
    // Ten levels make 20 files, but one read per path would take 2 + 4 + ... + 1024 = 2046 reads,
    // so the request counts clearly tell the two apart.
    static constexpr int kLevels = 10;
    const int levels;
    static QString fileName(int level, int which) { return QString("L%1_%2.zub").arg(level).arg(which); }
    QByteArray scene;
    std::map<QString, QByteArray> files;

    // Works from the last level up to the scene, since a node needs the nodes of the next level as
    // its children. With two levels, L2_0 and L2_1 are made first without children, then L1_0 and
    // L1_1 each name both of them, and finally the scene names L1_0 and L1_1.
    explicit ZubLattice(int levels = kLevels) : levels(levels)
    {
        std::vector<zuSmartPointer<zuGroup>> next;
        for (int level = levels; level >= 1; --level) {
            std::vector<zuSmartPointer<zuGroup>> here;
            for (int which = 0; which < 2; ++which) {
                zuSmartPointer<zuGroup> node = zuAdopt(zuGroup::_instantiate());
                node->setName(fileName(level, which).toUtf8().constData());
                zuSmartPointer<Qel::Core::zuZUBFile> file = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
                // At the last level next is still empty, so nothing is named there and no
                // reference points to a level that does not exist.
                nameNext(*file, *node, next, level + 1);
                file->addObject(node, "root");
                files[fileName(level, which)] = bytesOf(*file);
                here.push_back(node);
            }
            next = here;
        }
        zuSmartPointer<zuGroup> model = zuAdopt(zuGroup::_instantiate());
        zuSmartPointer<Qel::Core::zuZUBFile> file = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
        nameNext(*file, *model, next, 1);
        file->appendInfo(recordOf("lattice", model));
        scene = bytesOf(*file);
    }
    // The node takes the nodes of the next level as children, from their files.
    static void nameNext(Qel::Core::zuZUBFile& file, zuGroup& node,
                         const std::vector<zuSmartPointer<zuGroup>>& next, int level)
    {
        // The level passed in is that of the nodes in next, not of the node that receives them.
        // The file name set on the entry must equal the key in files, because the web table is
        // filled from those keys.
        for (int which = 0; which < int(next.size()); ++which) {
            node.appendChild(next[std::size_t(which)]);
            auto entry = zuAdopt(Qel::Core::zuExternalDirEntry::_instantiate());
            entry->setInfoName(fileName(level, which).toUtf8().constData());
            entry->setObjectName("root");
            entry->setObject(next[std::size_t(which)]);
            file.insertExternalEntry(entry);
        }
    }
    // Loads the scene from "http://h/lattice/" for the load into the target,
    // the files served by `web`.
    bool loadFromTheWeb(ModelLoader& loader, Qel::Core::zuLoadContext& load, zuObject* target,
                        const std::shared_ptr<nuvra::net::WebTable>& web) const
    {
        for (const auto& [name, bytes] : files) web->setBytes("http://h/lattice/" + name, bytes);
        // The table is set for the whole Fetcher, so it is removed again before returning, and the
        // result is held in a variable until then. The caller keeps its own pointer to the table
        // and can still read the request counts.
        nuvra::net::Fetcher::setWebTable(web);
        ModelLoadRequest request;
        request.url = "http://h/lattice/scene.zub";
        request.target = target;
        const bool loaded = bool(loader.loadZubFromMemory(load, scene, request, false));
        nuvra::net::Fetcher::setWebTable(nullptr);
        return loaded;
    }
    static QByteArray bytesOf(Qel::Core::zuZUBFile& file)
    {
        std::string bytes;
        EXPECT_EQ(file.writeToMemory(bytes), 1);
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
};

TEST_F(ZubLoadingTest, EachFileTheReferencesReachIsReadOncePerLoad)
{
    const ZubLattice lattice;
    auto web = std::make_shared<nuvra::net::WebTable>();
    auto target = makeTarget();
    ASSERT_TRUE(lattice.loadFromTheWeb(*loader, newLoad(), target, web));
    for (const auto& [name, bytes] : lattice.files)
        EXPECT_EQ(web->requestCount("http://h/lattice/" + name), 1) << name.toStdString();
    // Both paths into a file reach the one node read from it.
    auto* model = zuGroup::dynamicCast(zuGroup::dynamicCast(target->getSceneGraph())->getChild(0));
    ASSERT_TRUE(model && model->getChildCount() == 2);
    auto* first = zuGroup::dynamicCast(model->getChild(0));
    auto* second = zuGroup::dynamicCast(model->getChild(1));
    ASSERT_TRUE(first && second && first->getChildCount() == 2 && second->getChildCount() == 2);
    // L1_0 and L1_1 each refer to L2_1.zub. Equal pointers show that the second reference reused
    // the node, where two separate reads would have given two nodes of the same name.
    EXPECT_EQ(first->getChild(1), second->getChild(1));
    EXPECT_STREQ(first->getChild(1)->getName(), "L2_1.zub");
}

// The files are few and small, so only counting a shared node once for each path to it can exceed
// the budget. The levels add 2 + 4 + ... + 2^20 places, about 2^21 in all, which at 4 bytes each
// is about 8 MiB against the 1 MiB allowed.
TEST_F(ZubLoadingTest, PlacesCountThroughTheFilesAReferenceReaches)
{
    // 2^21 places through 40 small files: beyond a budget of 1 MiB (4 bytes a place).
    const ZubLattice lattice(20);
    auto target = makeTarget();
    // The load gets a context of its own with a small budget, kept in a variable so that the
    // refusal can be read after the call.
    Qel::Core::zuLoadContext load(Qel::Core::zuLoadBudget::kBytesPerMiB, "the setting maxModelMiB");
    EXPECT_FALSE(lattice.loadFromTheWeb(*loader, load, target, std::make_shared<nuvra::net::WebTable>()));
    EXPECT_TRUE(load.budget().refused());
    const std::string refusal = load.budget().refusalText();
    // Being refused is not enough: the text must say what ran over and repeat the setting's name
    // given to the context, so that a failure for another reason does not pass.
    EXPECT_NE(refusal.find("places of the scene"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("(the setting maxModelMiB)"), std::string::npos) << refusal;
}

} // namespace
