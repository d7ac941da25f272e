/*
 * Draws the children of a group in several passes, each with its own attributes, matrix and on/off
 * bit. These live in parallel lists indexed by pass, which setPassCount resizes together. The
 * traversal function pushes the attributes of each active pass, dispatches the children and pops
 * again, either after each pass or, with inheritance, once all passes are done.
 */
#include <zusg/zuShader.h>
#include <zusg/zuSgEnums.h>

#include "attrlistpush.h"

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using Qel::Core::zuMetaField;

zuMetaEnum* zuShader::getCHILD_MODEMetaEnum() { return zuGetSgMetaEnum(zuSgEnum::ShaderChildMode); }

int zuShader::appendAttr(int i, zuAttr* attr)
{
    zuAttrList* list = getPassAttrs(i);
    return list ? list->append(attr) : -1;
}

zuAttr* zuShader::getAttr(int i, int j) const
{
    zuAttrList* list = getPassAttrs(i);
    return list ? list->get(j) : nullptr;
}

// Growing from 2 to 4 passes gives passes 2 and 3 an empty attribute list, an identity matrix and
// a set bit; passes 0 and 1 stay as they are. A negative count is taken as 0.
void zuShader::setPassCount(int n)
{
    if (n < 0) n = 0;
    const int old = getPassCount();
    if (!_attrLists->setCount(n)) return;
    for (int i = old; i < n; ++i)
        _attrLists->set(i, zuAdopt(zuAttrList::_instantiateFromPool(getMemoryPool())));
    // Existing passes keep their matrices, model-view attributes and bits.
    const int oldMatrices = _transformList->getCount();
    if (!_transformList->setCount(n)) return;
    for (int i = oldMatrices; i < n; ++i) _transformList->set(i, zuMatrix44f::identity());
    if (!_mvmList->setCount(n)) return;
    const unsigned oldBits = _passMask->getBitCount();
    _passMask->setBitCount(unsigned(n));
    for (unsigned i = oldBits; i < unsigned(n); ++i) _passMask->setBit(i);
}

void zuShader::removeAllPasses()
{
    _attrLists->removeAll();
    _transformList->removeAll();
    _mvmList->removeAll();
    _passMask->setBitCount(0);
}

void zuShader::setMatrix(int i, const zuMatrix44f& m)
{
    if (i < 0 || i >= _transformList->getCount()) return;
    _transformList->set(i, m);
    // The model-view attribute is made when a pass first gets a matrix. Passes without one push no
    // model-view matrix in the traversal.
    if (i < _mvmList->getCount() && !_mvmList->get(i))
        _mvmList->set(i, zuAdopt(zuModelViewMatrixAttr::_instantiateFromPool(getMemoryPool())));
}

const zuMatrix44f& zuShader::getMatrix(int i) const
{
    static const zuMatrix44f none;
    return (i >= 0 && i < _transformList->getCount()) ? (*_transformList)[i] : none;
}

void zuShader::reset()
{
    for (int i = 0, n = getPassCount(); i < n; ++i) {
        zuSmartPointer<zuAttrList> list(_attrLists->get(i));
        if (!list) continue;
        for (int j = 0, k = list->getCount(); j < k; ++j)
            if (zuAttr* a = list->get(j)) a->reset();
    }
}

void zuShader::userInstantiate(bool fromFile)
{
    zuGroup::userInstantiate(fromFile);
    // A shader read from a file brings its own pass mask, which setting all bits would overwrite.
    if (!fromFile) _passMask->setAll();
}

ZU_TRAVERSAL_RETURN zuCommonTraverseShader(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    auto* shader = static_cast<zuShader*>(object);
    const int children = shader->getChildCount();
    // Also protects the remainder by the child count further down from dividing by zero.
    if (children == 0) return ZU_TRAVERSAL_CONTINUE;
    zuAttrStackManager* m = t->getAttrStackManager();
    const int mvHandle = zuAttrStackManager::getAttrHandle(zuModelViewMatrixAttr::getClassMeta(), 0);
    const zuMatrix44f* current = t->getTopMatrix();
    // Copied by value, because the pushes below change what is on top of the stack while each pass
    // must start from the same view matrix.
    const zuMatrix44f view = current ? *current : zuMatrix44f::identity();
    const int passes = shader->getPassCount();
    const bool inherit = shader->getPassInherit();

    // Undoes a pass in the reverse order of the pushes: attributes first, then the model-view
    // matrix.
    auto popPass = [&](int i) {
        zuPopAttrList(m, shader->getPassAttrs(i), false);
        if (shader->getModelViewMatrix(i)) m->fastPopAttr(mvHandle);
    };
    for (int i = 0; i < passes; ++i) {
        if (!shader->getPassState(i)) continue;
        if (zuModelViewMatrixAttr* mv = shader->getModelViewMatrix(i)) {
            // The pass matrix acts first and the view after it. The product is formed on each
            // traversal since the view can differ each time.
            mv->getMatrix().multiply(shader->getMatrix(i), view);
            m->fastPushAttr(mv, mvHandle);
        }
        zuPushAttrList(m, shader->getPassAttrs(i), false);
        // In ALL_PER_PASS mode each active pass draws all children. Otherwise pass i draws one
        // child, going round: 5 passes over 2 children draw 0, 1, 0, 1, 0.
        if (shader->getChildMode() == zuShader::ALL_PER_PASS) {
            for (int c = 0; c < shader->getChildCount(); ++c)
                if (zuNode* child = shader->getChild(c)) t->dispatch(child);
        } else if (zuNode* child = shader->getChild(i % children)) {
            t->dispatch(child);
        }
        if (!inherit) popPass(i);
    }
    // With inheritance pass 2 still sees what passes 0 and 1 pushed, so the pops wait until here
    // and run backwards. Pass states must not change during the walk, or pushes and pops would no
    // longer match.
    if (inherit)
        for (int i = passes - 1; i >= 0; --i)
            if (shader->getPassState(i)) popPass(i);
    return ZU_TRAVERSAL_CONTINUE;
}

ZU_CLASS(zuShader, zuGroup, ZU_CONCRETE, ZU_FIELD(attrLists).created(), ZU_FIELD(defaultPass).setDefault(-1),
         ZU_FIELD(passInherit), ZU_FIELD(transformList).created(), ZU_FIELD(mvmList).created(),
         ZU_FIELD(passMask).created(),
         ZU_FIELD(childMode).setEnum(&Qel::Core::zuMetaEnum::getGenericMetaEnum))

} // namespace Qel::Sg
