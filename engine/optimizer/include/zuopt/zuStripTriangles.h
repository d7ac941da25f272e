// The strip pass: turns the triangle lists of every geometry node of exactly
// class zuGeometry into triangle strips with the scene graph's vertex-array
// helper. Each geometry is normalised (index arrays and strips removed,
// drawables of one format merged, vertices welded, degenerate triangles
// dropped), its triangle lists are stripped, strips shorter than
// `_minNumberOfTriangle` triangles go back into triangle lists, and then
// either every attribute's strips are joined into one (`_stitch`), the
// result is indexed (`_index`), both, or neither (plain vertex arrays).
// Locked geometry, and geometry whose first drawables are not geometry
// attributes, stay as they are.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zusg/zuAttrSet.h>

namespace Qel::Opt {

class zuStripTriangles : public zuOptBase {
    ZU_DECLARE_CLASS(zuStripTriangles)
public:
    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // Strips every geometry below the root; false as soon as the run is
    // cancelled (the geometries already stripped stay stripped), else true.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // ---- virtual operations added, in slot order ----
    // Normalises the geometry: no index arrays, no strips, merged lists,
    // welded vertices, no degenerate triangles.
    virtual void preStrip(Qel::Sg::zuGeometry* geometry);
    // Short strips back into triangle lists, lists merged, then stitching
    // and indexing as the fields say.
    virtual void postStrip(Qel::Sg::zuGeometry* geometry);
    // The whole treatment of one geometry node; nothing unless canStrip.
    virtual void strip(zuNode* node);
    // Joins the strips of every non-indexed strip attribute into one strip.
    virtual void stitch(Qel::Sg::zuGeometry* geometry);
    // Gives every non-indexed strip attribute shared vertices and an index
    // array.
    virtual void index(Qel::Sg::zuGeometry* geometry);
    // False for null, locked geometry and geometry without drawables;
    // otherwise true when a geometry attribute holding triangle lists or
    // strips comes before any null entry or other attribute.
    virtual bool canStrip(Qel::Sg::zuGeometry* geometry);

    uint32_t getMinNumberOfTriangle() const { return _minNumberOfTriangle; }
    void setMinNumberOfTriangle(uint32_t n) { _minNumberOfTriangle = n; }
    bool getStitch() const { return _stitch; }
    void setStitch(bool on) { _stitch = on; }
    bool getIndex() const { return _index; }
    void setIndex(bool on) { _index = on; }

    ZU_FIELD_HANDLE(UnsignedInt, minNumberOfTriangle);
    ZU_FIELD_HANDLE(Bool, stitch);
    ZU_FIELD_HANDLE(Bool, index);

protected:
    uint32_t _minNumberOfTriangle;
    bool _stitch;
    bool _index;
};

} // namespace Qel::Opt
