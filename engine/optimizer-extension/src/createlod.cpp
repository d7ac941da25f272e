#include <zuoptext/zuCreateLod.h>

#include <zuopt/zuOptInterface.h>

#include <zucore/zuDirectory.h>
#include <zucore/zuReference.h>
#include <zucore/zuRegistry.h>
#include <zusg/zuSelectors.h>

#include <cstdio>

namespace Qel::OptExtension {

using Qel::Core::zuAdopt;
using Qel::Core::zuStringObj;

zuMetaObject* zuCreateLod::getNodeMeta() { return Qel::Sg::zuGeometry::getClassMetaSafe(); }

bool zuCreateLod::hasLodDirectory(int level) const
{
    return _lodDirectoryGiven && level >= 0 && level < _lodDirectoryGiven->getCount() &&
           (*_lodDirectoryGiven)[level];
}

bool zuCreateLod::configure(int section)
{
    // Geometry of derived classes is replaced too.
    _exactType = false;
    if (_lodCount == 0) return false;
    if (_lodCount > kMaxLodLevels) {
        printf("zuCreateLod: lodCount asks for %u levels, more than the %d a level-of-detail node takes; "
               "not configured\n",
               _lodCount, kMaxLodLevels);
        return false;
    }
    // Fresh lists: configuring again does not add the levels twice.
    _lodRange->removeAll();
    _lodDirectory->removeAll();
    _lodDirectoryGiven->removeAll();
    bool anyFolder = false;
    for (uint32_t i = 1; i <= _lodCount; ++i) {
        const std::string directoryKey = "directory" + std::to_string(i);
        const std::string rangeKey = "range" + std::to_string(i);
        std::string folder;
        const bool given = _registry && _registry->getValue(section, directoryKey.c_str(), folder, "");
        anyFolder = anyFolder || given;
        _lodDirectory->append(zuStringObj(given ? folder : std::string()));
        _lodDirectoryGiven->append(given);
        float range = 0.0f;
        if (!readScriptNumber(section, rangeKey.c_str(), range, Qel::Opt::zuFieldRange::atLeast("range", 0),
                              "spreads the level's range between lodMin and lodMax"))
            range = _lodMin + (_lodMax - _lodMin) * float(i) / float(_lodCount);
        _lodRange->append(range);
    }
    // Without a folder no level reads a file: the geometry goes.
    if (!anyFolder) {
        const char* name = _registry ? _registry->getSectionName(section) : nullptr;
        const std::string keys =
            _lodCount > 1 ? "directory1 to directory" + std::to_string(_lodCount) : std::string("directory1");
        warn("[%s] zuCreateLod has no key %s: no level of detail reads a file, and the first geometry is "
             "replaced by empty levels\n",
             name ? name : "", keys.c_str());
    }
    return true;
}

std::string zuCreateLod::levelPath(const char* name, const char* folder) const
{
    // The file zuExportGeometry writes for a node of that name.
    zuStringObj path(Qel::Core::zuFileNameFromObjectName(name ? name : "").c_str());
    path.appendFileExtension(".zub");
    std::string out = path.str();
    if (folder && *folder) out = std::string(folder) + "/" + out;
    const std::string base = _optInterface ? _optInterface->getInputFolder() : std::string();
    if (!base.empty()) out = base + "/" + out;
    return out;
}

zuSmartPointer<zuNode> zuCreateLod::loadLevelFile(const std::string& path)
{
    zuSmartPointer<Qel::Core::zuZUBFile> file = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    // The file the node's name gives is opened beneath the level's folder,
    // so that a link there leads nowhere outside. The checked reader: a
    // damaged or missing file gives no entries.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const bool read =
        file->read(Qel::Core::zuResolveReference(folder, fileName, Qel::Core::zuReferenceSyntax::FileName));
    // A file the reader did not take (not there, damaged, beyond the load's
    // budget) is said with the reader's reason; only a file it read that
    // holds nothing is empty.
    if (!read) {
        warn("File not read : %s (%s)\n", path.c_str(), file->getLastError());
        return {};
    }
    if (file->getEntryCount() == 0) {
        warn("File is Empty : %s\n", path.c_str());
        return {};
    }
    Qel::Core::zuObjectDirEntry* entry = file->findEntryByName(path.c_str());
    if (!entry) entry = file->findEntryByName("root");
    Qel::Core::zuObject* object = entry ? entry->getObject() : nullptr;
    if (!object) {
        warn("Not Object file : %s\n", path.c_str());
        return {};
    }
    if (auto* info = Qel::Sg::zuSceneInfo::dynamicCast(object))
        return zuSmartPointer<zuNode>(info->getSceneGraph());
    if (auto* node = zuNode::dynamicCast(object)) return zuSmartPointer<zuNode>(node);
    warn("Not valid file : %s\n", path.c_str());
    return {};
}

void zuCreateLod::replaceNode(zuSmartPointer<zuNode> node, zuSmartPointer<zuNode>& replacement)
{
    if (_lodCount == 0 || !node) return;
    zuSmartPointer<Qel::Sg::zuLod> lod =
        zuAdopt(Qel::Sg::zuLod::_instantiateFromPool(getCreationMemoryPool()));
    const char* name = node->getName();
    lod->setName(name);
    const int levels = _lodRange->getCount();
    for (int i = 0; i < levels; ++i) {
        // A level read past a refusal of the load's budget, or a cancel, is
        // not read: the node stays as it was and the pass stops.
        if (isStopped()) return;
        zuSmartPointer<zuNode> child;
        if (hasLodDirectory(i)) child = loadLevelFile(levelPath(name, (*_lodDirectory)[i].c_str()));
        // A level without a node keeps its place, so the later levels keep their ranges.
        if (!child) child = zuAdopt(Qel::Sg::zuGroup::_instantiateFromPool(getCreationMemoryPool()));
        lod->appendChild(child);
        lod->appendRange((*_lodRange)[i]);
    }
    replacement = lod;
    // Only the first geometry met in a run is replaced.
    _lodCount = 0;
}

std::span<const Qel::Opt::zuFieldRange> zuCreateLod::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    static constexpr zuFieldRange kRanges[] = {zuFieldRange::between("_lodCount", 0, kMaxLodLevels),
                                               zuFieldRange::atLeast("_lodMax", 0),
                                               zuFieldRange::atLeast("_lodMin", 0)};
    return kRanges;
}

ZU_CLASS(zuCreateLod, Qel::Opt::zuOptReplaceNode, ZU_CONCRETE, ZU_FIELD(lodCount).setDefault(1u),
         ZU_FIELD(lodMax).setDefault(500.0f), ZU_FIELD(lodMin).setDefault(10.0f),
         ZU_FIELD(lodRange).created(), ZU_FIELD(lodDirectory).created(),
         ZU_FIELD(lodDirectoryGiven).created().runTime())

} // namespace Qel::OptExtension
