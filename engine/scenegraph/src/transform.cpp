/*
 * Gives transform, recorder and time-transform nodes their behaviour and the functions that carry
 * them through a render traversal. A transform node refreshes its matrix from its input,
 * multiplies it onto the current matrix of its target stack, visits its children and pops again. A
 * recorder changes no stack and stores the matrices in force where it sits. A time transform does
 * for the traversal's clock what the first does for matrices, so nested ones compound. Each push
 * must be matched by a pop after the children, or siblings would inherit the wrong state.
 */
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuTransform.h>

#include <cmath>
#include <limits>

namespace Qel::Sg {

using Qel::Attrs::zuTextureMatrixAttr;
using Qel::Attrs::zuTimeAttr;
using Qel::Attrs::zuVertexBlendMatrixAttr;

namespace {

constexpr int kTimeStepBits = 18;
// 2^18 = 262144 ns, about a quarter of a millisecond; scaled times move in steps of this size.
constexpr int64_t kTimeStep = int64_t(1) << kTimeStepBits;

// A long double as a 64-bit integer, truncated toward zero and held at the
// ends of the range (NaN gives 0).
int64_t saturatingInt64(long double v)
{
    if (std::isnan(v)) return 0;
    // The limits are tested before the cast because converting an out-of-range floating-point
    // value to an integer is undefined.
    if (v >= 9223372036854775807.0L) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0L) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

} // namespace

// ---- zuTransform ----------------------------------------------------------------------

zuMetaEnum* zuTransform::getTARGETMetaEnum() { return zuGetSgMetaEnum(zuSgEnum::TransformTarget); }

void zuTransform::setMatrix(const zuMatrix44f* m)
{
    if (m) _m = *m;
}

void zuTransform::update(int64_t time)
{
    // With an input attached, _m is only a cache of the input at this time; without one it keeps
    // the value from setMatrix.
    if (_transformInput) _transformInput->getMatrix(_m, time);
}

bool zuTransform::isTransformable() const
{
    // A node with several parents is refused because a change to its matrix would show under every
    // one of them.
    if (getParentCount() > 1 || _target != MODEL_VIEW_MATRIX) return false;
    return _transformInput ? _transformInput->isTransformable() : true;
}

void zuTransform::transform(const zuMatrix44f& m)
{
    if (_transformInput)
        _transformInput->transform(m);
    else
        _m.postMultiply(m);
}

void zuTransform::reset()
{
    // Without an input _m is the node's own data and stays untouched; with one it is a cached
    // result, so it is cleared along with the input.
    if (!_transformInput) return;
    _transformInput->reset();
    _m.makeIdentity();
}

// ---- zuTransformRecorder ----------------------------------------------------------------

void zuTransformRecorder::setMatrix(const zuMatrix44f* m)
{
    if (m) _m = *m;
}

void zuTransformRecorder::setMvmMatrix(const zuMatrix44f* m)
{
    if (m) _mvm = *m;
}

// ---- zuTimeTransform1_5 -----------------------------------------------------------------

int64_t zuTimeTransform1_5::getTransformedTime(int64_t time)
{
    // The shift rounds down, also for negative times. With scale 0.5 and no bias, 1000000 ns is 3
    // whole steps, 1.5 truncates to 1 step, and the result is 262144 ns.
    const int64_t steps = time >> kTimeStepBits;
    const int64_t scaled = saturatingInt64((long double)_scaleFloat * (long double)steps);
    return saturatingInt64((long double)scaled * kTimeStep + (long double)_biasLong);
}

void zuTimeTransform1_5::makeConcrete(zuMetaObject* storedType)
{
    // Only objects stored as the older class need this: their double scale and bias in seconds
    // become the fields getTransformedTime reads. A bias of 1.5 becomes 1500000000.
    if (storedType != zuTimeTransform::getClassMeta()) return;
    _scaleFloat = float(_scale);
    _biasLong = saturatingInt64((long double)_bias * 1e9L);
}

void zuTimeTransform1_5::zezRegisterUser()
{
    // Files that hold the older abstract class are read as this class.
    zuTimeTransform::getClassMeta()->setConcreteType(getClassMeta());
}

// ---- render-traversal functions -----------------------------------------------------------

namespace {

// An unchecked downcast: the functions below may only be run by a zuCommonTraversal.
zuCommonTraversal* render(zuTraversal* t) { return static_cast<zuCommonTraversal*>(t); }

// Only a stop travels upward; any other result from the children becomes continue, so it cannot
// affect the node's siblings.
ZU_TRAVERSAL_RETURN wrap(ZU_TRAVERSAL_RETURN r)
{
    return r == ZU_TRAVERSAL_STOP ? ZU_TRAVERSAL_STOP : ZU_TRAVERSAL_CONTINUE;
}

// The attribute of the transform's target, set to _m x the target's current
// matrix, pushed under `handle`. Null (nothing pushed) for a target outside
// 0..16 or a unit without a stack.
Qel::Attrs::zuMatrixAttr* pushTargetMatrix(zuCommonTraversal* t, zuTransform* node, int& handle)
{
    zuAttrStackManager* m = t->getAttrStackManager();
    const int target = node->getTarget();
    Qel::Attrs::zuMatrixAttr* attr = nullptr;
    if (target == zuTransform::MODEL_VIEW_MATRIX) {
        handle = zuAttrStackManager::getAttrHandle(zuModelViewMatrixAttr::getClassMeta(), 0);
        attr = t->getModelViewMatrixAttrPool()->allocate();
    } else if (target >= zuTransform::VERTEX_BLEND_MATRIX_0 && target <= zuTransform::VERTEX_BLEND_MATRIX_7) {
        const int unit = target - zuTransform::VERTEX_BLEND_MATRIX_0;
        handle = zuAttrStackManager::getAttrHandle(zuVertexBlendMatrixAttr::getClassMeta(), unit);
        // Tested before allocating, so a unit without a stack takes nothing from the attribute
        // pool.
        if (!m->getStack(handle)) return nullptr;
        zuVertexBlendMatrixAttr* a = t->getVertexBlendMatrixAttrPool()->allocate();
        a->setUnit(uint16_t(unit));
        attr = a;
    } else if (target >= zuTransform::TEXTURE_MATRIX_0 && target <= zuTransform::TEXTURE_MATRIX_7) {
        const int unit = target - zuTransform::TEXTURE_MATRIX_0;
        handle = zuAttrStackManager::getAttrHandle(zuTextureMatrixAttr::getClassMeta(), unit);
        if (!m->getStack(handle)) return nullptr;
        zuTextureMatrixAttr* a = t->getTextureMatrixAttrPool()->allocate();
        a->setUnit(uint16_t(unit));
        attr = a;
    } else {
        return nullptr;
    }
    if (!m->getStack(handle)) return nullptr;
    // The product is built on the stack's top, so nested transforms of one target accumulate; on
    // an empty stack the node's matrix stands alone.
    auto* parent = static_cast<Qel::Attrs::zuMatrixAttr*>(m->getTop(handle));
    if (parent)
        attr->getMatrix().multiply(*node->getMatrix(), parent->getMatrix());
    else
        attr->setMatrix(*node->getMatrix());
    m->fastPushAttr(attr, handle);
    return attr;
}

} // namespace

ZU_TRAVERSAL_RETURN zuCommonTraverseTransform(zuTraversal* traversal, zuObject* object)
{
    zuCommonTraversal* t = render(traversal);
    auto* node = static_cast<zuTransform*>(object);
    // Must come before the push, which reads the matrix that update refreshes.
    node->update(t->getTimeAsLong());
    int handle = -1;
    Qel::Attrs::zuMatrixAttr* attr = pushTargetMatrix(t, node, handle);
    // Nothing was pushed, so the children are visited without a pop.
    if (!attr) return wrap(zuTraverseGroup(t, node));
    node->setCachedAttr(attr);
    ZU_TRAVERSAL_RETURN r = zuTraverseGroup(t, node);
    t->getAttrStackManager()->fastPopAttr(handle);
    return wrap(r);
}

ZU_TRAVERSAL_RETURN zuCommonTraverseTransformRecorder(zuTraversal* traversal, zuObject* object)
{
    zuCommonTraversal* t = render(traversal);
    auto* recorder = static_cast<zuTransformRecorder*>(object);
    const zuMatrix44f* top = t->getTopMatrix();
    // Taken by value, so the recorded matrix does not depend on the stack entry staying in place.
    const zuMatrix44f mv = top ? *top : zuMatrix44f::identity();
    zuMatrix44f world;
    // Model-view is world times view, so multiplying by the inverse view on the right leaves the
    // model-to-world matrix.
    world.multiply(mv, t->getInverseViewMatrix());
    recorder->setMatrix(&world);
    recorder->setMvmMatrix(&mv);
    return wrap(zuTraverseGroup(t, recorder));
}

ZU_TRAVERSAL_RETURN zuCommonTraverseTimeTransform(zuTraversal* traversal, zuObject* object)
{
    zuCommonTraversal* t = render(traversal);
    auto* node = static_cast<zuTimeTransform*>(object);
    zuTimeAttr* attr = t->getTimeAttrPool()->allocate();
    // Computed from the enclosing time before pushTime replaces it, which is what makes nested
    // time transforms compound.
    const int64_t time = node->getTransformedTime(t->getTimeAsLong());
    t->pushTime(time);
    attr->setTime(time);
    zuAttrStackManager* m = t->getAttrStackManager();
    m->pushAttr(attr);
    ZU_TRAVERSAL_RETURN r = zuTraverseGroup(t, node);
    // The time lives both on the attribute stack and on the traversal's own stack, and both are
    // undone before returning.
    m->popAttr(attr);
    t->popTime();
    return wrap(r);
}

#define ZUSG_IDENTITY_MATRIX setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})

ZU_CLASS(zuTransform, zuGroup, ZU_CONCRETE, ZU_FIELD(m).ZUSG_IDENTITY_MATRIX,
         ZU_FIELD(target).setDefault(0).setEnum(&zuTransform::getTARGETMetaEnum), ZU_FIELD(mvm).runTime(),
         ZU_FIELD(transformInput))
ZU_CLASS(zuTransformRecorder, zuGroup, ZU_CONCRETE, ZU_FIELD(m).ZUSG_IDENTITY_MATRIX,
         ZU_FIELD(mvm).ZUSG_IDENTITY_MATRIX)
ZU_CLASS(zuTimeTransform, zuGroup, ZU_ABSTRACT, ZU_FIELD(scale).setDefault(1.0), ZU_FIELD(bias))
ZU_CLASS(zuTimeTransform1_5, zuTimeTransform, ZU_CONCRETE | ZU_USER_HOOK,
         ZU_FIELD(scaleFloat).setDefault(1.0f), ZU_FIELD(biasLong))
ZU_CLASS(zuTransformList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuTransformListList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuNonRefCountedTransformList, Qel::Core::zuNonRefCountedObjectList, ZU_CONCRETE)
ZU_CLASS(zuTransformStack, Qel::Utils::zuNonRefCountedObjectStack, ZU_CONCRETE)

} // namespace Qel::Sg
