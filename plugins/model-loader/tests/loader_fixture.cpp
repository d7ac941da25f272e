/*
 * Gives the loader tests their doubles and scene data: observer notices are stored under a mutex,
 * and texture resources report their release back to the factory that made them. Small scene
 * graphs are built in memory and written out as ZUB bytes, and the name helpers read image names
 * back from a record's texture list. SetUp resets the settings, cache folder and frame before it
 * constructs the loader and connects the factory and observer. TearDown destroys the loader while
 * both still exist, which lets it check that the observer was detached.
 */
#include "loader_fixture.h"

#include <QFile>
#include <cstdint>

#include "nuvra/system.h"

namespace collada::fixtures {

namespace {

// Deletes itself in release, so it has to be made with new and must not be used afterwards. Its
// factory has to outlive it.
class ResourceDouble : public ITextureResource {
public:
    ResourceDouble(FactoryDouble* factory, QString text) : factory(factory), shown(std::move(text)) {}
    void release() override
    {
        // Counting comes before the delete because factory is a member of the object being
        // destroyed.
        ++factory->released;
        delete this;
    }
    QString text() const override { return shown; }

private:
    FactoryDouble* factory;
    QString shown;
};

constexpr unsigned kStartFrame = 100;

} // namespace

void ObserverRecorder::add(Notice n)
{
    std::lock_guard<std::mutex> l(mutex);
    all.push_back(std::move(n));
}

std::vector<ObserverRecorder::Notice> ObserverRecorder::notices() const
{
    // The copy is made under the lock, so a caller can walk the result while further notices
    // arrive.
    std::lock_guard<std::mutex> l(mutex);
    return all;
}

int ObserverRecorder::count(const std::string& kind) const
{
    std::lock_guard<std::mutex> l(mutex);
    int n = 0;
    for (const Notice& x : all) n += x.kind == kind;
    return n;
}

std::vector<std::string> ObserverRecorder::lines() const
{
    // Locking happens inside notices(). Taking the mutex here as well would deadlock, since
    // std::mutex is not recursive.
    std::vector<std::string> out;
    for (const Notice& n : notices()) {
        std::string line = n.kind + " " + n.url.toStdString();
        // Minus one marks a number the notice does not have. A failure with code 3 ends in " 3",
        // and progress at 40 ends in " 40%".
        if (n.code >= 0) line += " " + std::to_string(n.code);
        if (n.percent >= 0) line += " " + std::to_string(n.percent) + "%";
        out.push_back(line);
    }
    return out;
}

void ObserverRecorder::clear()
{
    std::lock_guard<std::mutex> l(mutex);
    all.clear();
}

ITextureResource* FactoryDouble::create(TNTextureAttr*)
{
    ++created;
    // The hook runs after the count and before the resource copies text, so it can still change
    // the text of the resource being made.
    if (onCreate) onCreate();
    return new ResourceDouble(this, text);
}

void resetModelsSettings()
{
    ModelsSettingGroup& g = modelsSettings();
    for (int i = 0; i < g.getSettingCount(); ++i) g.getSetting(i)->reset();
}

zuSmartPointer<zuSceneInfo> makeTarget()
{
    zuSmartPointer<zuSceneInfo> record = Qel::Core::zuAdopt(zuSceneInfo::_instantiate());
    record->setSceneGraph(Qel::Core::zuAdopt(zuGroup::_instantiate()));
    return record;
}

zuSmartPointer<zuGroup> makeModel(const char* imageName)
{
    zuSmartPointer<zuGroup> model = Qel::Core::zuAdopt(zuGroup::_instantiate());
    if (!imageName) return model;
    zuSmartPointer<Qel::Sg::zuAttrSet> set = Qel::Core::zuAdopt(Qel::Sg::zuAttrSet::_instantiate());
    zuSmartPointer<TNTextureAttr> texture = Qel::Core::zuAdopt(TNTextureAttr::_instantiate());
    zuSmartPointer<Qel::Gfx::zuImage> image = Qel::Core::zuAdopt(Qel::Gfx::zuImage::_instantiate());
    image->setName(imageName);
    texture->setImage(image);
    set->appendAttr(texture);
    model->appendChild(set);
    return model;
}

QByteArray zubOf(zuGroup* model, const QString& recordName)
{
    zuSmartPointer<zuSceneInfo> record = Qel::Core::zuAdopt(zuSceneInfo::_instantiate());
    record->setName(recordName.toUtf8().constData());
    record->setSceneGraph(model);
    record->updateTextureList();
    zuSmartPointer<Qel::Core::zuZUBFile> file = Qel::Core::zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    file->appendInfo(record);
    std::string bytes;
    EXPECT_EQ(file->writeToMemory(bytes), 1);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QByteArray zubOfCycle(const QString& recordName)
{
    zuSmartPointer<zuGroup> model = makeModel();
    zuSmartPointer<zuGroup> inner = Qel::Core::zuAdopt(zuGroup::_instantiate());
    model->appendChild(inner);
    // The child list is edited directly to close the loop from model to inner and back to model.
    inner->getChildList()->append(model.get());
    const QByteArray bytes = zubOf(model, recordName);
    // Taking the model out again after writing breaks the loop. Otherwise the two groups would
    // hold each other and never be freed.
    inner->getChildList()->remove(0);
    return bytes;
}

QString firstImageName(zuSceneInfo* record)
{
    Qel::Attrs::zuTextureList* list = record ? record->getTextures() : nullptr;
    if (!list || list->getCount() == 0 || !list->get(0)->getImage(0)) return QString();
    return QString::fromUtf8(list->get(0)->getImage(0)->getName());
}

QStringList imageNames(zuSceneInfo* record)
{
    QStringList names;
    Qel::Attrs::zuTextureList* list = record ? record->getTextures() : nullptr;
    // Textures without an image are skipped, so the result can be shorter than the texture list.
    for (int i = 0; list && i < list->getCount(); ++i)
        if (Qel::Gfx::zuImage* image = list->get(i)->getImage(0))
            names.append(QString::fromUtf8(image->getName()));
    names.sort();
    return names;
}

TNTextureAttr* firstHostTexture(zuSceneInfo* record)
{
    Qel::Attrs::zuTextureList* list = record ? record->getTextures() : nullptr;
    for (int i = 0; list && i < list->getCount(); ++i)
        if (auto* t = TNTextureAttr::dynamicCast(list->get(i))) return t;
    return nullptr;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

void LoaderTest::SetUp()
{
    resetModelsSettings();
    nuvra::System::setCacheDirectory(cacheRoot.path());
    nuvra::System::setCurrentFrame(kStartFrame);
    loader = std::make_unique<ModelLoader>(&hostLock);
    loader->setTextureResourceFactory(&factory);
    loader->addObserver(&observer);
}

void LoaderTest::TearDown()
{
    // The loads go first, then the loader, so the check below sees the observer after the loader's
    // destructor has run.
    loads.clear();
    loader.reset();
    EXPECT_FALSE(observer.isAttached()) << "the loader detaches its observers when it goes";
}

Qel::Core::zuLoadContext& LoaderTest::newLoad()
{
    // Holding the contexts by pointer keeps references returned earlier valid when the vector
    // grows.
    loads.push_back(std::make_unique<Qel::Core::zuLoadContext>(UINT64_MAX, "none"));
    return *loads.back();
}

bool LoaderTest::queueLoad(const QString& url, zuObject* target, bool allowCache,
                           nuvra::ResourceDictionary* dictionary)
{
    return loader->load(url, target, allowCache, QString(), dictionary);
}

} // namespace collada::fixtures
