// ZUB files put together by the block copier: the same bytes as a write in
// one go, whatever the step; blocks changed after the write are refused,
// whether before or after their bytes were copied; blocks of owners that do
// not count their changes are written with the rest; the blocks' owners
// live until the copier lets them go.
#include "test_classes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zucore/zuZUBBlockCopier.h>

using namespace Qel::Core;
using namespace tc;

namespace {

// Objects with blocks below, at and well above the size the copier takes,
// an empty one, and a list (a content record) between them.
struct BlockCopierScene {
    static constexpr int32_t kCounts[] = {0, 100, int32_t(zuZUBBlockCopier::kSmallestListedBlock / 4),
                                          (1 << 18) + 3, 5000};
    std::vector<zuSmartPointer<tcAllKinds>> owners;
    zuSmartPointer<tcNode> tree = tcNode::_instantiateRef();
    zuSmartPointer<zuZUBFile> file = zuAdopt(zuZUBFile::_instantiate());

    explicit BlockCopierScene(zuMemoryPool* pool = nullptr, bool countingChanges = true)
    {
        // Only the classes used here: other tests count on registering the rest themselves.
        for (zuVoidFn f : {&tcNode::zezRegister, &tcNodeList::zezRegister, &tcLight::zezRegister,
                           &tcAllKinds::zezRegister})
            f();
        zuSmartPointer<tcNode> light = tcLight::_instantiateRef();
        tree->addChild(light);
        for (int32_t count : kCounts) {
            zuSmartPointer<tcAllKinds> a = zuAdopt(tcAllKinds::_instantiateFromPool(pool));
            a->_text = "owner";
            a->_node = tree;
            a->_countsBlockChanges = countingChanges;
            if (count > 0) {
                const size_t bytes = size_t(count) * sizeof(int32_t);
                a->_block._data = static_cast<int32_t*>(zuMemoryPool::resolve(pool)->allocate(bytes));
                a->_block._count = count;
                for (int32_t i = 0; i < count; ++i) a->_block._data[i] = i * 31 + count;
            }
            owners.push_back(a);
            file->addObject(a);
        }
        file->addObject(tree);
    }

