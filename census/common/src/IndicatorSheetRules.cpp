/*
 * Holds the rules for bringing a variable's stored values into the indicator sheet: headings,
 * decoding of raw numbers, adding up cells and matching records to rows. A raw number is first
 * looked up among the special codes and becomes a label if listed, otherwise a number.
 */
#include "common/IndicatorSheetRules.h"

namespace census {

QString VariableHeading(int slot) { return QStringLiteral("  Variável %1").arg(slot); }

QString ResultHeading(int result) { return QStringLiteral("    Result%1  ").arg(result); }

QString RawValueText(double raw)
{
    // The text has to match the special code lines character for character: 0.5 becomes "0,5" and
    // 1e20 becomes "1E20".
    QString text = QString::number(raw, 'g', 15).toUpper();
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    text.remove(QLatin1Char('+'));
    return text;
}

std::optional<QString> SpecialCodeLabel(double raw, const QStringList& specialLines)
{
    const QString text = RawValueText(raw);
    for (const QString& line : specialLines)
        if (line.left(15).trimmed() == text) return line.mid(16, 170);
    return std::nullopt;
}

IndicatorCell StoredValueCell(double raw, bool storedAsIs, const QStringList& specialLines)
{
    // The lookup uses the raw value, before scaling. Without a match, 1234 not stored as is reads
    // as 12.34.
    if (const std::optional<QString> label = SpecialCodeLabel(raw, specialLines))
        return {IndicatorCell::Label, *label, 0};
    return {IndicatorCell::Number, QString(), storedAsIs ? raw : raw / 100};
}

IndicatorCell AggregatedCell(const IndicatorCell& current, const IndicatorCell& added)
{
    // A label outranks numbers and, once present, stays, so the first label met is kept. An empty
    // cell gives way to whatever is added.
    if (current.kind == IndicatorCell::Empty || added.kind == IndicatorCell::Label) {
        return current.kind == IndicatorCell::Label ? current : added;
    }
    if (current.kind == IndicatorCell::Label || added.kind == IndicatorCell::Empty) return current;
    return {IndicatorCell::Number, QString(), current.number + added.number};
}

std::optional<QString> RecordRowsRefusal(const QStringList& recordCodes, const QStringList& rowCodes)
{
    // Fewer records than rows are accepted, leaving the last rows unmatched; more would run past
    // rowCodes below.
    if (recordCodes.size() > rowCodes.size())
        return QStringLiteral("A tabela da variável tem %1 registros e a planilha %2 ítens geográficos; "
                              "a variável não foi incluída")
            .arg(recordCodes.size())
            .arg(rowCodes.size());
    for (int i = 0; i < recordCodes.size(); ++i)
        if (recordCodes[i].trimmed() != rowCodes[i].trimmed())
            return QStringLiteral(
                       "O registro %1 da tabela da variável (código %2) não corresponde à linha %3 da "
                       "planilha (código %4); a variável não foi incluída")
                .arg(i + 1)
                .arg(recordCodes[i].trimmed(), QString::number(kIndicatorFirstItemRow + i),
                     rowCodes[i].trimmed());
    return std::nullopt;
}

bool StoredAsIs(const QString& dictionaryLine) { return dictionaryLine.mid(239, 1) == QLatin1String("1"); }

} // namespace census
