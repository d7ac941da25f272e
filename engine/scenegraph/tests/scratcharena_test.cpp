// Scratch arenas: the arrays cut from one block are aligned, apart, all
// writable, and asking for more than the room gives nothing.
#include "scratcharena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using Qel::Sg::ScratchArena;

struct ArenaCase {
    const char* name;
    size_t ints, doubles;
};

void PrintTo(const ArenaCase& c, std::ostream* os) { *os << c.name; }

class ScratchArenas : public testing::TestWithParam<ArenaCase> {};

TEST_P(ScratchArenas, CutsAlignedArraysThatDoNotOverlap)
{
    const ArenaCase& c = GetParam();
    ScratchArena arena(ScratchArena::bytesFor<int>(c.ints) + ScratchArena::bytesFor<double>(c.doubles));
    ASSERT_TRUE(arena.ok());
    int* ints = arena.take<int>(c.ints);
    double* doubles = arena.take<double>(c.doubles);
    ASSERT_NE(ints, nullptr);
    ASSERT_NE(doubles, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ints) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(doubles) % 64, 0u);
    EXPECT_GE(reinterpret_cast<uintptr_t>(doubles), reinterpret_cast<uintptr_t>(ints + c.ints));
    // Every element is writable and keeps its value.
    for (size_t i = 0; i < c.ints; ++i) ints[i] = int(i);
    for (size_t i = 0; i < c.doubles; ++i) doubles[i] = -double(i);
    for (size_t i = 0; i < c.ints; i += 997) EXPECT_EQ(ints[i], int(i));
    for (size_t i = 0; i < c.doubles; i += 997) EXPECT_EQ(doubles[i], -double(i));
    // The room is used up.
    EXPECT_EQ(arena.take<char>(1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScratchArenas,
                         testing::Values(ArenaCase{"one_each", 1, 1}, ArenaCase{"small", 1000, 300},
                                         // Past a huge page, and not a whole number of them.
                                         ArenaCase{"huge_pages", 700001, 333333}),
                         [](const testing::TestParamInfo<ArenaCase>& info) { return info.param.name; });

TEST(ScratchArena, AnEmptyArenaIsUsableAndGivesOnlyEmptyArrays)
{
    ScratchArena arena(0);
    EXPECT_TRUE(arena.ok());
    EXPECT_EQ(arena.take<int>(1), nullptr);
}

} // namespace
