#pragma once
// What the model loader's tests share: a loader in a temporary cache folder
// with a host lock, a texture-resource factory double and a recording
// observer; scene records, models and ZUB bytes made in the test.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <zucore/zuLoadContext.h>
#include <zusg/zuSg.h>

#include "collada/ModelLoader.h"
#include "nuvra/morvaneext/texture_attr.h"
#include "nuvra/morvaneext/texture_resource.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace collada::fixtures {

using nuvra::morvaneext::ITextureResource;
using nuvra::morvaneext::TNTextureAttr;
using Qel::Core::zuSmartPointer;
using Qel::Sg::zuGroup;
using Qel::Sg::zuSceneInfo;

// Every notice an observer got, in order.
class ObserverRecorder : public ColladaApiObserver {
public:
    struct Notice {
        std::string kind; // "started", "finished", "progress", "failed"
        QString url;
        zuObject* target;
        int code; // failed
        QString message;
        int percent; // progress
    };
    void started(const ModelLoadEvent& e) override { add({"started", e.url, e.target, -1, {}, -1}); }
    void finished(const ModelLoadEvent& e) override { add({"finished", e.url, e.target, -1, {}, -1}); }
    void progress(const ModelLoadProgress& p) override
    {
        add({"progress", p.url, p.target, -1, {}, p.percent});
    }
    void failed(const ModelLoadFailure& f) override
    {
        add({"failed", f.url, f.target, f.code, f.message, -1});
    }

    std::vector<Notice> notices() const;
    int count(const std::string& kind) const;
    // "kind url [code]" per notice, for comparisons that show the whole sequence.
    std::vector<std::string> lines() const;
    void clear();

private:
    void add(Notice n);
    mutable std::mutex mutex;
    std::vector<Notice> all;
};

// Makes resources whose text the test chooses; counts them.
class FactoryDouble : public nuvra::morvaneext::TextureResourceFactory {
public:
    ITextureResource* create(TNTextureAttr* attribute) override;
    QString text = QStringLiteral("bound"); // empty: resources of no use
    std::function<void()> onCreate;         // called by create when set
    std::atomic<int> created{0};
    std::atomic<int> released{0};
};

// The Models settings back at their defaults.
void resetModelsSettings();

// A scene record whose scene graph is an empty group.
zuSmartPointer<zuSceneInfo> makeTarget();
// A group holding an attribute set with one host texture attribute whose
// image is named imageName (no texture when imageName is null).
zuSmartPointer<zuGroup> makeModel(const char* imageName = nullptr);
// ZUB bytes of one scene record named recordName holding the model and
// its textures.
QByteArray zubOf(zuGroup* model, const QString& recordName);
// zubOf a model whose child group holds the model again: a child list that
// closes a cycle, which the reader leaves out.
QByteArray zubOfCycle(const QString& recordName);
// The name of the image of the first texture of a record's list ("" when none).
QString firstImageName(zuSceneInfo* record);
// The names of the images of a record's textures, sorted.
QStringList imageNames(zuSceneInfo* record);
// The first host texture attribute of a record's list.
TNTextureAttr* firstHostTexture(zuSceneInfo* record);

void writeFile(const QString& path, const QByteArray& bytes);

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Queues a load; false when refused.
    bool queueLoad(const QString& url, zuObject* target, bool allowCache = false,
                   nuvra::ResourceDictionary* dictionary = nullptr);
    QString modelPath(const QString& name) const { return models.filePath(name); }
    // A load of its own for each step a test takes outside the worker (no
    // bound, not canceled): what it reads is read afresh.
    Qel::Core::zuLoadContext& newLoad();

    QTemporaryDir cacheRoot;
    QTemporaryDir models;
    nuvra::SpinLock hostLock{0};
    FactoryDouble factory;
    ObserverRecorder observer;
    std::unique_ptr<ModelLoader> loader;
    std::vector<std::unique_ptr<Qel::Core::zuLoadContext>> loads;
};

} // namespace collada::fixtures
