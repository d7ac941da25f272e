#include <zuopt/zuReplaceAttr.h>

#include "containeritems.h"

#include <zusg/zuAttrSet.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuAttr;
using Qel::Sg::zuAttrSet;

// ---- replace attribute -------------------------------------------------------------------------

zuSmartPointer<zuParameterSetConstraintList> zuReplaceAttr::getConstraints()
{
    return zuAdopt(zuParameterSetConstraintList::_instantiate());
}
zuMetaObject* zuReplaceAttr::getInterfacedType() { return zuObject::getClassMetaSafe(); }
zuStringRef zuReplaceAttr::getInterfaceName() { return zuReplaceAttr::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuReplaceAttr::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"replaceAttr", &zuReplaceAttr::replaceAttr}};
    return getFunctionsFromArray(functions, 1);
}

void zuReplaceAttr::createMessage() {}

zuSmartPointer<zuParameterSetConstraintList> zuReplaceAttrForNode::getConstraints()
{
    return concatenateConstraints(zuAdopt(zuParameterSetConstraintList::_instantiate()),
                                  zuReplaceAttr::getConstraints());
}

zuMetaObject* zuReplaceAttrForNode::getInterfacedType() { return zuNode::getClassMetaSafe(); }

zuSmartPointer<zuParameterSet> zuReplaceAttrForNode::replaceAttr(zuParameterSet*)
{
    zuParameterSetWrapper out;
    if (!containerItemCheckClass(out, _container, zuAttrSet::getClassMetaSafe()) ||
        !containerItemCheckClass(out, _oldAttr, zuAttr::getClassMetaSafe()) ||
        !containerItemCheckClass(out, _newAttr, zuAttr::getClassMetaSafe()))
        return out.getValue();
    auto* set = static_cast<zuAttrSet*>(_container.get());
    Qel::Attrs::zuAttrList* list = set->getAttrs();
    int at = list ? list->find(_oldAttr.get()) : -1;
    if (at < 0) {
        out.setErrorMessage(zuSprintf("The Attribute %s was not found in the attribute set %s (%s)\n",
                                      containerItemClassName(_oldAttr), containerItemName(set),
                                      containerItemClassName(set)));
        out.failure();
        return out.getValue();
    }
    list->remove(at);
    list->insert(at, getNewAttr());
    createMessage();
    out.succeed();
    return out.getValue();
}

ZU_CLASS(zuReplaceAttr, zuAttrContainer, ZU_ABSTRACT, ZU_FIELD(container), ZU_FIELD(newAttr).ref<zuAttr>(),
         ZU_FIELD(oldAttr).ref<zuAttr>())
ZU_CLASS(zuReplaceAttrForNode, zuReplaceAttr, ZU_CONCRETE, ZU_RESTRICT(container, zuAttrSet))

} // namespace Qel::Opt
