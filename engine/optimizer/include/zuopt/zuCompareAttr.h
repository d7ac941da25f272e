// Attribute comparison items: "compare" with `_attributeOne` and
// `_attributeTwo` answers the Bool `_compare`, true when the two attributes
// are alike. A locked attribute is never alike another. The general item
// serves every attribute class by the core's shallow likeness; the texture
// item serves texture bind attributes and compares the bound textures by
// content instead of by identity. Both answer under "zuCompareAttr", so a
// caller asking for a texture bind's class gets the texture comparison.
#pragma once

#include <zuopt/zuItemBase.h>

#include <zucore/zuAttrBase.h>

namespace Qel::Opt {

// True when the "zuCompareAttr" item of `a`'s class finds `a` and `b` alike;
// the same object always is, attributes of other units or classes never are.
// A missing item or a failed call is reported through `caller` and answers
// false.
bool attrsAlikeByItem(zuInterfaced* caller, Qel::Attrs::zuAttr* a, Qel::Attrs::zuAttr* b);

class zuCompareAttr : public zuItemBase {
    ZU_DECLARE_CLASS(zuCompareAttr)
public:
    // Puts `_compare` into the output.
    void userSetupOutput(zuParameterSet* output) override;
    zuMetaObject* getInterfacedType() override;
    zuStringRef getInterfaceName() override;
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;
    virtual zuSmartPointer<zuParameterSet> compare(zuParameterSet* input);

    Qel::Attrs::zuAttr* getAttributeOne() const { return _attributeOne; }
    void setAttributeOne(Qel::Attrs::zuAttr* a) { _attributeOne = a; }
    Qel::Attrs::zuAttr* getAttributeTwo() const { return _attributeTwo; }
    void setAttributeTwo(Qel::Attrs::zuAttr* a) { _attributeTwo = a; }
    bool getCompare() const { return _compare; }
    void setCompare(bool on) { _compare = on; }

    ZU_FIELD_HANDLE(ObjectRef, attributeOne);
    ZU_FIELD_HANDLE(ObjectRef, attributeTwo);
    ZU_FIELD_HANDLE(Bool, compare);

protected:
    // False when the lock interface reports either locked; else the core's
    // shallow likeness.
    bool compareAttrs(Qel::Attrs::zuAttr* one, Qel::Attrs::zuAttr* two);

    zuSmartPointer<Qel::Attrs::zuAttr> _attributeOne;
    zuSmartPointer<Qel::Attrs::zuAttr> _attributeTwo;
    bool _compare;
};

class zuCompareAttrForTexture : public zuCompareAttr {
    ZU_DECLARE_CLASS(zuCompareAttrForTexture)
public:
    zuMetaObject* getInterfacedType() override;
    // The binds compared without their textures, then the textures
    // themselves; both binds keep their textures. A bind with a texture
    // is never alike one without.
    zuSmartPointer<zuParameterSet> compare(zuParameterSet* input) override;
};

} // namespace Qel::Opt
