/*
 * Divides a variable's values into classes, counts the units in each and colours the map renderer
 * to match. Class limits are computed as two sets: the breaks for the renderer, repaired while
 * they are computed, and the count limits, which AdjustCountLimits makes rise before they serve
 * for counting. Limits and classes are numbered from 1, the renderer's breaks and symbols from 0.
 * Values are in stored units, and those from 99999999999985 to 99999999999999 are codes, which the
 * counts keep apart from the classes.
 */
#include "common/ClassLimits.h"

#include "common/ColourRamps.h"

#include <win/text.h>

#include <cmath>

namespace census {

namespace {

constexpr maplt::TColor kWhite = 0xFFFFFF;

double valueOf(const QString& text)
{
    double v = 0;
    win::TryStrToFloat(text, v);
    return v;
}

// Stored units: hundredths when the variable has decimals.
double stored(double shown, int decimals) { return decimals == 0 ? shown * 100 : shown; }

// The bounds are whole numbers far below 2^53, so a double holds them exactly and the comparison
// needs no tolerance.
bool inSpecialRange(double v) { return v >= 99999999999985.0 && v <= 99999999999999.0; }

// One of the code values themselves (the whole numbers of their range).
bool isSentinelValue(double v) { return inSpecialRange(v) && v == std::floor(v); }

// The renderer's members that the class count reaches; a count raised after
// the break count was set reaches past them and is left out.
void setBreak(maplt::ClassBreaksRenderer& r, int index, double value)
{
    if (index >= 0 && index < r.BreakCount()) r.Break(index, value);
}
maplt::Symbol* symbol(maplt::ClassBreaksRenderer& r, int index)
{
    // Callers must test for null: the number of symbols follows the break count, not the class
    // count.
    return index >= 0 && index < r.SymbolCount() ? &r.Symbol(index) : nullptr;
}
void setColour(maplt::ClassBreaksRenderer& r, int index, maplt::TColor c)
{
    if (auto* s = symbol(r, index)) s->Color = c;
}
maplt::TColor colourOf(maplt::ClassBreaksRenderer& r, int index)
{
    auto* s = symbol(r, index);
    return s ? s->Color : kWhite;
}

// The limits of class `k` of the automatic classes from the value `v` at
// its position.
void setClassLimit(ClassLimitSet& s, int k, double v, int count)
{
    if (k == 1) {
        if (v <= 1) {
            // A first value of 1 or less would leave the lowest class almost empty of range, so
            // its limit becomes 2. With fewer than ten units the count limit is left as it stood.
            s.breaks[1] = 2.0;
            if (count >= 10) s.countLimits[1] = 2.0;
        } else {
            s.breaks[1] = v;
            s.countLimits[1] = v;
            if (isSentinelValue(v)) s.breaks[1] = s.countLimits[1] = 2.0;
        }
        return;
    }
    s.breaks[k] = v;
    s.countLimits[k] = v;
    if (isSentinelValue(v)) {
        // A code cannot serve as a limit, so the class ends 2 above the one below: after a limit
        // of 40 it becomes 42. This reads entry k - 1, so the lower classes must be set first.
        s.breaks[k] = s.breaks[k - 1] + 2.0;
        s.countLimits[k] = s.countLimits[k - 1] + 2.0;
    }
}

// One class: the user's two bounds, and the code values' range above them.
ClassLimitSet singleClassLimits(const ClassLimitOptions& o, ClassLimitSet s)
{
    if (!o.userRanges) return s;
    const double e1 = o.ranges[1], e2 = o.ranges[2];
    if (o.decimals == 0) {
        s.breaks[1] = e1 * 100;
        // The upper break lies one stored unit above the user's bound, so a value equal to the
        // bound stays below it: the range 5 to 10 gives 500 and 1001.
        s.breaks[2] = e2 * 100 + 1;
    } else if (e2 == e1 + 1) {
        // Bounds one apart are widened on both sides: 3 and 4 give 2 and 5, while 3 and 8 give 3
        // and 9 below.
        s.breaks[1] = e1 - 1;
        s.breaks[2] = e2 + 1;
    } else {
        s.breaks[1] = e1;
        s.breaks[2] = e2 + 1;
    }
    if (o.specialRows) {
        s.breaks[3] = kSpecialLow;
        s.breaks[4] = kSpecialHigh;
    }
    return s;
}

} // namespace

const QStringList& SentinelTexts()
{
    static const QStringList texts = [] {
        QStringList l;
        // Counts down over two-digit endings, so each text has 14 digits, the length
        // IsSentinelText relies on.
        for (int i = 99; i >= 85; --i) l << QStringLiteral("999999999999%1").arg(i);
        return l;
    }();
    return texts;
}

const QList<double>& SentinelValues()
{
    static const QList<double> values = [] {
        QList<double> l;
        for (const QString& text : SentinelTexts()) l << text.toDouble();
        return l;
    }();
    return values;
}

const QStringList& SentinelHundredthsTexts()
{
    static const QStringList texts = [] {
        QStringList l;
        // The same codes in the same order as SentinelTexts, with a point before the last two
        // digits.
        for (int i = 99; i >= 85; --i) l << QStringLiteral("999999999999.%1").arg(i);
        return l;
    }();
    return texts;
}

bool IsSentinelText(const QString& text)
{
    // Every code text has the length of the first; other lengths are no code.
    return text.size() == SentinelTexts().first().size() && SentinelTexts().contains(text);
}

bool IsSpecialRow(const QString& code, const QString& valueText)
{
    // A row is also special when characters 3 to 6 of its code are zeros, as in "3500001"; a code
    // too short to hold all four is not.
    return IsSentinelText(valueText) || QStringView(code).mid(2, 4) == QLatin1String("0000");
}

double CutTwoDecimals(double x)
{
    const QString s = win::FloatToStr(x);
    const int comma = s.indexOf(QLatin1Char(','));
    if (comma < 0) return x;
    // Cutting the text drops further digits without rounding: 12,349 becomes 12,34.
    return valueOf(s.left(comma + 3));
}

QString TwoDecimalText(double x)
{
    const QString s = win::FloatToStr(x);
    const int comma = s.indexOf(QLatin1Char(','));
    if (comma < 0) return s + QStringLiteral(",00");
    const int decimals = int(s.size()) - comma - 1;
    if (decimals == 0) return s + QStringLiteral("00");
    if (decimals == 1) return s + QStringLiteral("0");
    // Longer fractions are cut, as in CutTwoDecimals: 5,678 gives "5,67", while 5,5 was filled up
    // to "5,50" above.
    return s.left(comma + 3);
}

bool IsMultiClassCount(int n) { return n >= 2 && n <= kMostClasses; }

// With very few units each gets its own class: two units give two classes even when four were
// asked for.
int AutomaticClassCount(int asked, int unitCount) { return IsMultiClassCount(unitCount) ? unitCount : asked; }

// `sorted` must be in rising order, since a limit is the value found at a position. Entries of `s`
// that no branch writes are returned as they came in.
ClassLimitSet ComputeClassLimits(const std::vector<double>& sorted, int count, const ClassLimitOptions& o,
                                 ClassLimitSet s)
{
    if (s.classCount == 1) return singleClassLimits(o, s);
    const double repairStep = o.decimals == 0 ? 200.0 : 2.0;
    const int available = int(sorted.size());
    int n;
    if (count >= 10) {
        n = count;
    } else if (o.specialRows) {
        n = available;
    } else {
        // The class count itself changes here, so q below and the caller must use the one in `s`.
        if (!o.userRanges) s.classCount = AutomaticClassCount(s.classCount, count);
        n = available;
    }
    // `count` may exceed the values at hand; this keeps the loop inside `sorted`.
    n = std::min(n, available);
    // The positions covered by one class. With 20 units in 4 classes q is 5, positions 0 to 5
    // belong to class 1 and 6 to 10 to class 2, so the limits come from positions 5, 10 and 15.
    const double q = double(count >= 10 ? count : n) / s.classCount;
    // The class whose upper limit position i is (0: none).
    const auto classAt = [q](int i) {
        for (int r = 1; r <= 4; ++r)
            if (i <= r * q) return r;
        return 0;
    };
    for (int i = 0; i < n; ++i) {
        const int k = classAt(i);
        // The last class has no upper limit of its own, so there is one limit fewer than classes.
        if (k == 0 || k >= s.classCount) continue;
        // Each position of a class writes the class's limits anew from its
        // own value and the limits below, so only the last one decides;
        // with fewer than ten units the first limit of counting may keep an
        // earlier position's value, and every position is taken.
        if (count >= 10 && i + 1 < n && classAt(i + 1) == k) continue;
        if (o.userRanges)
            s.breaks[k] = stored(o.ranges[2 * k + 1], o.decimals);
        else
            setClassLimit(s, k, sorted[size_t(i)], count);
        if (o.specialRows) {
            // The codes' range is put just above the newest limit and moves up with each class.
            // After the last limit it stands at classCount and classCount + 1, where
            // ColourRenderer reads it.
            s.breaks[k + 1] = kSpecialLow;
            s.breaks[k + 2] = kSpecialHigh;
        }
        // Limits that do not rise are repaired.
        if (k == 1) {
            if (s.breaks[1] == 0) s.breaks[1] = repairStep;
        } else if (s.breaks[k] <= s.breaks[k - 1]) {
            // Limits of 30, 30 and 30 become 30, 32 and 34 with a step of 2. Only the breaks are
            // repaired here, not the count limits.
            s.breaks[k] = s.breaks[k - 1] + repairStep;
        }
    }
    return s;
}

CountLimitArray AdjustCountLimits(CountLimitArray limits, int decimals)
{
    double first, step;
    if (decimals == 1) {
        first = 2.0;
        step = 2.0;
    } else if (decimals == 0) {
        first = 100.0;
        step = 200.0;
    } else {
        // For other values of `decimals` the limits are returned unchanged.
        return limits;
    }
    if (limits[1] == 0) limits[1] = first;
    // Going upwards lets a raised limit push the next one, and zeros are filled: with a step of 2,
    // the limits 10, 0, 0, 0, 0 become 10, 12, 14, 16, 18.
    for (int k = 1; k <= 4; ++k)
        if (limits[k] >= limits[k + 1] || limits[k + 1] == 0) limits[k + 1] = limits[k] + step;
    return limits;
}

ClassCounts CountByLimits(const std::vector<double>& sorted, const CountLimitArray& limits, int classCount,
                          bool userRanges)
{
    ClassCounts c;
    for (const double v : sorted) {
        if (inSpecialRange(v)) {
            ++c.others;
            continue;
        }
        // A limit belongs to the class above it: with a first limit of 200, the value 199 counts
        // in class 1 and 200 in class 2.
        if (v <= limits[1] - 1)
            ++c.perClass[1];
        else if (limits[1] <= v && v <= limits[2] - 1)
            ++c.perClass[2];
        else if (limits[2] <= v && v <= limits[3] - 1)
            ++c.perClass[3];
        else if (limits[3] <= v && v <= limits[4] - 1)
            ++c.perClass[4];
    }
    // The last class takes the rest, so the classes add up to all values that are no codes: of 20
    // values with 2 codes and 5, 5 and 4 in the first three classes, the fourth gets 4.
    if (!userRanges && IsMultiClassCount(classCount)) {
        int rest = int(sorted.size()) - c.others;
        for (int k = 1; k < classCount; ++k) rest -= c.perClass[size_t(k)];
        c.perClass[size_t(classCount)] = rest;
    }
    return c;
}

ClassCounts CountIntoRanges(const std::vector<double>& values, const RangeValues& ranges, int classCount,
                            int decimals)
{
    // Class k has its bounds at entries 2k - 1 and 2k, so class 2 uses 3 and 4. They are converted
    // to stored units to compare with the values.
    auto low = [&](int k) { return stored(ranges[size_t(2 * k - 1)], decimals); };
    auto high = [&](int k) { return stored(ranges[size_t(2 * k)], decimals); };
    ClassCounts c;
    for (const double v : values) {
        if (classCount > 1) {
            int k = 1;
            while (k < classCount && !(low(k) <= v && v <= high(k))) ++k;
            if (k < classCount)
                ++c.perClass[size_t(k)];
            else if (inSpecialRange(v))
                ++c.others;
            else
                ++c.perClass[size_t(classCount)];
        } else if (inSpecialRange(v)) {
            ++c.others;
        } else if (low(1) <= v && v <= high(1)) {
            // With a single class, a value outside the range is counted nowhere.
            ++c.perClass[1];
        }
    }
    return c;
}

int RendererBreakCount(int classCount, bool specialRows)
{
    // A single class has three breaks with or without special rows: its two bounds and the one
    // above them.
    if (classCount == 1) return 3;
    return specialRows ? classCount + 1 : classCount;
}

Swatches ColourRenderer(maplt::ClassBreaksRenderer& r, const RendererStyle& style)
{
    const int cc = style.classCount;
    const bool special = style.specialRows;
    const ClassLimits& b = style.breaks;
    // Breaks, as many as the classes coloured.
    r.setBreakCount(RendererBreakCount(cc, special));
    if (cc == 1) {
        for (int i = 0; i < 3; ++i) setBreak(r, i, b[size_t(i + 1)]);
    } else {
        // Four classes put limits 1 to 3 into breaks 0 to 2; with special rows, breaks 3 and 4
        // then take the codes' range.
        for (int k = 1; k < cc; ++k) setBreak(r, k - 1, b[size_t(k)]);
        if (special) {
            setBreak(r, cc - 1, b[size_t(cc)]);
            setBreak(r, cc, b[size_t(cc + 1)]);
        }
    }
    // Outlines.
    const int lastOutlined = (cc == 1 ? 3 : cc) + (special ? 1 : 0);
    for (int i = 0; i <= lastOutlined; ++i)
        if (auto* s = symbol(r, i)) s->Outline = style.outline;
    // Colours.
    const auto& c = DivergingPalette();
    auto placePalette = [&] {
        for (int i = 0; i < r.SymbolCount(); ++i) {
            // Mode 1 runs the palette forwards and mode 2 backwards: three classes take colours 0,
            // 1, 2 or 2, 1, 0. Symbols past the classes repeat the last class's colour.
            if (style.diverging == 1)
                r.Symbol(i).Color = i < cc ? c[size_t(i)] : c[size_t(cc - 1)];
            else
                r.Symbol(i).Color = i < cc ? c[size_t(cc - i - 1)] : c[0];
        }
    };
    const bool diverging = style.diverging == 1 || style.diverging == 2;
    if (special) {
        if (!diverging) {
            setColour(r, 0, kWhite);
            r.RampColors(style.rampStart, style.rampEnd);
        } else {
            // With special rows the palette is used even for a categorical style; without them
            // such a style takes the ramp.
            placePalette();
        }
    } else if (!diverging || style.categorical) {
        r.RampColors(style.rampStart, style.rampEnd);
    } else {
        placePalette();
    }
    // The legend swatches, and the special symbol in white.
    Swatches sw;
    if (cc == 1) {
        // Only symbol 1, between the two bounds, is coloured; values below, above and in the
        // codes' range stay white.
        setColour(r, 0, kWhite);
        setColour(r, 1, style.rampEnd);
        setColour(r, 2, kWhite);
        setColour(r, 3, kWhite);
        sw.colour[1] = colourOf(r, 1);
        sw.shown = 1;
        return sw;
    }
    sw.colour[1] = colourOf(r, 0);
    if (cc == 2) {
        // With special rows and two or more classes, the symbol numbered like the class count
        // turns white for the codes, and the last class takes the colour of the symbol two places
        // above its own. For two classes, symbol 2 is white and symbol 1 copies symbol 3, so the
        // swatch is read after the copy.
        if (special) {
            setColour(r, 2, kWhite);
            setColour(r, 1, colourOf(r, 3));
            sw.colour[2] = colourOf(r, 1);
        } else {
            sw.colour[2] = colourOf(r, 2);
        }
    }
    if (cc > 2) {
        sw.colour[2] = colourOf(r, 1);
        // Holds for three classes only; with more, the blocks below replace it, as they do the
        // fourth swatch for five classes.
        sw.colour[3] = colourOf(r, 3);
        if (cc == 3 && special) {
            setColour(r, 3, kWhite);
            setColour(r, 2, colourOf(r, 4));
            sw.colour[3] = colourOf(r, 2);
        }
    }
    if (cc > 3) {
        sw.colour[3] = colourOf(r, 2);
        sw.colour[4] = colourOf(r, 4);
        if (cc == 4 && special) {
            setColour(r, 4, kWhite);
            setColour(r, 3, colourOf(r, 5));
            sw.colour[4] = colourOf(r, 3);
        }
    }
    if (cc == 5) {
        sw.colour[4] = colourOf(r, 3);
        if (special) {
            // The copy from symbol 6 must precede the reading of the fifth swatch, or the legend
            // would show the colour from before it.
            setColour(r, 4, colourOf(r, 6));
            setColour(r, 5, kWhite);
        }
        sw.colour[5] = colourOf(r, 4);
    }
    sw.shown = cc;
    return sw;
}

} // namespace census
