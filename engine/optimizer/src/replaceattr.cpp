/*
 * Swaps one attribute object for another inside an attribute set, keeping its position in the
 * list. One helper does the swap and is reached in two ways. The item function replaceAttr works
 * from the fields set on the item, checks their classes and answers with a parameter set, while
 * the direct call takes plain pointers and answers with a bool.
 */
#include <zuopt/zuReplaceAttr.h>

#include "containeritems.h"

#include <zusg/zuAttrSet.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuAttr;
using Qel::Sg::zuAttrSet;

// ---- replace attribute -------------------------------------------------------------------------

namespace {
// Puts `newAttr` in the place of the first entry of `set`'s attribute list
// that is the object `oldAttr`; false (the set untouched) when there is none.
bool replaceFirstEntry(zuAttrSet* set, const zuObject* oldAttr, zuAttr* newAttr)
{
    Qel::Attrs::zuAttrList* list = set->getAttrs();
    // A set without an attribute list is treated like a list without the entry.
    const int at = list ? list->find(oldAttr) : -1;
    if (at < 0) return false;
    // The index stays right because the old entry leaves first: in A, B, C with B at 1, removing
    // gives A, C and inserting at 1 gives A, N, C.
    list->remove(at);
    list->insert(at, newAttr);
    return true;
}
} // namespace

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

// Nothing is posted for a swapped attribute. zuReplaceAttrDirectly makes no call to this, so work
// added here would have to be added there too.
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
    // The first failed check ends the call with the set untouched; the static_cast below relies on
    // the container check.
    if (!containerItemCheckClass(out, _container, zuAttrSet::getClassMetaSafe()) ||
        !containerItemCheckClass(out, _oldAttr, zuAttr::getClassMetaSafe()) ||
        !containerItemCheckClass(out, _newAttr, zuAttr::getClassMetaSafe()))
        return out.getValue();
    auto* set = static_cast<zuAttrSet*>(_container.get());
    if (!replaceFirstEntry(set, _oldAttr.get(), getNewAttr())) {
        out.setErrorMessage(zuSprintf("The Attribute %s was not found in the attribute set %s (%s)\n",
                                      containerItemClassName(_oldAttr), containerItemName(set),
                                      containerItemClassName(set)));
        out.failure();
        return out.getValue();
    }
    createMessage();
    out.succeed();
    return out.getValue();
}

// The class must match exactly, so a class derived from zuReplaceAttrForNode gets false. False
// always means that nothing was swapped, without saying why.
bool zuReplaceAttrDirectly(const zuMetaObject* itemClass, zuObject* container, zuAttr* oldAttr,
                           zuAttr* newAttr)
{
    // zuReplaceAttrForNode posts nothing, so only its answer is left to match.
    if (itemClass != zuReplaceAttrForNode::getClassMeta() || !oldAttr || !newAttr) return false;
    zuAttrSet* set = zuAttrSet::dynamicCast(container);
    return set && replaceFirstEntry(set, oldAttr, newAttr);
}

ZU_CLASS(zuReplaceAttr, zuAttrContainer, ZU_ABSTRACT, ZU_FIELD(container), ZU_FIELD(newAttr).ref<zuAttr>(),
         ZU_FIELD(oldAttr).ref<zuAttr>())
ZU_CLASS(zuReplaceAttrForNode, zuReplaceAttr, ZU_CONCRETE, ZU_RESTRICT(container, zuAttrSet))

} // namespace Qel::Opt
