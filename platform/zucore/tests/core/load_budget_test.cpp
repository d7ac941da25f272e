// One budget per load: parts counted by their weight, the first count past
// the bound refused and every one after it, the refusal telling the counts
// and the setting; a ZUB file read within a budget counts its objects, its
// memory blocks and the places of its shared objects, and a file beyond it
// is refused before its objects are made, or let go.
#include "test_classes.h"

#include <zucore/zuFiles.h>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuVertexArray.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace Qel::Core;
using namespace tc;

namespace {

constexpr uint64_t kMiB = zuLoadBudget::kBytesPerMiB;

bool mentions(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(LoadBudget, CountsEachPartByItsWeightAndRefusesFromTheFirstCountPastTheBound)
{
    zuLoadBudget budget(10 * zuLoadBudget::kBytesPer[zuLoadBudget::kDocumentElements], "the setting x");
    EXPECT_TRUE(budget.take(zuLoadBudget::kDocumentElements, 10));
    EXPECT_EQ(budget.takenBytes(), budget.mostBytes());
    EXPECT_FALSE(budget.wouldFit(zuLoadBudget::kPixelBytes, 1));
    EXPECT_TRUE(budget.wouldFit(zuLoadBudget::kPixelBytes, 0));
    EXPECT_FALSE(budget.refused()) << "asking whether it fits counts nothing";
    EXPECT_FALSE(budget.take(zuLoadBudget::kPixelBytes, 1));
    EXPECT_TRUE(budget.refused());
    // What the load lets go of does not take the refusal back.
    budget.giveBack(zuLoadBudget::kDocumentElements, 10);
    EXPECT_FALSE(budget.take(zuLoadBudget::kPlaces, 0));
    EXPECT_EQ(budget.count(zuLoadBudget::kDocumentElements), 0u);
}

TEST(LoadBudget, CountsSaturateInsteadOfWrapping)
{
    zuLoadBudget budget(kMiB);
    EXPECT_FALSE(budget.take(zuLoadBudget::kPlaces, UINT64_MAX / 2));
    EXPECT_EQ(budget.takenBytes(), UINT64_MAX) << "the weighted count saturates";
    EXPECT_FALSE(budget.take(zuLoadBudget::kPlaces, UINT64_MAX));
    EXPECT_EQ(budget.count(zuLoadBudget::kPlaces), UINT64_MAX);
    budget.giveBack(zuLoadBudget::kPlaces, UINT64_MAX);
    EXPECT_EQ(budget.count(zuLoadBudget::kPlaces), 0u);
}

TEST(LoadBudget, TheRefusalTellsTheBoundTheSettingAndTheCountsWhenItStopped)
{
    zuLoadBudget budget(kMiB, "the importer setting maxModelMiB");
    EXPECT_EQ(budget.countedText(), "nothing");
    EXPECT_TRUE(budget.take(zuLoadBudget::kDocumentElements, 1000));
    EXPECT_TRUE(budget.take(zuLoadBudget::kGeometryBytes, 100));
    EXPECT_FALSE(budget.take(zuLoadBudget::kPixelBytes, kMiB));
    budget.giveBack(zuLoadBudget::kDocumentElements, 1000);
    EXPECT_EQ(
        budget.refusalText(),
        "more than 1 MiB, the most one load may take (the importer setting maxModelMiB); counted when it "
        "stopped: 1,000 document elements, 1 KiB of vertices, indices and other lists, 1 MiB of image "
        "pixels");
}

TEST(LoadBudget, APartsCapRefusesWithinTheBoundAndTheRefusalNamesItsSetting)
{
    zuLoadBudget budget(8 * kMiB, "the importer setting maxModelMiB");
    budget.setPartCap(zuLoadBudget::kPixelBytes, 2 * kMiB, "the importer setting maxTextureMiB");
    EXPECT_TRUE(budget.take(zuLoadBudget::kGeometryBytes, 4 * kMiB)) << "other parts only count to the bound";
    EXPECT_TRUE(budget.take(zuLoadBudget::kPixelBytes, kMiB));
    EXPECT_TRUE(budget.wouldFitPartCap(zuLoadBudget::kPixelBytes, kMiB));
    EXPECT_FALSE(budget.wouldFitPartCap(zuLoadBudget::kPixelBytes, kMiB + 1));
    EXPECT_FALSE(budget.wouldFit(zuLoadBudget::kPixelBytes, kMiB + 1));
    EXPECT_TRUE(budget.wouldFit(zuLoadBudget::kGeometryBytes, 2 * kMiB));
    EXPECT_FALSE(budget.refused()) << "asking refuses nothing";
    EXPECT_FALSE(budget.take(zuLoadBudget::kPixelBytes, kMiB + 1));
    EXPECT_TRUE(budget.refused());
    EXPECT_FALSE(budget.take(zuLoadBudget::kGeometryBytes, 1))
        << "one rule: every count after a refusal is refused";
    EXPECT_EQ(
        budget.refusalText(),
        "more than 2 MiB of image pixels, the most one load may take of them (the importer setting "
        "maxTextureMiB); counted when it stopped: 4 MiB of vertices, indices and other lists, 2 MiB of image "
        "pixels");
}

// A step the load can do without: a count past the bound or a part's cap
// refuses the step alone, with the refusal's words; what the step counted
// is given back when it ends unless kept, and the load goes on.
TEST(LoadBudget, AStepTheLoadCanDoWithoutIsRefusedAloneAndGivesBackWhatItCounted)
{
    zuLoadBudget budget(4 * kMiB, "the setting x");
    budget.setPartCap(zuLoadBudget::kPixelBytes, 3 * kMiB, "the setting p");
    const zuLoadBudget::Use use(&budget);
    ASSERT_TRUE(budget.take(zuLoadBudget::kGeometryBytes, kMiB));
    {
        zuLoadBudget::Optional step(&budget);
        EXPECT_TRUE(budget.take(zuLoadBudget::kPixelBytes, 2 * kMiB));
        zuLoadBudget::Working working;
        EXPECT_FALSE(working.take(2 * kMiB)) << "past the bound";
        EXPECT_TRUE(step.refused());
        EXPECT_TRUE(zuLoadBudget::currentRefused()) << "the step's decoders stop";
        EXPECT_TRUE(
            mentions(step.whyRefused(), "more than 4 MiB, the most one load may take (the setting x)"))
            << step.whyRefused();
        EXPECT_EQ(zuLoadBudget::currentRefusalText(), step.whyRefused());
        EXPECT_FALSE(budget.take(zuLoadBudget::kPixelBytes, 1)) << "the step stays refused";
    }
    EXPECT_FALSE(budget.refused());
    EXPECT_FALSE(zuLoadBudget::currentRefused());
    EXPECT_EQ(budget.count(zuLoadBudget::kPixelBytes), 0u);
    EXPECT_EQ(budget.count(zuLoadBudget::kWorkingBytes), 0u);
    EXPECT_EQ(budget.takenBytes(), kMiB);
    {
        zuLoadBudget::Optional step(&budget);
        EXPECT_FALSE(budget.take(zuLoadBudget::kPixelBytes, 3 * kMiB + 1));
        EXPECT_TRUE(mentions(step.whyRefused(), "the most one load may take of them (the setting p)"))
            << step.whyRefused();
    }
    {
        zuLoadBudget::Optional step(&budget);
        EXPECT_TRUE(budget.take(zuLoadBudget::kPixelBytes, 2 * kMiB));
        step.keep();
    }
    EXPECT_EQ(budget.count(zuLoadBudget::kPixelBytes), 2 * kMiB) << "kept";
    EXPECT_FALSE(budget.take(zuLoadBudget::kPixelBytes, 2 * kMiB)) << "outside a step, the load is refused";
    EXPECT_TRUE(budget.refused());
}

TEST(LoadBudget, ABudgetIsInUseOnItsThreadWhileItsUseLasts)
{
    EXPECT_EQ(zuLoadBudget::current(), nullptr);
    EXPECT_TRUE(zuLoadBudget::takeFromCurrent(zuLoadBudget::kPixelBytes, UINT64_MAX))
        << "no budget, no bound";
    zuLoadBudget outer(kMiB), inner(0);
    {
        zuLoadBudget::Use useOuter(&outer);
        {
            zuLoadBudget::Use useInner(&inner);
            EXPECT_EQ(zuLoadBudget::current(), &inner);
            EXPECT_FALSE(zuLoadBudget::takeFromCurrent(zuLoadBudget::kPlaces, 1));
            EXPECT_TRUE(inner.refused());
        }
        EXPECT_EQ(zuLoadBudget::current(), &outer);
        EXPECT_FALSE(outer.refused());
        EXPECT_TRUE(zuLoadBudget::takeFromCurrent(zuLoadBudget::kPlaces, 1));
    }
    EXPECT_EQ(zuLoadBudget::current(), nullptr);
    EXPECT_EQ(outer.count(zuLoadBudget::kPlaces), 1u);
}

// ---- ZUB files read within a budget ---------------------------------------------------------------

std::string bytesOfRoot(zuObject* root)
{
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiate());
    f->addObject(root);
    std::string bytes;
    EXPECT_EQ(f->writeToMemory(bytes), 1);
    return bytes;
}

// `depth` nodes, each holding the next twice in its child list: a few
// objects, 2^depth places.
std::string doublingChain(int depth)
{
    zuSmartPointer<tcNode> top = tcNode::_instantiateRef();
    tcNode* at = top;
    for (int i = 1; i < depth; ++i) {
        zuSmartPointer<tcNode> next = tcNode::_instantiateRef();
        at->addChild(next);
        at->addChild(next);
        at = next;
    }
    return bytesOfRoot(top);
}

std::string flatNodes(int count)
{
    zuSmartPointer<tcNode> top = tcNode::_instantiateRef();
    for (int i = 0; i < count; ++i) top->addChild(zuSmartPointer<tcNode>(tcNode::_instantiateRef()));
    return bytesOfRoot(top);
}

std::string memoryBlock(int values)
{
    zuSmartPointer<tcAllKinds> holder = tcAllKinds::_instantiateRef();
    holder->_block._data = static_cast<int32_t*>(
        zuMemoryPool::getCurrentPool()->allocateZeroed(size_t(values) * sizeof(int32_t)));
    holder->_block._count = values;
    return bytesOfRoot(holder);
}

struct BudgetedRead {
    const char* name;
    std::string (*bytes)();
    zuLoadBudget::Part part; // the part that passes 1 MiB
};
void PrintTo(const BudgetedRead& c, std::ostream* os) { *os << c.name; }

class ZubWithinABudget : public ::testing::TestWithParam<BudgetedRead> {};

TEST_P(ZubWithinABudget, AFileBeyondItIsRefusedNamingTheSettingAndGivesBackWhatItTook)
{
    registerTestClasses();
    const std::string bytes = GetParam().bytes();
    // Without a budget, and within a large one, the file reads.
    zuSmartPointer<zuZUBFile> plain = zuAdopt(zuZUBFile::_instantiate());
    ASSERT_EQ(plain->readFromMemory(bytes.data(), bytes.size()), 1) << plain->getLastError();
    zuLoadBudget large(64 * kMiB);
    {
        zuLoadBudget::Use counting(&large);
        zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiate());
        ASSERT_EQ(f->readFromMemory(bytes.data(), bytes.size()), 1) << f->getLastError();
    }
    EXPECT_GT(large.count(GetParam().part), 0u);

