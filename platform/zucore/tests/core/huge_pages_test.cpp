// Blocks of huge pages grown keeping their contents, whatever their sizes:
// a block that is not made of whole huge pages too.
#include <zucore/zuHugePages.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

using namespace Qel::Core;

namespace {

constexpr size_t kMiB = size_t(1) << 20;

struct GrowCase {
    std::string name;
    std::vector<size_t> sizes; // the first size, then each size grown to
};

std::ostream& operator<<(std::ostream& out, const GrowCase& c) { return out << c.name; }

// The byte a block holds at `i`, written when the block had room for it.
unsigned char pattern(size_t i) { return static_cast<unsigned char>((i * 131 + i / 4099) & 0xFF); }

class PageBlockGrowth : public ::testing::TestWithParam<GrowCase> {};

TEST_P(PageBlockGrowth, KeepsEveryByteWrittenBefore)
{
    const std::vector<size_t>& sizes = GetParam().sizes;
    zuPageBlock block(sizes.front());
    size_t written = 0;
    for (size_t n : sizes) {
        ASSERT_NO_THROW(block.grow(n)) << "grown to " << n << " bytes";
        ASSERT_GE(block.size(), n);
        auto* bytes = static_cast<unsigned char*>(block.data());
        for (size_t i = 0; i < written; ++i)
            ASSERT_EQ(bytes[i], pattern(i)) << "byte " << i << " after growing to " << n;
        for (size_t i = written; i < n; ++i) bytes[i] = pattern(i);
        written = n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PageBlockGrowth,
    ::testing::Values(GrowCase{"SmallPages", {4096, 100000, 1 * kMiB}},
                      GrowCase{"SmallToHugePagesAndOnByHalves",
                               {64 * 1024, 3 * kMiB + 4096, 9 * kMiB / 2 + 4096, 27 * kMiB / 4 + 4096}},
                      GrowCase{"PartHugePageBlock", {3 * kMiB, 6 * kMiB}},
                      GrowCase{"OddSizes", {5 * kMiB + 12345, 8 * kMiB + 777, 13 * kMiB + 1}},
                      GrowCase{"WholeHugePages", {4 * kMiB, 8 * kMiB, 16 * kMiB}}),
    [](const ::testing::TestParamInfo<GrowCase>& info) { return info.param.name; });

} // namespace
