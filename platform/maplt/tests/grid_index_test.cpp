// The layer's grid of feature boxes: what a query returns, against a walk
// over every feature.
#include "layerdata.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace maplt;

namespace {

struct QueryCase {
    std::string name;
    Rectangle area;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class GridIndexQuery : public ::testing::TestWithParam<QueryCase> {
protected:
    // Many small boxes over 0..1000 x 0..1000, a few covering most of it,
    // and null shapes, which no query returns.
    static std::vector<FeatureGeom> features()
    {
        std::mt19937 random(63);
        std::uniform_real_distribution<double> at(0, 1000), size(0, 8);
        std::vector<FeatureGeom> f(20000);
        for (std::size_t i = 0; i < f.size(); ++i) {
            const double x = at(random), y = at(random);
            const double w = i % 997 == 0 ? 900 : size(random), h = i % 997 == 0 ? 900 : size(random);
            f[i].box = {x, y + h, x + w, y};
            f[i].partCount = i % 101 == 0 ? 0 : 1;
        }
        return f;
    }
};

TEST_P(GridIndexQuery, FeaturesMeetingTheAreaOnceInFeatureOrder)
{
    const std::vector<FeatureGeom> f = features();
    GridIndex grid;
    grid.build(f, {0, 1900, 1900, 0});
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < f.size(); ++i)
        if (f[i].partCount > 0 && f[i].box.Intersects(GetParam().area)) expected.push_back(i);
    // Twice: the second query finds the grid as the first left it.
    EXPECT_EQ(grid.query(GetParam().area, f), expected);
    EXPECT_EQ(grid.query(GetParam().area, f), expected);
}

INSTANTIATE_TEST_SUITE_P(Areas, GridIndexQuery,
                         ::testing::Values(QueryCase{"WholeExtent", {-10, 2000, 2000, -10}},
                                           QueryCase{"Half", {0, 1000, 500, 0}},
                                           QueryCase{"SmallCorner", {10, 60, 60, 10}},
                                           QueryCase{"Point", {500, 500, 500, 500}},
                                           QueryCase{"Outside", {3000, 4000, 4000, 3000}}),
                         [](const ::testing::TestParamInfo<QueryCase>& i) { return i.param.name; });

} // namespace
