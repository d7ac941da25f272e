// Builder identifiers: the keys under which builders find each other and
// share what they made. Each kind decides what "equal" and "less" mean;
// zuImpCompareIds turns the two into the three-way order (-1, 0, 1) that
// every sorted pool and sorted identifier list of the library uses. Both
// operations are called with an identifier of the receiver's own kind.
#pragma once

#include <zucore/zuCore.h>
#include <zucore/zuMath.h>

#include <cstdint>

namespace Qel::Exp {

using Qel::Core::ZU_ABSTRACT;
using Qel::Core::ZU_CONCRETE;
using Qel::Core::ZU_USER_HOOK;
using Qel::Core::zuMetaObject;
using Qel::Core::zuObject;
using Qel::Core::zuSmartPointer;
using Qel::Core::zuStringRef;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;

class zuImpId : public zuObject {
    ZU_DECLARE_CLASS(zuImpId)
public:
    // ---- virtual operations after zuObject's, in slot order ----
    virtual bool equalsTo(const zuImpId* other) const = 0;
    virtual bool lessThan(const zuImpId* other) const = 0;
};

// -1 when a is less than b, else 0 when they are equal, else 1.
int zuImpCompareIds(const zuImpId* a, const zuImpId* b);
// The same over engine objects (the comparison the core's sorted lists take).
int zuImpCompareIdObjects(const zuObject* a, const zuObject* b);

class zuImpStringId : public zuImpId {
    ZU_DECLARE_CLASS(zuImpStringId)
public:
    void setString(const char* text) { _string = text ? zuStringRef(text) : zuStringRef(); }
    // "" when no text is set.
    const char* getString() const { return _string.c_str(); }
    // Byte by byte; less: the first differing byte is smaller (unsigned), or
    // the receiver's text is a proper prefix.
    bool equalsTo(const zuImpId* other) const override;
    bool lessThan(const zuImpId* other) const override;
    ZU_FIELD_HANDLE(String, string);

protected:
    zuStringRef _string;
};

// An address, compared over its full width (never cut to 32 bits).
class zuImpPointerId : public zuImpId {
    ZU_DECLARE_CLASS(zuImpPointerId)
public:
    void setPointer(const void* p) { _pointer = const_cast<void*>(p); }
    void* getPointer() const { return _pointer; }
    bool equalsTo(const zuImpId* other) const override;
    bool lessThan(const zuImpId* other) const override;
    ZU_FIELD_HANDLE(RawRef, pointer);

protected:
    void* _pointer;
};

class zuImpIntId : public zuImpId {
    ZU_DECLARE_CLASS(zuImpIntId)
public:
    void setValue(int v) { _value = v; }
    int getValue() const { return _value; }
    bool equalsTo(const zuImpId* other) const override;
    bool lessThan(const zuImpId* other) const override;
    ZU_FIELD_HANDLE(Int, value);

protected:
    int32_t _value;
};

class zuImpFloatId : public zuImpId {
    ZU_DECLARE_CLASS(zuImpFloatId)
public:
    void setValue(float v) { _value = v; }
    float getValue() const { return _value; }
    bool equalsTo(const zuImpId* other) const override;
    bool lessThan(const zuImpId* other) const override;
    ZU_FIELD_HANDLE(Float, value);

protected:
    float _value;
};

class zuImpDoubleId : public zuImpId {
    ZU_DECLARE_CLASS(zuImpDoubleId)
public:
    void setValue(double v) { _value = v; }
    double getValue() const { return _value; }
    bool equalsTo(const zuImpId* other) const override;
    bool lessThan(const zuImpId* other) const override;
    ZU_FIELD_HANDLE(Double, value);

protected:
    double _value;
};

// A colour; less is lexicographic over red, green, blue, alpha.
class zuImpColorId : public zuImpId {
    ZU_DECLARE_CLASS(zuImpColorId)
public:
    void setColor(const zuVec4f& c) { _color = c; }
    const zuVec4f& getColor() const { return _color; }
    bool equalsTo(const zuImpId* other) const override;
    bool lessThan(const zuImpId* other) const override;
    ZU_FIELD_HANDLE(Vec4f, color);

protected:
    zuVec4f _color;
};

// Mip-map parameters: ordered by L, then K.
class zuImpMipMapKLId : public zuImpId {
    ZU_DECLARE_CLASS(zuImpMipMapKLId)
public:
    void setKL(float k, int l)
    {
        _k = k;
        _l = l;
    }
    void setK(float k) { _k = k; }
    void setL(int l) { _l = l; }
    float getK() const { return _k; }
    int getL() const { return _l; }
    bool equalsTo(const zuImpId* other) const override;
    bool lessThan(const zuImpId* other) const override;
    ZU_FIELD_HANDLE(Int, l);
    ZU_FIELD_HANDLE(Float, k);

protected:
    int32_t _l;
    float _k;
};

// A geometry instance: either an instance number (0 or more, set by
// setInstanceId), or a geometry key of an address, a time and the sign of
// the scaling (set by setGeometry; instance number -1). When either side
// has an instance number the two order by instance number; two geometry
// keys order by address (full width), time, then sign.
class zuImpGeometryInstanceId : public zuImpId {
    ZU_DECLARE_CLASS(zuImpGeometryInstanceId)
public:
    void setGeometry(const void* pointer, int time, bool negativeScale)
    {
        _pointer = const_cast<void*>(pointer);
        _time = time;
        _negativeScale = negativeScale;
        _instanceId = -1;
    }
    void setInstanceId(int id)
    {
        _instanceId = id;
        _pointer = nullptr;
        _time = 0;
        _negativeScale = false;
    }
    void* getPointer() const { return _pointer; }
    int getInstanceId() const { return _instanceId; }
    int getTime() const { return _time; }
    bool getNegativeScale() const { return _negativeScale; }
    bool equalsTo(const zuImpId* other) const override;
    bool lessThan(const zuImpId* other) const override;
    ZU_FIELD_HANDLE(RawRef, pointer);
    ZU_FIELD_HANDLE(Int, instanceId);
    ZU_FIELD_HANDLE(Int, time);
    ZU_FIELD_HANDLE(Bool, negativeScale);

protected:
    void* _pointer;
    int32_t _instanceId;
    int32_t _time;
    bool _negativeScale;
};

class zuImpIdList : public Qel::Core::zuTObjectList<zuImpId> {
    ZU_DECLARE_CLASS(zuImpIdList)
};

// A new identifier of a kind holding a value (count 1 held by the result).
zuSmartPointer<zuImpStringId> zuImpMakeStringId(const char* text);
zuSmartPointer<zuImpFloatId> zuImpMakeFloatId(float value);

} // namespace Qel::Exp
