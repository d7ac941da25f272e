/*
 * Reads the fixed-width text lines behind a comparison of municipalities and lays the result out
 * as sheet cells. ParseVariableListLine splits a list line, the note and source readers pick lines
 * by their first character, and ComparisonValueCell turns a stored number into a text or a scaled
 * number. ComparisonSheetCells then places the headings, one row per unit, a legend and a closing
 * note, from columns whose cells are already made.
 */
#include "common/ComparisonRules.h"

#include "common/VariableCatalogue.h"

#include <win/text.h>

namespace census {

namespace {

constexpr int kDescriptionWidth = 199;
constexpr int kNoteNameFirst = 200;
constexpr int kNoteNameWidth = 35;
constexpr int kDataFlagColumn = 240;
constexpr int kFieldNumberFirst = 241;
constexpr int kFieldNumberWidth = 3;
constexpr int kNoteLineWidth = 250;
constexpr int kSourceTextWidth = 150;
constexpr int kUnitNameWidth = 50;
constexpr int kUnitCodeWidth = 6;
constexpr int kLegendDescriptionWidth = 200;
constexpr double kSecretValue = -99997;
constexpr double kUnavailableValues[] = {-99998, -99999};

QString trimmedRight(QString s)
{
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == QLatin1Char(' ')) --end;
    s.truncate(end);
    return s;
}

// The text from character 2 of a line that begins with `kind`.
std::optional<QString> textOfKind(const QByteArray& line, char kind, int width)
{
    // The test for an empty line must come first, since the next one reads byte 0.
    if (line.isEmpty() || line[0] != kind) return std::nullopt;
    return win::column(line, 2, width);
}

PlacedCell textCell(int row, int col, const QString& text)
{
    return {row, col, {ComparisonCell::Text, 0, text, {}}};
}

} // namespace

ComparisonVariable ParseVariableListLine(const QByteArray& line)
{
    // Positions count from 1: description 1 to 199, note name 200 to 234, flag 240, field number
    // 241 to 243.
    return {win::column(line, 1, kDescriptionWidth),
            trimmedRight(win::column(line, kNoteNameFirst, kNoteNameWidth)),
            win::column(line, kFieldNumberFirst, kFieldNumberWidth), win::column(line, kDataFlagColumn, 1)};
}

// Characters 3 to 6 decide: 350000 passes, 350010 does not, and a code shorter than six characters
// never does.
bool IsStateRecordCode(const QString& code) { return code.mid(2, 4) == QLatin1String("0000"); }

std::optional<ComparisonTableNames> ComparisonNamesOf(const QString& noteFile)
{
    if (!IsPlainFileName(noteFile)) return std::nullopt;
    const qsizetype dot = noteFile.indexOf(QLatin1Char('.'));
    // Cut at the first dot, so a.b.txt leads to a.dbf and a.fonte.txt; a name like .txt leaves an
    // empty base and is refused.
    const QString base = dot < 0 ? noteFile : noteFile.left(dot);
    if (base.trimmed().isEmpty()) return std::nullopt;
    return ComparisonTableNames{noteFile, base + QStringLiteral(".dbf"), base + QStringLiteral(".fonte.txt")};
}

QStringList VariableNoteLines(const QList<QByteArray>& lines)
{
    QStringList out;
    for (const QByteArray& l : lines)
        if (const std::optional<QString> t = textOfKind(l, 'Y', kNoteLineWidth)) out << *t;
    return out;
}

QString ComparisonSourceText(const QList<QByteArray>& lines)
{
    QString source;
    // Each match overwrites the one before, so the last line of kind 2 wins; with none the text
    // stays empty.
    for (const QByteArray& l : lines)
        if (const std::optional<QString> t = textOfKind(l, '2', kSourceTextWidth)) source = *t;
    return source;
}

