// The multipass shader node: a group whose children are drawn once per
// pass. Each pass has an attribute list pushed around its drawing, a
// transform matrix, an optional model-view attribute (when present the pass
// loads transform x current model-view into it and pushes it first) and an
// enable bit; the child mode says which children a pass draws.
#pragma once

#include <zucore/zuAttr.h>
#include <zusg/zuCommonTraversal.h>

namespace Qel::Sg {

using Qel::Attrs::zuAttrList;
using Qel::Attrs::zuAttrListList;
using Qel::Attrs::zuModelViewMatrixAttrList;
using Qel::Math::zuMatrix44fList;

class zuShader : public zuGroup {
    ZU_DECLARE_CLASS(zuShader)
public:
    enum CHILD_MODE { ONE_PER_PASS = 0, ALL_PER_PASS = 1 };
    static zuMetaEnum* getCHILD_MODEMetaEnum();

    int getPassCount() const { return _attrLists->getCount(); }
    // The attribute list of pass i (the live list).
    zuAttrList* getPassAttrs(int i) const { return _attrLists->get(i); }
    int appendAttr(int i, zuAttr* attr);
    zuAttr* getAttr(int i, int j) const;

    // Keeps the lists of the passes below both counts; a new pass gets an
    // empty attribute list, the identity matrix, no model-view attribute
    // and its bit set. Every per-pass list and the mask stay in step.
    void setPassCount(int n);
    // Empties every per-pass list and the mask.
    void removeAllPasses();
    // Copies m into transform i and gives pass i a model-view attribute
    // (made once).
    void setMatrix(int i, const zuMatrix44f& m);
    const zuMatrix44f& getMatrix(int i) const;
    zuModelViewMatrixAttr* getModelViewMatrix(int i) const { return _mvmList->get(i); }
    zuMatrix44fList* getTransformList() const { return _transformList; }

    // Bit i of the mask (the mask is not grown).
    void setPassState(int i, bool on) { _passMask->setBit(unsigned(i), on); }
    bool getPassState(int i) const { return _passMask->isOn(unsigned(i)); }
    zuBitMask* getPassMask() const { return _passMask; }
    bool getPassInherit() const { return _passInherit; }
    void setPassInheritState(bool on) { _passInherit = on; }
    int getChildMode() const { return _childMode; }
    void setChildMode(int mode) { _childMode = mode; }
    int getDefaultPass() const { return _defaultPass; }
    void setDefaultPass(int pass) { _defaultPass = pass; }

    // Resets every attribute of every pass.
    void reset() override;
    bool isChildrenOrdered() const override { return true; }
    void userInstantiate(bool fromFile) override;

    ZU_FIELD_HANDLE(ObjectRef, attrLists);
    ZU_FIELD_HANDLE(Int, defaultPass);
    ZU_FIELD_HANDLE(Bool, passInherit);
    ZU_FIELD_HANDLE(ObjectRef, transformList);
    ZU_FIELD_HANDLE(ObjectRef, mvmList);
    ZU_FIELD_HANDLE(ObjectRef, passMask);
    ZU_FIELD_HANDLE(Enum, childMode);

protected:
    zuSmartPointer<zuAttrListList> _attrLists;
    int _defaultPass;
    bool _passInherit;
    zuSmartPointer<zuMatrix44fList> _transformList;
    zuSmartPointer<zuModelViewMatrixAttrList> _mvmList;
    zuSmartPointer<zuBitMask> _passMask;
    int _childMode;
};

// The render traversal's function of zuShader nodes.
ZU_TRAVERSAL_RETURN zuCommonTraverseShader(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
