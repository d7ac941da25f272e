// ZUB models read from memory, attached to the host's scene records, their
// textures bound to the host's texture resources.
#include <QObject>
#include <exception>
#include <zucore/zuDirectory.h>
#include <zucore/zuLoadContext.h>
#include <zusg/zuSg.h>

#include "collada/ModelLoader.h"
#include "collada/TextureReferences.h"
#include "SceneRecord.h"
#include "nuvra/morvaneext/texture_attr.h"
#include "nuvra/morvaneext/texture_resource.h"

namespace collada {

namespace {

using nuvra::morvaneext::TNTextureAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuZUBFile;
using Qel::Sg::zuGroup;
using Qel::Sg::zuSceneInfo;

QString noSceneText() { return QObject::tr("the file holds no scene"); }
QString notWholeText() { return QObject::tr("the file does not read whole"); }

// The error notice of a ZUB file that gives no model, with the reader's reason.
QString notUnderstoodText(const QString& why)
{
    return QObject::tr("Could not understand file: %1.").arg(why);
}

// What the references of a ZUB model reach (its external images and ZUB
// files), fetched as the model was: files, archive members and web URLs,
// on the worker, cancelled with the load.
class FetchedReferences final : public Qel::Core::zuReferenceReader {
public:
    FetchedReferences(ModelLoader& loader, Qel::Core::zuLoadContext& context)
        : loader(loader), context(context)
    {}
    bool read(const Qel::Core::zuReferenceTarget& target, std::string& bytes, std::string& whyNot) override
    {
        QByteArray fetched;
        if (!loader.fetch(context, fetched, target, false)) {
            // Why, as the load kept it.
            const std::shared_ptr<const Qel::Core::zuLoadContext::Read> read =
                context.findRead(target.location);
            whyNot =
                read && !read->whyNot.empty() ? read->whyNot : "\"" + target.location + "\" cannot be read";
            return false;
        }
        bytes.assign(fetched.constData(), size_t(fetched.size()));
        return true;
    }

private:
    ModelLoader& loader;
    Qel::Core::zuLoadContext& context;
};

} // namespace

zuSmartPointer<zuSceneInfo> readSceneRecord(Qel::Core::zuLoadContext* context, const QByteArray& bytes,
                                            QString* whyNot, bool wholeOnly, const QString& location,
                                            Qel::Core::zuReferenceReader* references)
{
    zuSmartPointer<zuZUBFile> file = zuAdopt(zuZUBFile::_instantiate());
    file->setFileName(location.toStdString().c_str());
    file->setReferenceReader(references);
    if (file->readFromMemory(bytes.constData(), size_t(bytes.size()), zuSceneInfo::getClassMetaSafe(),
                             context) != 1) {
        if (whyNot) *whyNot = QString::fromUtf8(file->getLastError());
        return {};
    }
    if (wholeOnly && !file->wasReadWhole()) {
        if (whyNot) *whyNot = notWholeText();
        return {};
    }
    Qel::Core::zuInfoList* infos = file->getInfoList();
    for (int i = 0; infos && i < infos->getCount(); ++i)
        if (zuSceneInfo* record = zuSceneInfo::dynamicCast(infos->get(i))) return record;
    if (whyNot) *whyNot = noSceneText();
    return {};
}

zuSmartPointer<zuNode> ModelLoader::loadZubFromMemory(Qel::Core::zuLoadContext& context,
                                                      const QByteArray& bytes,
                                                      const ModelLoadRequest& request, bool renameTextures)
{
    try {
        QString whyNot;
        FetchedReferences references(*this, context);
        zuSmartPointer<zuSceneInfo> record =
            readSceneRecord(&context, bytes, &whyNot, false, request.url, &references);
        if (!record || !record->getSceneGraph()) {
            // A file beyond the load's budget is answered by the load, a
            // canceled one by its cancel.
            if (!context.stopped())
                notifyFailed(request, kFailureError, notUnderstoodText(record ? noSceneText() : whyNot));
            return {};
        }
        SceneLocks locks(*this);
        zuSmartPointer<zuNode> node = record->getSceneGraph();
        // A load canceled before its model is attached attaches nothing; a
        // model the target refuses is not answered.
        const bool attached =
            !abortRequested() &&
            attachToTarget(request.target.get(), node, record->getTextures(), renameTextures, &request);
        if (attached) storeMemoryCache(request.url, node, record->getTextures());
        // The record's references may reach shared scene data.
        record = nullptr;
        if (!attached) node = nullptr;
        return node;
    } catch (const std::exception&) {
        return {};
    }
}

bool ModelLoader::attachToTarget(zuObject* target, zuNode* node, zuTextureList* textures, bool renameTextures,
                                 const ModelLoadRequest* request)
{
    zuGroup* model = zuGroup::dynamicCast(node);
    zuSceneInfo* record = zuSceneInfo::dynamicCast(target);
    if (!model || !record) return false;
    SceneLocks locks(*this);
    zuGroup* root = zuGroup::dynamicCast(record->getSceneGraph());
    if (!root || root->appendChild(model) < 0) return false;
    if (textures)
        record->setTextures(textures);
    else
        record->updateTextureList();
    if (renameTextures && request)
        renameTargetTextures(record->getTextures(), *request, request->dictionary.get());
    bindTextureResources(record->getTextures());
    return true;
}

void ModelLoader::bindTextureResources(zuTextureList* list)
{
    nuvra::morvaneext::TextureResourceFactory* resources = textureResourceFactory();
    if (!list || !resources) return;
    SceneLocks locks(*this);
    for (int i = 0; i < list->getCount(); ++i) {
        Qel::Attrs::zuTextureAttr* texture = list->get(i);
        if (!texture || !texture->isOfType(TNTextureAttr::getClassMetaSafe())) continue;
        auto* bound = static_cast<TNTextureAttr*>(texture);
        if (bound->getTextureResource()) continue;
        nuvra::morvaneext::ITextureResource* resource = resources->create(bound);
        if (!resource) continue;
        if (resource->text().isEmpty())
            resource->release();
        else
            bound->setTextureResource(resource);
    }
}

zuTextureList* ModelLoader::targetTextures(zuObject* target) const
{
    zuSceneInfo* record = zuSceneInfo::dynamicCast(target);
    return record ? record->getTextures() : nullptr;
}

} // namespace collada