    std::string wholeFile()
    {
        std::string bytes;
        EXPECT_EQ(file->writeToMemory(bytes), 1);
        return bytes;
    }
};

// Appends the whole file in steps of `step` bytes, summing between steps.
bool copyInSteps(zuZUBBlockCopier& copier, std::string& body, size_t step)
{
    while (!copier.isDone()) {
        if (!copier.appendNext(body, step)) return false;
        copier.sumAppended(body);
    }
    copier.seal(body);
    return true;
}

struct BlockCopierStep {
    const char* name;
    size_t bytes;
};

void PrintTo(const BlockCopierStep& c, std::ostream* os) { *os << c.name; }

class ZubBlockCopierSteps : public ::testing::TestWithParam<BlockCopierStep> {};

TEST_P(ZubBlockCopierSteps, GiveTheBytesOfAWriteInOneGo)
{
    BlockCopierScene scene;
    const std::string whole = scene.wholeFile();
    zuZUBBlockCopier copier;
    ASSERT_EQ(scene.file->writeUnsealedToMemory(copier), 1);
    EXPECT_EQ(copier.getFileBytes() + sizeof(uint32_t), whole.size());
    EXPECT_LT(copier.written().size(), whole.size() / 8) << "the large blocks are left to the copier";
    std::string body;
    ASSERT_TRUE(copyInSteps(copier, body, GetParam().bytes));
    EXPECT_TRUE(body == whole);

    zuSmartPointer<zuZUBFile> back = zuAdopt(zuZUBFile::_instantiate());
    ASSERT_EQ(back->readFromMemory(body.data(), body.size()), 1) << back->getLastError();
    const tcAllKinds* largest = scene.owners[3];
    int found = 0;
    for (int r = 0; r < back->getRootCount(); ++r)
        if (auto* read = tcAllKinds::dynamicCast(back->getRoot(r));
            read && read->_block._count == largest->_block._count) {
            ++found;
            EXPECT_EQ(std::memcmp(read->_block._data, largest->_block._data, size_t(read->_block._count) * 4),
                      0);
        }
    EXPECT_EQ(found, 1);
}

INSTANTIATE_TEST_SUITE_P(Zub, ZubBlockCopierSteps,
                         ::testing::Values(BlockCopierStep{"OneByte", 1}, BlockCopierStep{"OddBytes", 4099},
                                           BlockCopierStep{"AMegabyte", size_t(1) << 20},
                                           BlockCopierStep{"Everything", ~size_t(0)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZubBlockCopier, WritingWithACopierAgainStartsAfresh)
{
    BlockCopierScene scene;
    zuZUBBlockCopier copier;
    std::string first;
    ASSERT_EQ(scene.file->writeUnsealedToMemory(copier), 1);
    ASSERT_TRUE(copier.appendNext(first, 1000));
    ASSERT_EQ(scene.file->writeUnsealedToMemory(copier), 1);
    std::string body;
    ASSERT_TRUE(copyInSteps(copier, body, 777777));
    EXPECT_TRUE(body == scene.wholeFile());
}

// Changes the large block of an owner after the write listed it.
struct BlockChange {
    const char* name;
    void (*change)(tcAllKinds*);
};

void PrintTo(const BlockChange& c, std::ostream* os) { *os << c.name; }

class ZubBlockCopierChanges : public ::testing::TestWithParam<BlockChange> {};

TEST_P(ZubBlockCopierChanges, RefuseABlockChangedAfterTheWrite)
{
    BlockCopierScene scene;
    zuZUBBlockCopier copier;
    ASSERT_EQ(scene.file->writeUnsealedToMemory(copier), 1);
    std::string body;
    ASSERT_TRUE(copier.appendNext(body, 10)); // a step before the change
    GetParam().change(scene.owners[3]);
    bool refused = false;
    while (!copier.isDone() && !refused) refused = !copier.appendNext(body, 64 << 10);
    EXPECT_TRUE(refused);
    const size_t appended = body.size();
    EXPECT_FALSE(copier.appendNext(body, 64 << 10)) << "refused for good";
    EXPECT_EQ(body.size(), appended);
    EXPECT_LT(appended, scene.wholeFile().size());
}

INSTANTIATE_TEST_SUITE_P(
    Zub, ZubBlockCopierChanges,
    ::testing::Values(BlockChange{"Replaced",
                                  [](tcAllKinds* a) {
                                      const size_t bytes = size_t(a->_block._count) * sizeof(int32_t);
                                      auto* fresh = static_cast<int32_t*>(
                                          zuMemoryPool::getCurrentPool()->allocateZeroed(bytes));
                                      zuMemoryPool::poolOf(a->_block._data)->free(a->_block._data);
                                      a->_block._data = fresh;
                                  }},
                      BlockChange{"Shortened", [](tcAllKinds* a) { a->_block._count -= 1; }},
                      BlockChange{"EditedInPlace",
                                  [](tcAllKinds* a) {
                                      a->_block._data[a->_block._count - 1] += 1;
                                      ++a->_blockChanges;
                                  }},
                      BlockChange{"Freed", [](tcAllKinds* a) { tcAllKinds::k_block->destroyValue(a); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A host edits blocks whose bytes were all copied already, one step before
// the last: the file would mix the old bytes of those blocks with the
// rest, so the last step refuses it.
struct CopiedBlockEdit {
    const char* name;
    std::vector<size_t> owners;
};

void PrintTo(const CopiedBlockEdit& c, std::ostream* os) { *os << c.name; }

class ZubBlockCopierCopiedEdits : public ::testing::TestWithParam<CopiedBlockEdit> {};

TEST_P(ZubBlockCopierCopiedEdits, RefuseTheFileAtTheLastStep)
{
    BlockCopierScene scene;
    const size_t unsealed = scene.wholeFile().size() - sizeof(uint32_t);
    constexpr size_t kLeftForTheLastStep = 5; // in the roots, after every block
    zuZUBBlockCopier copier;
    ASSERT_EQ(scene.file->writeUnsealedToMemory(copier), 1);
    std::string body;
    ASSERT_TRUE(copier.appendNext(body, unsealed - kLeftForTheLastStep));
    ASSERT_FALSE(copier.isDone());
    for (size_t k : GetParam().owners) {
        tcAllKinds* a = scene.owners[k];
        a->_block._data[0] ^= 1;
        ++a->_blockChanges;
    }
    EXPECT_FALSE(copier.appendNext(body, kLeftForTheLastStep));
    EXPECT_FALSE(copier.appendNext(body, 1)) << "refused for good";
}

INSTANTIATE_TEST_SUITE_P(Zub, ZubBlockCopierCopiedEdits,
                         ::testing::Values(CopiedBlockEdit{"TheSmallestListedBlock", {2}},
                                           CopiedBlockEdit{"TheLargestBlock", {3}},
                                           CopiedBlockEdit{"TwoBlocks", {3, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZubBlockCopier, BlocksOfOwnersThatDoNotCountChangesAreWrittenWithTheRest)
{
    BlockCopierScene scene(nullptr, false);
    const std::string whole = scene.wholeFile();
    zuZUBBlockCopier copier;
    ASSERT_EQ(scene.file->writeUnsealedToMemory(copier), 1);
    EXPECT_EQ(copier.getListedBytes(), 0u);
    EXPECT_EQ(copier.written().size() + sizeof(uint32_t), whole.size());
    std::string body;
    ASSERT_TRUE(copyInSteps(copier, body, 4099));
    EXPECT_TRUE(body == whole);
}

TEST(ZubBlockCopier, BlockOwnersLiveUntilTheCopierLetsThemGo)
{
    zuMemoryPool pool("zub-block-copier");
    std::string whole, body;
    zuZUBBlockCopier copier;
    {
        BlockCopierScene scene(&pool);
        whole = scene.wholeFile();
        ASSERT_EQ(scene.file->writeUnsealedToMemory(copier), 1);
    }
    // Everyone else let the owners go: the copier still reads their blocks.
    EXPECT_GT(pool.getAllocationCount(), 0u);
    ASSERT_TRUE(copyInSteps(copier, body, 100000));
    EXPECT_TRUE(body == whole);
    copier.release();
    EXPECT_EQ(pool.getAllocationCount(), 0u);
    EXPECT_EQ(pool.getAllocatedBytes(), 0u);
}

} // namespace

// A bound on the file's bytes, relative to what measureUnsealedMemory counts.
struct BoundedWrite {
    const char* name;
    long boundPastMeasure; // the bound minus the measure
    bool written;
};

void PrintTo(const BoundedWrite& c, std::ostream* os) { *os << c.name; }

class ZubBoundedWrites : public ::testing::TestWithParam<BoundedWrite> {};

// The bounded write numbers the objects once and tells the same measure as
// measureUnsealedMemory: within the bound it gives the bytes of a write in
// one go; past it nothing is written and the copier holds no block.
TEST_P(ZubBoundedWrites, WriteWithinTheBoundAndTellTheMeasure)
{
    const BoundedWrite& c = GetParam();
    BlockCopierScene scene;
    const std::string whole = scene.wholeFile();
    const size_t measure = scene.file->measureUnsealedMemory();
    ASSERT_GT(measure, 0u);
    const size_t bound = c.boundPastMeasure < -long(measure) ? 0 : size_t(long(measure) + c.boundPastMeasure);
    const int ownerCount = scene.owners[3]->getRefCount();
    zuZUBBlockCopier copier;
    size_t measured = 1;
    const int answer = scene.file->writeUnsealedToMemory(copier, bound, measured);
    EXPECT_EQ(measured, measure);
    EXPECT_EQ(answer, c.written ? 1 : 0);
    if (!c.written) {
        EXPECT_EQ(copier.getFileBytes(), 0u);
        EXPECT_EQ(scene.owners[3]->getRefCount(), ownerCount) << "no owner is held for a file not written";
        return;
    }
    std::string body;
    ASSERT_TRUE(copyInSteps(copier, body, 4099));
    EXPECT_TRUE(body == whole);
}

INSTANTIATE_TEST_SUITE_P(Zub, ZubBoundedWrites,
                         ::testing::Values(BoundedWrite{"WellWithin", 1 << 20, true},
                                           BoundedWrite{"AtTheMeasure", 0, true},
                                           BoundedWrite{"AByteShort", -1, false},
                                           BoundedWrite{"NoBytesAtAll", -(long(1) << 40), false}),
                         [](const auto& info) { return std::string(info.param.name); });
