// Engine utilities: values held as engine objects (matrix objects, value
// objects with a "_value" field), packing of vector lists into 16-bit
// lists, and data pumps (values that flow from a source into a field of
// another object whenever the pump manager is updated).
#pragma once

#include <zucore/zuMath.h>
#include <zucore/zuNamedObject.h>

namespace Qel::Utils {

using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;

// A matrix as an engine object (shared by several holders, e.g. the
// blending matrices of a skeleton).
class zuMatrixObject : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuMatrixObject)
public:
    const zuMatrix44f& getMatrix() const { return _m; }
    zuMatrix44f& getMatrix() { return _m; }
    void setMatrix(const zuMatrix44f& m) { _m = m; }
    ZU_FIELD_HANDLE(Matrix44f, m);
    zuMatrix44f _m; // identity by default
};

class zuMatrixObjectList : public Qel::Core::zuTObjectList<zuMatrixObject> {
    ZU_DECLARE_CLASS(zuMatrixObjectList)
};
class zuNonRefCountedMatrixObjectList : public Qel::Core::zuTNonRefCountedObjectList<zuMatrixObject> {
    ZU_DECLARE_CLASS(zuNonRefCountedMatrixObjectList)
};

// Value objects: one persistent field "_value" each, so that a value can be
// copied field to field by name.
#define ZU_VALUE_OBJECT(Name, Kind, Type)                                                                    \
    class Name : public Qel::Core::zuObject {                                                                \
        ZU_DECLARE_CLASS(Name)                                                                               \
    public:                                                                                                  \
        const Type& getValue() const { return _value; }                                                      \
        void setValue(const Type& v) { _value = v; }                                                         \
        ZU_FIELD_HANDLE(Kind, value);                                                                        \
        Type _value;                                                                                         \
    };
ZU_VALUE_OBJECT(zuIntObject, Int, int32_t)
ZU_VALUE_OBJECT(zuFloatObject, Float, float)
ZU_VALUE_OBJECT(zuBoolObject, Bool, bool)
ZU_VALUE_OBJECT(zuVec3fObject, Vec3f, zuVec3f)
ZU_VALUE_OBJECT(zuVec4fObject, Vec4f, zuVec4f)
#undef ZU_VALUE_OBJECT

// ---- packing of vector lists (one base and one range for the whole list) ----
// Each component c becomes q = round((c - base) / range x 65535); it
// decodes as base + q x range / 65535. An empty list gives base 0, range 0;
// a list of equal components gives range 0 (all q are 0).
void zuCompressVec3fList(const Qel::Math::zuVec3fList* list, Qel::Core::zuUnsignedShortList* out, float& base,
                         float& range);
void zuCompressVec4fList(const Qel::Math::zuVec4fList* list, Qel::Core::zuUnsignedShortList* out, float& base,
                         float& range);
void zuUncompressVec3fArray(const uint16_t* shorts, float base, float range, zuVec3f* out, int count);
void zuUncompressVec4fArray(const uint16_t* shorts, float base, float range, zuVec4f* out, int count);
// The same functions under the utility's class name.
struct zuCompression {
    static void compressVec3fList(const Qel::Math::zuVec3fList* l, Qel::Core::zuUnsignedShortList* out,
                                  float& base, float& range)
    {
        zuCompressVec3fList(l, out, base, range);
    }
    static void compressVec4fList(const Qel::Math::zuVec4fList* l, Qel::Core::zuUnsignedShortList* out,
                                  float& base, float& range)
    {
        zuCompressVec4fList(l, out, base, range);
    }
    static void uncompressVec3fArray(const uint16_t* s, float base, float range, zuVec3f* out, int count)
    {
        zuUncompressVec3fArray(s, base, range, out, count);
    }
    static void uncompressVec4fArray(const uint16_t* s, float base, float range, zuVec4f* out, int count)
    {
        zuUncompressVec4fArray(s, base, range, out, count);
    }
};

// ---- data pumps ------------------------------------------------------------
class zuDataPump;

