// The split pass: every geometry node of exactly class zuGeometry whose
// drawables are all triangle lists or strips is cut by the scene graph's
// vertex-array helper, so that no drawable holds more than 65,534 vertices
// or indices. Dynamic geometry and geometry holding other drawables stay
// whole.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zusg/zuAttrSet.h>

namespace Qel::Opt {

class zuSplitGeometries : public zuOptBase {
    ZU_DECLARE_CLASS(zuSplitGeometries)
public:
    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // Splits every geometry below the root that canSplit accepts; true.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // False for null and for dynamic geometry (IS_DYNAMIC); true without
    // drawables; otherwise true when every drawable is a geometry attribute
    // holding triangle lists or strips.
    bool canSplit(Qel::Sg::zuGeometry* geometry);
    // Has the vertex-array helper cut the node when it is a geometry that
    // canSplit accepts.
    void split(zuNode* node);
};

} // namespace Qel::Opt
