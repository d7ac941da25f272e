/*
 * Works out where a model's textures are read from and loads the dictionary that can redirect
 * them. The dictionary comes out of the archive the model lies in and stays empty for a model
 * outside one. resolveTextureReference looks a reference up there first, then resolves the
 * reference or its replacement against a base location. renameTargetTextures repeats that
 * resolution for images already in a texture list, starting from the reference and model URL kept
 * in each image's name.
 */
#include "collada/TextureReferences.h"

#include <QUrl>
#include <zucore/zuAttr.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuReference.h>

#include "collada/ModelLoader.h"
#include "nuvra/resource_dictionary.h"

namespace collada {

namespace {

const QString kTextureDictionaryName = QStringLiteral("textures.txt");

QString percentDecoded(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

} // namespace

// Both outputs are written in either case; when the path does not split they are emptied, so no
// earlier value survives in them.
bool splitKmzPath(const QString& path, QString& archive, QString& inner)
{
    std::string archivePart, member;
    const bool split = Qel::Core::zuSplitArchivePath(path.toStdString(), archivePart, member);
    archive = split ? QString::fromStdString(archivePart) : QString();
    inner = split ? QString::fromStdString(member) : QString();
    return split;
}

// An empty result means the reference was refused. Both output pointers may be null; when given,
// they are overwritten on success too.
QString resolveTextureReference(const QString& reference, const QString& base,
                                const nuvra::ResourceDictionary* dictionary, const QString& modelUrl,
                                QString* whyRefused, Qel::Core::zuReferenceTarget* resolved)
{
    QString written = reference;
    auto syntax = Qel::Core::zuReferenceSyntax::Uri;
    if (dictionary) {
        // Keys are compared in decoded form, so "a%20b.png" is looked up as "a b.png"; without an
        // entry the reference goes on as it was written, escapes included.
        const QString decoded = percentDecoded(written);
        auto entry = dictionary->find({decoded, modelUrl});
        // An entry for this very model wins; one filed under an empty model URL serves models that
        // have none of their own.
        if (entry == dictionary->end() && !modelUrl.isEmpty()) entry = dictionary->find({decoded, QString()});
        if (entry != dictionary->end()) {
            // A value is a file name as it stands, or a URL.
            written = entry->second;
            // A value with a scheme keeps the URI syntax. One without, such as "maps\wood.png",
            // becomes "maps/wood.png" and is resolved as a file name.
            if (Qel::Core::zuSchemeOf(written.toStdString()).empty()) {
                written.replace(QLatin1Char('\\'), QLatin1Char('/'));
                syntax = Qel::Core::zuReferenceSyntax::FileName;
            }
        }
    }
    const Qel::Core::zuReferenceTarget target =
        Qel::Core::zuResolveReference(base.toStdString(), written.toStdString(), syntax);
    QString result = target.isRefused() ? QString() : QString::fromStdString(target.location);
    // The limit applies to the resolved location, not to the written reference. The target is
    // reset as well, so that a caller who uses it instead of the result cannot go on with the
    // overlong location.
    if (result.size() > kMaxResolvedLength) {
        result = QString();
        if (whyRefused) *whyRefused = QStringLiteral("is longer than %1 characters").arg(kMaxResolvedLength);
        if (resolved) *resolved = Qel::Core::zuReferenceTarget();
        return result;
    }
    if (whyRefused) *whyRefused = QString::fromStdString(target.whyRefused);
    if (resolved) *resolved = target;
    return result;
}

void renameTargetTextures(Qel::Attrs::zuTextureList* list, const ModelLoadRequest& request,
                          const nuvra::ResourceDictionary* dictionary)
{
    if (!list) return;
    for (int i = 0; i < list->getCount(); ++i) {
        Qel::Attrs::zuTextureAttr* texture = list->get(i);
        Qel::Gfx::zuImage* image = texture ? texture->getImage(0) : nullptr;
        if (!image) continue;
        nuvra::ResourceId id;
        QString path;
        if (!nuvra::ResourceDictionary::decodeDictionaryEntryString(QString::fromUtf8(image->getName()), id,
                                                                    path))
            continue;
        // The base is the request's URL, while the dictionary is asked under the model URL stored
        // in the name. The id goes back into the new name unchanged, so another pass starts from
        // the same reference.
        const QString resolved = resolveTextureReference(id.reference, request.url, dictionary, id.modelUrl);
        if (resolved.isEmpty()) continue;
        image->setName(
            nuvra::ResourceDictionary::createDictionaryEntryString(id, resolved).toUtf8().constData());
    }
}

void ModelLoader::loadTextureDictionary(Qel::Core::zuLoadContext& context,
                                        nuvra::ResourceDictionary& dictionary)
{
    // Cleared before anything can return early, so that a model without a readable dictionary does
    // not inherit earlier entries.
    dictionary.clear();
    // The archive the model lies in, as the one parser made the load's origin.
    const Qel::Core::zuReferenceTarget& model = context.origin();
    if (!model.isInArchive()) return;
    QByteArray bytes;
    // The dictionary lies at the root of the archive, whatever the folder
    // of the model inside it.
    Qel::Core::zuReferenceTarget dictionaryFile;
    // The closing slash makes the archive itself the folder to resolve in: "a.kmz/" gives
    // "a.kmz/textures.txt", whereas by URI rules "a.kmz" would lose its last segment. No
    // dictionary is passed, since this one is still to be read.
    resolveTextureReference(kTextureDictionaryName, QString::fromStdString(model.archive) + QLatin1Char('/'),
                            nullptr, QString(), nullptr, &dictionaryFile);
    if (!fetch(context, bytes, dictionaryFile, true) || bytes.size() <= 1) return;
    // Up to the zero byte the fetch appended.
    dictionary.loadFromString(QString::fromUtf8(bytes.constData()));
}

} // namespace collada