    zuLoadBudget small(kMiB, "the setting maxModelMiB");
    zuLoadBudget::Use counting(&small);
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiate());
    EXPECT_EQ(f->readFromMemory(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(f->getRootCount(), 0);
    const std::string error = f->getLastError();
    EXPECT_TRUE(mentions(error, "reading it would take more than 1 MiB")) << error;
    EXPECT_TRUE(mentions(error, "(the setting maxModelMiB)")) << error;
    EXPECT_TRUE(small.refused());
    for (int part = 0; part < zuLoadBudget::kPartCount; ++part)
        EXPECT_EQ(small.count(zuLoadBudget::Part(part)), 0u) << "part " << part;
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ZubWithinABudget,
    ::testing::Values(
        BudgetedRead{"places_of_a_doubling_chain", [] { return doublingChain(20); }, zuLoadBudget::kPlaces},
        BudgetedRead{"objects", [] { return flatNodes(3000); }, zuLoadBudget::kSceneObjects},
        BudgetedRead{"memory_blocks", [] { return memoryBlock(300000); }, zuLoadBudget::kGeometryBytes}),
    [](const auto& info) { return std::string(info.param.name); });

// A read that no load has put within a budget is held to the bound of
// reads once a program sets it: each read counts against a budget of its
// own, and one beyond it fails naming the setting.
TEST(ZubWithinABudget, AReadOutsideALoadIsHeldToTheBoundOfReads)
{
    registerTestClasses();
    const std::string chain = doublingChain(20), small = flatNodes(10);
    struct BoundOfReads {
        BoundOfReads() { zuLoadBudget::setBoundOfReads(kMiB, "the setting maxModelMiB of the run"); }
        ~BoundOfReads() { zuLoadBudget::setBoundOfReads(0, {}); }
    };
    {
        const BoundOfReads bound;
        for (int twice = 0; twice < 2; ++twice) {
            zuSmartPointer<zuZUBFile> within = zuAdopt(zuZUBFile::_instantiate());
            EXPECT_EQ(within->readFromMemory(small.data(), small.size()), 1) << within->getLastError();
        }
        zuSmartPointer<zuZUBFile> beyond = zuAdopt(zuZUBFile::_instantiate());
        EXPECT_EQ(beyond->readFromMemory(chain.data(), chain.size()), 0);
        const std::string error = beyond->getLastError();
        EXPECT_TRUE(mentions(error, "(the setting maxModelMiB of the run)")) << error;
        EXPECT_EQ(zuLoadBudget::current(), nullptr);
    }
    zuSmartPointer<zuZUBFile> unbound = zuAdopt(zuZUBFile::_instantiate());
    EXPECT_EQ(unbound->readFromMemory(chain.data(), chain.size()), 1) << unbound->getLastError();
}

// A file of `bytes` bytes in a folder of its own, removed with it.
struct FileOfBytes {
    explicit FileOfBytes(uint64_t bytes)
    {
        folder = std::filesystem::temp_directory_path() / ("zub-room-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "level.zub").string();
        std::ofstream(path, std::ios::binary) << std::string(size_t(bytes), 'x');
    }
    ~FileOfBytes() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    std::string path;
};

// The bytes of a file are held while its objects are read from them: a file
// the load has no room left for is refused from its size, before a byte of
// it is read, and the load stops there; within the room it is read (here
// found damaged), and what it held is given back.
TEST(ZubWithinABudget, AFileTheLoadHasNoRoomLeftForIsRefusedBeforeItIsRead)
{
    registerTestClasses();
    const FileOfBytes file(3 * kMiB);
    zuLoadContext load(4 * kMiB, "the setting s");
    {
        zuSmartPointer<zuZUBFile> within = zuAdopt(zuZUBFile::_instantiate());
        EXPECT_EQ(within->read(file.path.c_str(), nullptr, &load), 0);
        EXPECT_FALSE(mentions(within->getLastError(), "would take")) << within->getLastError();
        EXPECT_FALSE(load.budget().refused());
        EXPECT_EQ(load.budget().takenBytes(), 0u);
    }
    ASSERT_TRUE(load.budget().take(zuLoadBudget::kGeometryBytes, 2 * kMiB));
    zuSmartPointer<zuZUBFile> beyond = zuAdopt(zuZUBFile::_instantiate());
    EXPECT_EQ(beyond->read(file.path.c_str(), nullptr, &load), 0);
    const std::string error = beyond->getLastError();
    EXPECT_TRUE(
        mentions(error, "reading it would take more than 4 MiB, the most one load may take (the setting s)"))
        << error;
    EXPECT_TRUE(load.budget().refused());
}

// The one reader of a model's files looks at the cancel of the load in use
// as it reads, by pieces of a MiB.
TEST(ZubWithinABudget, ALongReadEndsAtTheLoadsCancel)
{
    const FileOfBytes file(3 * kMiB);
    std::atomic<bool> cancel{true};
    zuLoadContext load(zuLoadContext::kUnbounded, "no setting");
    load.setCancelFlag(&cancel);
    const zuLoadContext::Use use(&load);
    std::string bytes, why;
    EXPECT_FALSE(zuReadWholeFile(file.path.c_str(), bytes, &why));
    EXPECT_EQ(why, "the load was canceled");
    EXPECT_TRUE(bytes.empty());
    cancel = false;
    EXPECT_TRUE(zuReadWholeFile(file.path.c_str(), bytes, &why)) << why;
    EXPECT_EQ(bytes.size(), 3 * kMiB);
}

TEST(ZubWithinABudget, PlacesCountEachSharedObjectAtEveryPlaceOnce)
{
    registerTestClasses();
    // A top node holding a middle node twice, which holds a leaf three
    // times; each node with its child list: the top and its list, twice the
    // middle and its list, six times the leaf and its list.
    zuSmartPointer<tcNode> top = tcNode::_instantiateRef(), middle = tcNode::_instantiateRef(),
                           leaf = tcNode::_instantiateRef();
    top->addChild(middle);
    top->addChild(middle);
    for (int i = 0; i < 3; ++i) middle->addChild(leaf);
    const std::string bytes = bytesOfRoot(top);
    zuLoadBudget budget(64 * kMiB);
    zuLoadBudget::Use counting(&budget);
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiate());
    ASSERT_EQ(f->readFromMemory(bytes.data(), bytes.size()), 1) << f->getLastError();
    EXPECT_EQ(budget.count(zuLoadBudget::kSceneObjects), 6u);
    EXPECT_EQ(budget.count(zuLoadBudget::kPlaces), 2u + 2 * 2 + 6 * 2);
}

} // namespace

