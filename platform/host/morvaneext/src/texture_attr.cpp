/*
 * Ties an engine texture attribute to one resource it owns, with both replacement and destruction
 * going through setTextureResource.
 */
#include "nuvra/morvaneext/texture_attr.h"

#include <zucore/zuMetaObject.h>

#include "nuvra/morvaneext/texture_resource.h"

namespace nuvra::morvaneext {

void TNTextureAttr::setTextureResource(ITextureResource* resource)
{
    // Otherwise setting the held resource again would release it and keep a dangling pointer.
    if (resource == _resource) return;
    ITextureResource* old = _resource;
    _resource = resource;
    if (old) old->release();
}

void TNTextureAttr::userDestruct()
{
    // Releases the resource before the base class tears down.
    setTextureResource(nullptr);
    zuTextureAttr::userDestruct();
}

ZU_CLASS(TNTextureAttr, Qel::Attrs::zuTextureAttr, Qel::Core::ZU_CONCRETE)

} // namespace nuvra::morvaneext

namespace nuvra {

void tnmorvaneext_zezRegister() { morvaneext::TNTextureAttr::zezRegister(); }

} // namespace nuvra
