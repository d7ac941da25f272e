// The comparison of municipalities and variables as values: a line of the
// list of all variables (Windows-1252, fixed columns), state records, the
// table names a note file gives (plain names only), note and source lines,
// the cell of a stored value (sentinels, data flag, degrees unit), the
// keyword query as typed, and the sheet's layout for 2 x 2 and 3 x 1.
#include "common/ComparisonRules.h"
#include "common/KeywordSearch.h"

#include <win/text.h>

#include <gtest/gtest.h>

namespace census {
namespace {

// Windows-1252 has one byte for each of these accented letters, so the column offsets are the same
// in bytes as in characters. Padding with truncation keeps each column at its width even for a
// text that is too long.
QByteArray variableLine(const QString& description, const QString& note, const char* flag, const char* field)
{
    return win::toCp1252(description.leftJustified(199, QLatin1Char(' '), true) +
                         note.leftJustified(35, QLatin1Char(' '), true) + QStringLiteral("     ") +
                         QLatin1String(flag) + QLatin1String(field));
}

// Checks how a record is cut into its columns, using a line built with the same widths as the
// fixture's destino.txt.
TEST(ComparisonRules, VariableListLineKeepsItsColumnsAndAccents)
{
    const ComparisonVariable v = ParseVariableListLine(
        variableLine(QStringLiteral("População residente"), QStringLiteral("pop.txt"), "1", "009"));
    // The description keeps the blanks that fill its 199 columns, while the note file name comes
    // back without its padding. Code that shows or compares descriptions has to trim them itself.
    EXPECT_EQ(v.description, QStringLiteral("População residente").leftJustified(199));
    EXPECT_EQ(v.noteFile, QStringLiteral("pop.txt"));
    EXPECT_EQ(v.dataFlag, QStringLiteral("1"));
    EXPECT_EQ(v.fieldNumber, QStringLiteral("009"));
    // A short line gives empty columns.
    const ComparisonVariable shortLine = ParseVariableListLine("Renda");
    // These five characters end inside the description column. What is there is returned without
    // padding, and the columns beyond the end are empty instead of an error.
    EXPECT_EQ(shortLine.description, QStringLiteral("Renda"));
    EXPECT_TRUE(shortLine.noteFile.isEmpty());
    EXPECT_TRUE(shortLine.dataFlag.isEmpty());
}

TEST(ComparisonRules, StateRecordsHaveZerosInCharactersThreeToSix)
{
    // Characters 3 to 6 decide, so codes of seven and of six digits both qualify: 25|0000|0 and
    // 25|0000. In 2507507 these characters are 0750, which makes it a municipality. The code 0000
    // is too short to have a sixth character and is not taken for a state.
    EXPECT_TRUE(IsStateRecordCode(QStringLiteral("2500000")));
    EXPECT_TRUE(IsStateRecordCode(QStringLiteral("250000")));
    EXPECT_FALSE(IsStateRecordCode(QStringLiteral("2507507")));
    EXPECT_FALSE(IsStateRecordCode(QStringLiteral("0000")));
}

// One note file name with the table and source file names derived from it. The texts are UTF-8,
// because one case has accents.
struct NameCase {
    const char* name;
    const char* noteFile;
    const char* table; // empty: refused
    const char* sources;
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of NameCase. A
// failure then shows the case's name instead of the bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class ComparisonNames : public ::testing::TestWithParam<NameCase> {};

// Takes the base of the name up to its first dot and adds the two endings, or expects no result
// for a name that could lead out of the home folder.
TEST_P(ComparisonNames, BaseEndsAtTheFirstDotAndStaysInsideTheFolder)
{
    const NameCase& c = GetParam();
    const std::optional<ComparisonTableNames> n = ComparisonNamesOf(QString::fromUtf8(c.noteFile));
    // A refused case ends here, since there are no names to compare.
    if (!*c.table) {
        EXPECT_FALSE(n.has_value());
        return;
    }
    // Stops the test on an empty result, which must not be dereferenced below.
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->table, QString::fromUtf8(c.table));
    EXPECT_EQ(n->sourceNotes, QString::fromUtf8(c.sources));
}

// In TwoDots the base ends at the first dot, so renda.2000.txt gives renda.dbf and not
// renda.2000.dbf. A separator of either kind, a drive colon or an empty base is refused. The case
// names become part of the test names, so they must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Names, ComparisonNames,
    ::testing::Values(NameCase{"OneDot", "pop.txt", "pop.dbf", "pop.fonte.txt"},
                      NameCase{"TwoDots", "renda.2000.txt", "renda.dbf", "renda.fonte.txt"},
                      NameCase{"NoDot", "area", "area.dbf", "area.fonte.txt"},
                      NameCase{"Accents", "população.txt", "população.dbf", "população.fonte.txt"},
                      NameCase{"ParentFolder", "../pop.txt", "", ""},
                      NameCase{"Backslash", "a\\pop.txt", "", ""}, NameCase{"Slash", "a/pop.txt", "", ""},
                      NameCase{"Drive", "C:pop.txt", "", ""}, NameCase{"OnlyExtension", ".txt", "", ""},
                      NameCase{"Empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComparisonRules, NoteLinesAndTheLastSourceLine)
{
    // One list feeds both readers, each of which picks its lines by the first character and drops
    // that character. The bare Y must survive as an empty note line, and the line starting with 3
    // comes last to show that it does not replace the source text.
    const QList<QByteArray> lines = {win::toCp1252(QStringLiteral("YPopulação em 1º de agosto")),
                                     "Xnot a note",
                                     "Y",
                                     "1Fonte: VELQ",
                                     "2Censo 2000",
                                     "2Contagem 1996",
                                     "3remark"};
    EXPECT_EQ(VariableNoteLines(lines),
              (QStringList{QStringLiteral("População em 1º de agosto"), QString()}));
    // Both lines that start with 2 qualify and the later one wins.
    EXPECT_EQ(ComparisonSourceText(lines), QStringLiteral("Contagem 1996"));
    EXPECT_TRUE(ComparisonSourceText({"1only sources"}).isEmpty());
    // After the leading 2 there are 200 characters, of which the first 150 are kept.
    const QByteArray longSource = "2" + QByteArray(200, 'a');
    EXPECT_EQ(ComparisonSourceText({longSource}).size(), 150);
}

// One stored value and the cell expected from it. For a Text cell the number is not compared; for
// a Number cell the last member is the expected number format.
struct ValueCase {
    const char* name;
    double stored;
    const char* flag;
    const char* unit;
    ComparisonCell::Kind kind;
    double number;
    const char* text; // the text, or the number's format
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
class ComparisonValues : public ::testing::TestWithParam<ValueCase> {};

// The second argument is the value's text as the table holds it. It is the same in each case, but
// it shows up in the result just where the degrees unit meets flag 1, and then without its leading
// blank.
TEST_P(ComparisonValues, StoredValueBecomesItsCell)
{
    const ValueCase& c = GetParam();
    const ComparisonCell cell = ComparisonValueCell(c.stored, QStringLiteral(" -35,88"),
                                                    QString::fromLatin1(c.flag), QString::fromUtf8(c.unit));
    EXPECT_EQ(cell.kind, c.kind);
    if (c.kind == ComparisonCell::Text) {
        EXPECT_EQ(cell.text, QString::fromUtf8(c.text));
    } else {
        EXPECT_DOUBLE_EQ(cell.number, c.number);
        EXPECT_EQ(cell.format, QString::fromUtf8(c.text));
    }
}

// Flag 1 keeps the value; 0 and an empty flag divide it by 100, so 250 becomes 2.5. The sentinels
// are recognised before the division: -99997 with flag 0 is the secrecy text, not -999.97. Degrees
// become text with flag 1 only; with flag 0, -3588 is the number -35.88.
INSTANTIATE_TEST_SUITE_P(
    Values, ComparisonValues,
    ::testing::Values(
        ValueCase{"WholeUndivided", 723515, "1", " ", ComparisonCell::Number, 723515, "## ### ### ##0"},
        ValueCase{"HundredthsDivided", 123456, "0", " ", ComparisonCell::Number, 1234.56, "0,00"},
        ValueCase{"OtherFlagDivided", 250, "", " ", ComparisonCell::Number, 2.5, "0,00"},
        ValueCase{"Secret", -99997, "1", " ", ComparisonCell::Text, 0, "Sigilo estatístico"},
        ValueCase{"SecretDividedFlag", -99997, "0", " ", ComparisonCell::Text, 0, "Sigilo estatístico"},
        ValueCase{"Unavailable98", -99998, "0", " ", ComparisonCell::Text, 0, "Dado não disponível"},
        ValueCase{"Unavailable99", -99999, "1", " ", ComparisonCell::Text, 0, "Dado não disponível"},
        ValueCase{"DegreesAsText", -35, "1", "Graus e decimais de graus", ComparisonCell::Text, 0, "-35,88"},
        ValueCase{"DegreesDividedFlag", -3588, "0", "Graus e decimais de graus", ComparisonCell::Number,
                  -35.88, "0,00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComparisonRules, QueryAsTypedKeepsItsBlanksAndSixWordsFindNothing)
{
    const QString text = QStringLiteral("Pessoas de 10 anos ou mais de idade alfabetizadas ");
    // The first query has five words and the second six. Both phrases occur in the text, so the
    // second fails on its word count alone.
    EXPECT_TRUE(MatchesKeyword(text, KeywordQueryAsTyped(QStringLiteral("pessoas de 10 anos ou"))));
    EXPECT_FALSE(MatchesKeyword(text, KeywordQueryAsTyped(QStringLiteral("pessoas de 10 anos ou mais"))));
    // Not trimmed: a trailing blank asks for a second word.
    const KeywordQuery trailing = KeywordQueryAsTyped(QStringLiteral("PESSOAS "));
    // The blank at the end counts as the start of a second word and stays in the folded text,
    // which still matches because a blank follows "Pessoas" in the description.
    EXPECT_EQ(trailing.words, 2);
    EXPECT_EQ(trailing.folded, QStringLiteral("pessoas "));
    EXPECT_TRUE(MatchesKeyword(text, trailing));
    // The leading blank is part of what is looked for, and here the word stands at the very start
    // of the text.
    EXPECT_FALSE(MatchesKeyword(text, KeywordQueryAsTyped(QStringLiteral(" pessoas"))));
    // Accents count: "sao" is not "são".
    EXPECT_FALSE(MatchesKeyword(QStringLiteral("São Paulo "), KeywordQueryAsTyped(QStringLiteral("sao"))));
    // Folding the case covers accented letters too, so SÃO finds São.
    EXPECT_TRUE(MatchesKeyword(QStringLiteral("São Paulo "), KeywordQueryAsTyped(QStringLiteral("SÃO"))));
}

// Gives the text of the first cell placed at a position, "#" for a number, and an empty string
// where no cell was placed. An empty text cell and a missing cell therefore look the same to the
// callers.
QString textAt(const std::vector<PlacedCell>& cells, int row, int col)
{
    for (const PlacedCell& c : cells)
        if (c.row == row && c.col == col)
            return c.value.kind == ComparisonCell::Text ? c.value.text : QStringLiteral("#");
    return QString();
}

TEST(ComparisonRules, TwoByTwoLayoutPlacesLegendBlocksAndNote)
{
    // Each column carries one cell per municipality, in the order of this list. The second cell of
    // the first column is left at its default, which stands for a municipality absent from that
    // table.
    const QList<ComparisonUnit> units = {{QStringLiteral("João Pessoa-PB"), QStringLiteral("2507507")},
                                         {QStringLiteral("Santa Rita-PB"), QStringLiteral("2513703")}};
    std::vector<ComparisonColumn> columns(2);
    columns[0] = {QStringLiteral("População"),
                  QStringLiteral(" "),
                  QStringLiteral("Censo 2000"),
                  {{ComparisonCell::Number, 5, {}, kWholeValueFormat}, {}}};
    columns[1] = {QStringLiteral("Renda"),
                  QStringLiteral(" "),
                  QStringLiteral("PNAD"),
                  {{ComparisonCell::Text, 0, QStringLiteral("Sigilo estatístico"), {}},
                   {ComparisonCell::Number, 2.5, {}, kHundredthsFormat}}};
    const std::vector<PlacedCell> cells = ComparisonSheetCells(units, columns);
    EXPECT_EQ(textAt(cells, 1, 1), QStringLiteral("Seleção de municípios e variáveis do usuário"));
    EXPECT_EQ(textAt(cells, 2, 1), QString(13, QLatin1Char(' ')));
    EXPECT_EQ(textAt(cells, 3, 1), QStringLiteral("Nome do Município"));
    EXPECT_EQ(textAt(cells, 3, 2), QStringLiteral("Código"));
    EXPECT_EQ(textAt(cells, 3, 3), QStringLiteral("    Variável1"));
    EXPECT_EQ(textAt(cells, 3, 4), QStringLiteral("    Variável2"));
    EXPECT_EQ(textAt(cells, 4, 1), QStringLiteral("João Pessoa-PB"));
    // The sheet shows the first six digits of 2507507.
    EXPECT_EQ(textAt(cells, 4, 2), QStringLiteral("250750"));
    EXPECT_EQ(textAt(cells, 4, 3), QStringLiteral("#"));
    EXPECT_EQ(textAt(cells, 5, 3), QString()); // not in the table: no cell
    EXPECT_EQ(textAt(cells, 4, 4), QStringLiteral("Sigilo estatístico"));
    // The legend starts at row 7 plus the number of municipalities, here 9. Each variable then
    // takes three rows for its name, unit and source: 10 to 12 and 13 to 15.
    EXPECT_EQ(textAt(cells, 9, 1), QStringLiteral("Legenda das variáveis :"));
    EXPECT_EQ(textAt(cells, 10, 1), QStringLiteral("Variável1:   População"));
    EXPECT_EQ(textAt(cells, 11, 1), QStringLiteral("                 Unidade de Medida da variável1:    "));
    EXPECT_EQ(textAt(cells, 12, 1), QStringLiteral("Censo 2000"));
    EXPECT_EQ(textAt(cells, 13, 1), QStringLiteral("Variável2:   Renda"));
    EXPECT_EQ(textAt(cells, 15, 1), QStringLiteral("PNAD"));
    EXPECT_EQ(textAt(cells, 16, 1), QString());
    // The note begins three rows after the last row group would continue: 9 + 2 x 3 + 3 = 18. It
    // runs to row 21.
    EXPECT_EQ(textAt(cells, 18, 1), QStringLiteral("Nota: "));
    EXPECT_EQ(textAt(cells, 21, 1), QStringLiteral("a unidade de medida."));
    EXPECT_EQ(ComparisonNoteRow(2, 2), 18);
}

// Covers the limits of 50 characters for a name, six for a code and 200 for a description. The
// description's limit does not count the label in front of it.
TEST(ComparisonRules, LongNamesAndCodesAreCut)
{
    const QList<ComparisonUnit> units = {{QString(60, QLatin1Char('x')), QStringLiteral("1234567")}};
    std::vector<ComparisonColumn> columns(1);
    columns[0].description = QString(250, QLatin1Char('d'));
    const std::vector<PlacedCell> cells = ComparisonSheetCells(units, columns);
    EXPECT_EQ(textAt(cells, 4, 1).size(), 50);
    EXPECT_EQ(textAt(cells, 4, 2), QStringLiteral("123456"));
    EXPECT_EQ(textAt(cells, 9, 1).size(), QStringLiteral("Variável1:   ").size() + 200);
    // With one municipality the legend moves up to 7 + 1 = 8, and the variable's name follows in
    // row 9.
    EXPECT_EQ(ComparisonLegendRow(1), 8);
    EXPECT_EQ(textAt(cells, ComparisonNoteRow(1, 1), 1), QStringLiteral("Nota: "));
}

} // namespace
} // namespace census
