// The flat address set: every address added is held once, across growth.
#include <zucore/zuAddressSet.h>

#include <gtest/gtest.h>
#include <cstdint>
#include <vector>

using Qel::Core::zuAddressSet;

// Addresses 16 bytes apart (as blocks lie), far apart and the same ones
// again: each is new once, held after every growth, and null never is.
TEST(AddressSet, HoldsEachAddressOnceAcrossGrowth)
{
    std::vector<const void*> addresses;
    for (uintptr_t i = 1; i <= 50000; ++i) addresses.push_back(reinterpret_cast<const void*>(i * 16));
    for (uintptr_t i = 1; i <= 5000; ++i) addresses.push_back(reinterpret_cast<const void*>(i << 32));
    zuAddressSet set;
    for (const void* p : addresses) EXPECT_TRUE(set.insert(p)) << p;
    EXPECT_EQ(set.size(), addresses.size());
    for (const void* p : addresses) {
        EXPECT_TRUE(set.contains(p)) << p;
        EXPECT_FALSE(set.insert(p)) << p;
    }
    EXPECT_EQ(set.size(), addresses.size());
    EXPECT_FALSE(set.contains(reinterpret_cast<const void*>(uintptr_t(8))));
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_FALSE(set.contains(nullptr));
}

// Room taken beforehand holds the same answers.
TEST(AddressSet, ReservedRoomHoldsTheSame)
{
    zuAddressSet set;
    EXPECT_FALSE(set.contains(&set));
    set.reserve(1000);
    int values[1000];
    for (int& v : values) EXPECT_TRUE(set.insert(&v));
    for (int& v : values) EXPECT_TRUE(set.contains(&v));
    EXPECT_EQ(set.size(), 1000u);
}
