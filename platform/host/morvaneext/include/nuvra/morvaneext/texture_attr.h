#pragma once
// The host's texture attribute: an engine texture attribute bound to one of
// the host's texture resources.
#include <zucore/zuAttr.h>

namespace nuvra::morvaneext {

class ITextureResource;

class TNTextureAttr : public Qel::Attrs::zuTextureAttr {
    ZU_DECLARE_CLASS(TNTextureAttr)
public:
    // Null until a resource is set.
    ITextureResource* getTextureResource() const { return _resource; }
    // Takes over the resource; a different one held before is released.
    void setTextureResource(ITextureResource* resource);

    // The resource is released with the attribute.
    void userDestruct() override;

protected:
    ITextureResource* _resource; // owned; not persistent
};

} // namespace nuvra::morvaneext

namespace nuvra {
// Registers the host's engine classes (TNTextureAttr) with the engine core.
void tnmorvaneext_zezRegister();
} // namespace nuvra
