/*
 * Adds one attribute to a container node or removes it, and reports the outcome in a parameter
 * set. The base class offers the two operations by name through a function table, and a macro
 * writes them for each kind of attribute set. Both go through editAttr, which checks the classes
 * of container and attribute before it runs the edit passed in as a lambda.
 */
#include <zuopt/zuAttrEdit.h>

#include "containeritems.h"

#include <zusg/zuAttrSet.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuAttr;
using Qel::Attrs::zuLightAttr;
using Qel::Attrs::zuLightStateAttr;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuLightSet;
using Qel::Sg::zuLightStateSet;

// ---- interface ---------------------------------------------------------------------------------

zuSmartPointer<zuParameterSetConstraintList> zuAttrEdit::getConstraints()
{
    return zuAdopt(zuParameterSetConstraintList::_instantiate());
}

zuMetaObject* zuAttrEdit::getInterfacedType() { return zuObject::getClassMetaSafe(); }
// Names zuAttrEdit explicitly, so the result is that class's name even when called on an object of
// a derived class.
zuStringRef zuAttrEdit::getInterfaceName() { return zuAttrEdit::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuAttrEdit::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"addAttr", &zuAttrEdit::addAttr},
                                                {"removeAttr", &zuAttrEdit::removeAttr}};
    // The count is given by hand and must match the entries of the array above.
    return getFunctionsFromArray(functions, 2);
}

void zuAttrEdit::createMessage() {}

// ---- per container class -----------------------------------------------------------------------

template <class Edit>
zuSmartPointer<zuParameterSet> zuAttrEditForNode::editAttr(zuMetaObject* containerClass,
                                                           zuMetaObject* attrClass, bool adding, Edit edit)
{
    zuParameterSetWrapper out;
    // The attribute is checked only if the container passed. On a mismatch the edit never runs,
    // and the caller gets the parameter set as the checks left it.
    if (!containerItemCheckClass(out, _container, containerClass) ||
        !containerItemCheckClass(out, _attr, attrClass))
        return out.getValue();
    // edit() stands first so that it runs for removals too; with the operands swapped, a removal
    // would be skipped. A result of -1 from an append leads to the error message, while -1 from a
    // removal still ends in succeed().
    if (edit() < 0 && adding) {
        out.setErrorMessage(zuSprintf("The Attribute %s was refused by the attribute set %s (%s)\n",
                                      containerItemClassName(_attr), containerItemName(_container),
                                      containerItemClassName(_container)));
        out.failure();
        return out.getValue();
    }
    createMessage();
    out.succeed();
    return out.getValue();
}

// The last two parameters are the names of the container's own methods. The static_casts rely on
// editAttr having checked both objects against the same Container and Entry before it calls the
// lambda.
#define ZUOPT_DEFINE_ATTR_EDIT(Item, Container, Entry, append, remove)                                       \
    zuMetaObject* Item::getInterfacedType() { return Container::getClassMetaSafe(); }                        \
    zuSmartPointer<zuParameterSet> Item::addAttr(zuParameterSet*)                                            \
    {                                                                                                        \
        return editAttr(Container::getClassMetaSafe(), Entry::getClassMetaSafe(), true, [this] {             \
            return static_cast<Container*>(_container.get())->append(static_cast<Entry*>(_attr.get()));      \
        });                                                                                                  \
    }                                                                                                        \
    zuSmartPointer<zuParameterSet> Item::removeAttr(zuParameterSet*)                                         \
    {                                                                                                        \
        return editAttr(Container::getClassMetaSafe(), Entry::getClassMetaSafe(), false, [this] {            \
            return static_cast<Container*>(_container.get())->remove(static_cast<Entry*>(_attr.get()));      \
        });                                                                                                  \
    }

// In the light set case, addAttr calls appendLightAttr on the container cast to zuLightSet, with
// the attribute cast to zuLightAttr.
ZUOPT_DEFINE_ATTR_EDIT(zuAttrEditForAttrSet, zuAttrSet, zuAttr, appendAttr, removeAttr)
ZUOPT_DEFINE_ATTR_EDIT(zuAttrEditForLightSet, zuLightSet, zuLightAttr, appendLightAttr, removeLightAttr)
ZUOPT_DEFINE_ATTR_EDIT(zuAttrEditForLightStateSet, zuLightStateSet, zuLightStateAttr, appendLightStateAttr,
                       removeLightStateAttr)
#undef ZUOPT_DEFINE_ATTR_EDIT

ZU_CLASS(zuAttrEdit, zuAttrContainer, ZU_ABSTRACT, ZU_FIELD(container).ref<Qel::Sg::zuNode>(),
         ZU_FIELD(attr).ref<zuAttr>())
ZU_CLASS(zuAttrEditForNode, zuAttrEdit, ZU_ABSTRACT, ZU_RESTRICT(container, Qel::Sg::zuNode))
ZU_CLASS(zuAttrEditForAttrSet, zuAttrEditForNode, ZU_CONCRETE, ZU_RESTRICT(container, zuAttrSet))
ZU_CLASS(zuAttrEditForLightSet, zuAttrEditForNode, ZU_CONCRETE, ZU_RESTRICT(container, zuLightSet),
         ZU_RESTRICT(attr, zuLightAttr))
ZU_CLASS(zuAttrEditForLightStateSet, zuAttrEditForNode, ZU_CONCRETE, ZU_RESTRICT(container, zuLightStateSet),
         ZU_RESTRICT(attr, zuLightStateAttr))

} // namespace Qel::Opt
