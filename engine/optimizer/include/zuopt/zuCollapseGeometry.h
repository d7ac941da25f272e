// The collapse-geometry pass: below every group whose children may be
// regrouped, the geometry nodes reached through plain groups that share
// their node flags become one geometry node, and the merged drawables are
// compacted (index arrays removed, strips turned into triangle lists, lists
// of one vertex format merged).
//
// Geometry is gathered from the group itself and from plain groups below
// it, never through attribute sets, transforms or other node classes (which
// may change how it is drawn); nodes below the group with more than one
// parent and locked nodes are passed over with everything below them. The
// first geometry of each flags value absorbs the drawables of the later
// ones and takes their names after "|" (as long as the name stays within
// 512 characters and does not hold that name already); the emptied
// geometries stay in the graph.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zusg/zuAttrSet.h>

namespace Qel::Opt {

class zuCollapseGeometry : public zuOptBase {
    ZU_DECLARE_CLASS(zuCollapseGeometry)
public:
    enum COMPOUND_GEOMETRY { NO_COMPOUND = 0, COMPOUND_SORT_FORMAT = 1, COMPOUND_FORCE_FORMAT = 2 };
    static Qel::Core::zuMetaEnum* getCOMPOUND_GEOMETRYMetaEnum();

    static constexpr const char* compoundNameDelimiter = "|";
    static constexpr int maxStringLength = 512;

    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // Gathers and compacts below every group reached from the root that
    // does not keep two or more children in order; always true.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // ---- virtual operations added, in slot order ----
    // Merges the geometry at or below `node` into `list` (at most one
    // geometry per flags value, sorted by flags).
    virtual void gatherGeometry(zuNode* node, Qel::Sg::zuGeometryList* list, bool top);
    // Compacts the drawables of every geometry of the list as
    // `_compactGeometry` says.
    virtual void compactGeometry(Qel::Sg::zuGeometryList* list);

    // Whether `name` may be appended to `into` (both present, together at
    // most maxStringLength characters, `name` not already part of `into`).
    static bool canAppendName(const char* into, const char* name);

    COMPOUND_GEOMETRY getCompactGeometry() const { return COMPOUND_GEOMETRY(_compactGeometry); }
    void setCompactGeometry(COMPOUND_GEOMETRY mode) { _compactGeometry = mode; }
    uint32_t getFieldMaskMax() const { return _fieldMaskMax; }
    void setFieldMaskMax(uint32_t mask) { _fieldMaskMax = mask; }
    uint32_t getFieldMaskMin() const { return _fieldMaskMin; }
    void setFieldMaskMin(uint32_t mask) { _fieldMaskMin = mask; }
    const char* getTraversalName() const { return _traversalName.c_str(); }
    void setTraversalName(const char* name) { _traversalName = name ? zuStringRef(name) : zuStringRef(); }

    ZU_FIELD_HANDLE(Enum, compactGeometry);
    ZU_FIELD_HANDLE(UnsignedInt, fieldMaskMax);
    ZU_FIELD_HANDLE(UnsignedInt, fieldMaskMin);
    ZU_FIELD_HANDLE(String, traversalName);

protected:
    int32_t _compactGeometry;
    uint32_t _fieldMaskMax;
    uint32_t _fieldMaskMin;
    zuStringRef _traversalName;
};

} // namespace Qel::Opt
