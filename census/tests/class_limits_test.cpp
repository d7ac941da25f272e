// The numeric map's rules as functions of values: texts of numbers, the
// code values, class limits, counting limits, counts per class, the
// renderer's colours and the colour schemes. No shared state is read or
// written.
#include "common/ClassLimits.h"
#include "common/ColourRamps.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace census::test {
namespace {

// Both ends are included, so range(1, 10) holds ten values and range(-5, 4) holds ten as well. The
// result rises, which the tests rely on when they find a limit by its position; with from above to
// it is empty.
std::vector<double> range(int from, int to)
{
    std::vector<double> l;
    for (int i = from; i <= to; ++i) l.push_back(i);
    return l;
}

// The start colours of the program's ramp (RampStartColor, RampEndColor).
constexpr maplt::TColor kStartRampFrom = 0xFFFF00, kStartRampTo = 0x800000;

TEST(Rules, NumbersAreCutToTwoDecimalsWithTheComma)
{
    struct Case {
        double x;
        const char* text;
        double cut;
    };
    const Case cases[] = {{5, "5,00", 5},          {12345, "12345,00", 12345}, {3.5, "3,50", 3.5},
                          {3.14159, "3,14", 3.14}, {2.999, "2,99", 2.99},      {0.001, "0,00", 0},
                          {-1.257, "-1,25", -1.25}};
    for (const Case& c : cases) {
        EXPECT_EQ(TwoDecimalText(c.x), QString::fromLatin1(c.text)) << c.x;
        // The comparison allows a few last binary digits of difference, because a value such as
        // 3.14 has no exact double; the text above must match exactly.
        EXPECT_DOUBLE_EQ(CutTwoDecimals(c.x), c.cut) << c.x;
    }
}

// A row is special for either of two reasons, its value or its code, and the cases part the two:
// each accepted row meets one condition while failing the other.
TEST(Rules, SpecialRowsAreCodeValuesOrCodesWithFourZeros)
{
    EXPECT_EQ(SentinelTexts().size(), 15);
    EXPECT_EQ(SentinelTexts().last(), QStringLiteral("99999999999985"));
    // The statistics leave out the codes as numbers, each exactly.
    ASSERT_EQ(SentinelValues().size(), 15);
    // Exact comparison is sound here: a double holds whole numbers of this size without loss, so
    // neighbouring codes, which differ by 1, stay distinct.
    EXPECT_EQ(SentinelValues().first(), 99999999999999.0);
    EXPECT_EQ(SentinelValues().last(), 99999999999985.0);
    // The same first code seen as hundredths: 99999999999999 divided by 100 is 999999999999.99.
    EXPECT_EQ(SentinelHundredthsTexts().first(), QStringLiteral("999999999999.99"));
    EXPECT_TRUE(IsSpecialRow(QStringLiteral("4311001"), QStringLiteral("99999999999990")));
    // Where the four zeros stand matters. 4300007 has them in digits three to six and is special;
    // 4310000 on the next line has them in the last four digits and is not.
    EXPECT_TRUE(IsSpecialRow(QStringLiteral("4300007"), QStringLiteral("12")));
    EXPECT_FALSE(IsSpecialRow(QStringLiteral("4310000"), QStringLiteral("12")));
    // One below the lowest code, 99999999999985, so it marks the lower edge of the code values.
    EXPECT_FALSE(IsSpecialRow(QStringLiteral("4311001"), QStringLiteral("99999999999984")));
    // Only the code texts themselves: every one, and nothing longer, shorter
    // or padded.
    for (const QString& code : SentinelTexts()) EXPECT_TRUE(IsSentinelText(code)) << code.toStdString();
    for (const char* other : {"", "9999999999999", "999999999999999", " 99999999999999", "99999999999999 ",
                              "999999999999.99", "99999999999984"})
        EXPECT_FALSE(IsSentinelText(QString::fromLatin1(other))) << other;
}

// For ten units and five classes the limits are the values at zero-based positions 2, 4, 6 and 8;
// for seven units and two classes, position 3, which holds 14. A limit that does not rise above
// the one before it is then replaced by that one plus a step: 2 for plain values, 200 for
// hundredths.
TEST(Rules, AutomaticLimitsFollowThePositionsAndTheirRepairs)
{
    struct Case {
        const char* what;
        std::vector<double> values;
        // Counts the units with real values. In the special case it is 3 although four values are
        // passed, since the code value at the end is no unit to be classed.
        int count;
        // A flag and not a number of places: 1 means the values are used as they stand, 0 means
        // they are hundredths.
        int decimals;
        int special;
        int classCount;
        std::vector<double> breaks; // ClassBreaks[1..]
        int classCountAfter;
    };
    // The positions fall on 1, 1, 5, 5. The first limit comes out as 2, the second 1 becomes 2 + 2
    // = 4, the first 5 already rises and stays, and the second 5 becomes 5 + 2 = 7. In hundredths
    // the same chain gives 2, 202, 402, 602.
    const std::vector<double> ties = {1, 1, 1, 1, 1, 5, 5, 5, 5, 5};
    // In the last case the special range follows straight after the one real limit: breaks[2] and
    // breaks[3] enclose the codes from 99999999999985 to 99999999999999. Its place therefore moves
    // with the class count.
    const Case cases[] = {
        {"values 1 to 10", range(1, 10), 10, 1, 0, 5, {3, 5, 7, 9}, 5},
        {"negatives", range(-5, 4), 10, 1, 0, 5, {2, 4, 6, 8}, 5},
        {"ties", ties, 10, 1, 0, 5, {2, 4, 5, 7}, 5},
        {"ties in hundredths", ties, 10, 0, 0, 5, {2, 202, 402, 602}, 5},
        {"three units", {10, 20, 30}, 3, 1, 0, 5, {20, 30}, 3},
        {"seven units, two classes", range(11, 17), 7, 1, 0, 2, {14}, 2},
        {"special range after the limits",
         {2, 3, 4, 99999999999999},
         3,
         1,
         1,
         2,
         {4, 99999999999985.0, 100000000000000.0},
         2},
    };
    for (const Case& c : cases) {
        ClassLimitSet inForce;
        inForce.classCount = c.classCount;
        // The options are, in order, the decimals flag, user ranges, special rows and the typed
        // ranges. The class count asked for comes in through the limits in force, and the result
        // may carry another one.
        const ClassLimitSet limits =
            ComputeClassLimits(c.values, c.count, {c.decimals, false, c.special == 1, {}}, inForce);
        EXPECT_EQ(limits.classCount, c.classCountAfter) << c.what;
        // Slot 0 is skipped because classes and limits are numbered from 1; the limits beyond
        // those listed are not compared.
        for (size_t k = 0; k < c.breaks.size(); ++k)
            EXPECT_DOUBLE_EQ(limits.breaks[k + 1], c.breaks[k]) << c.what << k;
    }
}

// Automatic classes on a table of two to five units: one class per unit,
// whatever count was asked for; on any other table the count asked for. The
// limits are made for that count, and its classes count every unit. The
// user's ranges keep the count asked for.
TEST(Rules, SmallTablesTakeOneAutomaticClassPerUnit)
{
    struct Case {
        const char* what;
        int asked;
        int units;
        int classes;
    };
    const Case cases[] = {
        {"one unit keeps the count asked for", 3, 1, 3},
        {"two units lower five classes to two", 5, 2, 2},
        {"three units asked for three", 3, 3, 3},
        {"four units raise two classes to four", 2, 4, 4},
        {"five units raise three classes to five", 3, 5, 5},
        {"six units keep the count asked for", 4, 6, 4},
        {"nine units keep the count asked for", 2, 9, 2},
        {"the municipalities keep the count asked for", 5, 5570, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AutomaticClassCount(c.asked, c.units), c.classes) << c.what;
        // For the large table the class count alone is checked; the limits and counts below are
        // worked out for the small ones.
        if (c.units > 20) continue;
        std::vector<double> values;
        for (int v = 1; v <= c.units; ++v) values.push_back(10.0 * v);
        ClassLimitSet asked;
        asked.classCount = c.asked;
        const ClassLimitSet automatic = ComputeClassLimits(values, c.units, {1, false, false, {}}, asked);
        EXPECT_EQ(automatic.classCount, c.classes) << c.what;
        // The steps depend on each other: the counting limits are first made to rise, then used
        // with the class count that ComputeClassLimits returned. For two units with five classes
        // asked for, that is 2 and not 5.
        const ClassCounts counts =
            CountByLimits(values, AdjustCountLimits(automatic.countLimits, 1), automatic.classCount, false);
        int counted = 0;
        for (int k = 1; k <= automatic.classCount; ++k) counted += counts.perClass[size_t(k)];
        EXPECT_EQ(counted, c.units) << c.what;
        // The same table with typed ranges, so that the difference in class count can come from
        // the user ranges alone. Nine bounds serve up to five classes: a pair for each of the
        // first four and a start for the fifth.
        ClassLimitOptions typed{1, true, false, {}};
        for (int k = 1; k <= 9; ++k) typed.ranges[size_t(k)] = 10.0 * k;
        EXPECT_EQ(ComputeClassLimits(values, c.units, typed, asked).classCount, c.asked) << c.what;
    }
}

// The limits are the stored values at their positions, to the last digit:
// the renderer classes the units by those values, so a limit rounded to a
// shorter text would put the unit it stands for in the next class on the
// map and outside its class in the counts. A value whose digits begin as a
// code value's is no code value.
TEST(Rules, LimitsAndCountsTakeTheValuesThemselves)
{
    std::vector<double> values;
    for (int k = 1; k <= 10; ++k) values.push_back(10.0 * k - 4e-14); // 29.99999999999996, ...
    const ClassLimitSet limits = ComputeClassLimits(values, 10, {1, false, false, {}}, ClassLimitSet{});
    for (int k = 1; k <= 4; ++k) {
        // Exact equality is needed. EXPECT_DOUBLE_EQ accepts four units in the last place, and
        // near 90 the 4e-14 taken off is only about three of them, so a limit rounded to 90 would
        // pass unnoticed.
        EXPECT_EQ(limits.breaks[size_t(k)], values[size_t(2 * k)]) << k;
        EXPECT_EQ(limits.countLimits[size_t(k)], values[size_t(2 * k)]) << k;
    }
    // A value equal to a limit belongs to the class above it. Limit 1 is the third value, so class
    // 1 holds the first two units and the others follow in pairs.
    const ClassCounts counts = CountByLimits(values, AdjustCountLimits(limits.countLimits, 1), 5, false);
    EXPECT_EQ(counts.perClass, (std::array<int, 6>{0, 2, 2, 2, 2, 2}));

    // 999999999999850 has fifteen digits and begins like the code 99999999999985, yet it counts in
    // the last class; 99999999999990 is a true code and goes to others.
    const ClassCounts large =
        CountByLimits({1, 2, 999999999999850.0, 99999999999990.0}, {0, 3, 5, 7, 9, 11}, 2, false);
    EXPECT_EQ(large.others, 1);
    EXPECT_EQ(large.perClass[1], 2);
    EXPECT_EQ(large.perClass[2], 1);
}

TEST(Rules, UserRangesGiveTheLimits)
{
    RangeValues ranges{};
    ranges[1] = 1;
    ranges[2] = 2;
    ranges[3] = 0; // class 2 starts at 0
    ClassLimitSet twoClasses;
    twoClasses.classCount = 2;
    // The typed ranges are shown values in both rounds, while the limits are in stored units,
    // hence 200 for hundredths against 2.
    for (int decimals : {0, 1}) {
        const ClassLimitSet limits =
            ComputeClassLimits(range(1, 4), 4, {decimals, true, false, ranges}, twoClasses);
        EXPECT_DOUBLE_EQ(limits.breaks[1], decimals == 0 ? 200.0 : 2.0);
        EXPECT_EQ(limits.classCount, 2); // user ranges keep the class count
    }

    struct Single {
        int decimals;
        double e1, e2;
        double b1, b2;
    };
    // The upper limit is the typed bound plus one stored unit: 20 gives 21, and 2 in hundredths
    // gives 201. When the two bounds lie one stored unit apart the lower limit also moves down by
    // one, so 10 to 11 gives 9 and 12.
    const Single singles[] = {{1, 10, 11, 9, 12}, {1, 10, 20, 10, 21}, {0, 1.5, 2, 150, 201}};
    ClassLimitSet oneClass;
    oneClass.classCount = 1;
    for (const Single& s : singles) {
        ranges[1] = s.e1;
        ranges[2] = s.e2;
        const ClassLimitSet limits =
            ComputeClassLimits(range(1, 4), 3, {s.decimals, true, true, ranges}, oneClass);
        EXPECT_DOUBLE_EQ(limits.breaks[1], s.b1);
        EXPECT_DOUBLE_EQ(limits.breaks[2], s.b2);
        EXPECT_DOUBLE_EQ(limits.breaks[3], kSpecialLow);
        EXPECT_DOUBLE_EQ(limits.breaks[4], kSpecialHigh);
    }
}

// The rule writes only the limits its classes reach: a paint keeps the
// limits in force past them, and one class without user ranges keeps all.
TEST(Rules, LimitsTheClassesDoNotReachStayInForce)
{
    // The fillers 77 and 55 are values the data cannot produce, so a slot that still holds one was
    // not written.
    ClassLimitSet inForce;
    inForce.breaks = {0, 77, 77, 77, 77, 77, 77};
    inForce.countLimits = {0, 55, 55, 55, 55, 55};
    struct Case {
        const char* what;
        int classCount;
        bool userRanges;
        std::vector<double> breaks;      // breaks[1..6] after
        std::vector<double> countLimits; // countLimits[1..5] after
    };
    // Three classes have two limits between them, at positions 3 and 6 of the values 1 to 10: 4
    // and 7. One class with the range 1 to 2 writes two breaks, 1 - 1 = 0 and 2 + 1 = 3, and
    // leaves the counting limits alone.
    const Case cases[] = {
        {"three classes", 3, false, {4, 7, 77, 77, 77, 77}, {4, 7, 55, 55, 55}},
        {"one class without ranges", 1, false, {77, 77, 77, 77, 77, 77}, {55, 55, 55, 55, 55}},
        {"one class with ranges", 1, true, {0, 3, 77, 77, 77, 77}, {55, 55, 55, 55, 55}},
    };
    RangeValues ranges{};
    ranges[1] = 1;
    ranges[2] = 2;
    for (const Case& c : cases) {
        // A fresh copy for each case; otherwise limits written by one case would appear as limits
        // in force in the next.
        ClassLimitSet start = inForce;
        start.classCount = c.classCount;
        const ClassLimitSet limits =
            ComputeClassLimits(range(1, 10), 10, {1, c.userRanges, false, ranges}, start);
        for (size_t k = 0; k < 6; ++k)
            EXPECT_DOUBLE_EQ(limits.breaks[k + 1], c.breaks[k]) << c.what << " " << k + 1;
        for (size_t k = 0; k < 5; ++k)
            EXPECT_DOUBLE_EQ(limits.countLimits[k + 1], c.countLimits[k]) << c.what << " " << k + 1;
    }
}

TEST(Rules, CountingLimitsRiseAndCountsFillTheLastClass)
{
    // Values -5 .. 4: the counting limits start from the data and are made
    // to rise by 2.
    std::vector<double> values = range(-5, 4);
    values.push_back(99999999999999);
    // The count is 10 for eleven values, which keeps the code value at the end out of the
    // positions. These give -3, -1, 1 and 3, which the next step replaces by 2, 4, 6 and 8.
    ClassLimitSet limits = ComputeClassLimits(values, 10, {1, false, false, {}}, ClassLimitSet{});
    limits.countLimits = AdjustCountLimits(limits.countLimits, 1);
    const double expected[] = {0, 2, 4, 6, 8, 10};
    for (int k = 1; k <= 5; ++k) EXPECT_DOUBLE_EQ(limits.countLimits[size_t(k)], expected[k]) << k;
    const ClassCounts counts = CountByLimits(values, limits.countLimits, limits.classCount, false);
    EXPECT_EQ(counts.perClass[1], 7); // -5 .. 1
    EXPECT_EQ(counts.perClass[2], 2); // 2, 3
    EXPECT_EQ(counts.perClass[3], 1); // 4
    EXPECT_EQ(counts.perClass[4], 0);
    EXPECT_EQ(counts.perClass[5], 0); // the remainder
    EXPECT_EQ(counts.others, 1);

    // Hundredths: the first counting limit 100, then steps of 200.
    const CountLimitArray hundredths = AdjustCountLimits({}, 0);
    EXPECT_DOUBLE_EQ(hundredths[1], 100);
    EXPECT_DOUBLE_EQ(hundredths[5], 900);
}

// Each limit is compared with its predecessor as already raised, so one fall carries on to the
// end: after 10, the 4 becomes 12, and the 5, now below 12, becomes 14.
TEST(Rules, CountingLimitsThatFallAreRaisedByTheStep)
{
    struct Case {
        const char* what;
        CountLimitArray limits;
        int decimals;
        CountLimitArray after;
    };
    const Case cases[] = {
        {"rising limits stay", {0, 3, 5, 7, 9, 11}, 1, {0, 3, 5, 7, 9, 11}},
        {"a tie is raised by 2", {0, 3, 3, 7, 9, 11}, 1, {0, 3, 5, 7, 9, 11}},
        {"a fall raises every limit after it", {0, 10, 4, 5, 6, 7}, 1, {0, 10, 12, 14, 16, 18}},
        {"hundredths rise by 200", {0, 300, 100, 0, 0, 0}, 0, {0, 300, 500, 700, 900, 1100}},
        {"other decimals flags leave them", {0, 0, 4, 3, 0, 0}, 2, {0, 0, 4, 3, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(AdjustCountLimits(c.limits, c.decimals), c.after) << c.what;
}

TEST(Rules, CountsByLimitsGiveTheRestToTheLastAutomaticClass)
{
    const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8, 99999999999990};
    const CountLimitArray limits = {0, 3, 5, 7, 9, 11};
    struct Case {
        const char* what;
        int classCount;
        bool userRanges;
        std::array<int, 6> perClass;
        int others;
    };
    // Eight values are real. With three automatic classes, class 3 gets 8 - 2 - 2 = 4, while slot
    // 4 still holds the 2 found by its limits. Slots past the class count therefore overlap the
    // last class and must not be added to a total.
    const Case cases[] = {
        {"five automatic classes", 5, false, {0, 2, 2, 2, 2, 0}, 1},
        {"three automatic classes: class 3 takes the rest", 3, false, {0, 2, 2, 4, 2, 0}, 1},
        {"two automatic classes: class 2 takes the rest", 2, false, {0, 2, 6, 2, 2, 0}, 1},
        {"user ranges: every class by the limits", 3, true, {0, 2, 2, 2, 2, 0}, 1},
    };
    for (const Case& c : cases) {
        const ClassCounts counts = CountByLimits(values, limits, c.classCount, c.userRanges);
        EXPECT_EQ(counts.perClass, c.perClass) << c.what;
        EXPECT_EQ(counts.others, c.others) << c.what;
    }
}

TEST(Rules, UserRangeCountsTakeTheFirstMatchingClass)
{
    RangeValues r{};
    r[1] = 10;
    r[2] = 20;
    // 5 and 25 lie outside the single range and are counted nowhere: others holds code values, not
    // values that miss the ranges.
    const ClassCounts one = CountIntoRanges({5.0, 15.0, 25.0, 99999999999990.0}, r, 1, 1);
    EXPECT_EQ(one.perClass[1], 1);
    EXPECT_EQ(one.others, 1);

    // The typed bounds are shown values; the stored ones are hundredths.
    r = {0, 0, 1, 1.01, 2};
    // With hundredths the bounds become 0 to 100 and 101 to 200, both ends included. Class 3
    // starts at the untyped r[5], which is 0, and has no upper bound, so it would match the
    // smaller values too; they stay out because classes 1 and 2 are tried first.
    const ClassCounts three = CountIntoRanges({0.0, 100.0, 101.0, 200.0, 500.0, 99999999999999.0}, r, 3, 0);
    EXPECT_EQ(three.perClass[1], 2);
    EXPECT_EQ(three.perClass[2], 2);
    EXPECT_EQ(three.perClass[3], 1);
    EXPECT_EQ(three.others, 1);
}

// symbols lists the renderer's symbols from index 0, including those that belong to no class;
// swatches lists the colours shown for classes 1 upward.
struct ColourCase {
    const char* what;
    int scheme;
    int classCount;
    int special;
    std::vector<maplt::TColor> symbols;
    std::vector<maplt::TColor> swatches;
};

RendererStyle styleOf(int classCount, bool special, int scheme)
{
    RendererStyle s;
    s.classCount = classCount;
    s.specialRows = special;
    s.diverging = scheme;
    s.rampStart = kStartRampFrom;
    s.rampEnd = kStartRampTo;
    return s;
}

TEST(Rules, DivergingSchemesPlaceThePalette)
{
    const maplt::TColor c1 = 0x1C19D7, c2 = 0x61AEFD, c3 = 0xBFFFFF, c4 = 0xE9D9A8, c5 = 0xB67B2C,
                        w = 0xFFFFFF;
    // Scheme 1 takes colours from the front of the palette; scheme 2 takes them from the back and
    // ends on c1, so four classes start at c4. The symbol after the last class repeats its colour,
    // and with special rows a white one stands between the two. A single class takes the ramp's
    // end colour instead, in its second symbol.
    const ColourCase cases[] = {
        {"scheme 1, three classes", 1, 3, 0, {c1, c2, c3, c3}, {c1, c2, c3}},
        {"scheme 1, three classes, special", 1, 3, 1, {c1, c2, c3, w, c3}, {c1, c2, c3}},
        {"scheme 2, five classes", 2, 5, 0, {c5, c4, c3, c2, c1, c1}, {c5, c4, c3, c2, c1}},
        {"scheme 2, five classes, special", 2, 5, 1, {c5, c4, c3, c2, c1, w, c1}, {c5, c4, c3, c2, c1}},
        {"scheme 1, two classes, special", 1, 2, 1, {c1, c2, w, c2}, {c1, c2}},
        {"scheme 2, four classes", 2, 4, 0, {c4, c3, c2, c1, c1}, {c4, c3, c2, c1}},
        {"scheme 1, one class", 1, 1, 0, {w, 0x800000, w, w}, {0x800000}},
    };
    for (const ColourCase& c : cases) {
        maplt::ClassBreaksRenderer r;
        r.setBreakCount(RendererBreakCount(c.classCount, c.special == 1));
        const Swatches sw = ColourRenderer(r, styleOf(c.classCount, c.special == 1, c.scheme));
        // Stops the test on a wrong count, since the loop below indexes the expected colours by
        // the renderer's own count.
        ASSERT_EQ(r.SymbolCount(), int(c.symbols.size())) << c.what;
        for (int i = 0; i < r.SymbolCount(); ++i)
            EXPECT_EQ(r.Symbol(i).Color, c.symbols[size_t(i)]) << c.what << " " << i;
        ASSERT_EQ(sw.shown, int(c.swatches.size())) << c.what;
        for (int k = 1; k <= sw.shown; ++k)
            EXPECT_EQ(sw.colour[size_t(k)], c.swatches[size_t(k - 1)]) << c.what << k;
    }
}

TEST(Rules, RampsRunFromStartToEndAndBreaksFollowTheLimits)
{
    const std::pair<maplt::TColor, maplt::TColor> ramps[] = {
        {0xFFFF00, 0x800000}, {0x80FFFF, 0x4B4B98}, {0x80FF80, 0x004000}, {0xE3E3FF, 0x0000D2}};
    const ClassLimits breaks = {0, 3, 5, 7, 9, kSpecialLow, kSpecialHigh};
    for (const auto& [start, end] : ramps)
        for (int special : {0, 1}) {
            RendererStyle style = styleOf(5, special == 1, 0);
            style.breaks = breaks;
            style.rampStart = start;
            style.rampEnd = end;
            style.outline = special == 1; // both outline settings
            maplt::ClassBreaksRenderer r;
            r.setBreakCount(RendererBreakCount(5, special == 1));
            const Swatches sw = ColourRenderer(r, style);
            EXPECT_EQ(r.BreakCount(), 5 + special);
            for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(r.Break(i), breaks[size_t(i + 1)]);
            // Without special rows the last break stays unset. With them, index 4 is where the
            // special range begins and index 5 where it ends.
            EXPECT_EQ(r.BreakIsSet(4), special == 1);
            EXPECT_EQ(sw.colour[1], start);
            EXPECT_EQ(r.Symbol(0).Color, start);
            EXPECT_EQ(r.Symbol(0).Outline, special == 1);
            if (special) {
                // The last real class takes the colour above the special one.
                EXPECT_EQ(r.Symbol(4).Color, end);
                EXPECT_EQ(r.Symbol(5).Color, 0xFFFFFFu);
                EXPECT_EQ(sw.colour[5], end);
                EXPECT_DOUBLE_EQ(r.Break(5), kSpecialHigh);
            } else {
                // Five classes have six symbols here and the ramp ends on the sixth, so the last
                // class, symbol 4, stops one step short of the end colour. Its swatch has to match
                // that symbol and not the end of the ramp.
                EXPECT_EQ(r.Symbol(5).Color, end);
                EXPECT_EQ(sw.colour[5], r.Symbol(4).Color);
            }
        }
}

// A categorical variable's classes take the ramp even under a diverging
// scheme; a renderer whose break count was set for another count takes the
// count of the classes it colours, so every class has its break and symbol.
TEST(Rules, CategoricalVariablesAndRaisedCountsKeepTheRamp)
{
    RendererStyle style = styleOf(3, false, 1);
    style.categorical = true;
    maplt::ClassBreaksRenderer categorical;
    // No break count was set beforehand; the colouring sets the three breaks itself.
    ColourRenderer(categorical, style);
    EXPECT_EQ(categorical.BreakCount(), 3);
    EXPECT_EQ(categorical.Symbol(0).Color, kStartRampFrom);
    EXPECT_EQ(categorical.Symbol(3).Color, kStartRampTo);

    style = styleOf(5, false, 0);
    style.breaks = {0, 3, 5, 7, 9, 0, 0};
    maplt::ClassBreaksRenderer raised;
    raised.setBreakCount(RendererBreakCount(3, false)); // set before the count rose to 5
    const Swatches sw = ColourRenderer(raised, style);
    EXPECT_EQ(raised.BreakCount(), 5);
    EXPECT_DOUBLE_EQ(raised.Break(3), 9);
    // 10 lies above the last set break, 9, and so falls to the fifth class's symbol. With the
    // earlier count of three breaks there would be no such symbol.
    EXPECT_EQ(raised.SymbolIndexFor(10), 4);
    EXPECT_EQ(sw.shown, 5);
    EXPECT_EQ(sw.colour[5], raised.Symbol(4).Color);
    EXPECT_NE(sw.colour[5], 0xFFFFFFu);
}

TEST(ColourSchemes, TheSchemeInForceIsFoundFromItsStoredParts)
{
    struct Case {
        const char* what;
        int diverging, outline;
        std::uint32_t rampStart;
        std::optional<ColourScheme> scheme;
    };
    // A diverging scheme is recognised by its number alone, whatever the ramp's start colour. With
    // diverging 0 the start colour decides, and one that begins no ramp yields no scheme. An
    // outline value of 2 reads as 0.
    const Case cases[] = {
        {"ramp 1 with outline", 0, 1, 0xFFFF00, RampScheme(1, 1)},
        {"ramp 3 without outline", 0, 0, 0x80FF80, RampScheme(3, 0)},
        {"ramp 4", 0, 0, 0xE3E3FF, RampScheme(4, 0)},
        {"an outline other than 1 is none", 0, 2, 0x80FFFF, RampScheme(2, 0)},
        {"diverging 1 ignores the ramp", 1, 1, 0x123456, PaletteScheme(1, 1)},
        {"diverging 2", 2, 0, 0xFFFF00, PaletteScheme(2, 0)},
        {"a start colour of no ramp", 0, 1, 0x123456, std::nullopt},
        {"an end colour is no start", 0, 0, 0x800000, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SchemeInForce(c.diverging, c.outline, c.rampStart), c.scheme) << c.what;
    // Fixes the order of the parts: outline first, then diverging, the reverse of the order in
    // which SchemeInForce takes them.
    EXPECT_EQ(RampScheme(2, 1), (ColourScheme{1, 0, 0x80FFFF, 0x4B4B98}));
}

TEST(ColourSchemes, CategoriesTakeTheRampOrTheRepeatingPalette)
{
    // What is cut is the distance travelled from the start. The second of five colours lies a
    // quarter of the way: 255 / 4 = 63.75 becomes 63, so one channel rises to 0x3F and the other
    // falls to 255 - 63 = 192, or 0xC0.
    const std::vector<maplt::TColor> ramp = CategoryColours(5, 0, 0x0000FF, 0xFF0000);
    // Channels are cut, not rounded as the renderer's ramp rounds them.
    EXPECT_EQ(ramp, (std::vector<maplt::TColor>{0x0000FF, 0x3F00C0, 0x7F0080, 0xBF0040, 0xFF0000}));
    // One category has no distance to divide and takes the start colour.
    EXPECT_EQ(CategoryColours(1, 0, 0x0000FF, 0xFF0000), (std::vector<maplt::TColor>{0x0000FF}));
    EXPECT_TRUE(CategoryColours(0, 1, 0, 0).empty());

    const std::vector<maplt::TColor>& palette = CategoryPalette();
    // 81 entries are 35 colours, the same 35 again, the last ten of them, and black.
    ASSERT_EQ(palette.size(), 81u);
    for (int scheme : {1, 2}) {
        // Two more than the palette holds, to reach the restart. The ramp colours passed as 0 have
        // no effect, as both schemes use the palette.
        const std::vector<maplt::TColor> colours = CategoryColours(83, scheme, 0, 0);
        EXPECT_EQ(colours[0], 0xDFDF00u);
        EXPECT_EQ(colours[35], colours[0]);  // the palette's 35 colours again
        EXPECT_EQ(colours[70], colours[25]); // then ten of them
        EXPECT_EQ(colours[80], 0x000000u);
        EXPECT_EQ(colours[81], colours[0]); // past 81 it starts over
        EXPECT_EQ(colours[82], colours[1]);
    }
}

} // namespace
} // namespace census::test
