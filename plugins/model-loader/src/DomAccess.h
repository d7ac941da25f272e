#pragma once
// Small reads of COLLADA DOM elements shared by the import passes.
#include <dae.h>
#include <dae/daeElement.h>
#include <string>
#include <vector>

#include "collada/DomChildren.h"

namespace collada {

inline bool isType(const daeElement* e, const char* type)
{
    return e && std::strcmp(const_cast<daeElement*>(e)->getTypeName(), type) == 0;
}
inline bool isNamed(const daeElement* e, const char* name)
{
    return e && std::strcmp(const_cast<daeElement*>(e)->getElementName(), name) == 0;
}

// The first child with the tag, or null.
inline daeElement* firstChild(daeElement* e, const char* tag)
{
    for (daeElement* c : childElements(e))
        if (isNamed(c, tag)) return c;
    return nullptr;
}

inline std::string attributeText(daeElement* e, const char* name)
{
    if (!e || !e->hasAttribute(name)) return {};
    return e->getAttribute(name);
}

// The URI value of a reference attribute ("url", "source"), or null.
inline daeURI* uriAttribute(daeElement* e, const char* name)
{
    if (!e) return nullptr;
    daeMetaAttribute* a = e->getAttributeObject(name);
    if (!a || !a->getType() || a->getType()->getTypeEnum() != daeAtomicType::ResolverType) return nullptr;
    return reinterpret_cast<daeURI*>(a->get(e));
}

// The element the reference attribute names, or null.
inline daeElement* resolveReference(daeElement* e, const char* name)
{
    daeURI* uri = uriAttribute(e, name);
    if (!uri || uri->originalStr().empty()) return nullptr;
    return uri->getElement();
}

inline std::string referenceText(daeElement* e, const char* name)
{
    daeURI* uri = uriAttribute(e, name);
    return uri ? uri->originalStr() : attributeText(e, name);
}

} // namespace collada
