// The level-of-detail pass: replaces the first geometry node met by a
// level-of-detail node whose children are loaded from ZUB files named after
// the geometry, one file per level (in the level's folder), with ranges from
// the script or spread evenly between two limits.
#pragma once

#include <zuoptext/zuExtensionBase.h>

#include <zucore/zuLists.h>

#include <string>

namespace Qel::OptExtension {

class zuCreateLod : public Qel::Opt::zuOptReplaceNode {
    ZU_DECLARE_CLASS(zuCreateLod)
public:
    // At most the levels a level-of-detail node takes; distances that are not negative.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    // The most levels a script may ask for.
    static constexpr int kMaxLodLevels = 64;

    using zuOptReplaceNode::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    // Reads "directory1".."directoryN" and "range1".."rangeN" for the
    // `_lodCount` levels into fresh lists (a level without a range key, or
    // with one that is not a number of at least 0, gets _lodMin + (_lodMax -
    // _lodMin) x i / N); false for a count of 0 or above kMaxLodLevels. With
    // no folder key at all a warning says that the geometry goes.
    bool configure(int section) override;
    zuMetaObject* getNodeMeta() override;
    // Builds the level-of-detail node for the first geometry met; later
    // geometry nodes stay. A level without a node (no folder key, a file
    // that is missing, empty or holds no node) gets an empty group, so every
    // child keeps its range.
    void replaceNode(zuSmartPointer<zuNode> node, zuSmartPointer<zuNode>& replacement) override;

    // The root node of a level file (a scene info's graph, or a node entry
    // named like the path or "root"); null with the message, a warning,
    // otherwise.
    zuSmartPointer<zuNode> loadLevelFile(const std::string& path);
    // The path of a level's file: folder (when not empty) and the
    // interface's file path (when not empty) in front of the file name
    // zuExportGeometry writes for a node of that name
    // (zuFileNameFromObjectName) + ".zub".
    std::string levelPath(const char* name, const char* folder) const;

    uint32_t getLodCount() const { return _lodCount; }
    void setLodCount(uint32_t n) { _lodCount = n; }
    float getLodMax() const { return _lodMax; }
    void setLodMax(float v) { _lodMax = v; }
    float getLodMin() const { return _lodMin; }
    void setLodMin(float v) { _lodMin = v; }
    Qel::Core::zuFloatList* getLodRange() const { return _lodRange; }
    void setLodRange(Qel::Core::zuFloatList* l) { _lodRange = l; }
    Qel::Core::zuStringObjList* getLodDirectory() const { return _lodDirectory; }
    void setLodDirectory(Qel::Core::zuStringObjList* l) { _lodDirectory = l; }
    // Whether the script named a folder for level i (an empty one counts).
    bool hasLodDirectory(int level) const;

    ZU_FIELD_HANDLE(UnsignedInt, lodCount);
    ZU_FIELD_HANDLE(Float, lodMax);
    ZU_FIELD_HANDLE(Float, lodMin);
    ZU_FIELD_HANDLE(ObjectRef, lodRange);
    ZU_FIELD_HANDLE(ObjectRef, lodDirectory);
    ZU_FIELD_HANDLE(ObjectRef, lodDirectoryGiven);

protected:
    uint32_t _lodCount;
    float _lodMax;
    float _lodMin;
    zuSmartPointer<Qel::Core::zuFloatList> _lodRange;
    zuSmartPointer<Qel::Core::zuStringObjList> _lodDirectory;
    // Per level: whether the script had a folder key (the text list cannot
    // hold a missing entry); not written to files.
    zuSmartPointer<Qel::Core::zuBoolList> _lodDirectoryGiven;
};

} // namespace Qel::OptExtension
