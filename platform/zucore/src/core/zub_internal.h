// What the directory, the ZUB writer and the ZUB reader share: the
// directory's index of its objects, the file's magic bytes, the bit of an
// external reference, the longest name, and the bytes a field kind takes.
#pragma once

#include "internal.h"

#include <bit>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Numbers are copied as they lie in memory: the files are little-endian
// because this machine is.
static_assert(std::endian::native == std::endian::little, "ZUB files are written little-endian");

namespace Qel::Core {

// The entry number of every object in a directory, what the last read
// changed, the loaded files whose infos resolved its external references,
// and the files written with it.
struct zuDirectory::Impl {
    std::unordered_map<const zuObject*, int> index;
    // Reports the classes' read hooks raised during the last read.
    uint64_t readChanges = 0;
    std::vector<zuSmartPointer<zuDirectory>> referencedFiles;
    std::vector<zuSmartPointer<zuZUBFile>> dependentFiles;
};

} // namespace Qel::Core

namespace Qel::Core::zub {

// Drops every reference the objects hold (reference fields, list and map
// elements), so that objects referring to each other in a cycle go.
void dismantle(const std::vector<zuObject*>& objects);

inline constexpr unsigned char kMagic[4] = {'Z', 'U', 'B', 0x1A};
inline constexpr uint32_t kExternalBit = 0x80000000u;
inline constexpr uint32_t kMaxName = 4096;

// An external image's reference in a file: "<folder>/<file name>", or the
// file name alone without a folder; written under an empty info name.
inline std::string imageReference(const char* folder, const char* fileName)
{
    std::string r = folder ? folder : "";
    if (!r.empty()) r += '/';
    return r + (fileName ? fileName : "");
}

inline bool persisted(const zuMetaField* f)
{
    return f->isPersistent() && f->getKind() != zuFieldKind::RawRef && f->getKind() != zuFieldKind::None &&
           f->getKind() <= zuFieldKind::Last;
}

inline size_t plainBytes(zuFieldKind k)
{
    switch (k) {
    case zuFieldKind::Bool:
    case zuFieldKind::Char:
    case zuFieldKind::UnsignedChar: return 1;
    case zuFieldKind::Short:
    case zuFieldKind::UnsignedShort: return 2;
    case zuFieldKind::Int:
    case zuFieldKind::UnsignedInt:
    case zuFieldKind::Enum:
    case zuFieldKind::Float: return 4;
    case zuFieldKind::Long:
    case zuFieldKind::UnsignedLong:
    case zuFieldKind::Double: return 8;
    case zuFieldKind::Vec2f: return 8;
    case zuFieldKind::Vec2d: return 16;
    case zuFieldKind::Vec3f: return 12;
    case zuFieldKind::Vec3d: return 24;
    case zuFieldKind::Vec3uc: return 3;
    case zuFieldKind::Vec4f: return 16;
    case zuFieldKind::Vec4d: return 32;
    case zuFieldKind::Vec4uc: return 4;
    case zuFieldKind::Matrix44f: return 64;
    case zuFieldKind::Matrix44d: return 128;
    default: return 0;
    }
}
inline size_t arrayElementBytes(zuFieldKind k)
{
    switch (k) {
    case zuFieldKind::FloatArray:
    case zuFieldKind::IntArray: return 4;
    case zuFieldKind::UnsignedCharArray: return 1;
    default: return 0;
    }
}

} // namespace Qel::Core::zub

namespace Qel::Core::zub {

// The largest matrix entry a file may hold: the products and squares the
// steps after a read take of such entries stay finite in single precision.
inline constexpr double kMostMatrixEntry = 1e18;

// Checks the numbers a field of `target` got from a file: a value that is
// not finite, or a matrix entry beyond kMostMatrixEntry, is repaired to the
// field's default (the identity for a matrix without one) with an error
// report that names the object, its class and the field. True when the
// value stands as read (also for a field that holds no numbers).
bool repairReadNumbers(zuObject* target, const zuMetaField* field);
// Whether a field holds numbers that repairReadNumbers checks (a reader
// asks once per class, then checks those fields of each object).
bool holdsCheckedNumbers(const zuMetaField* field);

} // namespace Qel::Core::zub
