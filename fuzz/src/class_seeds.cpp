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

std::string bytesOfRecord(zuObject* object)
{
    zuSmartPointer<Qel::Core::zuZUBFile> file = Qel::Core::zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    file->addObject(object);
    std::string bytes;
    if (file->writeToMemory(bytes) != 1) bytes.clear();
    return bytes;
}

// The number of `bytes` bytes at `at` of the record's first root once the
// file is read within the fuzz load's bound; false when it is refused.
bool readBack(const std::string& file, const zuMetaField* field, size_t offset, size_t bytes, uint64_t& value)
{
    Qel::Core::zuLoadContext load(kLoadBoundBytes, "the fuzz load's bound");
    const Qel::Core::zuLoadContext::Use counting(&load);
    zuSmartPointer<Qel::Core::zuZUBFile> read = Qel::Core::zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    if (read->readFromMemory(file.data(), file.size(), nullptr, &load) != 1 || read->getRootCount() != 1)
        return false;
    const void* slot = field->getValueAddress(read->getRoot(0));
    const unsigned char* at = field->getKind() == zuFieldKind::MemoryRef
                                  ? static_cast<const Qel::Core::zuMemoryRef<unsigned char>*>(slot)->_data
                                  : static_cast<const unsigned char*>(slot);
    if (!at) return false;
    value = 0;
    std::memcpy(&value, at + offset, bytes);
    return true;
}

// Sets the number at `at` to the largest of the number's top value and its
// powers of two that the class keeps through a read; it keeps its value
// when none above it is kept.
void raiseToLargestKept(zuObject* object, const zuMetaField* field, unsigned char* at, size_t offset,
                        size_t bytes, bool isSigned)
{
    uint64_t original = 0;
    std::memcpy(&original, at, bytes);
    const int bits = int(8 * bytes) - (isSigned ? 1 : 0);
    std::vector<uint64_t> ladder{bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1};
    for (int k = bits - 1; k >= 0; --k) ladder.push_back(uint64_t(1) << k);
    for (uint64_t candidate : ladder) {
        if (candidate <= original) break;
        std::memcpy(at, &candidate, bytes);
        uint64_t kept = 0;
        if (readBack(bytesOfRecord(object), field, offset, bytes, kept) && kept == candidate) return;
    }
    std::memcpy(at, &original, bytes);
}

void raiseFields(zuObject* object)
{
    for (const zuSmartPointer<zuMetaField>& field : object->getType()->getMetaFields()) {
        if (!field->isPersistent()) continue;
        bool isSigned = false;
        void* slot = field->getValueAddress(object);
        if (const size_t bytes = wholeNumberBytes(field->getKind(), isSigned)) {
            raiseToLargestKept(object, field, static_cast<unsigned char*>(slot), 0, bytes, isSigned);
        } else if (field->getKind() == zuFieldKind::MemoryRef) {
            auto* block = static_cast<Qel::Core::zuMemoryRef<unsigned char>*>(slot);
            const size_t bytes = field->getElementSize();
            if (!block->_data || (bytes != 1 && bytes != 2 && bytes != 4)) continue;
            for (int i = 0; i < block->_count && i < kBlockNumbersTried; ++i)
                raiseToLargestKept(object, field, block->_data + size_t(i) * bytes, size_t(i) * bytes, bytes,
                                   false);
        }
    }
}

} // namespace

std::vector<WalkSeed> classSeeds()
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
        if (!type || type->isAbstract() || !type->getVTablePointer() || !named.insert(type->getName()).second)
            continue;
        zuSmartPointer<zuObject> object = Qel::Core::zuAdopt(type->createInstance());
        if (!object) continue;
        // The elements a list makes for itself are its content, not its
        // fields: the seed holds none, so that its fields are a few bytes of
        // a small file (a histogram's 65,536 cells made a seed of 263 KB in
        // which a mutation seldom met them), and the read hook builds what
        // they size.
        if (auto* list = Qel::Core::zuDataList::dynamicCast(object)) list->removeAll();
        raiseFields(object);
        std::string bytes = bytesOfRecord(object);
        if (!bytes.empty()) seeds.push_back({"zub", std::string("class_") + type->getName() + ".zub", bytes});
    }
    return seeds;
}

} // namespace vfuzz
