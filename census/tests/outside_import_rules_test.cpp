// The import's rules as values: the output name's check, the text-line
// classifier, the check and storage of the values (flags, ×100 on the
// decimal text, the 20-variable limit), the checks against the mesh, the
// dictionary and source-note lines.
#include "common/OutsideImportRules.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace census {
namespace {

// The label becomes the last part of the test's name, so it must be unique within the suite and
// made of ASCII letters, digits and underscores.
struct NameCase {
    const char* label;
    const char* name;
    // Compared as a whole text, so a change of wording in a message has to be made here too.
    const char* refusal; // empty: accepted
};
// GoogleTest finds this by argument-dependent lookup and prints the label in a failure, in place
// of a dump of the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class ImportName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ImportName, IsCheckedForCharactersThenLength)
{
    // Both sides are read as UTF-8 because the names and messages hold accented letters. An
    // accepted name gives an empty text, which QString compares as equal to the empty refusal
    // whether it is null or not.
    EXPECT_EQ(ImportNameRefusal(QString::fromUtf8(GetParam().name)), QString::fromUtf8(GetParam().refusal));
}

// The order of the checks shows in "a/": it is both too short and has a bad character, and gets
// the character message. "ab" has only good characters and so reaches the length check, while
// "ABC" with three letters passes. The empty name has a message of its own instead of the length
// message. The accented letters of "população" count as special characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportName,
    ::testing::Values(
        NameCase{"empty", "", "Nome do arquivo em Branco"},
        NameCase{"two_letters", "ab", "Nome do arquivo deve ter no mínimo 3 caracteres"},
        NameCase{"blank", "meus dados", "Nome do arquivo tem caracter especial - favor verificar"},
        NameCase{"dot", "dados.2010", "Nome do arquivo tem caracter especial - favor verificar"},
        NameCase{"slash", "../x", "Nome do arquivo tem caracter especial - favor verificar"},
        NameCase{"accent", "população", "Nome do arquivo tem caracter especial - favor verificar"},
        NameCase{"short_and_special", "a/", "Nome do arquivo tem caracter especial - favor verificar"},
        NameCase{"letters_digits_dash_underscore", "dados_2010-b", ""}, NameCase{"three_upper", "ABC", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// One input line and what the classifier makes of it. For a line that is not accepted the
// remaining fields are left empty, since the test does not look at them.
struct LineCase {
    const char* label;
    QString line;
    bool accepted;
    QString key;
    QStringList values;
    // Set for a line that is accepted as data but has no ";" after its key, so that the caller can
    // refuse the file with a message instead of passing over the line as a header.
    bool separatorMissing = false;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

class CsvClassifier : public ::testing::TestWithParam<LineCase> {};

TEST_P(CsvClassifier, GivesKeyAndValues)
{
    const LineCase& c = GetParam();
    const CsvLine line = ClassifyCsvLine(c.line);
    EXPECT_EQ(line.accepted, c.accepted);
    // Key and values have no agreed content for a line that was turned down, so the comparison
    // ends here.
    if (!c.accepted) return;
    EXPECT_EQ(line.key, c.key);
    EXPECT_EQ(line.values, c.values);
    EXPECT_EQ(line.separatorMissing, c.separatorMissing);
}

// Eight characters of key and separator plus 292 digits make 300. The case below expects a value
// of 242 digits: 8 + 242 = 250, so the line is cut at 250 characters before its values are taken.
const QString kLongLine = QStringLiteral("1234567;") + QString(292, QLatin1Char('1'));

// A key of seven digits stays as it is, quoted or not, and one of fifteen digits is not shortened.
// A quoted two-digit key is filled up with zeros on the right, "35" to 3500000, while the unquoted
// "15;7" gives seven zeros. Lines beginning with a letter, even inside quotes, are taken as
// headers and not accepted. A value that is just "-" becomes the absent value 99999999999992, but
// the minus of "-5" remains a sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvClassifier,
    ::testing::Values(
        LineCase{
            "seven_digits", QStringLiteral("1234567;12;3,5"), true, QStringLiteral("1234567"), {"12", "3,5"}},
        LineCase{"seven_digits_quoted",
                 QStringLiteral("\"1234567\";12;3,5"),
                 true,
                 QStringLiteral("1234567"),
                 {"12", "3,5"}},
        LineCase{"two_digits_quoted", QStringLiteral("\"35\";7"), true, QStringLiteral("3500000"), {"7"}},
        LineCase{"one_then_separator", QStringLiteral("15;7"), true, QStringLiteral("0000000"), {"7"}},
        LineCase{"sector_code_kept_whole",
                 QStringLiteral("431490205000001;4"),
                 true,
                 QStringLiteral("431490205000001"),
                 {"4"}},
        LineCase{"sector_code_quoted",
                 QStringLiteral("\"431490205000001\";4"),
                 true,
                 QStringLiteral("431490205000001"),
                 {"4"}},
        LineCase{"header", QStringLiteral("codigo;populacao"), false, {}, {}},
        LineCase{"quoted_header", QStringLiteral("\"codigo\";\"pop\""), false, {}, {}},
        LineCase{"line_of_300_characters",
                 kLongLine,
                 true,
                 QStringLiteral("1234567"),
                 {QString(242, QLatin1Char('1'))}},
        LineCase{"dash_is_absent",
                 QStringLiteral("1234567;-;5"),
                 true,
                 QStringLiteral("1234567"),
                 {"99999999999992", "5"}},
        LineCase{"negative", QStringLiteral("1234567;-5"), true, QStringLiteral("1234567"), {"-5"}},
        LineCase{
            "line_end_removed", QStringLiteral("1234567;12\r\n"), true, QStringLiteral("1234567"), {"12"}},
        LineCase{"no_separator", QStringLiteral("1234567"), true, QStringLiteral("1234567"), {}, true},
        LineCase{"empty", QString(), false, {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// A decimal text with comma or point and the whole-number text that is stored for it.
struct HundredCase {
    const char* label;
    const char* text;
    const char* stored;
};
void PrintTo(const HundredCase& c, std::ostream* os) { *os << c.label; }

class Hundredfold : public ::testing::TestWithParam<HundredCase> {};

// Working on the digits avoids binary rounding: 0.29 * 100 in double is slightly under 29, and
// cutting that off would store 28 where the table below wants 29.
TEST_P(Hundredfold, TruncatesTheDecimalText)
{
    EXPECT_EQ(HundredfoldText(QString::fromLatin1(GetParam().text)), QString::fromLatin1(GetParam().stored));
}

// Digits after the second decimal are dropped, not rounded: 1,999 gives 199 and -0,257 gives -25.
// When nothing but zeros is left the sign goes too, so -0,001 is "0" and not "-0". Missing digits
// on either side of the separator count as zeros: ",5" is 50 and "7," is 700.
INSTANTIATE_TEST_SUITE_P(Cases, Hundredfold,
                         ::testing::Values(HundredCase{"comma_0_29", "0,29", "29"},
                                           HundredCase{"comma_3_5", "3,5", "350"},
                                           HundredCase{"point_2_5", "2.5", "250"},
                                           HundredCase{"negative_truncated_toward_zero", "-0,257", "-25"},
                                           HundredCase{"three_decimals", "1,999", "199"},
                                           HundredCase{"whole", "12", "1200"},
                                           HundredCase{"negative_below_a_hundredth", "-0,001", "0"},
                                           HundredCase{"leading_separator", ",5", "50"},
                                           HundredCase{"trailing_separator", "7,", "700"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Numbers from a workbook become texts of the same form as those of a text file, so one set of
// rules can check both. The sum 0.1 + 0.2 has to come out as "0,3" without its binary tail, and
// 1234567 must not turn into exponent form, because it may be a unit's code.
TEST(ImportNumberText, WorkbookNumbersGetTheDecimalComma)
{
    EXPECT_EQ(NumberText(5), QStringLiteral("5"));
    EXPECT_EQ(NumberText(2.5), QStringLiteral("2,5"));
    EXPECT_EQ(NumberText(0.29), QStringLiteral("0,29"));
    EXPECT_EQ(NumberText(-0.5), QStringLiteral("-0,5"));
    EXPECT_EQ(NumberText(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(NumberText(0.1 + 0.2), QStringLiteral("0,3"));
}

// Keys and rows belong together by index, one row of values for each key. The headers stay empty;
// a test that needs them sets them on the result.
OutsideTable tableOf(const QStringList& keys, const std::vector<QStringList>& rows)
{
    OutsideTable t;
    t.keys = keys;
    t.rows = rows;
    return t;
}

// Each inner list is one unit's row and each column a variable. The "2,5" in the last row makes
// the whole first column decimal, so its 5 and 7 are stored as 500 and 700 next to 250. The other
// two columns hold whole numbers and keep their texts.
TEST(StageOutsideTable, DecimalVariablesAreStoredHundredfoldAndWholeOnesAsTheyAre)
{
    const StagedImport s = StageOutsideTable(
        tableOf({"1", "2", "3"}, {{"5", "5", kAbsentUnitValue}, {"7", "7", "3"}, {"2,5", "7", "-5"}}));
    ASSERT_EQ(s.refusal, QString());
    EXPECT_EQ(s.variableCount, 3);
    // The flag is 1 for a variable stored as it is and 0 for one stored a hundredfold. An absent
    // value does not count as a decimal, as the third column shows.
    EXPECT_EQ(s.wholeFlags[0], 0);
    EXPECT_EQ(s.wholeFlags[1], 1);
    EXPECT_EQ(s.wholeFlags[2], 1);
    EXPECT_EQ(s.values[0], (QStringList{"500", "5", kAbsentUnitValue}));
    EXPECT_EQ(s.values[1], (QStringList{"700", "7", "3"}));
    EXPECT_EQ(s.values[2], (QStringList{"250", "7", "-5"}));
}

// The first variable is decimal because of "1,5", yet the absent value in the second row must not
// be multiplied, or it would no longer be recognised as absent. That row also has one value for
// two variables, and the missing one is filled in as absent.
TEST(StageOutsideTable, TheAbsentValueIsNotScaledAndAShortRowGetsIt)
{
    const StagedImport s = StageOutsideTable(tableOf({"1", "2"}, {{"1,5", "3"}, {kAbsentUnitValue}}));
    ASSERT_EQ(s.refusal, QString());
    EXPECT_EQ(s.values[1], (QStringList{kAbsentUnitValue, kAbsentUnitValue}));
    EXPECT_EQ(s.values[0], (QStringList{"150", "3"}));
}

// The flag can be settled only after the last row has been seen. Here fifty rows of "4" come
// before the single "1,5", and row 0 must still be stored as 400, since one variable cannot mix
// two scales.
TEST(StageOutsideTable, ADecimalInALaterRowFlagsTheWholeVariable)
{
    std::vector<QStringList> rows(50, QStringList{"4"});
    rows.push_back({"1,5"});
    QStringList keys;
    // A code that appears twice is refused, so each of the 51 rows needs a key of its own.
    for (int i = 0; i < 51; ++i) keys << QString::number(1000 + i);
    const StagedImport s = StageOutsideTable(tableOf(keys, rows));
    ASSERT_EQ(s.refusal, QString());
    EXPECT_EQ(s.wholeFlags[0], 0);
    EXPECT_EQ(s.values[0], QStringList{"400"});
    EXPECT_EQ(s.values[50], QStringList{"150"});
}

// A table given straight to the staging step, without the text-line classifier before it, and the
// one message it must end with.
struct RefusalCase {
    const char* label;
    QStringList keys;
    std::vector<QStringList> rows;
    QString refusal;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class StageRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(StageRefusal, RefusesWithOneMessage)
{
    EXPECT_EQ(StageOutsideTable(tableOf(GetParam().keys, GetParam().rows)).refusal, GetParam().refusal);
}

// A number may have one separator, so "1.234,5" with a thousands point is refused. A lone "-"
// means absent in a text file because the classifier replaces it there; when it reaches the
// staging step itself it is not a number. The repeated code is found although another row stands
// between its two appearances.
INSTANTIATE_TEST_SUITE_P(
    Cases, StageRefusal,
    ::testing::Values(
        RefusalCase{"text_in_a_later_row", {"1", "2"}, {{"1"}, {"abc"}}, kNotNumericMessage},
        RefusalCase{"two_separators", {"1"}, {{"1.234,5"}}, kNotNumericMessage},
        RefusalCase{"minus_not_leading", {"1"}, {{"5-"}}, kNotNumericMessage},
        RefusalCase{"lone_minus_sign_outside_text_file", {"1"}, {{"-"}}, kNotNumericMessage},
        RefusalCase{
            "code_twice",
            {"1100015", "1100023", "1100015"},
            {{"1"}, {"2"}, {"3"}},
            QStringLiteral("O código 1100015 aparece duas vezes no arquivo externo - favor verificar")},
        RefusalCase{
            "no_rows", {}, {}, QStringLiteral("Arquivo externo sem linhas de dados - favor verificar")}),
    [](const auto& info) { return std::string(info.param.label); });

// Too many variables are no refusal: the import goes on with a notice, and the values as well as
// the names are cut to the first twenty, so that both lists still match by index.
TEST(StageOutsideTable, MoreThanTwentyVariablesKeepTheFirstTwentyWithTheNotice)
{
    QStringList row, headers;
    for (int i = 1; i <= 25; ++i) {
        row << QString::number(i);
        headers << QStringLiteral("V%1").arg(i);
    }
    OutsideTable t = tableOf({"1"}, {row});
    t.headers = headers;
    const StagedImport s = StageOutsideTable(t);
    EXPECT_EQ(s.refusal, QString());
    EXPECT_EQ(s.notice, kTooManyVariablesMessage);
    EXPECT_EQ(s.variableCount, 20);
    EXPECT_EQ(s.values[0].size(), 20);
    EXPECT_EQ(s.names.size(), 20);
    EXPECT_EQ(s.names.last(), QStringLiteral("V20"));
}

// The arguments are the mesh's codes, its field count and the staged import. Two variables need 11
// fields, so 11 passes and 10 is refused with both numbers in the message. The mesh code 1100023
// has no row in the import, and that alone is no reason to refuse.
TEST(MeshRefusal, FieldsUniqueCodesAndEveryKeyLength)
{
    const StagedImport s = StageOutsideTable(tableOf({"1100015", "110002"}, {{"1", "2"}, {"3", "4"}}));
    ASSERT_EQ(s.refusal, QString());
    const QStringList mesh = {"1100015", "1100023"};
    EXPECT_EQ(MeshRefusal(mesh, 11, s), kKeyLengthMessage); // the second key is short
    const StagedImport good = StageOutsideTable(tableOf({"1100015"}, {{"1", "2"}}));
    EXPECT_EQ(MeshRefusal(mesh, 11, good), QString());
    EXPECT_EQ(MeshRefusal(mesh, 10, good),
              QStringLiteral("A malha digital tem 10 campos; 2 variáveis precisam de 11 - favor verificar"));
    EXPECT_EQ(MeshRefusal({"1100015", "1100015"}, 11, good),
              QStringLiteral("A malha digital tem o código 1100015 repetido - favor verificar"));
}

// The line has fixed positions: the name in bytes 0 to 198, the unit in 199 to 238, the
// whole-number flag at 239 and the variable's number in the last three, together 199 + 40 + 1 + 3
// = 243. A name of 250 letters is cut so that it cannot push the unit from its place.
TEST(ImportDictionary, TenVariablesNumberedAndTextsCutToTheirWidths)
{
    for (int n = 1; n <= 10; ++n) {
        // The remainder n % 2 switches the flag between 1 and 0, so both values are seen at
        // position 239.
        const QByteArray line =
            ImportDictionaryLine(QString(250, QLatin1Char('n')), QStringLiteral("pessoas"), n % 2, n);
        ASSERT_EQ(line.size(), 243);
        EXPECT_EQ(line.mid(199, 7), "pessoas");
        EXPECT_EQ(line.at(239), n % 2 ? '1' : '0');
        EXPECT_EQ(line.right(3), QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')).toLatin1());
    }
    // The name with accented letters must leave the unit at byte 199, and a unit of 60 letters is
    // cut to 40 so that the flag follows directly after it.
    EXPECT_EQ(
        ImportDictionaryLine(QStringLiteral("População"), QString(60, QLatin1Char('u')), 1, 1).mid(199, 41),
        QByteArray(40, 'u') + '1');
}

TEST(ImportSourceNote, TwoLinesWithTheYearTextAndTheSourceCut)
{
    // One entry of the year list serves two purposes: the period at its start goes into the note's
    // first line, and the two digits after the blanks end the mesh table's name.
    const QString year = QStringLiteral("2007-2010                   10 Censo Demográfico 2010");
    EXPECT_EQ(ImportSourceLines(QStringLiteral("Pesquisa própria"), year),
              (QStringList{"1Fonte: VELQ, Pesquisa própria - Malha Digital do Brasil situação 2007-2010 ",
                           "2Fonte: VELQ, Pesquisa própria"}));
    // The fixed start of the second line has 14 characters, and a source of 300 is cut to 250.
    EXPECT_EQ(ImportSourceLines(QString(300, QLatin1Char('s')), year)[1].size(), 14 + 250);
    EXPECT_EQ(MeshTableName(QStringLiteral("Brasilmunicipio"), year),
              QStringLiteral("ind_Brasilmunicipio10"));
    EXPECT_EQ(
        MeshTableName(QStringLiteral("Brasilmunicipio"), QStringLiteral("1997-2000                   00")),
        QStringLiteral("ind_Brasilmunicipio00"));
}

// Zero gives an empty text, by which the caller can tell that there is nothing to show. One and
// more than one differ in the noun and also in the verb.
TEST(ImportNotices, UnmatchedCodesCountedInOneNotice)
{
    EXPECT_EQ(UnmatchedNotice(0), QString());
    EXPECT_EQ(UnmatchedNotice(1), QStringLiteral("1 código do arquivo externo não existe na malha digital"));
    EXPECT_EQ(UnmatchedNotice(3),
              QStringLiteral("3 códigos do arquivo externo não existem na malha digital"));
}

} // namespace
} // namespace census
