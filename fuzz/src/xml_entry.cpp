// XML documents through the host's reader, looked up as module manifests.
#include "fuzz/entries.h"

#include <nuvra/xml.h>

namespace vfuzz {

Outcome readXmlText(std::string_view bytes)
{
    const std::unique_ptr<nuvra::XmlReader> reader =
        nuvra::XmlReader::fromText(QByteArray(bytes.data(), qsizetype(bytes.size())));
    nuvra::XmlNode* root = reader->getRoot();
    if (!root) return Outcome::refused(reader->getError().toStdString());
    const nuvra::XmlTree tree(root);
    for (const char* path : {"/manifest/name", "/manifest/fileName", "/manifest/objects/module/id"})
        (void)tree.getValue(QString::fromLatin1(path));
    if (nuvra::XmlNode* objects = nuvra::XmlPathFinder::find(root, QStringLiteral("/manifest/objects")))
        for (const auto& child : objects->getChildren())
            (void)nuvra::XmlTree(child.get()).getValue(QStringLiteral("/window/id"));
    return Outcome::ok();
}

} // namespace vfuzz
