// Shared steps of the container items (child and attribute edits, child and
// attribute replacement): names for messages and the refusal of an object of
// the wrong class.
#pragma once

#include <zuopt/zuOpt.h>

namespace Qel::Opt {

// The object's name; "" for a nameless object or one that carries no name.
inline const char* containerItemName(const zuObject* object)
{
    auto* named = Qel::Core::zuNamedObject::dynamicCast(const_cast<zuObject*>(object));
    return named ? named->getName() : "";
}

inline const char* containerItemClassName(const zuObject* object)
{
    return object ? object->getType()->getName() : "null";
}

// True when `object` is of `type`; otherwise sets the output's message
// "The object %s (%s) is not a %s\n" and answers false.
inline bool containerItemCheckClass(zuParameterSetWrapper& out, const zuObject* object, zuMetaObject* type)
{
    if (object && object->isOfType(type)) return true;
    out.setErrorMessage(zuSprintf("The object %s (%s) is not a %s\n", containerItemName(object),
                                  containerItemClassName(object), type->getName()));
    out.failure();
    return false;
}

// "The node %s does not accept the group %s as a parent\n".
inline void containerItemRefusedChild(zuParameterSetWrapper& out, const zuObject* child,
                                      const zuObject* group)
{
    out.setErrorMessage(zuSprintf("The node %s does not accept the group %s as a parent\n",
                                  containerItemName(child), containerItemName(group)));
    out.failure();
}

} // namespace Qel::Opt
