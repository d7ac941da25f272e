/*
 * Tests key-name translation, opening a web address through the browser hook, and the matrix
 * operations. The matrix checks push points through the transform helper, which treats them as row
 * vectors, and compare the results with small tolerances.
 */
#include "nuvra/common.h"
#include "nuvra/math.h"
#include "nuvra/system.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nuvra;

TEST(CommonTest, KeyNamesTranslateToKeyCodes)
{
    struct Case {
        const char* name;
        int code;
    };
    // Letter case does not matter, so "a" gives 0x41, the code of capital A. Empty and unknown
    // names, F36 among them, give 65535.
    const Case cases[] = {
        {"Shift", 4128},      {"Ctrl", 4129},   {"control", 4129}, {"Meta", 4130},  {"ALT", 4131},
        {"Esc", 0x1000},      {"PgUp", 0x1016}, {"F1", 0x1030},    {"f12", 0x103b}, {"Space", 0x20},
        {"a", 0x41},          {"R", 0x52},      {"7", 0x37},       {"+", 0x2b},     {"", 65535},
        {"NoSuchKey", 65535}, {"F36", 65535},
    };
    for (const Case& c : cases) EXPECT_EQ(common::TranslateKeyName(c.name), c.code) << c.name;
}

TEST(CommonTest, NavigatingOpensTheAddressThroughTheBrowserHook)
{
    QString opened;
    System::setBrowserHook([&](const QString& url) {
        opened = url;
        return true;
    });
    EXPECT_TRUE(common::navigateToURL("https://help.example/keys", nullptr, QString(), false));
    EXPECT_EQ(opened, "https://help.example/keys");
    // The hook captures a local by reference, so it must be gone before the test returns.
    System::setBrowserHook({});
}

namespace {

// p × M for a row vector p = (x, y, z, 1).
void transform(const Mat4d& m, double p[3])
{
    // Each result needs the three old coordinates, so p is overwritten only after r is complete.
    double r[3];
    for (int j = 0; j < 3; ++j) r[j] = p[0] * m(0, j) + p[1] * m(1, j) + p[2] * m(2, j) + m(3, j);
    for (int j = 0; j < 3; ++j) p[j] = r[j];
}

} // namespace

TEST(MathTest, RotationsAndProductsFollowRowVectors)
{
    Mat4d rz;
    rz.buildRotation(0, 0, 2, M_PI / 2); // axis length does not matter
    double p[3] = {1, 0, 0};
    transform(rz, p);
    EXPECT_NEAR(p[0], 0, 1e-12);
    EXPECT_NEAR(p[1], 1, 1e-12);

    Mat4d move;
    move.inline_set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1);
    Mat4d both;
    // The left operand applies first: (1, 0, 0) turns to (0, 1, 0), then moves to (5, 1, 0).
    both.mul(rz, move); // rotate first, then move
    double q[3] = {1, 0, 0};
    transform(both, q);
    EXPECT_NEAR(q[0], 5, 1e-12);
    EXPECT_NEAR(q[1], 1, 1e-12);

    both.mul(both, both); // operands may alias the result
    Mat4d expected;
    // Built from separate temporaries, so no operand here shares storage with its result.
    expected.mul(Mat4d().mul(rz, move), Mat4d().mul(rz, move));
    EXPECT_EQ(both, Mat4d(expected));

    Mat4d zero = move;
    zero -= move;
    EXPECT_EQ(zero(3, 0), 0.0);
    // An axis of zero length gives the same matrix as a default-constructed one.
    EXPECT_EQ(Mat4d().buildRotation(0, 0, 0, 1.0), Mat4d());
}
