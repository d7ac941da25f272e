#include <zuoptext/zuExportGeometry.h>
#include <zuoptext/zuPlainFileName.h>

#include <zuopt/zuIterateGraph.h>
#include <zuopt/zuOptInterface.h>

#include <zucore/zuDirectory.h>
#include <zucore/zuRegistry.h>

#include <cstring>
#include <vector>

namespace Qel::OptExtension {

using Qel::Core::zuAdopt;
using Qel::Core::zuStringObj;

bool zuExportGeometry::isSelected(const char* nodeName) const
{
    if (_baseName.isEmpty()) return true;
    const char* name = nodeName ? nodeName : "";
    return std::strspn(name, _baseName.c_str()) == _baseName.length();
}

bool zuExportGeometry::configure(int section)
{
    std::string path, relative;
    if (!_optInterface || _optInterface->placeInOutputFolder(_subDirectory.c_str(), path, relative))
        return true;
    warnKey(section, "subDirectory",
            "leaves the folder of the optimized file; zuExportGeometry writes nothing");
    return false;
}

bool zuExportGeometry::apply(zuSmartPointer<zuNode>& root)
{
    if (!root || !_optInterface) return true;
    // The geometry nodes first: writing one may not disturb the walk.
    zuSmartPointer<Qel::Opt::zuIterateGraph> walk =
        zuAdopt(Qel::Opt::zuIterateGraph::_instantiateFromPool(getCreationMemoryPool()));
    const zuMetaObject* geometryType = Qel::Sg::zuGeometry::getClassMetaSafe();
    std::vector<zuSmartPointer<zuNode>> nodes;
    for (zuNode* n = walk->beginOfType(root, geometryType); n; n = walk->getNextOfType(geometryType))
        nodes.emplace_back(n);
    bool allWritten = true;
    for (const zuSmartPointer<zuNode>& node : nodes) {
        if (!isSelected(node->getName()) || _optInterface->getExternalEntry(node)) continue;
        if (!exportNode(node)) allWritten = false;
    }
    return allWritten;
}

bool zuExportGeometry::exportNode(zuNode* node)
{
    const char* name = node->getName();
    // A node name becomes a file name only when it stays inside the folder.
    if (!isPlainFileName(name)) {
        warn("zuExportGeometry: the node name \"%s\" is not a plain file name; the node is not exported\n",
             name);
        return false;
    }
    std::string folder, subDirectory;
    if (!_optInterface->placeInOutputFolder(_subDirectory.c_str(), folder, subDirectory)) return false;
    zuStringObj fileName(name);
    fileName.appendFileExtension(".zub");
    const std::string path = folder.empty() ? fileName.str() : folder + "/" + fileName.str();

    // Detached from its parents while written, so that only the geometry
    // and what it holds go into its file.
    Qel::Core::zuMetaField* parents = node->getType()->getMetaField("_parentList");
    if (parents && parents->getKind() != Qel::Core::zuFieldKind::ObjectRef) parents = nullptr;
    zuSmartPointer<Qel::Core::zuObject> kept(parents ? parents->getObject(node) : nullptr);
    if (parents) parents->setObject(node, nullptr);
    const bool written = _optInterface->writeFile(node, path.c_str(), true) == Qel::Core::kSuccess;
    if (parents) parents->setObject(node, kept);
    if (!written) {
        warn("error writing %s\n", path.c_str());
        return false;
    }
    zuStringObj entryName(name);
    entryName.appendFileExtension("zub");
    const std::string directoryName =
        subDirectory.empty() ? entryName.str() : subDirectory + "/" + entryName.str();
    zuSmartPointer<Qel::Core::zuExternalDirEntry> entry =
        zuAdopt(Qel::Core::zuExternalDirEntry::_instantiateFromPool(getCreationMemoryPool()));
    entry->setObject(node);
    entry->setInfoName(directoryName.c_str());
    entry->setObjectName("root");
    _optInterface->addExternalReference(entry);
    return true;
}

ZU_CLASS(zuExportGeometry, Qel::Opt::zuOptBase, ZU_CONCRETE, ZU_FIELD(subDirectory), ZU_FIELD(baseName))

} // namespace Qel::OptExtension
