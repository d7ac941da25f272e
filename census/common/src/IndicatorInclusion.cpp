/*
 * Prepares computed indicators for storage in the indicator table and its dictionary. The sheet's
 * cells become stored numbers, column by column: a column of whole numbers is kept as it is, and
 * one with any fraction is stored as hundredths, with a flag telling which. The refusal functions
 * return a message when the table's records do not line up with the sheet's rows or a stored value
 * is too wide for its field, and nothing when all is well. Their width check takes the output of
 * the conversion, so the conversion has to run first.
 */
#include "common/IndicatorInclusion.h"

#include "common/IndicatorSheetRules.h"

#include <win/text.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace census {

namespace {

constexpr int kSignificantDigits = 15;

// The value in scientific form with 15 significant digits: its digits and
// the power of ten of the first one.
struct DecimalDigits {
    bool negative = false;
    char digits[kSignificantDigits + 1] = {};
    int exponent = 0;
};

DecimalDigits decimalDigits(double v)
{
    char buf[48];
    // One digit before the point and 14 after give the 15 digits: 12.5 prints as
    // 1.25000000000000e+01, so digits start with 125 and exponent is 1. Callers rule out
    // infinities and NaN beforehand.
    std::snprintf(buf, sizeof buf, "%.*e", kSignificantDigits - 1, v);
    DecimalDigits d;
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    int n = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && n < kSignificantDigits) d.digits[n++] = *p;
    if (*p == 'e') d.exponent = std::atoi(p + 1);
    return d;
}

bool isSlotValue(const InclusionCell& c) { return c.kind != InclusionCell::Empty; }

} // namespace

// Judges the value as rounded to 15 significant digits, so binary noise beyond them does not make
// it fractional. For 12.5 the check starts at position 2, finds the 5 and returns false; 0 counts
// as whole.
bool IsWholeValue(double v)
{
    if (!std::isfinite(v)) return false;
    const DecimalDigits d = decimalDigits(v);
    // Digits after the decimal point: positions exponent+1 .. 14.
    for (int i = std::max(0, d.exponent + 1); i < kSignificantDigits; ++i)
        if (d.digits[i] != '0') return false;
    return true;
}

double HundredfoldTruncated(double v)
{
    if (!std::isfinite(v) || v == 0) return 0;
    const DecimalDigits d = decimalDigits(v);
    // The whole part of v × 100: the digits up to position exponent + 2.
    const int kept = d.exponent + 3;
    // Below 0.01 no digit reaches the whole part: 0.005 has exponent -3, so kept is 0.
    if (kept <= 0) return 0;
    double out = 0;
    for (int i = 0; i < std::min(kept, kSignificantDigits); ++i) out = out * 10 + (d.digits[i] - '0');
    for (int i = kSignificantDigits; i < kept; ++i) out *= 10;
    // The test on out avoids returning a negative zero.
    return d.negative && out != 0 ? -out : out;
}

InclusionValues ComputeInclusionValues(const std::vector<InclusionRow>& cells)
{
    InclusionValues out;
    // A column counts as whole until a fractional number turns up. This needs a full pass before
    // anything is stored, because one fraction changes the scale of the whole column: 2.5 and 3
    // are stored as 250 and 300.
    out.wholeFlags.fill(1);
    for (const InclusionRow& row : cells)
        for (int k = 0; k < kIndicatorSlots; ++k) {
            const InclusionCell& c = row[size_t(k)];
            if (isSlotValue(c)) out.holdsValues[size_t(k)] = true;
            if (c.kind == InclusionCell::Number && !IsWholeValue(c.number)) out.wholeFlags[size_t(k)] = 0;
        }
    out.rows.reserve(cells.size());
    for (const InclusionRow& row : cells) {
        std::array<double, kIndicatorSlots> stored{};
        for (int k = 0; k < kIndicatorSlots; ++k) {
            const InclusionCell& c = row[size_t(k)];
            // A column without any value keeps zeros; the no-value code is used for gaps in
            // columns that do hold values, and is not scaled.
            if (!out.holdsValues[size_t(k)]) continue;
            if (c.kind != InclusionCell::Number)
                stored[size_t(k)] = kNoValueCode;
            else
                stored[size_t(k)] =
                    out.wholeFlags[size_t(k)] == 1 ? c.number : HundredfoldTruncated(c.number);
        }
        out.rows.push_back(stored);
    }
    return out;
}

std::optional<QString> InclusionRowsRefusal(const QStringList& recordCodes, const QStringList& rowCodes)
{
    // Surplus records are accepted, but a shortage is not; this also keeps recordCodes[i] within
    // bounds in the loop below.
    if (recordCodes.size() < rowCodes.size())
        return QStringLiteral("A tabela de indicadores tem %1 registros e a planilha %2 ítens geográficos; "
                              "o indicador não foi incluído")
            .arg(recordCodes.size())
            .arg(rowCodes.size());
    for (int i = 0; i < rowCodes.size(); ++i)
        if (recordCodes[i].trimmed() != rowCodes[i].trimmed())
            return QStringLiteral(
                       "O registro %1 da tabela de indicadores (código %2) não corresponde à linha %3 "
                       "da planilha (código %4); o indicador não foi incluído")
                .arg(i + 1)
                .arg(recordCodes[i].trimmed(), QString::number(kIndicatorFirstItemRow + i),
                     rowCodes[i].trimmed());
    return std::nullopt;
}

bool FitsNumericField(double v, int width, int decimals)
{
    if (!std::isfinite(v)) return false;
    char buf[400];
    // Zero is normalised because negative zero would print a minus sign and take an extra
    // character. With 2 decimals -12.5 prints as -12.50 and needs a width of 6.
    const auto r = std::to_chars(buf, buf + sizeof buf, v == 0 ? 0.0 : v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() && r.ptr - buf <= width;
}

std::optional<QString> FieldWidthRefusal(const InclusionValues& values,
                                         const std::array<int, kIndicatorSlots>& widths,
                                         const std::array<int, kIndicatorSlots>& decimals)
{
    for (size_t i = 0; i < values.rows.size(); ++i)
        for (int k = 0; k < kIndicatorSlots; ++k)
            if (!FitsNumericField(values.rows[i][size_t(k)], widths[size_t(k)], decimals[size_t(k)]))
                return QStringLiteral("O valor do indicador %1 na linha %2 da planilha não cabe na tabela de "
                                      "indicadores; o indicador não foi incluído")
                    .arg(k + 1)
                    .arg(kIndicatorFirstItemRow + int(i));
    return std::nullopt;
}

QByteArray IndicatorDictionaryLine(const QString& name, const QString& unit, int wholeFlag, int slot)
{
    if (name.isEmpty()) return {};
    const auto field = [](const QString& text, int width) {
        // Cutting and padding happen after conversion to the single-byte code page, so widths
        // count bytes and the pad length cannot go negative.
        QByteArray bytes = win::toCp1252(text).left(width);
        return bytes + QByteArray(width - bytes.size(), ' ');
    };
    return field(name, kIndicatorNameWidth) + field(unit, kIndicatorUnitWidth) +
           (wholeFlag == 1 ? "1" : "0") + QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0')).toLatin1();
}

int NamedIndicatorCount(const QStringList& names)
{
    int n = 0;
    for (const QString& s : names) n += s.isEmpty() ? 0 : 1;
    return n;
}

} // namespace census
