// Engine object files whose objects refer to each other in a cycle: every
// object goes when the file's objects are released.
#include <zucore/zuAttr.h>
#include <zucore/zuDirectory.h>
#include <zucore/zuMemoryPool.h>
#include "../hostile_fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qel::Core;

namespace {

std::string cycleFileBytes()
{
    Qel::libZUAttrs_zezRegister();
    return zutest::withFreshChecksum(zutest::hostileFileBytes("zub_cycle_leak.zub"));
}

} // namespace

TEST(ZubCycles, ObjectsInACycleGoWithTheFile)
{
    const std::string bytes = cycleFileBytes();
    ASSERT_FALSE(bytes.empty());
    zuMemoryPool pool("zub-cycle");
    {
        zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiateFromPool(&pool));
        ASSERT_EQ(f->readFromMemory(bytes.data(), bytes.size()), 1) << f->getLastError();
        EXPECT_GT(f->getEntryCount(), 1);
        // Read again into the same file: the first load's objects go as well.
        ASSERT_EQ(f->readFromMemory(bytes.data(), bytes.size()), 1) << f->getLastError();
    }
    EXPECT_EQ(pool.getAllocationCount(), 0u);
}

TEST(ZubCycles, ObjectsHeldFromOutsideStay)
{
    const std::string bytes = cycleFileBytes();
    zuMemoryPool pool("zub-cycle-held");
    {
        zuSmartPointer<zuObject> kept;
        {
            zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiateFromPool(&pool));
            ASSERT_EQ(f->readFromMemory(bytes.data(), bytes.size()), 1) << f->getLastError();
            ASSERT_GT(f->getRootCount(), 0);
            kept = f->getRoot(0);
        }
        ASSERT_NE(kept.get(), nullptr);
        EXPECT_GT(pool.getAllocationCount(), 0u);
        int references = 0;
        zuDirectory::forEachReference(
            kept, [](zuObject* r, void* d) { *static_cast<int*>(d) += r != nullptr; }, &references, true);
        EXPECT_GT(references, 0); // what the kept root refers to is still there
        zuDirectory::releaseGraph(kept);
    }
    EXPECT_EQ(pool.getAllocationCount(), 0u);
}
