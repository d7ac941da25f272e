/*
 * Works out what to show when the mouse rests on a map feature: the hint, the strip beside the
 * pointer, and the texts for value and unit. ComputeHover takes its inputs in one structure and
 * returns one result, touching no form itself. It builds a label from the feature's field texts,
 * adds the value or category of the chosen variable, and in most paths passes the hint through
 * ReplaceCodeTexts. MapStripPlace works separately, turning a strip text and a pointer position
 * into a place on the screen.
 */
#include "common/HoverRules.h"

#include "common/ClassLimits.h"

#include <win/text.h>

namespace census {

namespace {

bool startsWithSectorDigit(const QString& g) { return !g.isEmpty() && g[0] >= u'1' && g[0] <= u'9'; }

// Field texts are read by position; a position the feature lacks reads empty.
QString item(const QStringList& values, int i) { return i >= 0 && i < values.size() ? values[i] : QString(); }

QString coordinateText(double v) { return win::FloatToStr(v); }

} // namespace

// Only the first character is checked as a digit, 1 to 9; the other six may be anything.
bool IsSectorLevel7(const QString& g) { return startsWithSectorDigit(g) && g.size() == 7; }

// Also takes longer names with an E in the eighth place: "3106200E1" passes, "3106200F1" does not.
bool IsSectorLevel7E(const QString& g)
{
    return startsWithSectorDigit(g) && (g.size() == 7 || (g.size() >= 8 && g[7] == u'E'));
}

// Divides by a hundred and writes two decimals: "12345" gives "123,45" and "-5" gives "-0,05". A
// text that is no number gives nothing, and the caller chooses what to show.
std::optional<QString> HundredthsText(const QString& value)
{
    // Whole numbers are divided exactly, so the fourteen-digit codes keep
    // every digit.
    std::int64_t whole = 0;
    // Texts with "$" or "x", the marks of hexadecimal numbers, do not take the whole-number way.
    if (win::TryStrToInt64(value.trimmed(), whole) && !value.contains(u'$') && !value.contains(u'x')) {
        const bool negative = whole < 0;
        // Negating in unsigned arithmetic keeps the smallest 64-bit value from overflowing. The
        // sign is written apart because a quotient of 0, as for -5, would lose it.
        const std::uint64_t magnitude =
            negative ? std::uint64_t(0) - std::uint64_t(whole) : std::uint64_t(whole);
        return QStringLiteral("%1%2,%3")
            .arg(negative ? QStringLiteral("-") : QString())
            .arg(magnitude / 100)
            .arg(int(magnitude % 100), 2, 10, QLatin1Char('0'));
    }
    double v = 0;
    if (!win::TryStrToFloat(value, v)) return std::nullopt;
    return TwoDecimalText(v / 100);
}

// A line holds its code in the first three characters and its label from the seventh on. Codes are
// compared as numbers, so "1" finds the line "001 - Sim" and gives "Sim". The first matching line
// wins.
QString CategoryLabel(const QString& value, const QStringList& categoryLines)
{
    static const QString none = QStringLiteral("não existe informação");
    double wanted = 0;
    if (!win::TryStrToFloat(value, wanted)) return none;
    for (const QString& line : categoryLines) {
        double code = 0;
        if (win::TryStrToFloat(line.left(3), code) && code == wanted) return line.mid(6, 80);
    }
    return none;
}

// A line holds a code in its first 15 characters and the replacing text from the 17th on. Where a
// code is found, everything from there to the end of the text gives way to the replacement. Later
// lines are tried first.
QString ReplaceCodeTexts(QString text, const QStringList& codeLines)
{
    // The length is taken before any replacement, so positions beyond the old length are not
    // searched. If the text shrinks, the remaining positions read empty and match nothing.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype l = codeLines.size() - 1; l >= 0; --l) {
            const QString& line = codeLines[l];
            if (line.isEmpty()) continue;
            const QStringView code = QStringView(line).left(15);
            if (QStringView(text).mid(i, 15) == code) text = text.left(i) + line.mid(16, 170);
        }
    }
    return text;
}

// Trailing spaces do not count: "Acre  " at 7 per character gives 28.
int StripWidth(const QString& text, int perChar)
{
    qsizetype last = text.size();
    while (last > 0 && text[last - 1] == u' ') --last;
    return perChar * int(last);
}

StripPlace MapStripPlace(const QString& text, int formLeft, int formTop, int formWidth, int x, int y)
{
    StripPlace p{formLeft + x - 50, formTop + y - 30, StripWidth(text)};
    // A strip passing the form's right edge is pulled back to end 5 short of it. With the form at
    // 0, 600 wide, x 580 and a strip 140 wide, left goes from 530 to 455.
    if (formLeft + formWidth < p.left + p.width) p.left = formLeft + formWidth - p.width - 5;
    return p;
}

