// The numeric map's business rules: texts of numbers, query texts, class
// limits, counting limits, counts per class and the renderer's colours.
#include "app/Program.h"
#include "common/SharedState.h"
#include "common/StarterMapGlobals.h"
#include "common/ClassLimits.h"
#include "common/procuraGlobals.h"

#include <gtest/gtest.h>

#include <vector>

namespace census::test {
namespace {

class Rules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSharedState();
        SortedValueTexts = std::make_shared<maplt::Strings>();
    }
    void sorted(const QStringList& texts)
    {
        SortedValueTexts->Clear();
        for (const QString& t : texts) SortedValueTexts->Add(t);
    }
    static QStringList range(int from, int to)
    {
        QStringList l;
        for (int i = from; i <= to; ++i) l << QString::number(i);
        return l;
    }
};

TEST_F(Rules, NumbersAreCutToTwoDecimalsWithTheComma)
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
        EXPECT_DOUBLE_EQ(CutTwoDecimals(c.x), c.cut) << c.x;
    }
}

TEST_F(Rules, SpecialRowsAreCodeValuesOrCodesWithFourZeros)
{
    EXPECT_EQ(SentinelTexts().size(), 15);
    EXPECT_EQ(SentinelTexts().last(), QStringLiteral("99999999999985"));
    EXPECT_EQ(SentinelHundredthsTexts().first(), QStringLiteral("999999999999.99"));
    EXPECT_TRUE(IsSpecialRow(QStringLiteral("4311001"), QStringLiteral("99999999999990")));
    EXPECT_TRUE(IsSpecialRow(QStringLiteral("4300007"), QStringLiteral("12")));
    EXPECT_FALSE(IsSpecialRow(QStringLiteral("4310000"), QStringLiteral("12")));
    EXPECT_FALSE(IsSpecialRow(QStringLiteral("4311001"), QStringLiteral("99999999999984")));
}

TEST_F(Rules, QueryTextsLeaveTheCodesOut)
{
    const QStringList first =
        StatisticsQueryLines(QStringLiteral("v01"), QStringLiteral("ini_municipio.dbf"), false);
    ASSERT_EQ(first.size(), 17);
    EXPECT_EQ(first[0], QStringLiteral("Select min(v01), max(v01), count(v01)  from ini_municipio.dbf"));
    EXPECT_EQ(first[1], QStringLiteral("where"));
    EXPECT_EQ(first[2], QStringLiteral("v01<> 99999999999999"));
    EXPECT_EQ(first[16], QStringLiteral("and v01<> 99999999999985"));
    const QStringList second = StatisticsQueryLines(QStringLiteral("v01"), QStringLiteral("t.dbf"), true);
    EXPECT_EQ(second[0], QStringLiteral("Select min(v01), max(v01), count(v01), sum(v01), avg(v01), "
                                        "((v01) - avg(v01)) * ((v01) - avg(v01)) as varian  from t.dbf"));
    EXPECT_EQ(
        OrderedValueQueryLines(QStringLiteral("v07"), QStringLiteral("t.dbf")),
        (QStringList{QStringLiteral("SELECT ID_,NAME1_,v07 from t.dbf"), QStringLiteral("order by v07")}));
}

TEST_F(Rules, AutomaticLimitsFollowThePositionsAndTheirRepairs)
{
    struct Case {
        const char* what;
        QStringList values;
        int count;
        int decimals;
        int special;
        int classCount;
        std::vector<double> breaks; // ClassBreaks[1..]
        int classCountAfter;
    };
    const QStringList ties = {"1", "1", "1", "1", "1", "5", "5", "5", "5", "5"};
    const Case cases[] = {
        {"values 1 to 10", range(1, 10), 10, 1, 0, 5, {3, 5, 7, 9}, 5},
        {"negatives", range(-5, 4), 10, 1, 0, 5, {2, 4, 6, 8}, 5},
        {"ties", ties, 10, 1, 0, 5, {2, 4, 5, 7}, 5},
        {"ties in hundredths", ties, 10, 0, 0, 5, {2, 202, 402, 602}, 5},
        {"three units", {"10", "20", "30"}, 3, 1, 0, 5, {20, 30}, 3},
        {"seven units, two classes", range(11, 17), 7, 1, 0, 2, {14}, 2},
        {"special range after the limits",
         QStringList{"2", "3", "4", "99999999999999"},
         3,
         1,
         1,
         2,
         {4, 99999999999985.0, 100000000000000.0},
         2},
    };
    for (const Case& c : cases) {
        ResetSharedState();
        SortedValueTexts = std::make_shared<maplt::Strings>();
        sorted(c.values);
        VariableDecimals = c.decimals;
        SpecialRowsPresent = c.special;
        ClassCount = c.classCount;
        ComputeClassLimits(c.count, {});
        EXPECT_EQ(ClassCount, c.classCountAfter) << c.what;
        for (size_t k = 0; k < c.breaks.size(); ++k)
            EXPECT_DOUBLE_EQ(ClassBreaks[k + 1], c.breaks[k]) << c.what << k;
    }
}

