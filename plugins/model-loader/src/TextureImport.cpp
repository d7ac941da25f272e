#include "collada/TextureImport.h"

#include <QByteArray>
#include <QUrl>
#include <dae/daeDatabase.h>
#include <dae/daeSIDResolver.h>
#include <memory>
#include <string>
#include <zucore/zuImage.h>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuReport.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuReference.h>
#include <zucore/zuTextureAttrs.h>
#include <zuexp/zuImpId.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpTextureMapBuilder.h>

#include "DomAccess.h"
#include "collada/ColladaImporter.h"
#include "collada/DomDatabase.h"
#include "collada/ImportNotices.h"
#include "collada/ImporterSettings.h"
#include "collada/ModelsSettingGroup.h"
#include "collada/TextureReferences.h"
#include "nuvra/morvaneext/texture_attr.h"
#include "nuvra/resource_dictionary.h"

namespace collada {

namespace {

using Qel::Core::zuAdopt;
using Qel::Exp::zuImpShaderChannel;
using Qel::Exp::zuImpStringId;
using Qel::Gfx::zuImage;

// The element the scoped identifier "./sid" names inside the effect.
daeElement* scopedElement(daeElement* effect, const std::string& sid)
{
    if (!effect || sid.empty()) return nullptr;
    return daeSidRef("./" + sid, effect).resolve().elt;
}

// The text of an element's value as written (URIs unresolved).
std::string valueText(daeElement* element)
{
    if (!element) return {};
    daeMetaAttribute* value = element->getCharDataObject();
    if (value && value->getType() && value->getType()->getTypeEnum() == daeAtomicType::ResolverType)
        return reinterpret_cast<daeURI*>(value->get(element))->originalStr();
    return element->getCharData();
}

daeElement* elementById(daeDatabase* database, const std::string& id, const char* type)
{
    if (!database || id.empty()) return nullptr;
    for (daeElement* e : database->idLookup(id))
        if (isType(e, type)) return e;
    return nullptr;
}

// The one-pixel white image that stands for a texture the host binds.
bool makePlaceholder(zuImage& image)
{
    static const unsigned char kWhite[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    return image.loadBuffer(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 1, 1, kWhite, 4);
}

// The warning for a texture the load's budget has no room for: beyond the
// cap of its images' pixels, or beyond the load's bound.
QString beyondBudgetText(const QString& path, std::size_t pixelBytes, const Qel::Core::zuLoadBudget& budget)
{
    using Qel::Core::zuLoadBudget;
    if (!budget.wouldFitPartCap(zuLoadBudget::kPixelBytes, pixelBytes))
        return QStringLiteral(
                   "The texture %1 is left out: its %2 MiB of pixels would take the model's textures "
                   "beyond %3 MiB, the most one model may decode (%4); the model is drawn without it.")
            .arg(path, mibText(pixelBytes), mibText(budget.partCap(zuLoadBudget::kPixelBytes)),
                 QString::fromStdString(budget.partCapSettingName(zuLoadBudget::kPixelBytes)));
    return QStringLiteral(
               "The texture %1 is left out: its %2 MiB of pixels would take the model beyond %3 MiB, "
               "the most one load may take (%4); the model is drawn without it.")
        .arg(path, mibText(pixelBytes), mibText(budget.mostBytes()),
             QString::fromStdString(budget.settingName()));
}

// The reason the engine core gives for an image it cannot decode, kept
// for the texture's one notice.
thread_local std::string decodeFailure;
int keepDecodeFailure(int type, const char* message)
{
    if (type != Qel::Core::kReportWarning && decodeFailure.empty()) decodeFailure = message ? message : "";
    return 0;
}

// Decodes the image's bytes; false with the reason in `whyNot`.
bool decodePicture(zuImage& picture, const QByteArray& bytes, const QByteArray& nameForType,
                   std::string& whyNot)
{
    decodeFailure.clear();
    const Qel::Core::zuReportHandler previous = Qel::Core::zuSetThreadReportHandler(&keepDecodeFailure);
    const bool decoded =
        picture.loadFromMemory(bytes.constData(), size_t(bytes.size()), nameForType.constData());
    Qel::Core::zuSetThreadReportHandler(previous);
    // "cannot load image "<name>": <why>": the why.
    const std::size_t colon = decodeFailure.find("\": ");
    whyNot = colon == std::string::npos ? decodeFailure : decodeFailure.substr(colon + 3);
    if (whyNot.empty()) whyNot = "the image is damaged";
    return decoded;
}

// A reference as a message shows it: escapes decoded, no user information.
QString shownReference(const QString& reference)
{
    return QString::fromStdString(
        Qel::Core::zuShownLocation(QUrl::fromPercentEncoding(reference.toUtf8()).toStdString()));
}

// Why the load could not read a target, as ": <why>" ("" when the fetcher
// gave no reason).
QString fetchFailureReason(const Qel::Core::zuLoadContext* context,
                           const Qel::Core::zuReferenceTarget& target)
{
    const std::shared_ptr<const Qel::Core::zuLoadContext::Read> read =
        context ? context->findRead(target.location) : nullptr;
    if (!read || read->ok) return {};
    // "\"<location>\" cannot be read: <why>": what follows the location's words.
    const std::string said = "\"" + target.location + "\" cannot be read";
    if (read->whyNot.compare(0, said.size(), said) != 0) return {};
    return QString::fromStdString(read->whyNot.substr(said.size()));
}

// Whether the load's failure to read a target may pass (zuLoadContext::Read).
bool fetchMayPass(const Qel::Core::zuLoadContext* context, const Qel::Core::zuReferenceTarget& target)
{
    const std::shared_ptr<const Qel::Core::zuLoadContext::Read> read =
        context ? context->findRead(target.location) : nullptr;
    return read && !read->ok && read->mayPass;
}

bool isJpgReference(const QString& reference)
{
    return reference.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
}

} // namespace

std::string imageReference(daeElement* image) { return valueText(firstChild(image, "init_from")); }

daeElement* findImage(daeElement* effect, daeElement* texture, daeDatabase* database)
{
    const std::string name = attributeText(texture, "texture");
    if (daeElement* parameter = scopedElement(effect, name)) {
        // A parameter: its sampler names the surface parameter, whose
        // "init_from" names the image. The chain ends at its first gap.
        daeElement* sampler = firstChild(parameter, "sampler2D");
        daeElement* surfaceParameter = scopedElement(effect, valueText(firstChild(sampler, "source")));
        daeElement* surface = firstChild(surfaceParameter, "surface");
        daeElement* init = firstChild(surface, "init_from");
        return init ? elementById(database, valueText(init), "image") : nullptr;
    }
    return elementById(database, name, "image");
}

zuSmartPointer<zuImpShaderChannel> createTextureChannel(ColladaImporter& importer, daeElement* image,
                                                        Qel::Core::zuMetaObject* channelClass)
{
    zuImpSceneGraphBuilder* root = importer.sceneGraphBuilder();
    if (!image || !channelClass || !root || !firstChild(image, "init_from")) return {};
    const QString reference = QString::fromStdString(imageReference(image));
    // Taken from the document that names it, where it was read from.
    const QString base = QString::fromStdString(DomDatabase::locationOf(image));
    QString whyRefused;
    Qel::Core::zuReferenceTarget target;
    const QString resolved = resolveTextureReference(reference, base, importer.resourceDictionary(),
                                                     importer.modelUrl(), &whyRefused, &target);
    if (resolved.isEmpty()) {
        if (!reference.isEmpty())
            importer.warnOnce(QStringLiteral("The texture reference %1 is refused: it %2.")
                                  .arg(shownReference(reference), whyRefused));
        return {};
    }
    auto id = zuAdopt(zuImpStringId::_instantiateFromPool(nullptr));
    id->setString(resolved.toUtf8().constData());
    const zuSmartPointer<Qel::Core::zuObject> made = channelClass->createInstanceRef();
    zuSmartPointer<zuImpShaderChannel> channel(zuImpShaderChannel::dynamicCast(made.get()));
    if (!channel) return {};
    channel->setTextureIdentifier(id);
    Qel::Exp::zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    if (!pool) return {};
    if (pool->getTextureMap(id)) return channel;

    const QString decoded = QUrl::fromPercentEncoding(reference.toUtf8());
    auto picture = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    if (!modelsSettings().retainZUBImages && isJpgReference(decoded)) {
        if (!makePlaceholder(*picture)) return {};
    } else {
        QByteArray bytes;
        if (!importer.notices().fetch(importer.loadContext(), bytes, target) || bytes.isEmpty()) {
            if (fetchMayPass(importer.loadContext(), target)) importer.noteMissedForNow();
            importer.warnOnce(
                QStringLiteral("The texture %1 cannot be read%2; the model is drawn without it.")
                    .arg(resolved, fetchFailureReason(importer.loadContext(), target)));
            return {};
        }
        // The type is named by the path, not by a query after it.
        const QByteArray nameForType = QByteArray::fromStdString(target.path);
        const size_t pixelBytes =
            zuImage::computeDecodedByteSize(bytes.constData(), size_t(bytes.size()), nameForType.constData());
        // A texture the load has no room for, its pixels or what decoding it
        // takes, is left out; the load goes on without it, and the model,
        // which another load with more room would draw whole, is not kept.
        Qel::Core::zuLoadBudget* budget = importer.loadBudget();
        if (pixelBytes > 0 && budget && !budget->wouldFit(Qel::Core::zuLoadBudget::kPixelBytes, pixelBytes)) {
            importer.noteMissedForNow();
            importer.warnOnce(beyondBudgetText(resolved, pixelBytes, *budget));
            return {};
        }
        Qel::Core::zuLoadBudget::Optional decoding(budget);
        std::string whyNot;
        if (!decodePicture(*picture, bytes, nameForType, whyNot)) {
            if (decoding.refused()) {
                importer.noteMissedForNow();
                importer.warnOnce(QStringLiteral("The texture %1 is left out: decoding it would take %2; the "
                                                 "model is drawn without it.")
                                      .arg(resolved, QString::fromStdString(decoding.whyRefused())));
            } else if (!importer.budgetRefused()) {
                // (A load whose budget is spent says so once, itself.)
                importer.warnOnce(
                    QStringLiteral("The texture %1 cannot be decoded: %2; the model is drawn without it.")
                        .arg(resolved, QString::fromStdString(whyNot)));
            }
            return {};
        }
        decoding.keep();
    }
    const QString name =
        nuvra::ResourceDictionary::createDictionaryEntryString({decoded, importer.modelUrl()}, resolved);
    picture->setName(name.toUtf8().constData());
    auto texture = zuAdopt(nuvra::morvaneext::TNTextureAttr::_instantiateFromPool(nullptr));
    texture->setImage(picture);
    texture->setImageSource(0);
    texture->setMinFilter(Qel::Attrs::ZU_GFX_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR);
    texture->setMagFilter(Qel::Attrs::ZU_GFX_TEXTURE_FILTER_LINEAR);
    auto bind = zuAdopt(Qel::Attrs::zuTextureBindAttr::_instantiateFromPool(nullptr));
    bind->setTexture(texture);
    pool->addTextureMap(bind, id);
    return channel;
}

} // namespace collada
