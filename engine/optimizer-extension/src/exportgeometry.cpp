/*
 * Writes the selected geometry nodes to .zub files of their own and records an external entry for
 * each one written. configure refuses a subDirectory outside the output folder or one the scene's
 * reader would not follow. apply then gathers the geometry nodes, leaves out those not selected or
 * already external, and passes the rest to exportNode. The set of names used so far travels
 * through these calls and keeps two nodes of one run from sharing a file.
 */
#include <zuoptext/zuExportGeometry.h>

#include <zuopt/zuIterateGraph.h>
#include <zuopt/zuOptInterface.h>

#include <zucore/zuDirectory.h>
#include <zucore/zuReference.h>
#include <zucore/zuRegistry.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

namespace Qel::OptExtension {

using Qel::Core::zuAdopt;
using Qel::Core::zuStringObj;

bool zuExportGeometry::isSelected(const char* nodeName) const
{
    // An empty base name selects every node. With a base name set, a node without a name is
    // refused.
    if (_baseName.isEmpty()) return true;
    const char* name = nodeName ? nodeName : "";
    return std::strspn(name, _baseName.c_str()) == _baseName.length();
}

bool zuExportGeometry::configure(int section)
{
    std::string path, relative;
    // Without an interface there is no output folder to check; apply then succeeds without
    // writing.
    if (!_optInterface) return true;
    if (!_optInterface->placeInOutputFolder(_subDirectory.c_str(), path, relative)) {
        warnKey(section, "subDirectory",
                "leaves the folder of the optimized file; zuExportGeometry writes nothing");
        return false;
    }
    // The scene refers to its geometries by the folder and the file name:
    // a folder its reader follows.
    if (!relative.empty() && !Qel::Core::zuIsFollowedFileName(relative)) {
        warnKey(section, "subDirectory",
                "holds a step the reader of the optimized file does not follow (\"\\\" or \":\"); "
                "zuExportGeometry writes nothing");
        return false;
    }
    return true;
}

bool zuExportGeometry::apply(zuSmartPointer<zuNode>& root)
{
    if (!root || !_optInterface) return true;
    // The geometry nodes first: writing one may not disturb the walk.
    zuSmartPointer<Qel::Opt::zuIterateGraph> walk =
        zuAdopt(Qel::Opt::zuIterateGraph::_instantiateFromPool(getCreationMemoryPool()));
    const zuMetaObject* geometryType = Qel::Sg::zuGeometry::getClassMetaSafe();
    // Smart pointers hold the nodes for as long as the list is worked through.
    std::vector<zuSmartPointer<zuNode>> nodes;
    for (zuNode* n = walk->beginOfType(root, geometryType); n; n = walk->getNextOfType(geometryType))
        nodes.emplace_back(n);
    bool allWritten = true;
    std::set<std::string> written;
    for (const zuSmartPointer<zuNode>& node : nodes) {
        if (!isSelected(node->getName()) || _optInterface->getExternalEntry(node)) continue;
        // A failed node does not stop the others; it only turns the result of the pass to false.
        if (!exportNode(node, written)) allWritten = false;
    }
    return allWritten;
}

// Finds a reference not yet used in this run and claims it in the set. For two nodes with the base
// "box" and the folder "geo" it gives "geo/box.zub", then "geo/box_2.zub". Files already on disk
// are not considered, so an earlier file of that name does not change the result.
std::string zuExportGeometry::fileReference(const std::string& folder, const char* nodeName,
                                            std::set<std::string>& taken)
{
    const std::string base = Qel::Core::zuFileNameFromObjectName(nodeName ? nodeName : "");
    for (int counter = 1;; ++counter) {
        zuStringObj fileName(counter == 1 ? base : base + "_" + std::to_string(counter));
        fileName.appendFileExtension(".zub");
        const std::string reference = folder.empty() ? fileName.str() : folder + "/" + fileName.str();
        if (taken.insert(reference).second) return reference;
    }
}

bool zuExportGeometry::exportNode(zuNode* node, std::set<std::string>& written)
{
    std::string folder, subDirectory;
    if (!_optInterface->placeInOutputFolder(_subDirectory.c_str(), folder, subDirectory)) return false;
    // The file is named after the node by a name the reader of the scene
    // follows, and lies where that reader looks for it.
    const std::string reference = fileReference(subDirectory, node->getName(), written);
    // The empty path stands for a refused reference, so both ways of failing end in the one test
    // below.
    const std::string path = Qel::Core::zuIsFollowedFileName(reference)
                                 ? Qel::Core::zuPathInFolder(_optInterface->getOutputFolder(), reference)
                                 : std::string();
    if (path.empty()) {
        warn("zuExportGeometry: \"%s\" is no file name the reader of the optimized file follows; the node "
             "\"%s\" is not exported\n",
             reference.c_str(), node->getName());
        return false;
    }

    // Detached from its parents while written, so that only the geometry
    // and what it holds go into its file.
    Qel::Core::zuMetaField* parents = node->getType()->getMetaField("_parentList");
    // The parent field is only touched as an object reference; with another kind of field the node
    // is written while still attached.
    if (parents && parents->getKind() != Qel::Core::zuFieldKind::ObjectRef) parents = nullptr;
    // This reference keeps the parent list alive while the node's field is null.
    zuSmartPointer<Qel::Core::zuObject> kept(parents ? parents->getObject(node) : nullptr);
    if (parents) parents->setObject(node, nullptr);
    std::error_code ec;
    // Asked before writing, because afterwards the file exists in either case. Only a file that
    // was not there is noted as made for the output.
    const bool wasThere = std::filesystem::exists(path, ec);
    const bool wrote = _optInterface->writeFile(node, path.c_str(), true) == Qel::Core::kSuccess;
    // Put back before the result is looked at, so that a failed write also leaves the node
    // attached.
    if (parents) parents->setObject(node, kept);
    if (!wrote) {
        warn("error writing %s\n", path.c_str());
        return false;
    }
    if (!wasThere) _optInterface->noteMadeForOutput(path.c_str());
    zuSmartPointer<Qel::Core::zuExternalDirEntry> entry =
        zuAdopt(Qel::Core::zuExternalDirEntry::_instantiateFromPool(getCreationMemoryPool()));
    entry->setObject(node);
    // The entry carries the reference relative to the output folder, not the full path used for
    // writing.
    entry->setInfoName(reference.c_str());
    entry->setObjectName("root");
    _optInterface->addExternalReference(entry);
    return true;
}

ZU_CLASS(zuExportGeometry, Qel::Opt::zuOptBase, ZU_CONCRETE, ZU_FIELD(subDirectory), ZU_FIELD(baseName))

} // namespace Qel::OptExtension
