// Local bone matrices written four at a time against one at a time.
#include "rotationmatrices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Qel::Math::zuMatrix44f;
using Qel::Math::zuQuaternionf;
using Qel::Math::zuVec3f;

// Unit, unnormalised, zero, tiny and NaN rotations, in full groups of four
// and a last group that is not full, and bones left out of the list: every
// written matrix has the bits of the one-at-a-time form and the others
// stay as they were.
TEST(LocalMatrices, GroupsOfFourHaveTheBitsOfOneAtATime)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    std::vector<zuQuaternionf> rotations = {
        zuQuaternionf(0, 0, 0, 1),      zuQuaternionf(1, 2, 3, 4),   zuQuaternionf(),
        zuQuaternionf(1e-31f, 0, 0, 0), zuQuaternionf(NAN, 0, 0, 1), zuQuaternionf(0, 0, 0, -3),
    };
    while (rotations.size() < 23) {
        zuQuaternionf q(unit(random), unit(random), unit(random), unit(random));
        if (rotations.size() % 2) q.normalize();
        rotations.push_back(q);
    }
    std::vector<zuVec3f> translations;
    for (size_t i = 0; i < rotations.size(); ++i)
        translations.emplace_back(10 * unit(random), 10 * unit(random), 10 * unit(random));
    std::vector<int> which;
    for (int i = 0; i < int(rotations.size()); ++i)
        if (i % 5 != 2) which.push_back(i);

    float sevens[16];
    std::fill(std::begin(sevens), std::end(sevens), 7.f);
    const zuMatrix44f untouched(sevens);
    std::vector<zuMatrix44f> grouped(rotations.size(), untouched), single(rotations.size(), untouched);
    Qel::Sg::zuWriteLocalMatrices(grouped.data(), rotations.data(), translations.data(), which.data(),
                                  which.size());
    for (int i : which)
        Qel::Sg::zuWriteLocalMatrix(single[size_t(i)], rotations[size_t(i)], translations[size_t(i)]);
    for (size_t i = 0; i < rotations.size(); ++i)
        EXPECT_EQ(std::memcmp(&grouped[i], &single[i], sizeof(zuMatrix44f)), 0) << "bone " << i;
    EXPECT_EQ(std::memcmp(&grouped[2], &untouched, sizeof(zuMatrix44f)), 0);
    EXPECT_EQ(single[0].m[3][0], translations[0].x);
}

} // namespace
