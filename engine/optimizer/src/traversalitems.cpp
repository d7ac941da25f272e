#include <zuopt/zuTraversalItems.h>

#include <zusg/zuAttrSet.h>
#include <zusg/zuGroup.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

// ---- node traversal ----------------------------------------------------------------------------

zuMetaObject* zuNodeTraversal::getInterfacedType() { return zuNode::getClassMetaSafe(); }
zuStringRef zuNodeTraversal::getInterfaceName() { return zuNodeTraversal::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuNodeTraversal::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"getChildList", &zuNodeTraversal::getChildList},
                                                {"getParentList", &zuNodeTraversal::getParentList}};
    return getFunctionsFromArray(functions, 2);
}

namespace {
// The children of a group; none for another object.
void appendNodeChildren(zuObject* container, Qel::Sg::zuNodeList* list)
{
    zuGroup* group = zuGroup::dynamicCast(container);
    if (!group) return;
    // Sized once for all the children.
    const int count = group->getChildCount();
    if (list->getCount() + count > list->getCapacity()) list->setCapacity(list->getCount() + count);
    for (int i = 0; i < count; ++i) list->append(group->getChild(i));
}
} // namespace

zuSmartPointer<zuParameterSet> zuNodeTraversal::getChildList(zuParameterSet*)
{
    zuParameterSetWrapper out;
    appendNodeChildren(_container.get(), _childList);
    out.succeed();
    return out.getValue();
}

zuSmartPointer<zuParameterSet> zuNodeTraversal::getParentList(zuParameterSet*)
{
    zuParameterSetWrapper out;
    if (zuNode* node = zuNode::dynamicCast(_container.get())) {
        for (int i = 0; i < node->getParentCount(); ++i) _parentList->append(node->getParent(i));
        out.succeed();
    }
    return out.getValue();
}

void zuNodeTraversal::userSetupOutput(zuParameterSet* output)
{
    output->setFieldValue("_childList", static_cast<zuObject*>(_childList.get()));
    output->setFieldValue("_parentList", static_cast<zuObject*>(_parentList.get()));
}

// ---- object traversal --------------------------------------------------------------------------

namespace {

struct Collect {
    zuObject* container;
    zuObjectList* list;
};

// Lists every non-null object a reference field refers to, the container
// itself excluded; answers 0 so that the walk goes on.
int collectReferencedObject(zuObject* object, zuMetaField* field, void* data)
{
    auto* collect = static_cast<Collect*>(data);
    if (!field->isReference()) return 0;
    int count = field->getKind() == zuFieldKind::ObjectRefArray ? field->getArrayCount() : 1;
    for (int i = 0; i < count; ++i) {
        zuObject* referenced = field->getObject(object, i);
        if (referenced && referenced != collect->container) collect->list->append(referenced);
    }
    return 0;
}

} // namespace

zuMetaObject* zuObjectTraversal::getInterfacedType() { return zuObject::getClassMetaSafe(); }
zuStringRef zuObjectTraversal::getInterfaceName() { return zuObjectTraversal::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuObjectTraversal::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"getChildList", &zuObjectTraversal::getChildList}};
    return getFunctionsFromArray(functions, 1);
}

zuSmartPointer<zuParameterSet> zuObjectTraversal::getChildList(zuParameterSet*)
{
    if (_container) {
        Collect collect{_container, _childList};
        _container->traverseFields(&collectReferencedObject, &collect);
    }
    zuParameterSetWrapper out;
    out->setFieldValue("_childList", static_cast<zuObject*>(_childList.get()));
    out.succeed();
    return out.getValue();
}

zuSmartPointer<zuParameterSet> zuObjectTraversal::getParentList(zuParameterSet*)
{
    zuParameterSetWrapper out;
    out->setFieldValue("_parentList", static_cast<zuObject*>(_parentList.get()));
    out.succeed();
    return out.getValue();
}

// ---- attribute traversal -----------------------------------------------------------------------

zuMetaObject* zuAttrTraversal::getInterfacedType() { return zuNode::getClassMetaSafe(); }
zuStringRef zuAttrTraversal::getInterfaceName() { return zuAttrTraversal::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuAttrTraversal::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"getChildList", &zuAttrTraversal::getChildList}};
    return getFunctionsFromArray(functions, 1);
}

namespace {
// The attributes of an attribute set, the lights of a light set, the light
// states of a light-state set.
void appendAttrChildren(zuObject* container, Qel::Attrs::zuAttrList* list)
{
    if (auto* set = Qel::Sg::zuAttrSet::dynamicCast(container))
        for (int i = 0; i < set->getAttrCount(); ++i) list->append(set->getAttr(i));
    if (auto* lights = Qel::Sg::zuLightSet::dynamicCast(container))
        for (int i = 0; i < lights->getLightCount(); ++i) list->append(lights->getLight(i));
    if (auto* states = Qel::Sg::zuLightStateSet::dynamicCast(container))
        for (int i = 0; i < states->getLightStateAttrCount(); ++i) list->append(states->getLightStateAttr(i));
}
} // namespace

zuSmartPointer<zuParameterSet> zuAttrTraversal::getChildList(zuParameterSet*)
{
    zuParameterSetWrapper out;
    appendAttrChildren(_container.get(), _childList);
    out.succeed();
    return out.getValue();
}

void zuAttrTraversal::userSetupOutput(zuParameterSet* output)
{
    output->setFieldValue("_childList", static_cast<zuObject*>(_childList.get()));
}

