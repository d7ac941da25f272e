// The shadow builder base: a tree builder's `_shadow` wraps the builder's
// geometry node with a shadow subgraph. The concrete shadow builders come
// with the shader builders.
#pragma once

#include <zuexp/zuImpId.h>

#include <zusg/zuSg.h>

namespace Qel::Exp {

using Qel::Sg::zuNode;
class zuImpTreeBuilder;

class zuImpShadowBuilder : public zuObject {
    ZU_DECLARE_CLASS(zuImpShadowBuilder)
public:
    // ---- virtual operations after zuObject's, in slot order ----
    // The node to use in place of `node` for `tree` (`other`: the geometry).
    virtual zuSmartPointer<zuNode> insertShadow(zuImpTreeBuilder* tree, zuNode* node, zuNode* other) = 0;
};

} // namespace Qel::Exp
