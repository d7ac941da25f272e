#pragma once
// Texture references of models: the split of paths through ".kmz" archives,
// the resolution of a reference to the file or web URL to read, and the
// renaming of a loaded model's texture images after their resolved files.
//
// Resolution is the one rule of references (zucore/zuReference.h): the
// reference is taken relative to the model's location by RFC 3986 and kept
// to the model's own places: a reference of a local model stays inside the
// model's folder, or inside its archive when the model lies in one; a web
// model's references are web URLs; nothing becomes a network path. Results
// are absolute POSIX paths or web URLs.
#include <QString>

namespace Qel::Attrs {
class zuTextureList;
}
namespace nuvra {
class ResourceDictionary;
}
namespace Qel::Core {
struct zuReferenceTarget;
}

namespace collada {

struct ModelLoadRequest;

constexpr int kMaxResolvedLength = 1024;

// archive: the path up to and including ".kmz"; inner: the rest after the
// separator, with slashes. False (both null) when the path is not inside one.
bool splitKmzPath(const QString& path, QString& archive, QString& inner);

// The path or URL from which the reference is read (zuResolveReference of
// the reference against `base`, the location of the document that names
// it); null when the reference cannot be used: a protocol other than file,
// http or https (of the reference or of the base), a local reference
// without a base or leaving the model's folder or archive, a local
// reference of a web model, a result longer than kMaxResolvedLength;
// `whyRefused` (when given) then says why, as words that follow "it". A
// dictionary entry for (reference, modelUrl), else for (reference, any
// model), replaces the reference (the reference is looked up with its URL
// escapes decoded; a value without a protocol is a file name whose
// characters stand for themselves).
// `target` (when given) receives what the one parser made of it, for the
// fetch and the image's type.
QString resolveTextureReference(const QString& reference, const QString& base,
                                const nuvra::ResourceDictionary* dictionary, const QString& modelUrl,
                                QString* whyRefused = nullptr,
                                Qel::Core::zuReferenceTarget* target = nullptr);

// Images of the list whose names are dictionary entry strings are renamed
// after their reference resolved against the request's URL; the others,
// and those whose reference is refused, keep their names.
void renameTargetTextures(Qel::Attrs::zuTextureList* list, const ModelLoadRequest& request,
                          const nuvra::ResourceDictionary* dictionary);

} // namespace collada
