/*
 * Checks that control values can be found by name and changed through the map. The map stores
 * pointers, so the arrays and vectors behind it must outlive it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "volantra/ControlVariables.h"

using namespace nuvra::volantra;

namespace {

double* find(const ControlVariableMap& map, const std::string& name)
{
    const auto it = map.find(name);
    // The cast throws if an entry holds anything but a double*, so a wrong stored type fails the
    // test too.
    return it == map.end() ? nullptr : boost::any_cast<double*>(it->second);
}

TEST(ControlVariables, NamedValuesAreFoundAndWrittenThrough)
{
    double controls[6] = {};
    double freeze[5] = {0, 0, 0, 0, 1};
    ControlVariableMap map;
    registerControlVariables(map, controls);
    registerFreezeVariables(map, freeze);

    // The names must follow the array order, since each one is tied to a fixed index.
    const char* controlNames[] = {"DA", "DE", "DR", "DE_T", "DF", "DG"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(find(map, controlNames[i]), &controls[i]) << i;
    const char* freezeNames[] = {"AltitudeFreeze", "AttitudeFreeze", "PositionFreeze", "TotalFreeze",
                                 "TimeStretch"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(find(map, freezeNames[i]), &freeze[i]) << i;
    EXPECT_EQ(map.size(), 11u);

    *find(map, "DG") = 1; // a binding lowering the gear
    EXPECT_EQ(controls[5], 1);
}

// Entries point into the vector's storage, so a vector that reallocates must be registered again.
TEST(ControlVariables, IndexedVariablesFollowTheVectorAndReplaceOnReregistration)
{
    ControlVariableMap map;
    std::vector<double> power(3);
    registerIndexedVariables(map, "DP_", power);
    EXPECT_EQ(find(map, "DP_0"), &power[0]);
    EXPECT_EQ(find(map, "DP_2"), &power[2]);
    EXPECT_EQ(map.count("DP_3"), 0u);

    std::vector<double> brakes(2);
    registerIndexedVariables(map, "DB_", brakes);
    std::vector<double> newBrakes(12);
    registerIndexedVariables(map, "DB_", newBrakes);
    EXPECT_EQ(find(map, "DB_0"), &newBrakes[0]);
    EXPECT_EQ(find(map, "DB_10"), &newBrakes[10]); // decimal, no leading zeros
    // The two old DB_ entries were replaced, not added to: 3 + 12, not 3 + 2 + 12.
    EXPECT_EQ(map.size(), 3u + 12u);
}

} // namespace