TEST_F(Rules, UserRangesGiveTheLimits)
{
    RangeValues ranges{};
    ranges[1] = 1;
    ranges[2] = 2;
    ranges[3] = 0; // class 2 starts at 0
    sorted(range(1, 4));
    UserRangesOn = 1;
    ClassCount = 2;
    for (int decimals : {0, 1}) {
        VariableDecimals = decimals;
        ComputeClassLimits(4, ranges);
        EXPECT_DOUBLE_EQ(ClassBreaks[1], decimals == 0 ? 200.0 : 2.0);
        EXPECT_EQ(ClassCount, 2); // user ranges keep the class count
    }

    struct Single {
        int decimals;
        double e1, e2;
        double b1, b2;
    };
    const Single singles[] = {{1, 10, 11, 9, 12}, {1, 10, 20, 10, 21}, {0, 1.5, 2, 150, 201}};
    ClassCount = 1;
    SpecialRowsPresent = 1;
    for (const Single& s : singles) {
        ranges[1] = s.e1;
        ranges[2] = s.e2;
        VariableDecimals = s.decimals;
        ComputeClassLimits(3, ranges);
        EXPECT_DOUBLE_EQ(ClassBreaks[1], s.b1);
        EXPECT_DOUBLE_EQ(ClassBreaks[2], s.b2);
        EXPECT_DOUBLE_EQ(ClassBreaks[3], kSpecialLow);
        EXPECT_DOUBLE_EQ(ClassBreaks[4], kSpecialHigh);
    }
}

TEST_F(Rules, CountingLimitsRiseAndCountsFillTheLastClass)
{
    // Values -5 .. 4: the counting limits start from the data and are made
    // to rise by 2.
    sorted(range(-5, 4) << QStringLiteral("99999999999999"));
    VariableDecimals = 1;
    ComputeClassLimits(10, {});
    AdjustCountLimits();
    const double expected[] = {0, 2, 4, 6, 8, 10};
    for (int k = 1; k <= 5; ++k) EXPECT_DOUBLE_EQ(CountLimits[k], expected[k]) << k;
    CountByLimits();
    EXPECT_EQ(ClassUnitCount1, 7); // -5 .. 1
    EXPECT_EQ(ClassUnitCount2, 2); // 2, 3
    EXPECT_EQ(ClassUnitCount3, 1); // 4
    EXPECT_EQ(ClassUnitCount4, 0);
    EXPECT_EQ(ClassUnitCount5, 0); // the remainder
    EXPECT_EQ(OtherUnitCount, 1);

    // Hundredths: the first counting limit 100, then steps of 200.
    CountLimits = {};
    VariableDecimals = 0;
    AdjustCountLimits();
    EXPECT_DOUBLE_EQ(CountLimits[1], 100);
    EXPECT_DOUBLE_EQ(CountLimits[5], 900);
}

TEST_F(Rules, UserRangeCountsTakeTheFirstMatchingClass)
{
    RangeValues r{};
    r[1] = 10;
    r[2] = 20;
    VariableDecimals = 1;
    ClassCount = 1;
    for (double v : {5.0, 15.0, 25.0, 99999999999990.0}) CountIntoRanges(v, r);
    EXPECT_EQ(ClassUnitCount1, 1);
    EXPECT_EQ(OtherUnitCount, 1);

    ResetSharedState();
    ClassCount = 3;
    VariableDecimals = 0; // the typed bounds are shown values
    r = {0, 0, 1, 1.01, 2};
    for (double v : {0.0, 100.0, 101.0, 200.0, 500.0, 99999999999999.0}) CountIntoRanges(v, r);
    EXPECT_EQ(ClassUnitCount1, 2);
    EXPECT_EQ(ClassUnitCount2, 2);
    EXPECT_EQ(ClassUnitCount3, 1);
    EXPECT_EQ(OtherUnitCount, 1);
}

struct ColourCase {
    const char* what;
    int scheme;
    int classCount;
    int special;
    std::vector<maplt::TColor> symbols;
    std::vector<maplt::TColor> swatches;
};

TEST_F(Rules, DivergingSchemesPlaceThePalette)
{
    const maplt::TColor c1 = 0x1C19D7, c2 = 0x61AEFD, c3 = 0xBFFFFF, c4 = 0xE9D9A8, c5 = 0xB67B2C,
                        w = 0xFFFFFF;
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
        DivergingScheme = c.scheme;
        ClassCount = c.classCount;
        SpecialRowsPresent = c.special;
        maplt::ClassBreaksRenderer r;
        r.setBreakCount(RendererBreakCount());
        const Swatches sw = ColourRenderer(r);
        ASSERT_EQ(r.SymbolCount(), int(c.symbols.size())) << c.what;
        for (int i = 0; i < r.SymbolCount(); ++i)
            EXPECT_EQ(r.Symbol(i).Color, c.symbols[size_t(i)]) << c.what << " " << i;
        ASSERT_EQ(sw.shown, int(c.swatches.size())) << c.what;
        for (int k = 1; k <= sw.shown; ++k)
            EXPECT_EQ(sw.colour[size_t(k)], c.swatches[size_t(k - 1)]) << c.what << k;
    }
}

TEST_F(Rules, RampsRunFromStartToEndAndBreaksFollowTheLimits)
{
    const std::pair<maplt::TColor, maplt::TColor> ramps[] = {
        {0xFFFF00, 0x800000}, {0x80FFFF, 0x4B4B98}, {0x80FF80, 0x004000}, {0xE3E3FF, 0x0000D2}};
    ClassBreaks = {0, 3, 5, 7, 9, kSpecialLow, kSpecialHigh};
    for (const auto& [start, end] : ramps)
        for (int special : {0, 1}) {
            RampStartColor = start;
            RampEndColor = end;
            SpecialRowsPresent = special;
            ClassCount = 5;
            OutlineOn = special; // both outline settings
            maplt::ClassBreaksRenderer r;
            r.setBreakCount(RendererBreakCount());
            const Swatches sw = ColourRenderer(r);
            EXPECT_EQ(r.BreakCount(), 5 + special);
            for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(r.Break(i), ClassBreaks[size_t(i + 1)]);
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
                EXPECT_EQ(r.Symbol(5).Color, end);
                EXPECT_EQ(sw.colour[5], r.Symbol(4).Color);
            }
        }
}

} // namespace
} // namespace census::test