QString ItemLabel(const QStringList& values, const QString& geoFileName, const QString& itemNamePrefix)
{
    const QString name = IsSectorLevel7(geoFileName) ? itemNamePrefix : item(values, 3);
    return name + QStringLiteral(" (") + item(values, 2) + QStringLiteral(")");
}

HoverResult ComputeHover(const HoverInputs& in)
{
    HoverResult r;
    auto codePass = [&](const QString& t) { return ReplaceCodeTexts(t, in.codeLines); };
    if (!in.layerFound) {
        r.hint = codePass(QStringLiteral(" "));
        return r;
    }
    if (in.values.isEmpty()) {
        r.hideStrip = true;
        r.hint = codePass(QStringLiteral(" "));
        return r;
    }
    const QString& g = in.geoFileName;
    // The whole-country and wider maps do not flash, nor does any map once an identify layer is
    // chosen.
    r.flash = g != QLatin1String("Brasil") && g != QLatin1String("Mundo") && g != QLatin1String("MercoSul") &&
              in.identifyLayerChosen == 0;
    const QString code = item(in.values, 2);
    const QString name = item(in.values, 3);
    const bool s7 = IsSectorLevel7(g);
    const bool s7e = IsSectorLevel7E(g);
    // The label: the item's name (or the sector prefix) and its code.
    auto labelStart = [&](bool sector) { return (sector ? in.itemNamePrefix : name) + QStringLiteral(" ("); };
    const QString label = ItemLabel(in.values, g, in.itemNamePrefix);
    QString text = label;
    if (in.coordinateLayerActive == 1)
        text = QStringLiteral("(Long: ") + coordinateText(in.mapX) + QStringLiteral("   Lat: ") +
               coordinateText(in.mapY) + QStringLiteral(")");
    const bool stripLevel =
        g == QLatin1String("Mundo") || g == QLatin1String("MercoSul") || in.identifyLayerChosen == 1;
    // Set before the early return below, so the strip does not depend on which hint is built. It
    // can carry the coordinates instead of the label.
    if (in.mapCursor != -31 && in.mapIdle == 1 && stripLevel) r.strip = text;
    // Nothing painted to add: the label stands as it is.
    if ((in.indicatorColumn != 0 && in.identifyLayerIndex > 0) || in.mapPainted == 0 ||
        (in.identifyLayerIndex > 0 && in.variableTypeFlag == QLatin1String("c"))) {
        r.hint = text;
        return r;
    }
    const bool chosen = in.variableSource >= 1 && in.variableSource <= 4;
    // List rows count from 0 and field numbers from 1, so row 0 and field number 1 both read item
    // 11. A position the feature lacks gives an empty value.
    const int valueItem = in.variableSource <= 2 ? in.chosenListRow + 11 : in.variableFieldNumber + 10;
    const QString value = chosen ? item(in.values, valueItem) : QString();
    auto withValue = [&](bool sector, const QString& v) {
        return labelStart(sector) + code + QStringLiteral(") - ") + v + QStringLiteral(" ") + in.unitText;
    };
    auto hundredths = [&] {
        // A value that is no number is shown unchanged. The same text is kept in the result as
        // valueText.
        const QString w = HundredthsText(value).value_or(value);
        r.valueText = w;
        return w;
    };
    if (in.themeLayerShown == 1) {
        if (in.mapPainted == 1 && in.identifyLayerHasData == 1 && in.hintsEnabled == 1 && chosen) {
            // This branch also counts the names with E as sectors; the branches below take only
            // the seven-character ones.
            text = withValue(s7e, value);
            if (in.variableDecimals == 0) text = withValue(s7e, hundredths());
        }
        r.hint = codePass(text);
        return r;
    }
    if (in.variableTypeFlag == QLatin1String("c")) {
        if (chosen) text = value;
        const QString category = CategoryLabel(text, in.categoryLines);
        r.unitText = category;
        text = labelStart(s7) + code + QStringLiteral(") - ") + category;
    } else {
        // The hover label may hold the coordinates; the hint starts again from the item's label.
        r.hoverLabel = text;
        text = label;
        if (chosen) {
            text = withValue(s7, value);
            if (in.variableDecimals == 0) text = withValue(s7, hundredths());
        }
    }
    // The second pass catches codes brought in by the first one's replacements, which may lie past
    // the length that pass searched.
    r.hint = codePass(codePass(text));
    return r;
}

} // namespace census
