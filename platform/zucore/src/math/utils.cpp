// Matrix and value objects, vector-list packing, data pumps.
#include <zucore/zuUtils.h>
#include <zucore/zuReport.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Qel::Utils {

using namespace Qel::Core;
using namespace Qel::Math;

// ---- packing ---------------------------------------------------------------------------------

namespace {
void compressFloats(const float* v, size_t n, zuUnsignedShortList* out, float& base, float& range)
{
    // Set before any early return, so the caller gets defined values even when nothing is packed.
    base = 0;
    range = 0;
    // The count is set before n is tested, so an empty input also empties the output list.
    if (!out || !out->setCount(int(n)) || !n) return;
    // Starting with the bounds crossed over makes the first value replace both.
    float lo = std::numeric_limits<float>::max(), hi = -lo;
    for (size_t i = 0; i < n; ++i) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    base = lo;
    range = hi - lo;
    uint16_t* q = out->getData();
    for (size_t i = 0; i < n; ++i) {
        // Maps the lowest value to 0 and the highest to 65535. For -1 to 1, the value 0 gives
        // 32767.5 and is stored as 32768, which unpacks to about 0.000015. If all values are equal
        // the range is 0 and each code is 0, which unpacks to base.
        float k = range > 0 ? (v[i] - lo) / range * 65535.0f : 0.0f;
        q[i] = uint16_t(std::clamp(std::lround(k), 0L, 65535L));
    }
}

void uncompressFloats(const uint16_t* q, float base, float range, float* out, size_t n)
{
    // Needs the base and range from packing. Apart from float rounding, a value comes back within
    // half a step, range / 131070.
    for (size_t i = 0; i < n; ++i) out[i] = base + float(q[i]) * range / 65535.0f;
}
} // namespace

void zuCompressVec3fList(const zuVec3fList* list, zuUnsignedShortList* out, float& base, float& range)
{
    // A null list is treated as an empty one.
    size_t n = list ? size_t(list->getCount()) : 0;
    // The components are packed as one run of floats, so x, y and z share a base and a range, and
    // one large component makes all of them coarser. This relies on the vectors lying in memory as
    // three floats without gaps.
    compressFloats(n ? &list->getData()[0].x : nullptr, n * 3, out, base, range);
}

void zuCompressVec4fList(const zuVec4fList* list, zuUnsignedShortList* out, float& base, float& range)
{
    size_t n = list ? size_t(list->getCount()) : 0;
    // Same scheme with four floats for each vector, w included in the shared range.
    compressFloats(n ? &list->getData()[0].x : nullptr, n * 4, out, base, range);
}

void zuUncompressVec3fArray(const uint16_t* shorts, float base, float range, zuVec3f* out, int count)
{
    // count is in vectors, so the input must hold three times as many shorts: 2 vectors read 6. A
    // null pointer or a count of 0 or less leaves the output alone.
    if (shorts && out && count > 0) uncompressFloats(shorts, base, range, &out[0].x, size_t(count) * 3);
}

void zuUncompressVec4fArray(const uint16_t* shorts, float base, float range, zuVec4f* out, int count)
{
    if (shorts && out && count > 0) uncompressFloats(shorts, base, range, &out[0].x, size_t(count) * 4);
}

// ---- data pumps --------------------------------------------------------------------------------

zuMetaField* zuDataPumpInterface::getSourceMetaField() const
{
    // The field is looked up by name at each call, so a change of source or field name takes
    // effect at the next pump.
    if (!_source || _sourceField.isEmpty()) return nullptr;
    return _source->getType()->getMetaField(_sourceField.c_str());
}

bool zuDataPumpInterface::pumpValue(zuObject* dst, zuMetaField* field, int64_t /*time*/)
{
    zuMetaField* src = getSourceMetaField();
    // No conversion is done: kind and array count must match exactly, because the plain values
    // below are copied raw.
    if (!src || !dst || !field || src->getKind() != field->getKind() ||
        src->getArrayCount() != field->getArrayCount())
        return false;
    // References are handed over slot by slot through setObject; only other kinds are copied as a
    // raw value.
    if (field->isReference()) {
        for (int i = 0; i < field->getArrayCount(); ++i) field->setObject(dst, src->getObject(_source, i), i);
    } else {
        field->copyValueRaw(field->getValueAddress(dst), src->getValueAddress(_source.get()));
    }
    // Comes after the copy, so whoever reacts to the change finds the new value.
    field->notifyChanged(dst);
    return true;
}

zuMetaField* zuDataPump::getDestMetaField() const
{
    if (!_destObj || _destField.isEmpty()) return nullptr;
    return _destObj->getType()->getMetaField(_destField.c_str());
}

bool zuDataPump::update(int64_t time)
{
    zuMetaField* field = getDestMetaField();
    // Covers a missing interface, a missing destination object and a field name that its type does
    // not know.
    if (!_interface || !field) {
        zuReportWarning("data pump without a source or a destination field \"%s\"", _destField.c_str());
        return false;
    }
    if (!_interface->pumpValue(_destObj, field, time)) {
        zuReportWarning("data pump cannot move a value into field \"%s\"", _destField.c_str());
        return false;
    }
    return true;
}

int zuDataPumpManager::update(int64_t time)
{
    // Counts the pumps that moved a value. One that fails does not stop the rest, and since they
    // run in list order, a later pump can read what an earlier one has just written.
    int moved = 0;
    for (int i = 0; i < _infos->getCount(); ++i) {
        zuDataPumpInfo* info = _infos->get(i);
        // Empty slots are skipped, here and among the pumps of an info.
        if (!info) continue;
        for (int j = 0; j < info->getDataPumpCount(); ++j)
            if (zuDataPump* p = info->getDataPump(j); p && p->update(time)) ++moved;
    }
    return moved;
}

ZU_CLASS(zuMatrixObject, zuObject, ZU_CONCRETE,
         ZU_FIELD(m).setDefaultElements({1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                                         0.0f, 0.0f, 0.0f, 0.0f, 1.0f}))
ZU_CLASS(zuMatrixObjectList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuNonRefCountedMatrixObjectList, zuNonRefCountedObjectList, ZU_CONCRETE)
ZU_CLASS(zuIntObject, zuObject, ZU_CONCRETE, ZU_FIELD(value))
ZU_CLASS(zuFloatObject, zuObject, ZU_CONCRETE, ZU_FIELD(value))
ZU_CLASS(zuBoolObject, zuObject, ZU_CONCRETE, ZU_FIELD(value))
ZU_CLASS(zuVec3fObject, zuObject, ZU_CONCRETE, ZU_FIELD(value))
ZU_CLASS(zuVec4fObject, zuObject, ZU_CONCRETE, ZU_FIELD(value))
ZU_CLASS(zuDataPumpInterface, zuNamedObject, ZU_CONCRETE, ZU_FIELD(source), ZU_FIELD(sourceField))
ZU_CLASS(zuDataPump, zuObject, ZU_CONCRETE, ZU_FIELD(interface), ZU_FIELD(destObj), ZU_FIELD(destField))
ZU_CLASS(zuDataPumpList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuDataPumpInfo, zuInfo, ZU_CONCRETE, ZU_FIELD(dataPumps).created())
ZU_CLASS(zuDataPumpInfoList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuDataPumpManager, zuObject, ZU_CONCRETE, ZU_FIELD(infos).created())

} // namespace Qel::Utils
