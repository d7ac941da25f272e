/*
 * Adds a child to a container or removes one, either as item functions called by name or by a
 * direct shortcut. For the item route the container and child are placed in fields first; the node
 * version checks their classes, edits the group and reports the outcome in a parameter set. The
 * shortcut makes the same group edit without that set, and leaves the case to the item when it
 * cannot do so.
 */
#include <zuopt/zuChildEdit.h>

#include "containeritems.h"

#include <zusg/zuGroup.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

// ---- interface ---------------------------------------------------------------------------------

zuSmartPointer<zuParameterSetConstraintList> zuChildEdit::getConstraints()
{
    // An empty list, to which zuChildEditForNode joins its own constraints.
    return zuAdopt(zuParameterSetConstraintList::_instantiate());
}

zuMetaObject* zuChildEdit::getInterfacedType() { return zuObject::getClassMetaSafe(); }
zuStringRef zuChildEdit::getInterfaceName() { return zuChildEdit::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuChildEdit::getFunctions()
{
    // Callers select a function by these strings, and the count passed below must equal the number
    // of entries.
    const zuInterfaceDeclaration functions[] = {{"addChild", &zuChildEdit::addChild},
                                                {"removeChild", &zuChildEdit::removeChild}};
    return getFunctionsFromArray(functions, 2);
}

// Does nothing here; zuChildEditForNode calls it once the edit is made, before reporting success.
void zuChildEdit::createMessage() {}

// ---- nodes -------------------------------------------------------------------------------------

zuMetaObject* zuChildEditForNode::getInterfacedType() { return zuGroup::getClassMetaSafe(); }

zuSmartPointer<zuParameterSetConstraintList> zuChildEditForNode::getConstraints()
{
    zuSmartPointer<zuParameterSetConstraintList> own = zuAdopt(zuParameterSetConstraintList::_instantiate());
    zuSmartPointer<zuParameterExist> container = zuAdopt(zuParameterExist::_instantiate());
    container->setFieldName(k_container->getName());
    container->setReferenceType(zuGroup::getClassMetaSafe());
    own->append(container);
    zuSmartPointer<zuParameterExist> child = zuAdopt(zuParameterExist::_instantiate());
    child->setFieldName(k_child->getName());
    child->setReferenceType(zuNode::getClassMetaSafe());
    own->append(child);
    return concatenateConstraints(own, zuChildEdit::getConstraints());
}

zuSmartPointer<zuParameterSet> zuChildEditForNode::addChild(zuParameterSet*)
{
    zuParameterSetWrapper out;
    // The field restriction only asks for a zuNode, so a container that is no group is caught
    // here, before the static casts. Returning early leaves the result without success.
    if (!containerItemCheckClass(out, _container, zuGroup::getClassMetaSafe()) ||
        !containerItemCheckClass(out, _child, zuNode::getClassMetaSafe()))
        return out.getValue();
    auto* group = static_cast<zuGroup*>(_container.get());
    // A negative result means that the group refused the child.
    if (group->appendChild(static_cast<zuNode*>(_child.get())) < 0) {
        containerItemRefusedChild(out, _child, group);
        return out.getValue();
    }
    createMessage();
    out.succeed();
    return out.getValue();
}

zuSmartPointer<zuParameterSet> zuChildEditForNode::removeChild(zuParameterSet*)
{
    zuParameterSetWrapper out;
    if (!containerItemCheckClass(out, _container, zuGroup::getClassMetaSafe()) ||
        !containerItemCheckClass(out, _child, zuNode::getClassMetaSafe()))
        return out.getValue();
    // An absent child leaves the group as it is.
    static_cast<zuGroup*>(_container.get())->removeChild(static_cast<zuNode*>(_child.get()));
    createMessage();
    out.succeed();
    return out.getValue();
}

bool zuEditGroupChildDirectly(const zuMetaObject* itemClass, bool add, zuObject* container, zuObject* child)
{
    // Only this exact item class is bypassed. If another one is registered for the type, false
    // sends the caller to that item, so its own behaviour is not skipped.
    if (itemClass != zuChildEditForNode::getClassMeta()) return false;
    zuGroup* group = zuGroup::dynamicCast(container);
    zuNode* node = zuNode::dynamicCast(child);
    if (!group || !node) return false;
    // A refused child also gives false, so that the caller goes on to the item, which reports the
    // refusal. A removal gives true even if the child was absent.
    if (add) return group->appendChild(node) >= 0;
    group->removeChild(node);
    return true;
}

ZU_CLASS(zuChildEdit, zuChildContainer, ZU_ABSTRACT, ZU_FIELD(container), ZU_FIELD(child))
ZU_CLASS(zuChildEditForNode, zuChildEdit, ZU_CONCRETE, ZU_RESTRICT(container, zuNode),
         ZU_RESTRICT(child, zuNode))

} // namespace Qel::Opt
