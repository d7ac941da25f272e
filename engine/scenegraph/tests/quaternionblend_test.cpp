// The slerp estimate of key-frame evaluation and blending against the exact
// spherical interpolation in double precision.
#include "slerpestimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

namespace {

using Qel::Math::zuQuaternionf;
using Qel::Sg::zuSlerpEstimate;

struct Quat {
    double x, y, z, w;
};

Quat rotation(double ax, double ay, double az, double degrees)
{
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    const double h = degrees * M_PI / 360.0;
    const double s = std::sin(h) / n;
    return {ax * s, ay * s, az * s, std::cos(h)};
}

// The exact slerp along the shorter arc.
Quat exactSlerp(double t, Quat a, Quat b)
{
    double c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (c < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        c = -c;
    }
    c = std::min(c, 1.0);
    const double theta = std::acos(c);
    double ka = 1 - t, kb = t;
    if (theta > 1e-12) {
        ka = std::sin((1 - t) * theta) / std::sin(theta);
        kb = std::sin(t * theta) / std::sin(theta);
    }
    return {ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w};
}

zuQuaternionf toFloat(const Quat& q) { return zuQuaternionf(float(q.x), float(q.y), float(q.z), float(q.w)); }

double largestDifference(const zuQuaternionf& q, const Quat& e)
{
    return std::max({std::fabs(q.x - e.x), std::fabs(q.y - e.y), std::fabs(q.z - e.z), std::fabs(q.w - e.w)});
}

struct Arc {
    const char* name;
    double degrees; // the rotation between the two ends
};
std::ostream& operator<<(std::ostream& os, const Arc& a) { return os << a.name; }

class SlerpEstimate : public testing::TestWithParam<Arc> {};

// Random start rotations and axes: at every t the estimate stays within
// 5e-7 of the exact slerp, and both ends come out exactly.
TEST_P(SlerpEstimate, StaysWithinItsBoundOfTheExactSlerp)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> axis(-1.0, 1.0), angle(0.0, 360.0);
    double worst = 0;
    for (int trial = 0; trial < 50; ++trial) {
        const Quat a = rotation(axis(random), axis(random), axis(random) + 1e-3, angle(random));
        const Quat r = rotation(axis(random), axis(random), axis(random) + 1e-3, GetParam().degrees);
        // b = r * a: GetParam().degrees away from a.
        const Quat b = {
            r.w * a.x + r.x * a.w + r.y * a.z - r.z * a.y, r.w * a.y - r.x * a.z + r.y * a.w + r.z * a.x,
            r.w * a.z + r.x * a.y - r.y * a.x + r.z * a.w, r.w * a.w - r.x * a.x - r.y * a.y - r.z * a.z};
        const zuQuaternionf fa = toFloat(a), fb = toFloat(b);
        for (int k = 0; k <= 64; ++k) {
            const double t = k / 64.0;
            worst =
                std::max(worst, largestDifference(zuSlerpEstimate(float(t), fa, fb), exactSlerp(t, a, b)));
        }
        EXPECT_EQ(zuSlerpEstimate(0.f, fa, fb), fa);
        const bool flipped = Qel::Sg::quaternionblend::dot(fa, fb) < 0;
        EXPECT_EQ(zuSlerpEstimate(1.f, fa, fb), flipped ? zuQuaternionf(-fb.x, -fb.y, -fb.z, -fb.w) : fb);
    }
    EXPECT_LT(worst, 5e-7) << "largest difference " << worst;
}

INSTANTIATE_TEST_SUITE_P(
    Arcs, SlerpEstimate,
    testing::Values(Arc{"Same", 0.0}, Arc{"Tiny", 1e-3}, Arc{"Five", 5.0}, Arc{"FortyFive", 45.0},
                    Arc{"Ninety", 90.0}, Arc{"JustBelowHalving", 91.0}, Arc{"JustAboveHalving", 91.2},
                    Arc{"OneFifty", 150.0}, Arc{"AlmostOpposite", 179.9}, Arc{"LongWayRound", 300.0}),
    [](const testing::TestParamInfo<Arc>& info) { return std::string(info.param.name); });

