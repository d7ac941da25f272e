/*
 * Reads outside data keyed by code, checks it, stages it as text and joins it to the codes of a
 * digital mesh. ClassifyCsvLine splits one line into key and values; StageOutsideTable checks a
 * whole table first and only then stores it, with decimal columns turned into hundredths.
 * MeshRefusal checks the mesh against the staged import, and JoinByCode counts on there being no
 * repeated mesh code. Refusals are texts for the user, empty when nothing is wrong. The joined
 * rows point into the StagedImport, which has to outlive them.
 */
#include "common/OutsideImportRules.h"

#include "common/IndicatorInclusion.h"

#include <QHash>

#include <cmath>

namespace census {

namespace {

// Takes ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Character `pos` (1-based) of `s`, or NUL past its end.
QChar at(const QString& s, int pos) { return pos >= 1 && pos <= s.size() ? s[pos - 1] : QChar(); }

// Digits with at most one "," or "." and an optional leading "-"; at least
// one digit. `separator` tells whether it has a decimal separator.
bool isImportNumber(const QString& text, bool& separator)
{
    separator = false;
    int digits = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isDigit(c))
            ++digits;
        else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (separator) return false;
            separator = true;
        } else if (!(c == QLatin1Char('-') && i == 0))
            return false;
    }
    // A lone "-" or "," has no digit and fails. "-5,2" and ",5" pass, while "1.234,5" has already
    // failed at its second separator.
    return digits > 0;
}

} // namespace

// The characters are checked before the length, so "a." is refused for its dot and "ab" for being
// short. As a dot is refused, the name has to come without an extension.
QString ImportNameRefusal(const QString& name)
{
    if (name.isEmpty()) return QStringLiteral("Nome do arquivo em Branco");
    for (int i = name.size() - 1; i >= 0; --i) {
        const QChar c = name[i];
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (!letter && !isDigit(c) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return QStringLiteral("Nome do arquivo tem caracter especial - favor verificar");
    }
    if (name.size() < 3) return QStringLiteral("Nome do arquivo deve ter no mínimo 3 caracteres");
    return {};
}

// The suffix is characters 29 and 30 of `yearItem`; an item of 28 characters or fewer adds nothing
// to the name.
QString MeshTableName(const QString& levelKey, const QString& yearItem)
{
    return QStringLiteral("ind_") + levelKey + yearItem.mid(28, 2);
}

CsvLine ClassifyCsvLine(const QString& fullLine)
{
    CsvLine out;
    // The cut comes before the line end is stripped, so CR and LF count towards the limit.
    QString line = fullLine.left(kCsvLineLimit);
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n'))) line.chop(1);
    const QChar semicolon(QLatin1Char(';'));
    int scan = 0; // 1-based position the key's ";" is looked for from
    if (at(line, 1) == QLatin1Char('"')) {
        if (!isDigit(at(line, 2)) || !isDigit(at(line, 3))) return out;
        if (at(line, 2) == QLatin1Char('1') && at(line, 4) == semicolon) {
            out.key = QStringLiteral("0000000");
            scan = 4;
        } else if (at(line, 5) == semicolon) {
            // In `"35";10;-` the fifth character is the semicolon: the key is padded to 3500000,
            // the search starts on that semicolon, and the values are 10 and kAbsentUnitValue.
            out.key = line.mid(1, 2) + QStringLiteral("00000");
            scan = 5;
        } else {
            out.key = line.mid(1, 7);
            scan = 9;
        }
    } else {
        if (!isDigit(at(line, 1)) || !isDigit(at(line, 2))) return out;
        if (at(line, 1) == QLatin1Char('1') && at(line, 3) == semicolon) {
            out.key = QStringLiteral("0000000");
            scan = 2;
        } else if (at(line, 4) == semicolon) {
            out.key = line.left(2) + QStringLiteral("00000");
            scan = 4;
        } else {
            out.key = line.left(7);
            scan = 8;
        }
    }
    // The start of the key alone decides acceptance. A line without a semicolon after its key is
    // still accepted, but carries separatorMissing and gets no values.
    out.accepted = true;
    // `scan` counts from 1 and indexOf from 0, so the search begins on character `scan` itself.
    const int keyEnd = line.indexOf(semicolon, scan - 1);
    if (keyEnd < 0) {
        out.separatorMissing = true;
        return out;
    }
    // A code longer than seven characters (a census sector's) is kept whole.
    const bool quoted = at(line, 1) == QLatin1Char('"');
    // Only the two seven-character branches leave `scan` at 9 or 8. For `"3550308";` the semicolon
    // is at index 9, so eight characters are taken and the closing quote is chopped. For
    // `3550308;` it is at index 7, which is not beyond scan - 1, and the key stays as cut.
    if (scan == (quoted ? 9 : 8) && keyEnd > scan - 1) {
        out.key = line.mid(quoted ? 1 : 0, keyEnd - (quoted ? 1 : 0));
        if (quoted && out.key.endsWith(QLatin1Char('"'))) out.key.chop(1);
    }
    // Empty cells are kept by the split, so each value stays in its column.
    out.values = line.mid(keyEnd + 1).split(semicolon);
    for (QString& v : out.values)
        if (v == QLatin1String("-")) v = kAbsentUnitValue;
    return out;
}

// Moves the decimal separator two places as text, so no binary rounding enters. Digits past the
// second decimal are cut, not rounded: "-3,456" gives "-345", "7" gives "700", "0,05" gives "5",
// and "-0,001" gives "0" without its minus.
QString HundredfoldText(const QString& value)
{
    QString text = value;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative) text.remove(0, 1);
    int sep = text.indexOf(QLatin1Char(','));
    if (sep < 0) sep = text.indexOf(QLatin1Char('.'));
    const QString whole = sep < 0 ? text : text.left(sep);
    QString fraction = sep < 0 ? QString() : text.mid(sep + 1);
    fraction = (fraction + QStringLiteral("00")).left(2);
    QString digits = whole + fraction;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    if (digits.isEmpty()) digits = QStringLiteral("0");
    return negative && digits != QLatin1String("0") ? QLatin1Char('-') + digits : digits;
}

