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

zuSmartPointer<zuParameterSet> zuNodeTraversal::getChildList(zuParameterSet*)
{
    zuParameterSetWrapper out;
    if (zuGroup* group = zuGroup::dynamicCast(_container.get()))
        for (int i = 0; i < group->getChildCount(); ++i) _childList->append(group->getChild(i));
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

zuSmartPointer<zuParameterSet> zuAttrTraversal::getChildList(zuParameterSet*)
{
    zuParameterSetWrapper out;
    if (auto* set = Qel::Sg::zuAttrSet::dynamicCast(_container.get()))
        for (int i = 0; i < set->getAttrCount(); ++i) _childList->append(set->getAttr(i));
    if (auto* lights = Qel::Sg::zuLightSet::dynamicCast(_container.get()))
        for (int i = 0; i < lights->getLightCount(); ++i) _childList->append(lights->getLight(i));
    if (auto* states = Qel::Sg::zuLightStateSet::dynamicCast(_container.get()))
        for (int i = 0; i < states->getLightStateAttrCount(); ++i)
            _childList->append(states->getLightStateAttr(i));
    out.succeed();
    return out.getValue();
}

void zuAttrTraversal::userSetupOutput(zuParameterSet* output)
{
    output->setFieldValue("_childList", static_cast<zuObject*>(_childList.get()));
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
