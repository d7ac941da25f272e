// The specular clearing pass: sets the specular colour of every material
// attribute of the graph's attribute sets to (0, 0, 0, 0).
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::OptExtension {

class zuClearMaterialSpecular : public Qel::Opt::zuOptBase {
    ZU_DECLARE_CLASS(zuClearMaterialSpecular)
public:
    using zuOptBase::canOptimize;
    bool apply(zuSmartPointer<zuNode>& root) override;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
};

} // namespace Qel::OptExtension