QString NumberText(double value)
{
    if (!std::isfinite(value)) return QString();
    if (IsWholeValue(value) && std::fabs(value) < 1e15) return QString::number(value, 'f', 0);
    // Zero is handled apart because log10(0) is minus infinity, which cannot be converted to int.
    const int exponent = value == 0 ? 0 : int(std::floor(std::log10(std::fabs(value))));
    // Aims at 15 significant digits: 1234.5 has exponent 3, so 11 decimals are written and the
    // zeros trimmed to "1234,5". The clamp keeps the count from going negative for large values
    // and stops it at 30 for tiny ones.
    QString text = QString::number(value, 'f', std::clamp(14 - exponent, 0, 30));
    // Zeros may be trimmed only behind a point; 1e15 is written without one and would otherwise
    // shrink to "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Row r belongs to key r, so `rows` needs at least as many entries as `keys`. A refusal returns
// before any key or value is stored.
StagedImport StageOutsideTable(const OutsideTable& table)
{
    StagedImport out;
    if (table.keys.isEmpty()) {
        out.refusal = QStringLiteral("Arquivo externo sem linhas de dados - favor verificar");
        return out;
    }
    // The values of a row end at its first empty cell.
    int count = 1;
    // Holds the used width of each row. The cells "5", "", "7" count as one: the 7 is neither
    // checked nor stored.
    std::vector<int> used(table.rows.size());
    for (size_t r = 0; r < table.rows.size(); ++r) {
        int n = 0;
        while (n < table.rows[r].size() && !table.rows[r][n].isEmpty()) ++n;
        used[r] = n;
        count = std::max(count, n);
    }
    // Too many columns bring a notice, not a refusal; the surplus columns are dropped before their
    // cells are checked.
    if (count > kImportMaxVariables) {
        out.notice = kTooManyVariablesMessage;
        count = kImportMaxVariables;
    }
    out.variableCount = count;
    out.wholeFlags.fill(1);
    QHash<QString, int> seen;
    seen.reserve(table.keys.size());
    for (int r = 0; r < table.keys.size(); ++r) {
        const QString& key = table.keys[r];
        const auto found = seen.constFind(key);
        if (found != seen.constEnd()) {
            out.refusal =
                QStringLiteral("O código %1 aparece duas vezes no arquivo externo - favor verificar")
                    .arg(key);
            return out;
        }
        seen.insert(key, r);
        const QStringList& row = table.rows[size_t(r)];
        for (int v = 0; v < std::min(used[size_t(r)], count); ++v) {
            bool separator = false;
            if (!isImportNumber(row[v], separator)) {
                out.refusal = kNotNumericMessage;
                return out;
            }
            // One separator anywhere marks the whole column as decimal, which is why storing waits
            // for a second pass. A column with 3 and 2,5 is stored as 300 and 250.
            if (separator) out.wholeFlags[size_t(v)] = 0;
        }
    }
    out.keys = table.keys;
    out.values.reserve(table.rows.size());
    for (size_t r = 0; r < table.rows.size(); ++r) {
        QStringList stored;
        stored.reserve(count);
        for (int v = 0; v < count; ++v) {
            if (v >= used[r]) {
                stored << kAbsentUnitValue;
                continue;
            }
            const QString& text = table.rows[r][v];
            // The absent value is kept as it is even in a decimal column; multiplied, it would no
            // longer be recognised.
            stored << (out.wholeFlags[size_t(v)] == 1 || text == kAbsentUnitValue ? text
                                                                                  : HundredfoldText(text));
        }
        out.values.push_back(std::move(stored));
    }
    // value() gives an empty name where the table has fewer headers than columns.
    for (int v = 0; v < count; ++v) out.names << table.headers.value(v);
    return out;
}

QString MeshRefusal(const QStringList& meshCodes, int meshFieldCount, const StagedImport& staged)
{
    const int needed = kImportFirstMeshField + staged.variableCount;
    if (meshFieldCount < needed)
        return QStringLiteral("A malha digital tem %1 campos; %2 variáveis precisam de %3 - favor verificar")
            .arg(meshFieldCount)
            .arg(staged.variableCount)
            .arg(needed);
    QHash<QString, int> seen;
    seen.reserve(meshCodes.size());
    for (const QString& code : meshCodes) {
        if (seen.contains(code))
            return QStringLiteral("A malha digital tem o código %1 repetido - favor verificar").arg(code);
        seen.insert(code, 0);
    }
    if (meshCodes.isEmpty()) return QStringLiteral("A malha digital não tem registros - favor verificar");
    // first() needs a non-empty list, so the check for an empty mesh has to stay before it. The
    // first mesh code sets the length each key must have.
    const int length = int(meshCodes.first().size());
    for (const QString& key : staged.keys)
        if (key.size() != length) return kKeyLengthMessage;
    return {};
}

// Gives one entry per mesh code, in mesh order, so entry i belongs to record i. A code without
// outside data gets a null pointer, which callers have to test for.
JoinedValues JoinByCode(const QStringList& meshCodes, const StagedImport& staged)
{
    QHash<QString, int> index;
    index.reserve(staged.keys.size());
    for (int r = 0; r < staged.keys.size(); ++r) index.insert(staged.keys[r], r);
    JoinedValues out;
    out.rows.reserve(size_t(meshCodes.size()));
    int matched = 0;
    for (const QString& code : meshCodes) {
        const auto found = index.constFind(code);
        if (found == index.constEnd()) {
            out.rows.push_back(nullptr);
            continue;
        }
        out.rows.push_back(&staged.values[size_t(*found)]);
        ++matched;
    }
    // `matched` counts mesh codes, so this is the number of leftover keys only while no mesh code
    // repeats: 5 keys with 3 matched leave 2.
    out.unmatched = int(staged.keys.size()) - matched;
    return out;
}

QString UnmatchedNotice(int unmatched)
{
    if (unmatched <= 0) return {};
    if (unmatched == 1) return QStringLiteral("1 código do arquivo externo não existe na malha digital");
    return QStringLiteral("%1 códigos do arquivo externo não existem na malha digital").arg(unmatched);
}

QByteArray ImportDictionaryLine(const QString& name, const QString& unit, int wholeFlag, int n)
{
    // The line is built by the indicator routine, so compilation stops if the import's field
    // widths ever differ from the indicator's.
    static_assert(kImportNameWidth == kIndicatorNameWidth && kImportUnitWidth == kIndicatorUnitWidth);
    return IndicatorDictionaryLine(name, unit, wholeFlag, n);
}

QStringList ImportSourceLines(const QString& source, const QString& yearItem)
{
    const QString text = source.left(kImportSourceWidth);
    return {QStringLiteral("1Fonte: VELQ, ") + text + QStringLiteral(" - Malha Digital do Brasil situação ") +
                yearItem.left(10),
            QStringLiteral("2Fonte: VELQ, ") + text};
}

QString ImportSuccessMessage(const QString& importFolder, const QString& tableName)
{
    return QStringLiteral(" O arquivo ") + importFolder + QLatin1Char('/') + tableName +
           QStringLiteral(".dbf foi gerado com sucesso");
}

} // namespace census
