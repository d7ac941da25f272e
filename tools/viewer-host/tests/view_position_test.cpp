// The host's view position: read from its command-line text, and turned
// into the engine's camera matrix.
#include "ViewPosition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using viewer_host::ViewPosition;

struct ParseCase {
    const char* name;
    const char* text;
    bool valid;
    ViewPosition expected;
    const char* says = ""; // in the reason of a refusal
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ViewText : public testing::TestWithParam<ParseCase> {};

TEST_P(ViewText, IsReadOrRefused)
{
    const ParseCase& c = GetParam();
    QString error;
    const std::optional<ViewPosition> v = viewer_host::parseViewPosition(QString::fromUtf8(c.text), error);
    ASSERT_EQ(v.has_value(), c.valid);
    if (!v) {
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        return;
    }
    EXPECT_DOUBLE_EQ(v->latitude, c.expected.latitude);
    EXPECT_DOUBLE_EQ(v->longitude, c.expected.longitude);
    EXPECT_DOUBLE_EQ(v->height, c.expected.height);
    EXPECT_DOUBLE_EQ(v->heading, c.expected.heading);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewText,
    testing::Values(ParseCase{"LatitudeAndLongitude", "-22.9,-43.2", true, {-22.9, -43.2, 1500, 0}},
                    ParseCase{"WithHeight", "10, 20, 300", true, {10, 20, 300, 0}},
                    ParseCase{"WithHeading", "0,0,0,270", true, {0, 0, 0, 270}},
                    ParseCase{"OneNumber", "12", false, {}, "is not LAT,LON"},
                    ParseCase{"FiveNumbers", "1,2,3,4,5", false, {}, "is not LAT,LON"},
                    ParseCase{"NotANumber", "north,2", false, {}, "'north' is not a number"},
                    ParseCase{"LatitudeBeyondThePole", "90.5,0", false, {}, "latitude 90.5"},
                    ParseCase{"LongitudeBeyond180", "0,181", false, {}, "longitude 181"},
                    ParseCase{"BelowTheSphere", "0,0,-1", false, {}, "below the planet sphere"},
                    ParseCase{"Infinite", "inf,0", false, {}, "'inf' is not a number"},
                    ParseCase{"HighestView", "0,0,1e8", true, {0, 0, 1e8, 0}},
                    ParseCase{"AboveTheHighestView", "0,0,1e300", false, {}, "above the highest view"}),
    [](const testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

// The camera's translation row holds the eye in the level body's axes (in
// planet radii): straight above, so along the body's down axis only. Its
// rotation rows are orthonormal.
TEST(ViewCamera, EyeAboveThePlaceAndLevelAxes)
{
    constexpr double radius = 6371000;
    const ViewPosition view{-15.7939, -47.8828, 1500, 30};
    const nuvra::Mat4d m = viewer_host::cameraMatrix(view, radius);
    EXPECT_NEAR(m(3, 0), 0, 1e-12);
    EXPECT_NEAR(m(3, 1), -(radius + 1500) / radius, 1e-12);
    EXPECT_NEAR(m(3, 2), 0, 1e-12);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) dot += m(i, k) * m(j, k);
            EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-12) << i << " " << j;
        }
    // The body's down axis (x, y, z) stands in the second column as
    // (y, -z, x): it points to the planet's centre, minus the place's up.
    const double lat = view.latitude * M_PI / 180, lon = view.longitude * M_PI / 180;
    EXPECT_NEAR(m(2, 1), -std::cos(lon) * std::cos(lat), 1e-12);
    EXPECT_NEAR(m(0, 1), -std::sin(lon) * std::cos(lat), 1e-12);
    EXPECT_NEAR(m(1, 1), std::sin(lat), 1e-12);
}

} // namespace