namespace {
// The number of children a node traversal lists.
int nodeChildCount(zuObject* container)
{
    zuGroup* group = zuGroup::dynamicCast(container);
    return group ? group->getChildCount() : 0;
}

// The number of entries an attribute traversal lists.
int attrChildCount(zuObject* container)
{
    int count = 0;
    if (auto* set = Qel::Sg::zuAttrSet::dynamicCast(container)) count += set->getAttrCount();
    if (auto* lights = Qel::Sg::zuLightSet::dynamicCast(container)) count += lights->getLightCount();
    if (auto* states = Qel::Sg::zuLightStateSet::dynamicCast(container))
        count += states->getLightStateAttrCount();
    return count;
}
} // namespace

namespace {
// `reuse` emptied when it is exactly of class `List`, else a new list.
template <class List> zuSmartPointer<List> emptyList(zuObjectList* reuse)
{
    if (reuse && reuse->getType() == List::getClassMeta()) {
        reuse->removeAll();
        return zuSmartPointer<List>(static_cast<List*>(reuse));
    }
    return zuAdopt(List::_instantiate());
}
} // namespace

bool zuListOwnTraversalChildren(const zuMetaObject* itemClass, zuObject* container,
                                zuSmartPointer<zuObjectList>& children, bool noneAsNull, zuObjectList* reuse)
{
    children = nullptr;
    if (!itemClass || !container) return false;
    if (itemClass == zuNodeTraversal::getClassMeta()) {
        if (noneAsNull && nodeChildCount(container) == 0) return true;
        zuSmartPointer<Qel::Sg::zuNodeList> list = emptyList<Qel::Sg::zuNodeList>(reuse);
        appendNodeChildren(container, list);
        children = list;
        return true;
    }
    if (itemClass == zuAttrTraversal::getClassMeta()) {
        if (noneAsNull && attrChildCount(container) == 0) return true;
        zuSmartPointer<Qel::Attrs::zuAttrList> list = emptyList<Qel::Attrs::zuAttrList>(reuse);
        appendAttrChildren(container, list);
        children = list;
        return true;
    }
    if (itemClass == zuObjectTraversal::getClassMeta()) {
        zuSmartPointer<zuObjectList> list = zuAdopt(zuObjectList::_instantiate());
        Collect collect{container, list};
        container->traverseFields(&collectReferencedObject, &collect);
        if (!noneAsNull || list->getCount() > 0) children = list;
        return true;
    }
    return false;
}

int zuCountOwnTraversalChildren(const zuMetaObject* itemClass, zuObject* container)
{
    if (!itemClass || !container) return -1;
    if (itemClass == zuNodeTraversal::getClassMeta()) return nodeChildCount(container);
    if (itemClass == zuAttrTraversal::getClassMeta()) return attrChildCount(container);
    return -1;
}

zuObject* zuGetOwnTraversalChild(const zuMetaObject* itemClass, zuObject* container, int index)
{
    if (index < 0 || !itemClass || !container) return nullptr;
    if (itemClass == zuNodeTraversal::getClassMeta()) {
        zuGroup* group = zuGroup::dynamicCast(container);
        return group && index < group->getChildCount() ? group->getChild(index) : nullptr;
    }
    if (itemClass == zuAttrTraversal::getClassMeta()) {
        // The entries in listing order: attributes, lights, light states.
        if (auto* set = Qel::Sg::zuAttrSet::dynamicCast(container)) {
            if (index < set->getAttrCount()) return set->getAttr(index);
            index -= set->getAttrCount();
        }
        if (auto* lights = Qel::Sg::zuLightSet::dynamicCast(container)) {
            if (index < lights->getLightCount()) return lights->getLight(index);
            index -= lights->getLightCount();
        }
        if (auto* states = Qel::Sg::zuLightStateSet::dynamicCast(container))
            if (index < states->getLightStateAttrCount()) return states->getLightStateAttr(index);
    }
    return nullptr;
}

zuSmartPointer<zuObjectList> zuListOwnTraversalParents(const zuMetaObject* itemClass, zuObject* container)
{
    if (!itemClass || !container) return {};
    if (itemClass == zuNodeTraversal::getClassMeta()) {
        zuNode* node = zuNode::dynamicCast(container);
        if (!node) return {};
        zuSmartPointer<Qel::Sg::zuNodeList> list = zuAdopt(Qel::Sg::zuNodeList::_instantiate());
        for (int i = 0; i < node->getParentCount(); ++i) list->append(node->getParent(i));
        return list;
    }
    if (itemClass == zuObjectTraversal::getClassMeta()) return zuAdopt(zuObjectList::_instantiate());
    return {};
}

ZU_CLASS(zuAttrContainer, zuItemBase, ZU_ABSTRACT)
ZU_CLASS(zuChildContainer, zuItemBase, ZU_ABSTRACT)
ZU_CLASS(zuNodeTraversal, zuChildContainer, ZU_CONCRETE, ZU_FIELD(container),
         ZU_FIELD(childList).created().runTime(), ZU_FIELD(parentList).created().runTime())
ZU_CLASS(zuObjectTraversal, zuItemBase, ZU_CONCRETE, ZU_FIELD(container),
         ZU_FIELD(childList).created().runTime(), ZU_FIELD(parentList).created().runTime())
ZU_CLASS(zuAttrTraversal, zuAttrContainer, ZU_CONCRETE, ZU_FIELD(container),
         ZU_FIELD(childList).created().runTime())

} // namespace Qel::Opt
