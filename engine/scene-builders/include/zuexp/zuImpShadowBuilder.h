// The shadow builder base: a tree builder's `_shadow` wraps the builder's
// geometry node with a shadow subgraph (zuImpPlanarShadowBuilder).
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

    // The caster gets a shadow (true by default).
    void setCasterState(bool on) { _castsShadows = on; }
    bool getCasterState() const { return _castsShadows; }
    // Only the shadow remains; the caster itself is dropped.
    void setHideShadowCaster(bool on) { _hideShadowCaster = on; }
    bool getHideShadowCaster() const { return _hideShadowCaster; }

    ZU_FIELD_HANDLE(Bool, castsShadows);
    ZU_FIELD_HANDLE(Bool, hideShadowCaster);

protected:
    bool _castsShadows;
    bool _hideShadowCaster;
};

} // namespace Qel::Exp
