#include "class_seeds.h"

#include "fuzz_load.h"

#include <zucore/zuDirectory.h>
#include <zucore/zuLists.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuReport.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vfuzz {

namespace {

using Qel::Core::zuFieldKind;
using Qel::Core::zuMetaField;
using Qel::Core::zuMetaObject;
using Qel::Core::zuObject;
using Qel::Core::zuSmartPointer;

// The numbers of a block of numbers that are set to their largest, at most.
constexpr int kBlockNumbersTried = 8;
// The times every number of a record is raised: a number that another one
// bounds (a component's bits, which count only up to the number of
// components) is raised again once the other one was.
constexpr int kRaisingPasses = 2;

// The bytes of a whole number of the kind, and whether it is signed; 0 for
// the other kinds.
size_t wholeNumberBytes(zuFieldKind kind, bool& isSigned)
{
    isSigned = kind == zuFieldKind::Char || kind == zuFieldKind::Short || kind == zuFieldKind::Int ||
               kind == zuFieldKind::Long;
    switch (kind) {
    case zuFieldKind::Char:
    case zuFieldKind::UnsignedChar: return 1;
    case zuFieldKind::Short:
    case zuFieldKind::UnsignedShort: return 2;
    case zuFieldKind::Int:
    case zuFieldKind::UnsignedInt: return 4;
    case zuFieldKind::Long:
    case zuFieldKind::UnsignedLong: return 8;
    default: return 0;
    }
}

// One whole number of a record: a field of its own, or one of the first
// numbers of a block of numbers (at `offset` bytes into the block).
struct NumberSlot {
    const zuMetaField* field;
    unsigned char* at; // in the record's object
    size_t offset;
    size_t bytes;
    bool isSigned;

