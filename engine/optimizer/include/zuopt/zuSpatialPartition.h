// The spatial-partition pass: rebuilds a graph into a bounding-volume
// hierarchy. The box of every group that does not keep its children in
// order is cut into 2, 4 or 8 equal cells (binary-tree, quadtree or octree
// step, chosen from the box's proportions); each cell becomes a new group
// named SpatialPartitionIJK, the children lying mostly inside one cell move
// into it, and those straddling the cell borders stay with the group. With
// `_splitGeometry` set, triangle geometry above `_minTriangles` triangles is
// cut along the cell borders instead. The step repeats inside the new cells
// down to `_depth` branching levels (-1: no limit).
//
// Locked nodes stay as they are with everything below them; skinned
// geometry, levels of detail, switches and groups without a usable box are
// left whole (the walk goes on below them). New scene objects come from the
// configuration's creation pool.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zusg/zuAttrSet.h>

namespace Qel::Math {
class zuAABox;
}

namespace Qel::Opt {

class zuSpatialPartition : public zuOptBase {
    ZU_DECLARE_CLASS(zuSpatialPartition)
public:
    // A depth of -1 (no limit) or more, a share from 0 to 1, extent ratios of at least 1.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    enum zuPartitionType { zuOctTree = 0, zuQuadTree = 1, zuBiTree = 2 };
    static Qel::Core::zuMetaEnum* getzuPartitionTypeMetaEnum();

    // The name of the wrapper groups and the stem of the cell names.
    static constexpr const char* kCellName = "SpatialPartition";
    // Extents at or below this are flat.
    static constexpr float kFlatExtent = 5e-7f;

    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // Partitions the graph from the root; false for a null root or when the
    // run is cancelled (the changes made so far stay).
    bool apply(zuSmartPointer<zuNode>& root) override;

    // ---- virtual operations added, in slot order ----
    // Moves the triangles of the geometry lying inside the cell into a new
    // geometry; null when the geometry is locked or holds drawables other
    // than triangle lists and strips (then it is left untouched).
    virtual zuSmartPointer<Qel::Sg::zuGeometry> splitGeometry(Qel::Sg::zuGeometry* geometry,
                                                              Qel::Math::zuAABox* cell);
    // Partitions one group; `group` then names what took its place. False
    // when the group is refused.
    virtual bool partition(zuSmartPointer<Qel::Sg::zuGroup>& group);
    // The number of cells along `axis` for the type; `axes` holds the axes
    // by extent (smallest, middle, largest).
    virtual short getSubSpaceNum(short axis, zuPartitionType type, short* axes);

    // The share of `child` lying inside `cell` (0 to 1): volume, or area or
    // length for flat boxes; 0 when they only touch.
    static float overlap(const Qel::Math::zuAABox* child, const Qel::Math::zuAABox* cell);
    // Present, not empty, and at least one extent above kFlatExtent.
    static bool isUsable(const Qel::Math::zuAABox* box);
    // The cut for a box of these extents; `axes` gets the axes by extent.
    zuPartitionType chooseType(const Qel::Math::zuVec3f& extent, short axes[3]) const;

    int32_t getDepth() const { return _depth; }
    void setDepth(int32_t depth) { _depth = depth; }
    float getLoose() const { return _loose; }
    void setLoose(float loose) { _loose = loose; }
    float getMaxMinRatio() const { return _maxMinRatio; }
    void setMaxMinRatio(float r) { _maxMinRatio = r; }
    float getMidMinRatio() const { return _midMinRatio; }
    void setMidMinRatio(float r) { _midMinRatio = r; }
    bool getSplitGeometry() const { return _splitGeometry; }
    void setSplitGeometry(bool on) { _splitGeometry = on; }
    uint32_t getMinTriangles() const { return _minTriangles; }
    void setMinTriangles(uint32_t n) { _minTriangles = n; }

    ZU_FIELD_HANDLE(Int, depth);
    ZU_FIELD_HANDLE(Float, loose);
    ZU_FIELD_HANDLE(Float, maxMinRatio);
    ZU_FIELD_HANDLE(Float, midMinRatio);
    ZU_FIELD_HANDLE(Bool, splitGeometry);
    ZU_FIELD_HANDLE(UnsignedInt, minTriangles);

protected:
    int32_t _depth;
    float _loose;
    float _maxMinRatio;
    float _midMinRatio;
    bool _splitGeometry;
    uint32_t _minTriangles;
};

} // namespace Qel::Opt
