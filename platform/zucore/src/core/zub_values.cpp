// The numbers of a field read from a ZUB file that no step after the read
// can work with, repaired where the reader fills the objects.
#include "zub_internal.h"

#include <zucore/zuNamedObject.h>
#include <zucore/zuReport.h>

#include <cmath>
#include <limits>
#include <cstdio>
#include <string>

namespace Qel::Core::zub {

namespace {

// How a field kind holds numbers.
struct NumberLayout {
    size_t count = 0; // 0: the kind holds none
    bool isDouble = false;
    bool isMatrix = false;
};

NumberLayout numberLayout(const zuMetaField& field)
{
    switch (field.getKind()) {
    case zuFieldKind::Float: return {1, false, false};
    case zuFieldKind::Double: return {1, true, false};
    case zuFieldKind::Vec2f: return {2, false, false};
    case zuFieldKind::Vec2d: return {2, true, false};
    case zuFieldKind::Vec3f: return {3, false, false};
    case zuFieldKind::Vec3d: return {3, true, false};
    case zuFieldKind::Vec4f: return {4, false, false};
    case zuFieldKind::Vec4d: return {4, true, false};
    case zuFieldKind::Matrix44f: return {16, false, true};
    case zuFieldKind::Matrix44d: return {16, true, true};
    case zuFieldKind::FloatArray: return {size_t(field.getArrayCount()), false, false};
    default: return {};
    }
}

double numberAt(const void* slot, const NumberLayout& layout, size_t i)
{
    return layout.isDouble ? static_cast<const double*>(slot)[i] : double(static_cast<const float*>(slot)[i]);
}

// The entries on the diagonal of a 4 x 4 matrix stand 5 apart.
constexpr size_t kDiagonalStep = 5;

// Puts the identity in a matrix slot.
void setIdentity(void* slot, const NumberLayout& layout)
{
    for (size_t i = 0; i < layout.count; ++i) {
        const double v = i % kDiagonalStep == 0 ? 1.0 : 0.0;
        if (layout.isDouble)
            static_cast<double*>(slot)[i] = v;
        else
            static_cast<float*>(slot)[i] = float(v);
    }
}

std::string numberText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Whether every number stands (finite, a matrix entry within
// kMostMatrixEntry): one comparison each, as most files hold nothing else.
template <class Number> bool allStand(const Number* values, size_t count, double most)
{
    bool stand = true;
    for (size_t i = 0; i < count; ++i) stand &= std::fabs(double(values[i])) <= most;
    return stand;
}

} // namespace

bool holdsCheckedNumbers(const zuMetaField* field) { return field && numberLayout(*field).count > 0; }

bool repairReadNumbers(zuObject* target, const zuMetaField* field)
{
    if (!target || !field) return true;
    const NumberLayout layout = numberLayout(*field);
    if (layout.count == 0) return true;
    void* slot = field->getValueAddress(target);
    const double most = layout.isMatrix ? kMostMatrixEntry : std::numeric_limits<double>::max();
    if (layout.isDouble ? allStand(static_cast<const double*>(slot), layout.count, most)
                        : allStand(static_cast<const float*>(slot), layout.count, most))
        return true;
    std::string fault;
    for (size_t i = 0; i < layout.count && fault.empty(); ++i) {
        const double v = numberAt(slot, layout, i);
        if (!std::isfinite(v))
            fault = "holds " + numberText(v) + " in its field " + field->getName() +
                    ", a value that is not finite";
        else if (layout.isMatrix && std::fabs(v) > kMostMatrixEntry)
            fault = "holds " + numberText(v) + " in its matrix " + field->getName() + ", beyond the " +
                    numberText(kMostMatrixEntry) + " a matrix entry may be";
    }
    if (fault.empty()) return true;
    // The value a new object has: the field's default, or 0.
    field->initValue(target);
    bool zero = true, identity = layout.isMatrix;
    for (size_t i = 0; i < layout.count; ++i) {
        const double v = numberAt(slot, layout, i);
        zero = zero && v == 0;
        identity = identity && v == (i % kDiagonalStep == 0 ? 1.0 : 0.0);
    }
    if (layout.isMatrix && zero) {
        setIdentity(slot, layout);
        identity = true;
    }
    const char* instead = identity ? "the identity" : zero ? "0" : "its default";
    const zuNamedObject* named = zuNamedObject::dynamicCast(target);
    const std::string object =
        std::string(target->getType()->getName()) +
        (named && *named->getName() ? " \"" + std::string(named->getName()) + "\"" : "");
    zuReportError("%s read from a file %s; %s is used instead", object.c_str(), fault.c_str(), instead);
    return false;
}

} // namespace Qel::Core::zub