    uint64_t value() const
    {
        uint64_t v = 0;
        std::memcpy(&v, at, bytes);
        return v;
    }
    void set(uint64_t v) const { std::memcpy(at, &v, bytes); }
};

std::vector<NumberSlot> numberSlotsOf(zuObject* object)
{
    std::vector<NumberSlot> slots;
    for (const zuSmartPointer<zuMetaField>& field : object->getType()->getMetaFields()) {
        if (!field->isPersistent()) continue;
        bool isSigned = false;
        void* slot = field->getValueAddress(object);
        if (const size_t bytes = wholeNumberBytes(field->getKind(), isSigned)) {
            slots.push_back({field.get(), static_cast<unsigned char*>(slot), 0, bytes, isSigned});
        } else if (field->getKind() == zuFieldKind::MemoryRef) {
            auto* block = static_cast<Qel::Core::zuMemoryRef<unsigned char>*>(slot);
            const size_t bytes = field->getElementSize();
            if (!block->_data || (bytes != 1 && bytes != 2 && bytes != 4)) continue;
            for (int i = 0; i < block->_count && i < kBlockNumbersTried; ++i)
                slots.push_back(
                    {field.get(), block->_data + size_t(i) * bytes, size_t(i) * bytes, bytes, false});
        }
    }
    return slots;
}

std::string bytesOfRecord(zuObject* object)
{
    zuSmartPointer<Qel::Core::zuZUBFile> file = Qel::Core::zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    file->addObject(object);
    std::string bytes;
    if (file->writeToMemory(bytes) != 1) bytes.clear();
    return bytes;
}

// What a read within the fuzz load's bound made of a number of a record:
// kept it; refused the file by the load's budget (the reader took the
// number and counted what it sizes); or neither (the reader refused the
// file for another reason, or changed the number).
enum class NumberRead { kKept, kCounted, kNotTaken };

NumberRead readBack(const std::string& file, const NumberSlot& slot, uint64_t value)
{
    Qel::Core::zuLoadContext load(kLoadBoundBytes, "the fuzz load's bound");
    const Qel::Core::zuLoadContext::Use counting(&load);
    zuSmartPointer<Qel::Core::zuZUBFile> read = Qel::Core::zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    const bool whole = read->readFromMemory(file.data(), file.size(), nullptr, &load) == 1;
    if (load.budget().refused()) return NumberRead::kCounted;
    if (!whole || read->getRootCount() != 1) return NumberRead::kNotTaken;
    const void* at = slot.field->getValueAddress(read->getRoot(0));
    if (slot.field->getKind() == zuFieldKind::MemoryRef) {
        const auto* block = static_cast<const Qel::Core::zuMemoryRef<unsigned char>*>(at);
        if (!block->_data || size_t(block->_count) * slot.field->getElementSize() < slot.offset + slot.bytes)
            return NumberRead::kNotTaken;
        at = block->_data + slot.offset;
    }
    uint64_t kept = 0;
    std::memcpy(&kept, at, slot.bytes);
    return kept == value ? NumberRead::kKept : NumberRead::kNotTaken;
}

// Sets the number to `value` and reads the record back.
NumberRead tryNumber(zuObject* object, const NumberSlot& slot, uint64_t value)
{
    slot.set(value);
    return readBack(bytesOfRecord(object), slot, value);
}

// The values a number is raised to, from the largest down: its top value,
// then its powers of two.
std::vector<uint64_t> ladderOf(const NumberSlot& slot)
{
    const int bits = int(8 * slot.bytes) - (slot.isSigned ? 1 : 0);
    std::vector<uint64_t> ladder{bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1};
    for (int k = bits - 1; k >= 0; --k) ladder.push_back(uint64_t(1) << k);
    return ladder;
}

// The largest value in [taken, refused) the reader takes (kept or counted),
// `taken` being one it takes and `refused` one it does not: the values
// between are halved, as a reader takes every value up to its most.
uint64_t largestTakenBetween(zuObject* object, const NumberSlot& slot, uint64_t taken, uint64_t refused)
{
    while (refused - taken > 1) {
        const uint64_t middle = taken + (refused - taken) / 2;
        (tryNumber(object, slot, middle) == NumberRead::kNotTaken ? refused : taken) = middle;
    }
    return taken;
}

// Sets the number to the largest of its top value and its powers of two
// that the record keeps through a read within the fuzz load's bound (it
// keeps its value when none above it is kept), and answers the largest
// value the reader takes: kept, or counted against the load's budget.
uint64_t raiseNumber(zuObject* object, const NumberSlot& slot)
{
    const uint64_t original = slot.value();
    const std::vector<uint64_t> ladder = ladderOf(slot);
    uint64_t kept = original;
    uint64_t largest = original;
    bool largestFound = false;
    uint64_t refusedAbove = 0; // the least value above the original tried and not taken (0: none)
    for (uint64_t candidate : ladder) {
        if (candidate <= original) break;
        const NumberRead verdict = tryNumber(object, slot, candidate);
        if (verdict == NumberRead::kNotTaken) {
            refusedAbove = candidate;
            continue;
        }
        if (!largestFound) {
            largestFound = true;
            largest = refusedAbove ? largestTakenBetween(object, slot, candidate, refusedAbove) : candidate;
        }
        if (verdict == NumberRead::kKept) {
            kept = candidate;
            break;
        }
    }
    if (!largestFound && refusedAbove) largest = largestTakenBetween(object, slot, original, refusedAbove);
    slot.set(kept);
    return largest;
}

// A ZUB file's bytes, walked as the format lays them out (zuDirectory.h),
// so that a record's reference values can be set to null where the
// writer would not write them: it calls every object's preWrite, which
// may not take the nulls a file can give.
class ZubBytes {
public:
    explicit ZubBytes(std::string& bytes) : _bytes(bytes) {}
    size_t at() const { return _at; }
    bool u8(uint8_t& v) { return take(&v, 1); }
    bool u32(uint32_t& v) { return take(&v, 4); }
    bool skip(uint64_t n)
    {
        if (n > _bytes.size() - _at) return false;
        _at += size_t(n);
        return true;
    }
    bool text() // u32 byte count, then the bytes
    {
        uint32_t n;
        return u32(n) && skip(n);
    }
    bool text(std::string& v)
    {
        uint32_t n;
        if (!u32(n) || n > _bytes.size() - _at) return false;
        v.assign(_bytes, _at, n);
        _at += n;
        return true;
    }
    void zeroU32(size_t at) { std::memset(&_bytes[at], 0, 4); }

private:
    bool take(void* v, size_t n)
    {
        if (n > _bytes.size() - _at) return false;
        std::memcpy(v, _bytes.data() + _at, n);
        _at += n;
        return true;
    }
    std::string& _bytes;
    size_t _at = 0;
};

// A field of a class record of the file: its kind, the bytes a plain
// value of it takes (its slot's size), and whether its class cannot be
// without the object it refers to.
struct FileField {
    zuFieldKind kind;
    uint64_t plainBytes;
    uint64_t elementBytes; // of one element of an array kind
    bool needed;
};

// Which references of a record are set to null.
enum class Nulled { kEvery, kAllButNeeded };

// Steps over one field value; the reference values it holds are set to null
// as `nulled` says.
bool nullReferencesOfValue(ZubBytes& file, const FileField& field, Nulled nulled)
{
    uint32_t count = 1;
    switch (field.kind) {
    case zuFieldKind::ObjectRefArray:
        if (!file.u32(count)) return false;
        [[fallthrough]];
    case zuFieldKind::ObjectRef:
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = file.at();
            if (!file.skip(4)) return false;
            if (nulled == Nulled::kEvery || !field.needed) file.zeroU32(at);
        }
        return true;
    case zuFieldKind::String: {
        uint8_t present;
        return file.u8(present) && (!present || file.text());
    }
    case zuFieldKind::MemoryRef: {
        uint32_t elementBytes;
        return file.u32(count) && file.u32(elementBytes) && file.skip(uint64_t(count) * elementBytes);
    }
    case zuFieldKind::FloatArray:
    case zuFieldKind::IntArray:
    case zuFieldKind::UnsignedCharArray: return file.u32(count) && file.skip(count * field.elementBytes);
    default: return file.skip(field.plainBytes);
    }
}