// The two weights computed side by side have the bits of the one-at-a-time
// series, on both sides of the four-term threshold and at the ends of t.
TEST(SlerpWeights, PairHasTheBitsOfTheSingleSeries)
{
    using Qel::Sg::quaternionblend::sineRatio;
    using Qel::Sg::quaternionblend::sineRatioPair;
    std::mt19937 rng(37);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::vector<float> cosines = {0.7f, 0.9499999f, 0.95f, 0.9500001f, 1.f};
    std::vector<float> ts = {0.f, 1.f, 0.5f, 1e-7f, 0.9999999f};
    for (int i = 0; i < 300; ++i) {
        cosines.push_back(0.7f + 0.3f * unit(rng));
        ts.push_back(unit(rng));
    }
    for (float c : cosines)
        for (float t : ts) {
            float ka = 0, kb = 0;
            sineRatioPair(t, c, ka, kb);
            const float wantA = sineRatio(1.0f - t, c), wantB = sineRatio(t, c);
            ASSERT_EQ(std::memcmp(&ka, &wantA, sizeof ka), 0) << "t " << t << " cos " << c;
            ASSERT_EQ(std::memcmp(&kb, &wantB, sizeof kb), 0) << "t " << t << " cos " << c;
        }
}

// Interpolations run in a batch have the bits of one-at-a-time ones, in
// full groups of four and in a last group that is not full, and whatever
// path each lane takes (wide and close arcs around the halving and
// four-term thresholds, opposite and identical ends, ends of t, unnormalised,
// zero and NaN inputs).
TEST(SlerpBatch, EveryTaskHasTheBitsOfTheOneAtATimeEstimate)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.f, 1.f), ratio(0.f, 1.f);
    const zuQuaternionf a(0.f, 0.f, 0.f, 1.f);
    auto aboutZ = [](double degrees) { return toFloat(rotation(0, 0, 1, degrees)); };
    std::vector<Qel::Sg::zuSlerpTask> cases = {
        {a, a, 0.5f, nullptr},
        {a, aboutZ(91.0), 0.25f, nullptr},
        {a, aboutZ(91.2), 0.25f, nullptr},
        {a, aboutZ(91.2), 0.75f, nullptr},
        {a, aboutZ(36.0), 0.5f, nullptr},
        {a, aboutZ(36.5), 0.5f, nullptr},
        {a, aboutZ(180.0), 0.5f, nullptr},
        {a, aboutZ(250.0), 0.0f, nullptr},
        {a, aboutZ(250.0), 1.0f, nullptr},
        {a, zuQuaternionf(0.f, 0.f, 0.f, -1.f), 0.3f, nullptr},
        {zuQuaternionf(1.f, 2.f, 3.f, 4.f), zuQuaternionf(-4.f, 3.f, 2.f, 1.f), 0.6f, nullptr},
        {zuQuaternionf(), zuQuaternionf(), 0.5f, nullptr},
        {a, zuQuaternionf(NAN, 0.f, 0.f, 1.f), 0.5f, nullptr},
        {a, aboutZ(120.0), NAN, nullptr},
    };
    for (int i = 0; i < 60; ++i) {
        zuQuaternionf p(unit(random), unit(random), unit(random), unit(random));
        zuQuaternionf q(unit(random), unit(random), unit(random), unit(random));
        p.normalize();
        q.normalize();
        cases.push_back({p, q, ratio(random), nullptr});
    }
    // Eight lanes (where the processor has them) and four: whole groups of
    // eight, a rest of four or fewer, each case in every lane position.
    for (bool wide : {true, false})
        for (size_t count : {size_t(1), size_t(3), size_t(4), size_t(5), size_t(7), size_t(8), size_t(9),
                             size_t(12), size_t(15), size_t(16), cases.size()})
            for (size_t shift = 0; shift < (count == cases.size() ? 8 : 1); ++shift) {
                std::vector<zuQuaternionf> results(count);
                std::vector<Qel::Sg::zuSlerpTask> tasks(cases.begin(), cases.begin() + long(count));
                std::rotate(tasks.begin(), tasks.begin() + long(shift), tasks.end());
                for (size_t i = 0; i < count; ++i) tasks[i].out = &results[i];
                Qel::Sg::zuSlerpEstimateBatch(tasks.data(), count, wide);
                for (size_t i = 0; i < count; ++i) {
                    const zuQuaternionf want = zuSlerpEstimate(tasks[i].t, tasks[i].from, tasks[i].to);
                    EXPECT_EQ(std::memcmp(&results[i], &want, sizeof want), 0)
                        << (wide ? "wide, " : "four lanes, ") << "task " << i << " of " << count << ", shift "
                        << shift;
                }
            }
}

} // namespace
