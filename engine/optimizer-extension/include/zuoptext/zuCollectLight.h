// The light collection pass: moves the lights of every light set of the
// graph (except under animated transforms) into one new light set beside
// the graph, their positions and directions taken into the frame of the
// graph root.
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::OptExtension {

class zuCollectLight : public Qel::Opt::zuOptBase {
    ZU_DECLARE_CLASS(zuCollectLight)
public:
    using zuOptBase::canOptimize;
    // When lights were collected, the root becomes a new unnamed group
    // holding the old root and the collected light set. True.
    bool apply(zuSmartPointer<zuNode>& root) override;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
};

} // namespace Qel::OptExtension