// The file's bytes with the reference values of the fields of its first
// root's record null as `nulled` says (the objects it referred to stay in
// the file, as records nothing refers to), sealed again; empty when the
// bytes are not a file of registered classes as this walk knows them.
std::string withFirstRootReferencesNull(std::string bytes, Nulled nulled)
{
    constexpr size_t kHeaderBytes = 12, kChecksumBytes = 4;
    if (bytes.size() < kHeaderBytes + kChecksumBytes) return {};
    bytes.resize(bytes.size() - kChecksumBytes);
    ZubBytes file(bytes);
    uint32_t classCount, externalCount, objectCount, rootCount, root;
    if (!file.skip(kHeaderBytes) || !file.u32(classCount)) return {};
    std::vector<std::vector<FileField>> classes(classCount);
    for (std::vector<FileField>& fields : classes) {
        std::string className;
        uint32_t fieldCount;
        if (!file.text(className) || !file.u32(fieldCount)) return {};
        zuMetaObject* type = zuMetaObject::findType(className.c_str());
        for (uint32_t f = 0; f < fieldCount; ++f) {
            std::string fieldName;
            uint8_t kind;
            uint32_t arrayCount, elementSize;
            if (!file.text(fieldName) || !file.u8(kind) || !file.u32(arrayCount) || !file.u32(elementSize))
                return {};
            const zuMetaField* own = type ? type->getMetaField(fieldName.c_str()) : nullptr;
            if (!own || uint8_t(own->getKind()) != kind) return {};
            fields.push_back({own->getKind(), own->getSize(), own->getSize() / size_t(own->getArrayCount()),
                              own->isNeeded()});
        }
    }
    if (!file.u32(externalCount)) return {};
    for (uint32_t e = 0; e < externalCount; ++e)
        if (!file.text() || !file.text()) return {};
    if (!file.u32(objectCount)) return {};
    std::vector<std::pair<uint32_t, size_t>> records; // class, where the payload starts
    for (uint32_t o = 0; o < objectCount; ++o) {
        uint32_t classIndex, payloadBytes;
        if (!file.u32(classIndex) || !file.u32(payloadBytes) || classIndex >= classCount) return {};
        records.emplace_back(classIndex, file.at());
        if (!file.skip(payloadBytes)) return {};
    }
    if (!file.u32(rootCount) || rootCount == 0 || !file.u32(root) || root >= objectCount) return {};
    ZubBytes payload(bytes);
    if (!payload.skip(records[root].second)) return {};
    for (const FileField& field : classes[records[root].first])
        if (!nullReferencesOfValue(payload, field, nulled)) return {};
    Qel::Core::zuZUBFile::sealWrittenMemory(bytes);
    return bytes;
}

// Sets each persistent signed whole number and enum field of the object to
// -1, where a count, a size or an index of a table read from a file may
// stand below its range; whether there was one.
bool setSignedNumbersToMinusOne(zuObject* object)
{
    bool set = false;
    for (const zuSmartPointer<zuMetaField>& field : object->getType()->getMetaFields()) {
        if (!field->isPersistent()) continue;
        bool isSigned = false;
        size_t bytes = wholeNumberBytes(field->getKind(), isSigned);
        if (field->getKind() == zuFieldKind::Enum) bytes = sizeof(int32_t), isSigned = true;
        if (!bytes || !isSigned) continue;
        std::memset(field->getValueAddress(object), 0xFF, bytes);
        set = true;
    }
    return set;
}