// Where a pump's value comes from: the source field (its first operation
// after those of zuObject) of the source object. Derived interfaces may
// compute the value instead (override pumpValue).
class zuDataPumpInterface : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuDataPumpInterface)
public:
    // The meta field the value is read from (null when no source is set or
    // the field name does not name a field of the source).
    virtual Qel::Core::zuMetaField* getSourceMetaField() const;
    // Writes the value at `time` (ns) into `field` of `destination`;
    // answers false when the kinds differ or nothing is set.
    virtual bool pumpValue(Qel::Core::zuObject* destination, Qel::Core::zuMetaField* field, int64_t time);

    void setSource(Qel::Core::zuObject* source, const char* fieldName)
    {
        _source = source;
        _sourceField = fieldName;
    }
    Qel::Core::zuObject* getSource() const { return _source; }
    const char* getSourceFieldName() const { return _sourceField.c_str(); }

    ZU_FIELD_HANDLE(ObjectRef, source);
    ZU_FIELD_HANDLE(String, sourceField);

protected:
    Qel::Core::zuSmartPointer<Qel::Core::zuObject> _source;
    Qel::Core::zuStringRef _sourceField;
};

// One binding: interface -> (destination object, destination field name).
class zuDataPump : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuDataPump)
public:
    void setInterface(zuDataPumpInterface* i) { _interface = i; }
    zuDataPumpInterface* getInterface() const { return _interface; }
    void setDestination(Qel::Core::zuObject* object, const char* fieldName)
    {
        _destObj = object;
        _destField = fieldName;
    }
    Qel::Core::zuObject* getDestObj() const { return _destObj; }
    const char* getDestFieldName() const { return _destField.c_str(); }
    Qel::Core::zuMetaField* getDestMetaField() const;
    // Moves the value; false (with a warning once per pump site) when the
    // binding is incomplete or the source and destination kinds differ.
    bool update(int64_t time);

    ZU_FIELD_HANDLE(ObjectRef, interface);
    ZU_FIELD_HANDLE(ObjectRef, destObj);
    ZU_FIELD_HANDLE(String, destField);

protected:
    Qel::Core::zuSmartPointer<zuDataPumpInterface> _interface;
    Qel::Core::zuSmartPointer<Qel::Core::zuObject> _destObj;
    Qel::Core::zuStringRef _destField;
};

class zuDataPumpList : public Qel::Core::zuTObjectList<zuDataPump> {
    ZU_DECLARE_CLASS(zuDataPumpList)
};

// A named record of pump bindings (kept with a scene or shader data).
class zuDataPumpInfo : public Qel::Core::zuInfo {
    ZU_DECLARE_CLASS(zuDataPumpInfo)
public:
    int appendDataPump(zuDataPump* pump) { return _dataPumps->append(pump); }
    int getDataPumpCount() const { return _dataPumps->getCount(); }
    zuDataPump* getDataPump(int i) const { return _dataPumps->get(i); }
    zuDataPumpList* getDataPumps() const { return _dataPumps; }
    ZU_FIELD_HANDLE(ObjectRef, dataPumps);

protected:
    Qel::Core::zuSmartPointer<zuDataPumpList> _dataPumps; // created
};

class zuDataPumpInfoList : public Qel::Core::zuTObjectList<zuDataPumpInfo> {
    ZU_DECLARE_CLASS(zuDataPumpInfoList)
};

// Runs every pump of the infos appended to it.
class zuDataPumpManager : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuDataPumpManager)
public:
    void appendInfo(zuDataPumpInfo* info)
    {
        if (info && _infos->find(info) < 0) _infos->append(info);
    }
    bool removeInfo(zuDataPumpInfo* info) { return _infos->removeByValue(info) >= 0; }
    int getInfoCount() const { return _infos->getCount(); }
    // Updates every pump at `time` (ns); answers how many moved a value.
    int update(int64_t time);
    ZU_FIELD_HANDLE(ObjectRef, infos);

protected:
    Qel::Core::zuSmartPointer<zuDataPumpInfoList> _infos; // created
};

} // namespace Qel::Utils

namespace Qel {
// Registers every class of the utilities (matrix and value objects, data pumps).
void libZUUtils_zezRegister();
} // namespace Qel
