// Attributes that switch something on or off: zuStateAttr and its
// classes, per device feature and per texture unit.
#pragma once

#include <zucore/zuAttrBase.h>

namespace Qel::Attrs {

// Base of the attributes that only switch something on or off (`_state`).
class zuStateAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuStateAttr)
public:
    bool getState() const { return _state; }
    void setState(bool on) { _state = on; }
    void enable() { _state = true; }
    void disable() { _state = false; }
    ZU_FIELD_HANDLE(Bool, state);

protected:
    bool _state;
};

#define ZU_STATE_ATTR(Name)                                                                                  \
    class Name : public zuStateAttr {                                                                        \
        ZU_DECLARE_CLASS(Name)                                                                               \
    };
ZU_STATE_ATTR(zuMatrixOptStateAttr)
ZU_STATE_ATTR(zuNormalizeNormalsStateAttr)
ZU_STATE_ATTR(zuClippingStateAttr)
ZU_STATE_ATTR(zuBlendStateAttr)
ZU_STATE_ATTR(zuAlphaStateAttr)
ZU_STATE_ATTR(zuLightingStateAttr)
ZU_STATE_ATTR(zuDepthStateAttr)
ZU_STATE_ATTR(zuDepthWriteStateAttr)
ZU_STATE_ATTR(zuStencilStateAttr)
#undef ZU_STATE_ATTR

// On/off per texture unit.
class zuTextureStateAttr : public zuStateAttr {
    ZU_DECLARE_CLASS(zuTextureStateAttr)
    ZU_ATTR_UNIT()
public:
    int getUnitCount(const zuCapabilityManager* c) const override;
};
class zuTextureMatrixStateAttr : public zuStateAttr {
    ZU_DECLARE_CLASS(zuTextureMatrixStateAttr)
    ZU_ATTR_UNIT()
public:
    int getUnitCount(const zuCapabilityManager* c) const override;
};

} // namespace Qel::Attrs