// Whether the object holds a reference in a persistent field.
bool holdsReferences(zuObject* object)
{
    for (const zuSmartPointer<zuMetaField>& field : object->getType()->getMetaFields()) {
        if (!field->isPersistent() || !field->isReference()) continue;
        for (int i = 0, n = field->getKind() == zuFieldKind::ObjectRefArray ? field->getArrayCount() : 1;
             i < n; ++i)
            if (field->getObject(object, i)) return true;
    }
    return false;
}

} // namespace

std::vector<WalkSeed> classSeeds(std::string_view classNamesFrom)
{
    // The reads that try values say what they repair: not here.
    const struct Quiet {
        Qel::Core::zuReportHandler previous =
            Qel::Core::zuSetThreadReportHandler([](int, const char*) { return 0; });
        ~Quiet() { Qel::Core::zuSetThreadReportHandler(previous); }
    } quiet;
    std::vector<WalkSeed> seeds;
    std::set<std::string> named; // a class registered twice gives one seed
    for (int i = 0; i < zuMetaObject::getRegisteredTypeCount(); ++i) {
        zuMetaObject* type = zuMetaObject::getRegisteredType(i);
        if (!type || type->isAbstract() || !type->getVTablePointer() ||
            std::string_view(type->getName()).substr(0, classNamesFrom.size()) != classNamesFrom ||
            !named.insert(type->getName()).second)
            continue;
        zuSmartPointer<zuObject> object = Qel::Core::zuAdopt(type->createInstance());
        if (!object) continue;
        // The elements a list makes for itself are its content, not its
        // fields: the seed holds none, so that its fields are a few bytes of
        // a small file (a histogram's 65,536 cells made a seed of 263 KB in
        // which a mutation seldom met them), and the read hook builds what
        // they size.
        if (auto* list = Qel::Core::zuDataList::dynamicCast(object)) list->removeAll();
        const std::vector<NumberSlot> slots = numberSlotsOf(object);
        std::vector<uint64_t> largest(slots.size());
        for (int pass = 0; pass < kRaisingPasses; ++pass)
            for (size_t s = 0; s < slots.size(); ++s) largest[s] = raiseNumber(object, slots[s]);
        const std::string within = bytesOfRecord(object);
        if (within.empty()) continue;
        const std::string name = std::string("class_") + type->getName();
        seeds.push_back({"zub", name + ".zub", within});
        // The same record with each number at the largest value the reader
        // takes, one after the other, each kept where the reader still
        // takes it beside the ones before (two numbers that each stay
        // within a sum may not both be at their largest).
        for (size_t s = 0; s < slots.size(); ++s) {
            const uint64_t kept = slots[s].value();
            if (largest[s] != kept && tryNumber(object, slots[s], largest[s]) == NumberRead::kNotTaken)
                slots[s].set(kept);
        }
        const std::string atLargest = bytesOfRecord(object);
        if (!atLargest.empty() && atLargest != within)
            seeds.push_back({"zub", name + "_largest.zub", atLargest});
        // The record as the class makes it with every reference it holds
        // in its fields null, as a file may give it: refused where the
        // class cannot be without one of them; and with every reference
        // null but those, which reaches its read hooks and its release.
        zuSmartPointer<zuObject> made = Qel::Core::zuAdopt(type->createInstance());
        if (made && holdsReferences(made)) {
            const std::string record = bytesOfRecord(made);
            const std::string everyNull = withFirstRootReferencesNull(record, Nulled::kEvery);
            if (!everyNull.empty()) seeds.push_back({"zub", name + "_null_references.zub", everyNull});
            const std::string allButNeeded = withFirstRootReferencesNull(record, Nulled::kAllButNeeded);
            if (!allButNeeded.empty() && allButNeeded != everyNull && allButNeeded != record)
                seeds.push_back({"zub", name + "_null_optional_references.zub", allButNeeded});
        }
        // The record as the class makes it with its signed numbers and enums
        // at -1.
        zuSmartPointer<zuObject> negative = Qel::Core::zuAdopt(type->createInstance());
        if (negative && setSignedNumbersToMinusOne(negative)) {
            const std::string atMinusOne = bytesOfRecord(negative);
            if (!atMinusOne.empty()) seeds.push_back({"zub", name + "_at_minus_one.zub", atMinusOne});
        }
    }
    return seeds;
}

} // namespace vfuzz