ComparisonCell ComparisonValueCell(double stored, const QString& fieldText, const QString& dataFlag,
                                   const QString& unit)
{
    // The special codes are tested before the scaling, or -99997 could show as -999.97. Exact
    // comparison works because a double holds these whole numbers exactly.
    if (stored == kSecretValue) return {ComparisonCell::Text, 0, QStringLiteral("Sigilo estatístico"), {}};
    for (double v : kUnavailableValues)
        if (stored == v) return {ComparisonCell::Text, 0, QStringLiteral("Dado não disponível"), {}};
    if (dataFlag == QLatin1String("1")) {
        // Degrees are shown as the field's own text, not as the stored number.
        if (unit == kDegreesUnit) return {ComparisonCell::Text, 0, fieldText.trimmed(), {}};
        return {ComparisonCell::Number, stored, {}, kWholeValueFormat};
    }
    // Without the flag the value counts hundredths: 1234 becomes 12.34.
    return {ComparisonCell::Number, stored / 100, {}, kHundredthsFormat};
}

std::vector<PlacedCell> ComparisonHeadingCells()
{
    return {textCell(1, 1, QStringLiteral("Seleção de municípios e variáveis do usuário")),
            textCell(2, 1, QString(13, QLatin1Char(' '))),
            textCell(3, 1, QStringLiteral("Nome do Município")), textCell(3, 2, QStringLiteral("Código"))};
}

std::vector<PlacedCell> ComparisonSheetCells(const QList<ComparisonUnit>& units,
                                             const std::vector<ComparisonColumn>& columns)
{
    std::vector<PlacedCell> cells = ComparisonHeadingCells();
    const int u = int(units.size());
    const int v = int(columns.size());
    for (int k = 0; k < v; ++k)
        cells.push_back(textCell(kComparisonFixedRows, kComparisonFirstVariableCol + k,
                                 QStringLiteral("    Variável%1").arg(k + 1)));
    for (int n = 0; n < u; ++n) {
        const int row = kComparisonFirstUnitRow + n;
        cells.push_back(textCell(row, 1, units[n].name.left(kUnitNameWidth)));
        cells.push_back(textCell(row, 2, units[n].code.left(kUnitCodeWidth)));
        for (int k = 0; k < v; ++k) {
            const ComparisonColumn& c = columns[size_t(k)];
            // A column may hold fewer cells than there are units; those places, like the Empty
            // ones, get no cell at all.
            if (size_t(n) < c.cells.size() && c.cells[size_t(n)].kind != ComparisonCell::Empty)
                cells.push_back({row, kComparisonFirstVariableCol + k, c.cells[size_t(n)]});
        }
    }
    const int legend = ComparisonLegendRow(u);
    cells.push_back(textCell(legend, 1, QStringLiteral("Legenda das variáveis :")));
    for (int k = 0; k < v; ++k) {
        const ComparisonColumn& c = columns[size_t(k)];
        // Three rows per variable: the first takes legend + 1 to legend + 3, the second starts at
        // legend + 4.
        const int row = legend + 1 + 3 * k;
        // The description is joined on after arg() has run, so a percent sign in it cannot be
        // taken for a placeholder.
        cells.push_back(textCell(row, 1,
                                 QStringLiteral("Variável%1:   ").arg(k + 1) +
                                     c.description.left(kLegendDescriptionWidth)));
        cells.push_back(textCell(
            row + 1, 1,
            QStringLiteral("                 Unidade de Medida da variável%1:   ").arg(k + 1) + c.unit));
        cells.push_back(textCell(row + 2, 1, c.source));
    }
    const int note = ComparisonNoteRow(u, v);
    const char* noteLines[] = {"Nota: ", "Atribui-se zeros aos valores dos municípios onde não há ocorrência",
                               "da variável ou onde, por arrendondamento, os totais não atingem",
                               "a unidade de medida."};
    for (int i = 0; i < 4; ++i) cells.push_back(textCell(note + i, 1, QString::fromUtf8(noteLines[i])));
    return cells;
}

} // namespace census
