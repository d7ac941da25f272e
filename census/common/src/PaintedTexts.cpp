/*
 * Builds the texts for the limits and counts of up to five classes, and a lookup from codes to
 * their texts. ComputeLimitTexts takes class 1 from the user's bounds or from the lowest value,
 * and the later classes from the breaks. With `decimals` 0 the breaks are in hundredths and shown
 * with two decimals; otherwise they are shown as they are.
 */
#include "common/PaintedTexts.h"

#include <win/text.h>

namespace census {

namespace {

// The code list's columns.
constexpr int kListCodeLength = 15;
// Counted from 0, so the text starts at character 17; character 16 belongs to neither the code nor
// the text.
constexpr int kListTextStart = 16;
constexpr int kListTextLength = 170;

// Fewer units than this show 0 as the first lower limit.
constexpr int kUnitsForLowestValue = 9;

QString plainOrTwoDecimals(double v, int decimals)
{
    return decimals == 0 ? TwoDecimalText(v) : win::FloatToStr(v);
}

// A class ends one step below the next one's lower limit: 2500 hundredths gives 24.99, and 25 in
// the other case gives 24.
QString upperLimitText(double lowerOfNext, int decimals)
{
    return decimals == 0 ? TwoDecimalText(lowerOfNext / 100 - 0.01) : win::FloatToStr(lowerOfNext - 1);
}

QString lowerLimitText(double limit, int decimals)
{
    return plainOrTwoDecimals(decimals == 0 ? limit / 100 : limit, decimals);
}

QString countText(int n) { return QStringLiteral("(") + win::IntToStr(n) + QStringLiteral(")"); }

// Class 1's limits by the user's bounds.
void firstClassByRanges(const LimitTextInputs& in, LimitTexts& t)
{
    // The user's bounds are in plain units, so unlike the breaks they are not divided by 100.
    const double e1 = in.ranges[1];
    if (in.decimals == 0)
        t.limits[0] = TwoDecimalText(e1);
    else
        t.limits[0] = e1 < 0 ? QStringLiteral("0") : in.firstBoundText;
    t.limits[1] = plainOrTwoDecimals(in.ranges[2], in.decimals);
}

// Class 1's limits from the lowest value and the first limit.
void firstClassByValues(const LimitTextInputs& in, LimitTexts& t)
{
    const QString& e = in.lowestValueText;
    double ev = 0;
    win::TryStrToFloat(e, ev);
    // With `decimals` 0 the lowest value is a text in hundredths, so it is compared with the
    // sentinels' hundredths forms.
    const bool code = in.decimals == 0 ? SentinelHundredthsTexts().contains(e) : IsSentinelText(e);
    if (ev < 0 || code || in.unitCount < kUnitsForLowestValue)
        t.limits[0] = in.decimals == 0 ? QStringLiteral("0,00") : QStringLiteral("0");
    else if (in.decimals == 0)
        t.limits[0] = TwoDecimalText(ev / 100);
    else
        t.limits[0] = e;
    // Taken before the correction below, so it can differ from the limit shown: with lowest value
    // "5" and a first break of 5, the upper limit is 4, limits[0] becomes "4" and firstBound stays
    // "5".
    t.firstBound = t.limits[0];
    t.limits[1] = upperLimitText(in.breaks[1], in.decimals);
    if (in.decimals != 0) {
        // The first class never runs downwards.
        double upper = 0, lower = 0;
        win::TryStrToFloat(t.limits[1], upper);
        win::TryStrToFloat(t.limits[0], lower);
        if (!(upper > lower)) t.limits[0] = t.limits[1];
    }
}

} // namespace

// The first line of a repeated code wins.
QHash<QString, QString> CodeValueTexts(const QStringList& codeList)
{
    QHash<QString, QString> texts;
    for (const QString& line : codeList) {
        const QString code = win::Trim(line.left(kListCodeLength));
        if (!texts.contains(code)) texts.insert(code, line.mid(kListTextStart, kListTextLength));
    }
    return texts;
}

LimitTexts ComputeLimitTexts(const LimitTextInputs& in)
{
    LimitTexts t;
    if (in.userRanges)
        firstClassByRanges(in, t);
    else
        firstClassByValues(in, t);
    // Classes 2 to 4 from the renderer's limits, and class 5's lower limit.
    for (int k = 2; k <= 4; ++k) {
        // Class k fills slots 2k - 2 and 2k - 1, so class 2 fills slots 2 and 3 from breaks[1] and
        // breaks[2]. Neighbouring classes share a break and cannot drift apart.
        t.limits[size_t(2 * k - 2)] = lowerLimitText(in.breaks[size_t(k - 1)], in.decimals);
        t.limits[size_t(2 * k - 1)] = upperLimitText(in.breaks[size_t(k)], in.decimals);
    }
    t.limits[8] = lowerLimitText(in.breaks[4], in.decimals);
    return t;
}

CountLabels ComputeCountLabels(const ClassCounts& rangeCounts, const ClassCounts& counts, int rows,
                               int classCount, bool userRanges, bool specialRows)
{
    CountLabels l;
    l.shownClasses = classCount;
    const ClassCounts& shown = userRanges ? rangeCounts : counts;
    for (int k = 1; k <= classCount && k <= 5; ++k)
        l.classes[size_t(k)] = countText(shown.perClass[size_t(k)]);
    if (userRanges) {
        int counted = 0;
        // Sums all five classes whatever `classCount` is. With 100 rows and 90 counted, the others
        // show "(10)"; with none left over, the label stays hidden.
        for (int k = 1; k <= 5; ++k) counted += rangeCounts.perClass[size_t(k)];
        const int rangeOthers = rows - counted;
        l.others = countText(rangeOthers);
        l.othersShown = rangeOthers > 0;
        if (l.othersShown) l.othersRowShown = true;
    } else {
        l.others = countText(counts.others);
        l.othersShown = specialRows;
        l.othersRowShown = specialRows;
    }
    return l;
}

} // namespace census
