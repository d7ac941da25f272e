/*
 * Defines equality and order for the identifier kinds, so that identifiers of one kind can be
 * sorted and looked up. zuImpCompareIds() is the common entry: it settles null pointers and then
 * asks the first identifier's own lessThan() and equalsTo(). These cast the other identifier to
 * their own kind without a check, so both sides must be of the same kind. Two small makers and the
 * class registrations close the code.
 */
#include <zuexp/zuImpId.h>

#include <cstdint>
#include <cstring>

namespace Qel::Exp {

namespace {

// The other identifier at the receiver's own kind (callers compare
// identifiers of one kind).
template <class T> const T& same(const zuImpId* other) { return *static_cast<const T*>(other); }

template <class V> int threeWay(const V& a, const V& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// C++ leaves the order of unrelated pointers open under <, so they are compared as integers. The
// order holds within one run of the program only.
int compareAddresses(const void* a, const void* b)
{
    return threeWay(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b));
}

} // namespace

int zuImpCompareIds(const zuImpId* a, const zuImpId* b)
{
    // Null sorts before any identifier and equals another null: the result is 1 when only a is
    // set, -1 when only b is set and 0 when neither is.
    if (!a || !b) return (a != nullptr) - (b != nullptr);
    if (a->lessThan(b)) return -1;
    // Greater is concluded from being neither less nor equal, so a kind's lessThan() and
    // equalsTo() must judge by the same values.
    return a->equalsTo(b) ? 0 : 1;
}

// The same comparison for callers that hold plain objects. The cast is unchecked, so both must be
// identifiers.
int zuImpCompareIdObjects(const zuObject* a, const zuObject* b)
{
    return zuImpCompareIds(static_cast<const zuImpId*>(a), static_cast<const zuImpId*>(b));
}

// ---- text -------------------------------------------------------------------------------

bool zuImpStringId::equalsTo(const zuImpId* other) const
{
    return std::strcmp(getString(), same<zuImpStringId>(other).getString()) == 0;
}

bool zuImpStringId::lessThan(const zuImpId* other) const
{
    // strcmp compares as unsigned bytes; a proper prefix is less.
    return std::strcmp(getString(), same<zuImpStringId>(other).getString()) < 0;
}

// ---- addresses --------------------------------------------------------------------------

bool zuImpPointerId::equalsTo(const zuImpId* other) const
{
    // Compares the address alone; two objects with equal contents are still different identifiers.
    return _pointer == same<zuImpPointerId>(other)._pointer;
}

bool zuImpPointerId::lessThan(const zuImpId* other) const
{
    return compareAddresses(_pointer, same<zuImpPointerId>(other)._pointer) < 0;
}

// ---- numbers ----------------------------------------------------------------------------

bool zuImpIntId::equalsTo(const zuImpId* other) const { return _value == same<zuImpIntId>(other)._value; }
bool zuImpIntId::lessThan(const zuImpId* other) const { return _value < same<zuImpIntId>(other)._value; }
// Compared exactly, without a tolerance, so values that differ in the last bit are different
// identifiers.
bool zuImpFloatId::equalsTo(const zuImpId* other) const { return _value == same<zuImpFloatId>(other)._value; }
bool zuImpFloatId::lessThan(const zuImpId* other) const { return _value < same<zuImpFloatId>(other)._value; }
bool zuImpDoubleId::equalsTo(const zuImpId* other) const
{
    return _value == same<zuImpDoubleId>(other)._value;
}
bool zuImpDoubleId::lessThan(const zuImpId* other) const
{
    return _value < same<zuImpDoubleId>(other)._value;
}

// ---- colours ----------------------------------------------------------------------------

bool zuImpColorId::equalsTo(const zuImpId* other) const
{
    const zuVec4f& o = same<zuImpColorId>(other)._color;
    return _color.x == o.x && _color.y == o.y && _color.z == o.z && _color.w == o.w;
}

// The first channel that differs decides, in the order x, y, z, w. So (1, 0, 0, 1) comes before
// (1, 0, 0.5, 0), because z settles it before w is looked at.
bool zuImpColorId::lessThan(const zuImpId* other) const
{
    const zuVec4f& o = same<zuImpColorId>(other)._color;
    const float a[4] = {_color.x, _color.y, _color.z, _color.w};
    const float b[4] = {o.x, o.y, o.z, o.w};
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

// ---- mip-map parameters -----------------------------------------------------------------

bool zuImpMipMapKLId::equalsTo(const zuImpId* other) const
{
    const auto& o = same<zuImpMipMapKLId>(other);
    return _l == o._l && _k == o._k;
}

bool zuImpMipMapKLId::lessThan(const zuImpId* other) const
{
    const auto& o = same<zuImpMipMapKLId>(other);
    // _k counts only when _l is the same on both sides.
    return _l < o._l || (_l == o._l && _k < o._k);
}

// ---- geometry instances -----------------------------------------------------------------

bool zuImpGeometryInstanceId::equalsTo(const zuImpId* other) const
{
    const auto& o = same<zuImpGeometryInstanceId>(other);
    // An instance number of 0 or more identifies the instance by itself; pointer, time and scale
    // sign are then ignored.
    if (_instanceId >= 0) return _instanceId == o._instanceId;
    return _pointer == o._pointer && _time == o._time && _negativeScale == o._negativeScale;
}

bool zuImpGeometryInstanceId::lessThan(const zuImpId* other) const
{
    const auto& o = same<zuImpGeometryInstanceId>(other);
    // As soon as one side has a number the numbers decide, so an instance with -1 comes before one
    // with 3. Only two instances without numbers go on to the fields below.
    if (_instanceId >= 0 || o._instanceId >= 0) return _instanceId < o._instanceId;
    if (int c = compareAddresses(_pointer, o._pointer)) return c < 0;
    if (_time != o._time) return _time < o._time;
    // As numbers, false is 0 and true is 1, so the instance without negative scale comes first.
    return uint8_t(_negativeScale) < uint8_t(o._negativeScale);
}

// ---- making identifiers -----------------------------------------------------------------

zuSmartPointer<zuImpStringId> zuImpMakeStringId(const char* text)
{
    // A new object is made on each call. Two identifiers made from the same text still compare
    // equal, since the text is compared and not the object.
    zuSmartPointer<zuImpStringId> id = Qel::Core::zuAdopt(zuImpStringId::_instantiateFromPool(nullptr));
    id->setString(text);
    return id;
}

zuSmartPointer<zuImpFloatId> zuImpMakeFloatId(float value)
{
    zuSmartPointer<zuImpFloatId> id = Qel::Core::zuAdopt(zuImpFloatId::_instantiateFromPool(nullptr));
    id->setValue(value);
    return id;
}

ZU_CLASS(zuImpId, zuObject, ZU_ABSTRACT)
ZU_CLASS(zuImpStringId, zuImpId, ZU_CONCRETE, ZU_FIELD(string))
ZU_CLASS(zuImpPointerId, zuImpId, ZU_CONCRETE, ZU_FIELD(pointer))
ZU_CLASS(zuImpIntId, zuImpId, ZU_CONCRETE, ZU_FIELD(value))
ZU_CLASS(zuImpFloatId, zuImpId, ZU_CONCRETE, ZU_FIELD(value))
ZU_CLASS(zuImpDoubleId, zuImpId, ZU_CONCRETE, ZU_FIELD(value))
ZU_CLASS(zuImpColorId, zuImpId, ZU_CONCRETE, ZU_FIELD(color))
ZU_CLASS(zuImpMipMapKLId, zuImpId, ZU_CONCRETE, ZU_FIELD(l), ZU_FIELD(k))
ZU_CLASS(zuImpGeometryInstanceId, zuImpId, ZU_CONCRETE, ZU_FIELD(pointer), ZU_FIELD(instanceId),
         ZU_FIELD(time), ZU_FIELD(negativeScale))
ZU_CLASS(zuImpIdList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Exp
