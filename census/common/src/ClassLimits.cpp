#include "common/ClassLimits.h"

#include "common/StarterMapGlobals.h"
#include "common/procuraGlobals.h"

#include <win/text.h>

namespace census {

namespace {

double valueOf(const QString& text)
{
    double v = 0;
    win::TryStrToFloat(text, v);
    return v;
}

int& classCounter(int k)
{
    int* const counters[] = {&ClassUnitCount1, &ClassUnitCount2, &ClassUnitCount3, &ClassUnitCount4,
                             &ClassUnitCount5};
    return *counters[k - 1];
}

// Stored units: hundredths when the variable has decimals.
double stored(double shown) { return VariableDecimals == 0 ? shown * 100 : shown; }

bool inSpecialRange(double v) { return v >= 99999999999985.0 && v <= 99999999999999.0; }

// The renderer's members that the class count reaches; a count raised after
// the break count was set reaches past them and is left out.
void setBreak(maplt::ClassBreaksRenderer& r, int index, double value)
{
    if (index >= 0 && index < r.BreakCount()) r.Break(index, value);
}
maplt::Symbol* symbol(maplt::ClassBreaksRenderer& r, int index)
{
    return index >= 0 && index < r.SymbolCount() ? &r.Symbol(index) : nullptr;
}
void setColour(maplt::ClassBreaksRenderer& r, int index, maplt::TColor c)
{
    if (auto* s = symbol(r, index)) s->Color = c;
}
maplt::TColor colourOf(maplt::ClassBreaksRenderer& r, int index)
{
    auto* s = symbol(r, index);
    return s ? s->Color : 0xFFFFFF;
}

} // namespace

const QStringList& SentinelTexts()
{
    static const QStringList texts = [] {
        QStringList l;
        for (int i = 99; i >= 85; --i) l << QStringLiteral("999999999999%1").arg(i);
        return l;
    }();
    return texts;
}

const QStringList& SentinelHundredthsTexts()
{
    static const QStringList texts = [] {
        QStringList l;
        for (int i = 99; i >= 85; --i) l << QStringLiteral("999999999999.%1").arg(i);
        return l;
    }();
    return texts;
}

bool IsSentinelText(const QString& text) { return SentinelTexts().contains(text); }

bool IsSpecialRow(const QString& code, const QString& valueText)
{
    return IsSentinelText(valueText) || code.mid(2, 4) == QLatin1String("0000");
}

double CutTwoDecimals(double x)
{
    const QString s = win::FloatToStr(x);
    const int comma = s.indexOf(QLatin1Char(','));
    if (comma < 0) return x;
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
    return s.left(comma + 3);
}

QStringList StatisticsQueryLines(const QString& f, const QString& table, bool withMean)
{
    QStringList lines;
    if (!withMean)
        lines << QStringLiteral("Select min(") + f + QStringLiteral("), ") + QStringLiteral("max(") + f +
                     QStringLiteral("), ") + QStringLiteral("count(") + f + QStringLiteral(") ") +
                     QStringLiteral(" from ") + table;
    else
        lines << QStringLiteral("Select min(") + f + QStringLiteral("), ") + QStringLiteral("max(") + f +
                     QStringLiteral("), ") + QStringLiteral("count(") + f + QStringLiteral("), ") +
                     QStringLiteral("sum(") + f + QStringLiteral("), ") + QStringLiteral("avg(") + f +
                     QStringLiteral("), ") + QStringLiteral("((") + f + QStringLiteral(") - avg(") + f +
                     QStringLiteral(")) * ") + QStringLiteral("((") + f + QStringLiteral(") - avg(") + f +
                     QStringLiteral("))") + QStringLiteral(" as varian ") + QStringLiteral(" from ") + table;
    lines << QStringLiteral("where");
    const QStringList& codes = SentinelTexts();
    lines << f + QStringLiteral("<> ") + codes[0];
    for (int i = 1; i < codes.size(); ++i)
        lines << QStringLiteral("and ") + f + QStringLiteral("<> ") + codes[i];
    return lines;
}

QStringList OrderedValueQueryLines(const QString& f, const QString& table)
{
    return {QStringLiteral("SELECT ID_,NAME1_,") + f + QStringLiteral(" from ") + table,
            QStringLiteral("order by ") + f};
}

void ComputeClassLimits(int count, const RangeValues& ranges)
{
    const double repairStep = VariableDecimals == 0 ? 200.0 : 2.0;
    if (ClassCount == 1) {
        if (UserRangesOn == 0) return;
        const double e1 = ranges[1], e2 = ranges[2];
        if (VariableDecimals == 0) {
            ClassBreaks[1] = e1 * 100;
            ClassBreaks[2] = e2 * 100 + 1;
        } else if (e2 == e1 + 1) {
            ClassBreaks[1] = e1 - 1;
            ClassBreaks[2] = e2 + 1;
        } else {
            ClassBreaks[1] = e1;
            ClassBreaks[2] = e2 + 1;
        }
        if (SpecialRowsPresent == 1) {
            ClassBreaks[3] = kSpecialLow;
            ClassBreaks[4] = kSpecialHigh;
        }
        return;
    }
    const maplt::Strings& sorted = *SortedValueTexts;
    int n;
    if (count >= 10) {
        n = count;
    } else if (SpecialRowsPresent == 1) {
        n = sorted.Count();
    } else {
        if (UserRangesOn == 0 && count >= 2 && count <= 5) ClassCount = count;
        n = sorted.Count();
    }
    n = std::min(n, sorted.Count());
    const double q = double(count >= 10 ? count : n) / ClassCount;
    for (int i = 0; i < n; ++i) {
        int k = 0;
        for (int r = 1; r <= 4; ++r)
            if (i <= r * q) {
                k = r;
                break;
            }
        if (k == 0 || k >= ClassCount) continue;
        if (UserRangesOn == 1) {
            ClassBreaks[k] = stored(ranges[2 * k + 1]);
        } else {
            const QString text = sorted.Item(i);
            const double v = valueOf(text);
            if (k == 1) {
                if (v <= 1) {
                    ClassBreaks[1] = 2.0;
                    if (count >= 10) CountLimits[1] = 2.0;
                } else {
                    ClassBreaks[1] = v;
                    CountLimits[1] = v;
                    if (IsSentinelText(text)) ClassBreaks[1] = CountLimits[1] = 2.0;
                }
            } else {
                ClassBreaks[k] = v;
                CountLimits[k] = v;
                if (IsSentinelText(text)) {
                    ClassBreaks[k] = ClassBreaks[k - 1] + 2.0;
                    CountLimits[k] = CountLimits[k - 1] + 2.0;
                }
            }
        }
        if (SpecialRowsPresent == 1) {
            ClassBreaks[k + 1] = kSpecialLow;
            ClassBreaks[k + 2] = kSpecialHigh;
        }
        if (k == 1) {
            if (ClassBreaks[1] == 0) ClassBreaks[1] = repairStep;
        } else if (ClassBreaks[k] <= ClassBreaks[k - 1]) {
            ClassBreaks[k] = ClassBreaks[k - 1] + repairStep;
        }
    }
}

void AdjustCountLimits()
{
    double first, step;
    if (VariableDecimals == 1) {
        first = 2.0;
        step = 2.0;
    } else if (VariableDecimals == 0) {
        first = 100.0;
        step = 200.0;
    } else {
        return;
    }
    if (CountLimits[1] == 0) CountLimits[1] = first;
    for (int k = 1; k <= 4; ++k)
        if (CountLimits[k] >= CountLimits[k + 1] || CountLimits[k + 1] == 0)
            CountLimits[k + 1] = CountLimits[k] + step;
}

void CountByLimits()
{
    for (int k = 1; k <= 5; ++k) classCounter(k) = 0;
    OtherUnitCount = 0;
    const maplt::Strings& sorted = *SortedValueTexts;
    const QString low = SentinelTexts().last(), high = SentinelTexts().first();
    for (const QString& t : sorted.list()) {
        if (t >= low && t <= high) {
            ++OtherUnitCount;
            continue;
        }
        const double v = valueOf(t);
        if (v <= CountLimits[1] - 1)
            ++ClassUnitCount1;
        else if (CountLimits[1] <= v && v <= CountLimits[2] - 1)
            ++ClassUnitCount2;
        else if (CountLimits[2] <= v && v <= CountLimits[3] - 1)
            ++ClassUnitCount3;
        else if (CountLimits[3] <= v && v <= CountLimits[4] - 1)
            ++ClassUnitCount4;
    }
    if (UserRangesOn == 0 && ClassCount >= 2 && ClassCount <= 5) {
        int rest = sorted.Count() - OtherUnitCount;
        for (int k = 1; k < ClassCount; ++k) rest -= classCounter(k);
        classCounter(ClassCount) = rest;
    }
}

void CountIntoRanges(double v, const RangeValues& ranges)
{
    auto low = [&](int k) { return stored(ranges[2 * k - 1]); };
    auto high = [&](int k) { return stored(ranges[2 * k]); };
    const int c = ClassCount;
    if (c > 1) {
        for (int k = 1; k < c; ++k)
            if (low(k) <= v && v <= high(k)) {
                ++classCounter(k);
                return;
            }
        if (inSpecialRange(v))
            ++OtherUnitCount;
        else
            ++classCounter(c);
        return;
    }
    if (inSpecialRange(v))
        ++OtherUnitCount;
    else if (low(1) <= v && v <= high(1))
        ++ClassUnitCount1;
}

const std::array<maplt::TColor, 5>& DivergingPalette()
{
    static const std::array<maplt::TColor, 5> palette = {0x1C19D7, 0x61AEFD, 0xBFFFFF, 0xE9D9A8, 0xB67B2C};
    return palette;
}

int RendererBreakCount()
{
    if (ClassCount == 1) return 3;
    return SpecialRowsPresent == 1 ? ClassCount + 1 : ClassCount;
}

Swatches ColourRenderer(maplt::ClassBreaksRenderer& r)
{
    const int cc = ClassCount;
    const bool special = SpecialRowsPresent == 1;
    // Breaks.
    if (cc == 1) {
        for (int i = 0; i < 3; ++i) setBreak(r, i, ClassBreaks[i + 1]);
    } else {
        for (int k = 1; k < cc; ++k) setBreak(r, k - 1, ClassBreaks[k]);
        if (special) {
            setBreak(r, cc - 1, ClassBreaks[cc]);
            setBreak(r, cc, ClassBreaks[cc + 1]);
        }
    }
    // Outlines.
    const int lastOutlined = (cc == 1 ? 3 : cc) + (special ? 1 : 0);
    for (int i = 0; i <= lastOutlined; ++i)
        if (auto* s = symbol(r, i)) s->Outline = OutlineOn != 0;
    // Colours.
    const auto& c = DivergingPalette();
    auto placePalette = [&] {
        for (int i = 0; i < r.SymbolCount(); ++i) {
            if (DivergingScheme == 1)
                r.Symbol(i).Color = i < cc ? c[i] : c[cc - 1];
            else
                r.Symbol(i).Color = i < cc ? c[cc - i - 1] : c[0];
        }
    };
    const bool diverging = DivergingScheme == 1 || DivergingScheme == 2;
    if (special) {
        if (!diverging) {
            setColour(r, 0, 0xFFFFFF);
            r.RampColors(RampStartColor, RampEndColor);
        } else {
            placePalette();
        }
    } else if (!diverging || VariableTypeFlag == QLatin1String("c")) {
        r.RampColors(RampStartColor, RampEndColor);
    } else {
        placePalette();
    }
    // The legend swatches, and the special symbol in white.
    Swatches sw;
    if (cc == 1) {
        setColour(r, 0, 0xFFFFFF);
        setColour(r, 1, RampEndColor);
        setColour(r, 2, 0xFFFFFF);
        setColour(r, 3, 0xFFFFFF);
        sw.colour[1] = colourOf(r, 1);
        sw.shown = 1;
        return sw;
    }
    sw.colour[1] = colourOf(r, 0);
    if (cc == 2) {
        if (special) {
            setColour(r, 2, 0xFFFFFF);
            setColour(r, 1, colourOf(r, 3));
            sw.colour[2] = colourOf(r, 1);
        } else {
            sw.colour[2] = colourOf(r, 2);
        }
    }
    if (cc > 2) {
        sw.colour[2] = colourOf(r, 1);
        sw.colour[3] = colourOf(r, 3);
        if (cc == 3 && special) {
            setColour(r, 3, 0xFFFFFF);
            setColour(r, 2, colourOf(r, 4));
            sw.colour[3] = colourOf(r, 2);
        }
    }
    if (cc > 3) {
        sw.colour[3] = colourOf(r, 2);
        sw.colour[4] = colourOf(r, 4);
        if (cc == 4 && special) {
            setColour(r, 4, 0xFFFFFF);
            setColour(r, 3, colourOf(r, 5));
            sw.colour[4] = colourOf(r, 3);
        }
    }
    if (cc == 5) {
        sw.colour[4] = colourOf(r, 3);
        if (special) {
            setColour(r, 4, colourOf(r, 6));
            setColour(r, 5, 0xFFFFFF);
        }
        sw.colour[5] = colourOf(r, 4);
    }
    sw.shown = cc;
    return sw;
}

} // namespace census
