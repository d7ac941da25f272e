#include "collada/TextureReferences.h"

#include <QStringList>
#include <QUrl>
#include <optional>
#include <zucore/zuAttr.h>

#include "collada/ModelLoader.h"
#include "nuvra/file.h"
#include "nuvra/net/fetcher.h"
#include "nuvra/resource_dictionary.h"

namespace collada {

namespace {

using nuvra::net::Fetcher;

const QString kFileScheme = QStringLiteral("file");
const QString kTextureDictionaryName = QStringLiteral("/textures.txt");
const QChar kSlash = QLatin1Char('/');

bool isWebScheme(const QString& scheme) { return scheme == "http" || scheme == "https"; }

QString percentDecoded(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

QString withinLimit(const QString& result) { return result.size() > kMaxResolvedLength ? QString() : result; }

// The folder part of a path: "" for a bare name, "/" for a name at the root.
QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(kSlash);
    if (slash < 0) return QString();
    return slash == 0 ? QString(kSlash) : path.left(slash);
}

QString joined(const QString& folder, const QString& relative)
{
    if (folder.isEmpty()) return relative;
    return folder.endsWith(kSlash) ? folder + relative : folder + kSlash + relative;
}

// A relative path with its "." and ".." steps applied; none when it climbs
// above its start or names the start itself.
std::optional<QString> cleanedInside(const QString& relative)
{
    QStringList kept;
    for (const QString& step : relative.split(kSlash)) {
        if (step.isEmpty() || step == QLatin1String(".")) continue;
        if (step == QLatin1String("..")) {
            if (kept.isEmpty()) return std::nullopt;
            kept.removeLast();
            continue;
        }
        kept.append(step);
    }
    if (kept.isEmpty()) return std::nullopt;
    return kept.join(kSlash);
}

bool isInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty()) return !path.startsWith(kSlash);
    return path.startsWith(folder.endsWith(kSlash) ? folder : folder + kSlash);
}

// A local reference of a model at basePath (both paths, no protocol).
QString resolveLocal(const QString& basePath, const QString& reference)
{
    const QString base = nuvra::file::cleanupPathname(basePath);
    QString archive, inner;
    const bool baseInArchive = splitKmzPath(base, archive, inner);
    // The place the reference must stay in: the model's archive, or its folder.
    const QString container = baseInArchive ? archive : folderOf(base);
    if (reference.startsWith(kSlash)) {
        const QString path = nuvra::file::cleanupPathname(reference);
        return isInside(path, container) ? path : QString();
    }
    QString referencedArchive, referencedInner;
    if (splitKmzPath(reference, referencedArchive, referencedInner)) {
        // Another archive, named from the model's folder (the archive's folder
        // for a model inside one).
        const QString folder = folderOf(baseInArchive ? archive : base);
        const std::optional<QString> path = cleanedInside(reference);
        return path ? joined(folder, *path) : QString();
    }
    const QString start = baseInArchive ? folderOf(inner) : QString();
    const std::optional<QString> path = cleanedInside(joined(start, reference));
    return path ? joined(container, *path) : QString();
}

// A reference of a web model: a web URL on the model's site.
QString resolveWeb(const QString& base, const QString& reference)
{
    const QUrl resolved = QUrl(base, QUrl::TolerantMode).resolved(QUrl(reference, QUrl::TolerantMode));
    if (!resolved.isValid() || !isWebScheme(resolved.scheme().toLower())) return QString();
    return resolved.toString(QUrl::FullyEncoded);
}

} // namespace

bool splitKmzPath(const QString& path, QString& archive, QString& inner)
{
    return Fetcher::SplitArchivePath(path, archive, inner);
}

QString resolveTextureReference(const QString& reference, const QString& base,
                                const nuvra::ResourceDictionary* dictionary, const QString& modelUrl)
{
    QString written = reference;
    QString decoded = percentDecoded(written);
    if (dictionary) {
        auto entry = dictionary->find({decoded, modelUrl});
        if (entry == dictionary->end() && !modelUrl.isEmpty()) entry = dictionary->find({decoded, QString()});
        if (entry != dictionary->end()) written = decoded = entry->second;
    }
    const QString scheme = Fetcher::Scheme(decoded);
    if (isWebScheme(scheme)) return withinLimit(written);
    if (!scheme.isEmpty() && scheme != kFileScheme) return QString();
    if (base.isEmpty()) return QString();
    const QString baseScheme = Fetcher::Scheme(base);
    if (isWebScheme(baseScheme)) return scheme.isEmpty() ? withinLimit(resolveWeb(base, written)) : QString();
    if (!baseScheme.isEmpty() && baseScheme != kFileScheme) return QString();
    const QString basePath = Fetcher::LocalPath(base);
    // Models written on Windows separate folders with backslashes.
    QString referencePath = scheme.isEmpty() ? decoded : Fetcher::LocalPath(decoded);
    referencePath.replace(QLatin1Char('\\'), kSlash);
    if (basePath.isEmpty() || referencePath.isEmpty()) return QString();
    return withinLimit(resolveLocal(basePath, referencePath));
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
        const QString resolved = resolveTextureReference(id.reference, request.url, dictionary, id.modelUrl);
        if (resolved.isEmpty()) continue;
        image->setName(
            nuvra::ResourceDictionary::createDictionaryEntryString(id, resolved).toUtf8().constData());
    }
}

void ModelLoader::loadTextureDictionary(nuvra::ResourceDictionary& dictionary,
                                        const ModelLoadRequest& request)
{
    dictionary.clear();
    QString archive, inner;
    if (!splitKmzPath(request.url, archive, inner) || archive.isEmpty()) return;
    QByteArray bytes;
    if (!fetch(bytes, archive + kTextureDictionaryName, true) || bytes.size() <= 1) return;
    // Up to the zero byte the fetch appended.
    dictionary.loadFromString(QString::fromUtf8(bytes.constData()));
}

} // namespace collada
