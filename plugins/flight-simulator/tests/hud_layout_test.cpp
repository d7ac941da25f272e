/*
 * Reads HUD layouts from registry text and checks the resulting fields or the error message. Most
 * tests start from a complete layout text and add or remove one entry, so a result can be traced
 * to that entry. They show which values are adjusted on reading, such as colours, segment counts,
 * marks and placement words, and which are refused with the key named in the message.
 */
#include <gtest/gtest.h>

#include "hud_test_helpers.h"
#include "volantra/HUDLayout.h"

using namespace nuvra::volantra;
using cpl_test::error_of;

namespace {

HUDLayout readWith(const std::string& extra, const std::string& removed = {})
{
    cpl::util::registry reg;
    hud_test::readLayoutText(reg, extra, removed);
    HUDLayout layout;
    readLayout(reg, layout);
    return layout;
}

std::string readError(const std::string& extra, const std::string& removed = {})
{
    return error_of([&] { readWith(extra, removed); });
}

struct NamedCase {
    const char* name;
    const char* text;
};
std::string caseName(const testing::TestParamInfo<NamedCase>& info) { return info.param.name; }
// GoogleTest finds this function through the argument's type, so it must stay in the namespace of
// NamedCase. Failures then print the layout entry instead of raw bytes.
void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.text; }

} // namespace

TEST(HudLayoutShipped, BothAircraftLayoutsReadWithTheirOwnColours)
{
    for (const char* aircraft : {"f16", "sr22"}) {
        cpl::util::registry reg;
        cpl_test::read_text(reg, hud_test::shippedLayoutText(aircraft));
        EXPECT_EQ(reg.entries().size(), 115u) << aircraft;
        HUDLayout layout;
        EXPECT_NO_THROW(readLayout(reg, layout)) << aircraft;
    }
    const HUDLayout f16 = readWith("");
    EXPECT_EQ(f16.hudColor, 0xFF00FF00u);
    EXPECT_EQ(f16.airSpeed.valueTextFlags, placement::RIGHT | placement::MIDDLE);
    EXPECT_EQ(f16.rudder.width, 0.02);
    EXPECT_EQ(f16.gearText, "GEAR");
}

TEST(HudLayoutColours, AlphaIsAlwaysOpaque)
{
    // 1193046 is 0x123456, and the top byte is filled with FF. -1 already has all bits set, and a
    // fraction is refused instead of being cut.
    EXPECT_EQ(readWith("HUDColor = 1193046").hudColor, 0xFF123456u);
    EXPECT_EQ(readWith("StallColor = -1").stallColor, 0xFFFFFFFFu);
    EXPECT_NE(readError("HUDColor = 1.5").find("should be an integer"), std::string::npos);
}

TEST(HudLayoutRollScale, SegmentsAreTruncatedAndAtLeastFive)
{
    // 2.9 is cut to 2 and then raised to 5, while 7.9 is cut to 7. Values that are too small are
    // corrected, but those above 1000 are refused with the key and its line.
    const std::pair<const char*, int> cases[] = {{"2.9", 5}, {"7.9", 7}, {"-3", 5}, {"1000", 1000}};
    for (const auto& [value, segments] : cases)
        EXPECT_EQ(readWith(std::string("RollScaleSegments = ") + value).rollScaleSegments, segments) << value;
    EXPECT_NE(readError("RollScaleSegments = 1001").find("RollScaleSegments (line "), std::string::npos);
    EXPECT_NE(readError("RollScaleSegments = 1001").find("should be at most 1000"), std::string::npos);
}

TEST(HudLayoutMarks, ListsAreCutToWholeSegments)
{
    // Four numbers make one segment: of ten the first eight are kept, and three leave an empty
    // mark, which this key allows.
    EXPECT_EQ(readWith("PlaneMark = [1 2 3 4 5 6 7 8 9 10]").planeMark, (HudMark{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(readWith("SkidIndicatorMark = [1 2 3]").skidIndicatorMark.empty());
}

TEST(HudLayoutPlacement, KnownWordsSetTheirBitsAndOthersAreIgnored)
{
    // 8194 = 8192 + 2, the bits of the two known words; the third word adds nothing and raises no
    // error.
    EXPECT_EQ(readWith("CompassTextParams = [right middle sideways]").compassTextParams, 8194);
    EXPECT_EQ(readWith("GearTextParams = []").gearTextParams, 0);
    EXPECT_EQ(readWith("FlapsTextParams = [left top bottom center Left]").flapsTextParams,
              placement::LEFT | placement::TOP | placement::BOTTOM | placement::CENTER);
}

TEST(HudLayoutMissingKey, FailsOnThatKeyAfterEveryEarlierFieldWasReplaced)
{
    cpl::util::registry reg;
    hud_test::readLayoutText(reg, "", "RudderIndicatorWidth");
    HUDLayout layout;
    // A marker value: finding it again afterwards proves that the field was not written. The
    // checks after it show that fields are filled in place and not rolled back when a later key
    // fails.
    layout.rudder.width = -7;
    EXPECT_EQ(error_of([&] { readLayout(reg, layout); }), "key RudderIndicatorWidth: not defined");
    EXPECT_EQ(layout.rudder.width, -7);
    EXPECT_EQ(layout.rudder.end1, -0.3);
    EXPECT_EQ(layout.hudColor, 0xFF00FF00u);
    EXPECT_EQ(layout.airSpeed.x, -0.55);
}

class HudLayoutRefused : public testing::TestWithParam<NamedCase> {};

TEST_P(HudLayoutRefused, ValuesThatDrawingCannotUseFailLikeAMissingKey)
{
    const std::string error = readError(GetParam().text);
    // The key is the text up to the first space, so each case must put a space before its equals
    // sign.
    const std::string key = std::string(GetParam().text).substr(0, std::string(GetParam().text).find(' '));
    EXPECT_NE(error.find(key + " (line "), std::string::npos) << error;
}

// Three numbers hold no whole segment. Unlike the skid indicator mark above, a rung mark that ends
// up empty is refused.
INSTANTIATE_TEST_SUITE_P(Layouts, HudLayoutRefused,
                         testing::Values(NamedCase{"ZeroSpeedStep", "AirSpeedDV = 0"},
                                         NamedCase{"NegativeAltitudeStep", "AltitudeDV = -100"},
                                         NamedCase{"ZeroSpeedRange", "AirSpeedRange = 0"},
                                         NamedCase{"ZeroAltitudeDivision", "AltitudeSmallInLarge = 0"},
                                         NamedCase{"ZeroCompassDivision", "CompassLargeInHuge = 0"},
                                         NamedCase{"NegativeCompassRange", "CompassRange = -60"},
                                         NamedCase{"ZeroPitchStep", "PitchLadderDV = 0"},
                                         NamedCase{"ZeroPitchDivision", "PitchLadderSmallInLarge = 0"},
                                         NamedCase{"SmallRungWithoutSegment",
                                                   "PitchLadderSmallMark = [1 2 3]"},
                                         NamedCase{"LargeRungWithoutSegment", "PitchLadderLargeMark = []"},
                                         NamedCase{"EqualLadderEnds", "PitchLadderY1 = -0.7"}),
                         caseName);
