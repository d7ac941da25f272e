// The empty pass: accepts every graph, configures and applies without
// changing anything.
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::OptExtension {

class zuEmpty : public Qel::Opt::zuOptBase {
    ZU_DECLARE_CLASS(zuEmpty)
public:
    using zuOptBase::canOptimize;
    bool apply(zuSmartPointer<zuNode>&) override { return true; }
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
};

} // namespace Qel::OptExtension
