/*
 * Tells whether two attributes are equal enough for one to stand in for the other. The compare
 * items leave their result in _compare, which userSetupOutput hands out, and the texture version
 * compares the bind and its texture separately. attrsAlikeByItem is the entry for other items: it
 * rejects cheap mismatches, then either answers directly or calls the item registered for the
 * attribute's type.
 */
#include <zuopt/zuCompareAttr.h>
#include <zuopt/zuItemInterface.h>
#include <zuopt/zuLocks.h>

#include <zucore/zuTextureAttrs.h>

#include "objectitemcall.h"

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuAttr;
using Qel::Attrs::zuTextureAttr;
using Qel::Attrs::zuTextureBindAttr;

void zuCompareAttr::userSetupOutput(zuParameterSet* output) { output->setFieldValue("_compare", _compare); }
zuMetaObject* zuCompareAttr::getInterfacedType() { return zuAttr::getClassMetaSafe(); }
zuStringRef zuCompareAttr::getInterfaceName() { return zuCompareAttr::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuCompareAttr::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"compare", &zuCompareAttr::compare}};
    return getFunctionsFromArray(functions, 1);
}

// Two nulls are alike, one null is not. A locked attribute is alike to nothing, not even itself.
bool zuCompareAttr::compareAttrs(zuAttr* one, zuAttr* two)
{
    if (!one || !two) return one == two;
    if (_lockInterface && (_lockInterface->isLocked(one) || _lockInterface->isLocked(two))) return false;
    return one->isAlikeShallow(two);
}

zuSmartPointer<zuParameterSet> zuCompareAttr::compare(zuParameterSet*)
{
    zuParameterSetWrapper out;
    _compare = compareAttrs(_attributeOne, _attributeTwo);
    out.succeed();
    return out.getValue();
}

zuMetaObject* zuCompareAttrForTexture::getInterfacedType() { return zuTextureBindAttr::getClassMetaSafe(); }

zuSmartPointer<zuParameterSet> zuCompareAttrForTexture::compare(zuParameterSet* input)
{
    auto* one = zuTextureBindAttr::dynamicCast(_attributeOne.get());
    auto* two = zuTextureBindAttr::dynamicCast(_attributeTwo.get());
    if (!one || !two) return zuCompareAttr::compare(input);
    zuParameterSetWrapper out;
    // The smart pointers keep both textures alive while they are detached. With the textures out
    // of the way the first comparison covers just the binds' other settings. No return may be
    // added before both are put back.
    zuSmartPointer<zuTextureAttr> t1 = one->getTexture();
    zuSmartPointer<zuTextureAttr> t2 = two->getTexture();
    one->setTexture(nullptr);
    two->setTexture(nullptr);
    _compare = compareAttrs(one, two);
    // True when exactly one bind has a texture. After it, t1 being set means t2 is set too, so the
    // next comparison never gets a single null.
    if (!t1 != !t2) _compare = false;
    if (_compare && t1) _compare = compareAttrs(t1, t2);
    one->setTexture(t1);
    two->setTexture(t2);
    out.succeed();
    return out.getValue();
}

bool attrsAlikeByItem(zuInterfaced* caller, zuAttr* a, zuAttr* b)
{
    // Unlike compareAttrs, two nulls are not alike here, and an attribute is alike to itself even
    // when locked.
    if (!a || !b) return false;
    if (a == b) return true;
    if (a->getUnit() != b->getUnit() || a->getType() != b->getType()) return false;
    zuItemInterface* items = caller->getItemInterface();
    // The library's own comparison answers without an item call, with the
    // lock interface the item would get.
    static const zuStringRef compareItem("zuCompareAttr"); // pooled once
    if (items && items->getRegisteredItemBase(compareItem, a->getType()) == zuCompareAttr::getClassMeta()) {
        // Mirrors compareAttrs, so a change to the rules there has to be repeated here.
        zuLockInterface* locks = items->getLockInterface();
        if (locks && (locks->isLocked(a) || locks->isLocked(b))) return false;
        return a->isAlikeShallow(b);
    }
    zuSmartPointer<zuParameterSet> input = zuAdopt(zuParameterSet::_instantiate());
    input->setFieldValue("_attributeTwo", static_cast<zuObject*>(b));
    zuSmartPointer<zuParameterSet> output =
        callObjectItem(caller, "zuCompareAttr", "there is no comparison %s registered for %s",
                       "zuCompareAttr", "compare", a, "_attributeOne", input);
    // Stays false when the call gives no output, so a failed comparison keeps both attributes
    // apart.
    bool alike = false;
    if (output && output->getFieldValue("_compare", alike) != kSuccess) {
        zuStringRef message;
        output->getFieldValue(zuParameterSet::errorMessage, message);
        caller->printf("%s", message.c_str() ? message.c_str() : "");
    }
    return alike;
}

ZU_CLASS(zuCompareAttr, zuItemBase, ZU_CONCRETE, ZU_FIELD(attributeOne), ZU_FIELD(attributeTwo),
         ZU_FIELD(compare).runTime())
ZU_CLASS(zuCompareAttrForTexture, zuCompareAttr, ZU_CONCRETE)

} // namespace Qel::Opt
