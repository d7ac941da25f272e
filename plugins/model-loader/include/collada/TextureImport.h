#pragma once
// Textures of COLLADA materials: the image a "texture" element names
// (through the effect's sampler and surface parameters, else by id), and
// the texture channel made for it. Each distinct texture enters the scene
// graph builder's texture map pool once, keyed by its resolved path; its
// image is named with the dictionary entry string of (reference, model
// URL) and path, by which the host binds its own texture resource. JPEG
// files (".jpg") get a one-pixel white placeholder unless the "Models"
// setting retainZUBImages is on; other images are fetched and decoded from
// their bytes, as long as the pixels the import's textures decode to stay
// within the importer setting maxTextureMiB (read from the file's header
// before it is decoded).
#include <zuexp/zuImpShaderChannel.h>

class daeElement;
class daeDatabase;

namespace collada {

class ColladaImporter;

// The image element of the texture element's texture attribute, or null.
daeElement* findImage(daeElement* effect, daeElement* texture, daeDatabase* database);

// A new channel of the class with the texture's identifier, or null when
// the image has no file, its reference is refused (one warning per
// reference and run), its file cannot be read or decoded, or its pixels
// would take the import's textures beyond maxTextureMiB (one warning).
Qel::Core::zuSmartPointer<Qel::Exp::zuImpShaderChannel>
createTextureChannel(ColladaImporter& importer, daeElement* image, Qel::Core::zuMetaObject* channelClass);

// The reference of an image's "init_from" as written in the document.
std::string imageReference(daeElement* image);

} // namespace collada
