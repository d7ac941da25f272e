/*
 * Puts a new child in the place of an old one in a group, at the same index, and tells the message
 * interface when there is one. The abstract class declares the callable function and builds the
 * event; the node version checks the classes, does the exchange, and undoes it when the group does
 * not take the new child.
 */
#include <zuopt/zuMessages.h>
#include <zuopt/zuReplaceChild.h>

#include "containeritems.h"

#include <zusg/zuGroup.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

namespace {
zuSmartPointer<zuParameterSetConstraintList> emptyConstraints()
{
    return zuAdopt(zuParameterSetConstraintList::_instantiate());
}
} // namespace

// ---- replace child -----------------------------------------------------------------------------

zuSmartPointer<zuParameterSetConstraintList> zuReplaceChild::getConstraints() { return emptyConstraints(); }
zuMetaObject* zuReplaceChild::getInterfacedType() { return zuObject::getClassMetaSafe(); }
zuStringRef zuReplaceChild::getInterfaceName() { return zuReplaceChild::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuReplaceChild::getFunctions()
{
    // The count passed below has to equal the number of entries in this table.
    const zuInterfaceDeclaration functions[] = {{"replaceChild", &zuReplaceChild::replaceChild}};
    return getFunctionsFromArray(functions, 1);
}

void zuReplaceChild::createMessage()
{
    // Messages are optional: without an interface the replacement still succeeds, only silently.
    if (!_messageInterface) return;
    zuSmartPointer<zuReplacedChildEvent> event = zuAdopt(zuReplacedChildEvent::_instantiate());
    event->setObject(_container);
    event->setOldChild(_oldChild);
    event->setNewChild(_newChild);
    _messageInterface->addMessage(event);
}

zuSmartPointer<zuParameterSetConstraintList> zuReplaceChildForNode::getConstraints()
{
    return concatenateConstraints(emptyConstraints(), zuReplaceChild::getConstraints());
}

zuMetaObject* zuReplaceChildForNode::getInterfacedType() { return zuNode::getClassMetaSafe(); }

zuSmartPointer<zuParameterSet> zuReplaceChildForNode::replaceChild(zuParameterSet*)
{
    zuParameterSetWrapper out;
    // The three casts further down are unchecked and depend on these tests having passed.
    if (!containerItemCheckClass(out, _container, zuGroup::getClassMetaSafe()) ||
        !containerItemCheckClass(out, _oldChild, zuNode::getClassMetaSafe()) ||
        !containerItemCheckClass(out, _newChild, zuNode::getClassMetaSafe()))
        return out.getValue();
    auto* group = static_cast<zuGroup*>(_container.get());
    auto* oldChild = static_cast<zuNode*>(_oldChild.get());
    // The index is kept for both the insertion and the undo: a child at 2 of 5 is taken out,
    // leaving four, and its successor goes in at 2.
    int at = group->getChild(oldChild);
    if (at < 0) {
        out.setErrorMessage(zuSprintf("The child %s was not a child of the group %s\n",
                                      containerItemName(oldChild), containerItemName(group)));
        out.failure();
        return out.getValue();
    }
    // Holding the removed child keeps it alive while the group no longer refers to it, so that it
    // can be put back.
    zuSmartPointer<zuNode> held = group->removeChild(at);
    if (!group->insertChild(at, static_cast<zuNode*>(_newChild.get()))) {
        // The new child refused the group: the old one goes back in its place.
        group->insertChild(at, held);
        containerItemRefusedChild(out, _newChild, group);
        return out.getValue();
    }
    // The event is sent only once the new child is in place; each failure returns before this.
    createMessage();
    out.succeed();
    return out.getValue();
}

ZU_CLASS(zuReplaceChild, zuChildContainer, ZU_ABSTRACT, ZU_FIELD(container), ZU_FIELD(newChild),
         ZU_FIELD(oldChild))
ZU_CLASS(zuReplaceChildForNode, zuReplaceChild, ZU_CONCRETE, ZU_RESTRICT(container, zuGroup),
         ZU_RESTRICT(newChild, zuNode), ZU_RESTRICT(oldChild, zuNode))

} // namespace Qel::Opt
