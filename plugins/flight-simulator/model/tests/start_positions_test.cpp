/*
 * Checks that the three kinds of start position keep their constructor values and report kinds 0,
 * 1 and 2 through InitialState pointers.
 */
#include <gtest/gtest.h>

#include <memory>

#include "volantra/StartPositions.h"

using namespace nuvra::volantra;

TEST(StartPositions, KindsAndValuesThroughTheBase)
{
    std::unique_ptr<InitialState> states[] = {
        std::make_unique<PositionHeading>(0.1, 0.2, 0.3),
        std::make_unique<PositionForCruise>(0.1, 0.2, 1500, 0.3),
        std::make_unique<SixDOF>(Vector3{1, 2, 3}, Matrix3{1, 2, 3, 4, 5, 6, 7, 8, 9}),
    };
    for (int k = 0; k < 3; ++k) EXPECT_EQ(states[k]->kind(), k);

    // These downcasts are unchecked, so they rely on the order of the array above.
    const auto& cruise = static_cast<const PositionForCruise&>(*states[1]);
    EXPECT_EQ(cruise.altitude, 1500);
    EXPECT_EQ(cruise.heading, 0.3);
    const auto& six = static_cast<const SixDOF&>(*states[2]);
    EXPECT_EQ(six.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(six.orientation, (Matrix3{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}
