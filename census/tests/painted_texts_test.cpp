// The texts of a numeric paint as functions of values: the limit texts of the
// class-limit store and the legend window's count labels.
#include "common/PaintedTexts.h"

#include <gtest/gtest.h>

namespace census::test {
namespace {

// Feeds tables of inputs to two pure functions and compares the texts they return, with no window
// involved. ComputeLimitTexts turns a variable's breaks, lowest value and optional user bounds
// into the lower and upper text of the classes; ComputeCountLabels turns two sets of counts into
// bracketed labels. Decimals 0 goes with breaks held in hundredths, so 200 reads "2,00", and
// decimals 1 with whole numbers. The limit texts are split over two tests: entries 0 and 1 for
// class 1, entries 2 to 8 for the rest.
constexpr ClassLimits kHundredthsBreaks = {0, 200, 400, 600, 800, 1000, 0};
// Entry 1 closes class 1 and opens class 2: here 5 gives the upper text "4" and the next lower
// text "5".
constexpr ClassLimits kWholeBreaks = {0, 5, 10, 20, 40, 80, 0};

// Class 1's limits and the ranges window's first bound ("-": left as it is).
TEST(PaintedTexts, TheFirstClassRunsFromTheLowestValueOrTheUsersBound)
{
    struct Case {
        const char* what;
        int decimals;
        bool userRanges;
        double lowBound, highBound;
        const char* firstBoundText;
        const char* lowest;
        int units;
        const char* lower;
        const char* upper;
        const char* firstBound;
    };
    // The lowest value counts only when it is usable: "150" gives "1,50" with 10 units but "0,00"
    // with 8. In the row with 7, the lower text is held down to the upper limit 4 while the
    // window's first bound keeps 7. User bounds are not reduced by a step, so 3.25 stays "3,25".
    // Hundredths format the number and ignore the typed "9"; whole numbers show the typed "2,0",
    // except that -2 becomes "0".
    const Case cases[] = {
        {"hundredths: the lowest value", 0, false, 0, 0, "", "150", 10, "1,50", "1,99", "1,50"},
        {"hundredths: fewer than nine units", 0, false, 0, 0, "", "150", 8, "0,00", "1,99", "0,00"},
        {"hundredths: a code value", 0, false, 0, 0, "", "999999999999.99", 10, "0,00", "1,99", "0,00"},
        {"hundredths: a negative value", 0, false, 0, 0, "", "-250", 10, "0,00", "1,99", "0,00"},
        {"no values", 0, false, 0, 0, "", "", 0, "0,00", "1,99", "0,00"},
        {"whole: the lowest value", 1, false, 0, 0, "", "3", 10, "3", "4", "3"},
        {"whole: a lowest value above the first upper limit takes it", 1, false, 0, 0, "", "7", 10, "4", "4",
         "7"},
        {"whole: a code value", 1, false, 0, 0, "", "99999999999999", 10, "0", "4", "0"},
        {"hundredths: the user's bounds", 0, true, 1.5, 3.25, "9", "150", 10, "1,50", "3,25", "-"},
        {"whole: the user's bounds as typed", 1, true, 2, 10, "2,0", "150", 10, "2,0", "10", "-"},
        {"whole: a negative bound of the user", 1, true, -2, 10, "-2", "150", 10, "0", "10", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LimitTextInputs in;
        in.decimals = c.decimals;
        in.userRanges = c.userRanges;
        in.ranges[1] = c.lowBound;
        in.ranges[2] = c.highBound;
        in.firstBoundText = QString::fromLatin1(c.firstBoundText);
        in.lowestValueText = QString::fromLatin1(c.lowest);
        in.unitCount = c.units;
        in.breaks = c.decimals == 0 ? kHundredthsBreaks : kWholeBreaks;
        const LimitTexts t = ComputeLimitTexts(in);
        EXPECT_EQ(t.limits[0], QString::fromLatin1(c.lower));
        EXPECT_EQ(t.limits[1], QString::fromLatin1(c.upper));
        // An empty optional means the window's first bound must not be touched; "-" stands for it
        // so that the table can hold it as plain text.
        EXPECT_EQ(t.firstBound.value_or(QStringLiteral("-")), QString::fromLatin1(c.firstBound));
    }
}

// Classes 2 to 5: each lower limit is a renderer limit, each upper limit the
// next one less one step, whoever gave the limits.
TEST(PaintedTexts, TheOtherClassesFollowTheRenderersLimits)
{
    struct Case {
        int decimals;
        bool userRanges;
        std::array<const char*, 7> texts; // class 2 lower .. class 5 lower
    };
    // The second row sets user ranges but gives no bounds and expects the same texts as the first:
    // only class 1 depends on the user. In hundredths, 400 closes class 2 as 399, "3,99", and
    // opens class 3 as "4,00".
    const Case cases[] = {
        {0, false, {"2,00", "3,99", "4,00", "5,99", "6,00", "7,99", "8,00"}},
        {0, true, {"2,00", "3,99", "4,00", "5,99", "6,00", "7,99", "8,00"}},
        {1, false, {"5", "9", "10", "19", "20", "39", "40"}},
    };
    for (const Case& c : cases) {
        LimitTextInputs in;
        in.decimals = c.decimals;
        in.userRanges = c.userRanges;
        in.lowestValueText = QStringLiteral("1");
        in.unitCount = 10;
        in.breaks = c.decimals == 0 ? kHundredthsBreaks : kWholeBreaks;
        const LimitTexts t = ComputeLimitTexts(in);
        // Skips the two texts of class 1, so index 0 here is the lower limit of class 2.
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(t.limits[i + 2], QString::fromLatin1(c.texts[i]))
                << "decimals " << c.decimals << ", user ranges " << c.userRanges << ", text " << i + 2;
    }
}

TEST(PaintedTexts, CountLabelsShowTheCountsOrTheUsersRanges)
{
    ClassCounts byLimits;
    // Entry 0 belongs to no class. The 7s in classes 4 and 5 lie beyond the three classes asked
    // for and must not show up in the labels.
    byLimits.perClass = {0, 2, 3, 1, 7, 7};
    byLimits.others = 2;
    ClassCounts byRanges;
    byRanges.perClass = {0, 1, 2, 0, 0, 0};
    struct Case {
        const char* what;
        bool userRanges;
        bool specialRows;
        int rows;
        int classCount;
        QStringList classes;
        const char* others;
        bool othersShown;
        std::optional<bool> othersRowShown; // nothing: left as it is
    };
    // By the limits, "others" is the stored count 2, and the label keeps its text even when
    // hidden. With user ranges it is what the ranges leave over: 5 rows less 1 + 2 gives "(2)", 3
    // rows less 3 gives "(0)" and hides it.
    const Case cases[] = {
        {"by the limits, with code values", false, true, 8, 3, {"(2)", "(3)", "(1)"}, "(2)", true, true},
        // No code value: no white "Outros" row under the classes, also when
        // the row was shown before.
        {"by the limits, no code values", false, false, 8, 3, {"(2)", "(3)", "(1)"}, "(2)", false, false},
        {"the user's ranges and rows outside them", true, true, 5, 2, {"(1)", "(2)"}, "(2)", true, true},
        {"the user's ranges hold every row", true, true, 3, 2, {"(1)", "(2)"}, "(0)", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CountLabels l =
            ComputeCountLabels(byRanges, byLimits, c.rows, c.classCount, c.userRanges, c.specialRows);
        ASSERT_EQ(l.shownClasses, c.classCount);
        QStringList classes;
        for (int k = 1; k <= l.shownClasses; ++k) classes << l.classes[size_t(k)];
        EXPECT_EQ(classes, c.classes);
        EXPECT_EQ(l.others, QString::fromLatin1(c.others));
        EXPECT_EQ(l.othersShown, c.othersShown);
        EXPECT_EQ(l.othersRowShown, c.othersRowShown);
    }
}

} // namespace
} // namespace census::test