// ---- growth the budget refuses ---------------------------------------------------------------------

namespace {

// What the core's containers would grow by beyond a budget of 1 KiB: each
// is refused where it is counted, and the container stays as it was.
struct RefusedGrowth {
    const char* name;
    bool (*grow)(); // answers whether the container kept its old size
};
void PrintTo(const RefusedGrowth& c, std::ostream* os) { *os << c.name; }

class GrowthBeyondTheBudget : public ::testing::TestWithParam<RefusedGrowth> {};

TEST_P(GrowthBeyondTheBudget, IsNotTakenAndTheContainerStaysAsItWas)
{
    zuLoadBudget budget(1024, "the setting maxModelMiB");
    zuLoadBudget::Use counting(&budget);
    EXPECT_TRUE(GetParam().grow());
    EXPECT_TRUE(budget.refused());
}

INSTANTIATE_TEST_SUITE_P(
    Containers, GrowthBeyondTheBudget,
    ::testing::Values(
        RefusedGrowth{"data_list",
                      [] {
                          zuSmartPointer<zuIntList> l = zuIntList::_instantiateRef();
                          l->append(5);
                          return !l->setCount(1 << 20) && l->getCount() == 1 &&
                                 l->getCapacity() < (1 << 20) && l->get(0) == 5;
                      }},
        RefusedGrowth{"object_list",
                      [] {
                          zuSmartPointer<zuObjectList> l = zuObjectList::_instantiateRef();
                          return !l->setCount(1 << 20) && l->getCount() == 0 && l->getCapacity() < (1 << 20);
                      }},
        RefusedGrowth{"compound_list",
                      [] {
                          zuSmartPointer<zuStringObjList> l = zuStringObjList::_instantiateRef();
                          return !l->setCount(1 << 20) && l->getCount() == 0 &&
                                 l->append(zuStringObj("x")) < 0 && l->getCount() == 0;
                      }},
        // A copy, an insertion in order and a write by index
        // past a refused growth: nothing is written beyond the
        // count (before, a data list's copy wrote the source's
        // elements into the room it did not get).
        RefusedGrowth{"data_list_copy",
                      [] {
                          zuSmartPointer<zuIntList> source;
                          {
                              const zuLoadBudget::Use outside(nullptr);
                              source = zuIntList::_instantiateRef();
                              if (!source->setCount(1 << 16)) return false;
                          }
                          zuSmartPointer<zuIntList> copy = zuIntList::_instantiateRef();
                          copy->copyFrom(source);
                          copy->set(5, 7);
                          return copy->getCount() == 0 && copy->sortedInsert(3) == -1;
                      }},
        RefusedGrowth{"object_list_copy",
                      [] {
                          zuSmartPointer<zuObjectList> source;
                          {
                              const zuLoadBudget::Use outside(nullptr);
                              source = zuObjectList::_instantiateRef();
                              for (int i = 0; i < 1024; ++i) source->append(source);
                          }
                          zuSmartPointer<zuObjectList> copy = zuObjectList::_instantiateRef();
                          copy->copyFrom(source);
                          const bool empty = copy->getCount() == 0 && !copy->concatenate(source);
                          const zuLoadBudget::Use outside(nullptr);
                          source->removeAll(); // the source held itself
                          return empty && copy->getCount() == 0;
                      }},
        RefusedGrowth{"compound_list_copy",
                      [] {
                          zuSmartPointer<zuStringObjList> source;
                          {
                              const zuLoadBudget::Use outside(nullptr);
                              source = zuStringObjList::_instantiateRef();
                              if (!source->setCount(1 << 12)) return false;
                          }
                          zuSmartPointer<zuStringObjList> copy = zuStringObjList::_instantiateRef();
                          copy->copyFrom(source);
                          return copy->getCount() == 0;
                      }},
        RefusedGrowth{"vertex_array",
                      [] {
                          zuSmartPointer<Qel::Gfx::zuVertexArray> a =
                              Qel::Gfx::zuVertexArray::_instantiateRef();
                          const bool grown = a->configure(Qel::Gfx::zuVertexFormat::kPosition, 1 << 20);
                          return !grown && a->getVertexCount() == 0;
                      }},
        RefusedGrowth{"index_array",
                      [] {
                          zuSmartPointer<Qel::Gfx::zuIndexArray> a =
                              Qel::Gfx::zuIndexArray::_instantiateRef();
                          const bool grown = a->configure(1 << 20, Qel::Gfx::zuIndexArray::k32Bit);
                          return !grown && a->getCount() == 0;
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// `count` lists whose read hook sizes each to `cells` elements, in one list.
std::string listsGrownOnRead(int count, uint32_t cells)
{
    zuSmartPointer<zuObjectList> all = zuObjectList::_instantiateRef();
    for (int i = 0; i < count; ++i) {
        zuSmartPointer<tcGrownOnRead> l = tcGrownOnRead::_instantiateRef();
        l->_cells = cells;
        all->append(l);
    }
    return bytesOfRoot(all);
}

struct HookLogOfGrowth {
    HookLogOfGrowth() { tcGrownOnRead::reads = 0; }
    ~HookLogOfGrowth() { tcGrownOnRead::cancelAtRead = nullptr; }
};

// 40 lists of 64 Ki elements (256 KiB each, 10 MiB in all) within 1 MiB:
// the read stops at the hook whose growth was refused, not after the 40th.
TEST(ZubWithinABudget, WhatReadHooksBuildIsRefusedWhereItIsCountedAndTheReadStopsThere)
{
    registerTestClasses();
    const HookLogOfGrowth log;
    const std::string bytes = listsGrownOnRead(40, 64 * 1024);
    EXPECT_LT(bytes.size(), size_t(8 * 1024)) << "the file holds the sizes, not the elements";
    zuLoadBudget budget(kMiB, "the setting maxModelMiB");
    zuLoadBudget::Use counting(&budget);
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiate());
    EXPECT_EQ(f->readFromMemory(bytes.data(), bytes.size()), 0);
    const std::string error = f->getLastError();
    EXPECT_TRUE(mentions(error, "reading it would take more than 1 MiB")) << error;
    EXPECT_LE(tcGrownOnRead::reads, 5) << "four lists fit the bound; the fifth is refused";
    EXPECT_EQ(f->getEntryCount(), 0);
    EXPECT_EQ(budget.count(zuLoadBudget::kGeometryBytes), 0u) << "what the read took goes back";
}

// A load canceled while the objects' read hooks run ends before the next one.
TEST(ZubWithinABudget, ACancelDuringTheReadHooksEndsTheReadBeforeTheNextObject)
{
    registerTestClasses();
    const HookLogOfGrowth log;
    const std::string bytes = listsGrownOnRead(40, 16);
    std::atomic<bool> cancel{false};
    tcGrownOnRead::cancelAtRead = &cancel;
    zuLoadContext load(64 * kMiB);
    load.setCancelFlag(&cancel);
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiate());
    EXPECT_EQ(f->readFromMemory(bytes.data(), bytes.size(), nullptr, &load), 0);
    EXPECT_TRUE(mentions(f->getLastError(), "the load was canceled")) << f->getLastError();
    EXPECT_EQ(tcGrownOnRead::reads, 1);
    EXPECT_EQ(f->getEntryCount(), 0);
}

} // namespace
