// The rules of the variable catalogue as values: the keyword rule, the
// catalogue columns, group member names and the level stem, the hover
// panel, the table names of a row, the routing of source notes, the table
// file index, and the level entry's lists and preselections.
#include "common/KeywordSearch.h"
#include "common/LevelEntry.h"
#include "common/TableFileIndex.h"
#include "common/VariableCatalogue.h"
#include "fixture.h"

#include <win/text.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace census {
namespace {

struct KeywordCase {
    // Becomes the test's name suffix, hence underscores in place of blanks.
    const char* name;
    const char* query;
    // The blank that ends many of these texts is part of the case: a word is found only when a
    // blank follows it.
    const char* text;
    bool matches;
};
// GoogleTest calls this to show the parameter, so a failure names the case instead of dumping
// pointers.
void PrintTo(const KeywordCase& c, std::ostream* os) { *os << c.name; }

class KeywordRule : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(KeywordRule, MatchesAsTheCatalogueSearchDoes)
{
    const KeywordCase& c = GetParam();
    // Both strings hold accents and must be read as UTF-8, or the case folding of "Ç" and "Ã"
    // would not be tested.
    EXPECT_EQ(MatchesKeyword(QString::fromUtf8(c.text), MakeKeywordQuery(QString::fromUtf8(c.query))),
              c.matches);
}

// A query matches from the start of a word and over consecutive words, the last of which may be
// cut short: "taxa de alf" finds "Taxa de alfabetização ". Case is folded but accents are not, and
// the number of blanks between words must agree. Blanks around the query are dropped, unless it is
// nothing but blanks: then it finds any text with a blank. Five words can match, six cannot.
const KeywordCase kKeywordCases[] = {
    {"prefix_of_first_word", "educ", "Educação básica ", true},
    {"prefix_of_inner_word", "educ", "Taxa de educação infantil ", true},
    {"not_inside_a_word", "ducação", "Taxa de educação infantil ", false},
    {"upper_case_accents_folded", "EDUCAÇÃO", "Taxa de educação infantil ", true},
    {"accents_count", "educacao", "Educação básica ", false},
    {"phrase_on_consecutive_words", "taxa de alf", "Taxa de alfabetização adultos ", true},
    {"single_blank_query_two_blank_text", "taxa de alf", "Taxa de  alfabetização adultos ", false},
    {"two_blank_query_two_blank_text", "taxa de  alf", "Taxa de  alfabetização adultos ", true},
    {"two_blank_query_single_blank_text", "taxa de  alf", "Taxa de alfabetização adultos ", false},
    {"words_in_order_only", "de taxa", "Taxa de alfabetização ", false},
    {"five_words", "a b c d e", "a b c d e f ", true},
    {"six_words_never", "a b c d e f", "a b c d e f g ", false},
    {"blank_only_query_with_blank", "   ", "Texto com blank", true},
    {"blank_only_query_without_blank", "   ", "Semblank", false},
    {"last_word_never", "pop", "Total População", false},
    {"word_before_last_blank", "pop", "População total", true},
    {"surrounding_blanks_dropped", "  renda  ", "Renda média ", true},
    {"query_longer_than_phrase", "pop res", "Pop r x", false},
};
INSTANTIATE_TEST_SUITE_P(Catalogue, KeywordRule, ::testing::ValuesIn(kKeywordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds a line with the catalogue's fixed columns: 199 characters of description, 35 of table
// name, 5 blanks, then the field number from offset 239. With a three-digit field the flag stands
// at 242 and the type at 243.
QByteArray catalogueLine(const QString& description, const QString& table, const char* field, char flag,
                         char type)
{
    // Code page 1252 has one byte for each of these characters, so the padded widths are byte
    // offsets too. In UTF-8 the "ú" of "Saúde" would take two bytes and shift the later columns.
    // The last argument of leftJustified cuts text that is too long.
    QByteArray line = win::toCp1252(description.leftJustified(199, QLatin1Char(' '), true) +
                                    table.leftJustified(35, QLatin1Char(' '), true) +
                                    QString(5, QLatin1Char(' ')) + QString::fromLatin1(field));
    line += flag;
    // A zero type is left out, so the line then ends with the flag instead of carrying a null
    // byte.
    if (type) line += type;
    return line;
}

TEST(CatalogueLine, ColumnsAndTheSearchedPart)
{
    const QByteArray line = catalogueLine(QStringLiteral("Saúde - leitos"),
                                          QStringLiteral("saude_municipio.txt"), "012", '0', 'c');
    const CatalogueRow r = ParseCatalogueLine(line);
    // The columns come back with their padding, so the text is compared trimmed.
    EXPECT_EQ(r.description.trimmed(), QStringLiteral("Saúde - leitos"));
    EXPECT_EQ(r.tableFile.trimmed(), QStringLiteral("saude_municipio.txt"));
    // The field number stays text and keeps its leading zero.
    EXPECT_EQ(r.fieldNumber, QStringLiteral("012"));
    EXPECT_EQ(r.dataFlag, QStringLiteral("0"));
    EXPECT_EQ(r.typeFlag, QStringLiteral("c"));
    // A short line gives short or empty columns.
    EXPECT_EQ(ParseCatalogueLine("curta").tableFile, QString());
    // A description that fills column 199 meets the table name at 200: its
    // last word cannot be found; with room before 200 it can.
    const QString full = QString(189, QLatin1Char('x')) + QStringLiteral(" finalword");
    // 189 letters and the ten characters of " finalword" fill the column exactly. One character
    // fewer would leave a padding blank after the word, and the check below would no longer test
    // the full column.
    ASSERT_EQ(full.size(), 199);
    const KeywordQuery q = MakeKeywordQuery(QStringLiteral("finalword"));
    // No blank stands between the word and the table name, and the keyword rule needs one after
    // the word.
    EXPECT_FALSE(MatchesKeyword(
        CatalogueSearchText(catalogueLine(full, QStringLiteral("t.txt"), "001", '1', ' ')), q));
    // The same word in a description of 11 characters is followed by 188 padding blanks, so it is
    // found.
    EXPECT_TRUE(MatchesKeyword(CatalogueSearchText(catalogueLine(QStringLiteral("x finalword"),
                                                                 QStringLiteral("t.txt"), "001", '1', ' ')),
                               q));
}

TEST(GroupMembers, StemAndMemberNames)
{
    // A two-digit year is cut from a word level, as in "municipio07" and "Acre04", but
    // "municipio10" keeps its digits. The code "4314902" ends in "02" and must stay whole, and the
    // single digit of "x9" is no year.
    const std::pair<const char*, const char*> stems[] = {
        {"municipio07", "municipio"}, {"municipio10", "municipio10"}, {"municipio", "municipio"},
        {"Acre04", "Acre"},           {"4314902", "4314902"},         {"x9", "x9"}};
    for (auto [level, stem] : stems)
        EXPECT_EQ(LevelStemOf(QString::fromLatin1(level)), QLatin1String(stem)) << level;
    // "00207 pess" holds the group "002", the year "07" and the table's first part "pess". With
    // the stem "municipio" this makes "pess_municipio07.txt".
    const QString withYear = GroupMemberName(QStringLiteral("00207 pess"), QStringLiteral("municipio"));
    // Padded to 35 characters, the width of the catalogue's table column.
    EXPECT_EQ(withYear.size(), 35);
    EXPECT_EQ(withYear.trimmed(), QStringLiteral("pess_municipio07.txt"));
    // The year "00" means no year, so nothing is put between the level and ".txt".
    EXPECT_EQ(GroupMemberName(QStringLiteral("00500 saude"), QStringLiteral("Acre")).trimmed(),
              QStringLiteral("saude_Acre.txt"));
    // Cut at 35 characters.
    EXPECT_EQ(GroupMemberName(QStringLiteral("00300 ") + QString(40, QLatin1Char('p')), QStringLiteral("x")),
              QString(35, QLatin1Char('p')));
    // Some groups have a word to search for instead. The others give no value, which a caller must
    // test before searching.
    EXPECT_EQ(GroupFallbackQuery(QStringLiteral("005")), QStringLiteral("saúde"));
    EXPECT_EQ(GroupFallbackQuery(QStringLiteral("011")), QStringLiteral("veículos"));
    EXPECT_FALSE(GroupFallbackQuery(QStringLiteral("012")));
    EXPECT_FALSE(GroupFallbackQuery(QStringLiteral("001")));
}

TEST(GroupList, HoverPanelFromThirtyCharacters)
{
    // The three blanks at the end do not count: 29 letters at 6 pixels make 174. One more letter
    // gives 180 and reaches the thirty characters from which the panel shows.
    const HoverPanel short29 =
        HoverPanelFor(QString(29, QLatin1Char('a')) + QStringLiteral("   "), 2, 8, 118);
    EXPECT_EQ(short29.width, 174);
    EXPECT_FALSE(short29.visible);
    const HoverPanel long30 = HoverPanelFor(QString(30, QLatin1Char('a')), 2, 8, 118);
    EXPECT_EQ(long30.width, 180);
    EXPECT_TRUE(long30.visible);
    // Row 2 of a list whose top is 118: two rows of 19 pixels and a margin of 2 give 158. The left
    // edge is the list's 8 plus the same margin.
    EXPECT_EQ(long30.top, 118 + 2 * 19 + 2);
    EXPECT_EQ(long30.left, 10);
    EXPECT_FALSE(HoverPanelFor(QString(), 0, 0, 0).visible);
}

// A window whose font was scaled up widens the panel with its letters; which
// rows show it stays as at the design size.
TEST(GroupList, HoverPanelWidensWithTheWindowsFont)
{
    // The theme has 52 characters: at font size 8 each counts 6 pixels, giving 312, and at size 12
    // each counts 9, giving 468.
    const QString theme = QStringLiteral("003 Domicílios, saneamento básico e serviços urbanos");
    EXPECT_EQ(HoverPanelFor(theme, 0, 0, 0, kGroupListDesignWidth, 8).width, 312);
    EXPECT_EQ(HoverPanelFor(theme, 0, 0, 0, kGroupListDesignWidth, 12).width, 468);
    EXPECT_TRUE(HoverPanelFor(theme, 0, 0, 0, kGroupListDesignWidth, 12).visible);
    const HoverPanel short29 =
        HoverPanelFor(QString(29, QLatin1Char('a')), 0, 0, 0, kGroupListDesignWidth, 12);
    // 29 characters are now 261 pixels wide, more than the 180 that showed the panel at size 8,
    // and still it stays hidden: the decision is taken at the design size.
    EXPECT_EQ(short29.width, 261);
    EXPECT_FALSE(short29.visible);
    // Measured as shown against a list as wide as it stands on screen.
    EXPECT_FALSE(HoverPanelFor(QString(33, QLatin1Char('a')), 0, 0, 0, 298, 12, HoverMeasure::Shown).visible);
    // 34 characters at 9 pixels make 306 and no longer fit the list's 298, while the 33 above make
    // 297 and do.
    EXPECT_TRUE(HoverPanelFor(QString(34, QLatin1Char('a')), 0, 0, 0, 298, 12, HoverMeasure::Shown).visible);
}

TEST(TableNames, FromTheCatalogueColumn)
{
    // The argument has the padding of a catalogue column, which must be gone before the names are
    // put together.
    const std::optional<TableNames> n = TableNamesOf(QStringLiteral("pess_municipio.txt                 "));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->BaseFileName, QStringLiteral("pess_municipio"));
    EXPECT_EQ(n->BaseDbfName, QStringLiteral("pess_municipio.dbf"));
    // This name and the source note's start with a backslash, ready to be appended to a folder.
    // dictionaryName() gives the same name without it.
    EXPECT_EQ(n->DictionaryFile, QStringLiteral("\\pess_municipio.txt"));
    EXPECT_EQ(n->SourceNoteFile, QStringLiteral("\\pess_municipio.fonte.txt"));
    EXPECT_EQ(n->dictionaryName(), QStringLiteral("pess_municipio.txt"));
    // A row may name a plain file with one dot and something before it. Separators, a drive colon,
    // a doubled dot, a blank column and a bare ending give no names at all, so none of them can
    // lead out of the table's folder.
    for (const char* bad :
         {"semponto", "..\\x.txt", "a/b.txt", "c:x.txt", "sub\\x.txt", "x..txt", "   ", ".txt"})
        EXPECT_FALSE(TableNamesOf(QString::fromLatin1(bad))) << bad;
}

TEST(SourceNotes, KindsRouted)
{
    // The first character is the kind and is cut off. The order matters here: the two remarks show
    // that the later one replaces the earlier, and the last source shows that reading ends at the
    // note.
    const QList<QByteArray> lines = {"1Fonte A", "3Remark antiga",  "1Fonte B",
                                     "3Remark",  "2Nota da tabela", "1Fonte depois"};
    // The second argument tells whether there is a line for remarks. With it, "3" is kept as the
    // remark and reading goes on to the "2" line.
    const SourceNotes withRemarks = RouteSourceNotes(lines, true);
    EXPECT_EQ(withRemarks.sources, (QStringList{QStringLiteral("Fonte A"), QStringLiteral("Fonte B")}));
    EXPECT_EQ(withRemarks.remark, QStringLiteral("Remark"));
    EXPECT_EQ(withRemarks.note, QStringLiteral("Nota da tabela"));
    // Without a remark line a "3" is the note, and reading stops there.
    const SourceNotes plain = RouteSourceNotes(lines, false);
    // "Fonte B" is absent because it comes after the first "3", which ended the reading.
    EXPECT_EQ(plain.sources, QStringList{QStringLiteral("Fonte A")});
    EXPECT_EQ(plain.note, QStringLiteral("Remark antiga"));
    // A first line of kind "2" is the note and nothing else.
    const SourceNotes first = RouteSourceNotes({"2Nota", "1Fonte"}, true);
    EXPECT_TRUE(first.sources.isEmpty());
    EXPECT_EQ(first.note, QStringLiteral("Nota"));
}

TEST(YearCodes, CharactersTwentyNineAndThirty)
{
    // The 28 blanks put the code at characters 29 and 30. What follows them is ignored.
    EXPECT_EQ(YearCodeOf(QString(28, QLatin1Char(' ')) + QStringLiteral("07 x")), QStringLiteral("07"));
    // "00" stands for no year and gives the same empty text as an entry too short to hold a code.
    EXPECT_EQ(YearCodeOf(QString(28, QLatin1Char(' ')) + QStringLiteral("00")), QString());
    EXPECT_EQ(YearCodeOf(QStringLiteral("curta")), QString());
}

// Each test gets its own small tree of empty files, since the index is asked about names and not
// about contents.
class TableFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path();
        // The shared name lies under "Zeta" and under "alfa". By character code "Z" comes before
        // "a", so the expected order holds only when case is ignored.
        for (const char* f :
             {"Zeta/pess_municipio.txt", "alfa/sub/pess_municipio.txt", "Beta/outra.txt", "raiz.txt"}) {
            const QString path = root + QLatin1Char('/') + QString::fromLatin1(f);
            // Opening a file for writing does not create its folders, so they are made first.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // Removes the tree when the fixture is destroyed, after each test.
    QTemporaryDir dir;
    QString root;
};

TEST_F(TableFiles, FirstAndLastInNameOrderRegardlessOfCase)
{
    TableFileIndex index;
    // The name is asked for in another case than on disk, and the answer has the spelling on disk.
    // The file is found two folders down.
    EXPECT_EQ(index.Find(root, QStringLiteral("PESS_municipio.txt"), TableMatch::First),
              root + QStringLiteral("/alfa/sub/pess_municipio.txt"));
    EXPECT_EQ(index.Find(root, QStringLiteral("pess_municipio.txt"), TableMatch::Last),
              root + QStringLiteral("/Zeta/pess_municipio.txt"));
    EXPECT_EQ(index.Find(root, QStringLiteral("raiz.txt"), TableMatch::First),
              root + QStringLiteral("/raiz.txt"));
    // An unknown name gives no value, and so does a folder that does not exist.
    EXPECT_FALSE(index.Find(root, QStringLiteral("nada.txt"), TableMatch::First));
    EXPECT_FALSE(
        index.Find(root + QStringLiteral("/nenhuma"), QStringLiteral("raiz.txt"), TableMatch::First));
}

TEST_F(TableFiles, AFileAddedLaterIsFoundOnTheMiss)
{
    TableFileIndex index;
    // This search makes the index read the tree before the new file exists. Without it the search
    // below would be the first reading and would prove nothing about a miss.
    ASSERT_TRUE(index.Find(root, QStringLiteral("raiz.txt"), TableMatch::First));
    QFile later(root + QStringLiteral("/Beta/nova.txt"));
    ASSERT_TRUE(later.open(QIODevice::WriteOnly));
    later.close();
    // The name is not among those read earlier, so the index has to look at the disk again before
    // it gives up.
    EXPECT_EQ(index.Find(root, QStringLiteral("nova.txt"), TableMatch::First),
              root + QStringLiteral("/Beta/nova.txt"));
}

// No territorial table holds any name.
NameLookup noNames()
{
    // Word levels get their captions without a territorial name, so an empty lookup is enough for
    // these lists.
    return [](const QString&, const QString&) -> std::optional<QString> { return std::nullopt; };
}

TEST(LevelEntryLists, CaptionsSortedWithTheirKeysAndTheCountryOnce)
{
    // Seven files give three entries: "semnivel.txt" has no level, "RioGrandeSul07" falls together
    // with "RioGrandeSul", and the three country files share one entry.
    const LevelList l =
        FillLevelList({QStringLiteral("var_Brasilmunicipio.txt"), QStringLiteral("var_municipio.txt"),
                       QStringLiteral("var_RioGrandeSul.txt"), QStringLiteral("semnivel.txt"),
                       QStringLiteral("var_RioGrandeSul07.txt"), QStringLiteral("var_Acre.txt"),
                       QStringLiteral("var_Brasilmunicipio06.txt")},
                      CaptionVariant::VariableEntry, noNames());
    EXPECT_EQ(l.captions, (QStringList{QStringLiteral("Acre"), kAllMunicipalitiesCaption,
                                       QStringLiteral("Rio Grande do Sul")}));
    // The keys run parallel to the sorted captions, so the row chosen in one list is the index
    // into the other. They carry no year, and the country's key is "Brasilmunicipio" also for
    // "municipio".
    EXPECT_EQ(l.keys, (QStringList{QStringLiteral("Acre"), QStringLiteral("Brasilmunicipio"),
                                   QStringLiteral("RioGrandeSul")}));
    EXPECT_TRUE(FillLevelList({}, CaptionVariant::VariableEntry, noNames()).captions.isEmpty());
}

TEST(LevelEntryLists, PreselectionLastMatchWins)
{
    // The same key stands at 0 and at 3, to tell the first match from the last.
    const QStringList keys = {QStringLiteral("Brasilmunicipio"), QStringLiteral("municipio"),
                              QStringLiteral("Acre"), QStringLiteral("Brasilmunicipio")};
    // "MUNICIPIO" is first turned into "Brasilmunicipio". Without that step the answer would not
    // be one of the two country rows.
    EXPECT_EQ(MatchingLevelIndex(keys, MunicipalAsBrasil(QStringLiteral("MUNICIPIO"))), 3);
    // The year is ignored: "Acre07" selects "Acre".
    EXPECT_EQ(MatchingLevelIndex(keys, QStringLiteral("Acre07")), 2);
    EXPECT_EQ(MatchingLevelIndex(keys, QStringLiteral("Bahia")), -1);
    // Cutting "02" from the code as if it were a year would leave "43149" and match by mistake. A
    // code must be compared whole.
    EXPECT_EQ(MatchingLevelIndex({QStringLiteral("43149")}, QStringLiteral("4314902")), -1);
}

TEST(LevelEntryLists, YearPreselection)
{
    // Builds a list entry with the year code at characters 29 and 30, where YearCodeOf looks for
    // it.
    auto year = [](const char* code) { return QString(28, QLatin1Char(' ')) + QString::fromLatin1(code); };
    const QStringList four = {year("00"), year("03"), year("07"), year("10")};
    EXPECT_EQ(PreselectedYear(four, QStringLiteral("pess_Acre03"), QStringLiteral("Acre03")), 1);
    // With the same year listed twice the later entry is chosen, as with the levels.
    EXPECT_EQ(PreselectedYear({year("03"), year("03")}, QStringLiteral("x_Acre03"), QStringLiteral("Acre03")),
              1);
    // A level without a year falls back to the first entry.
    EXPECT_EQ(PreselectedYear(four, QStringLiteral("ini_municipio"), QStringLiteral("Brasilmunicipio")), 0);
    // A tagged sector key selects entry 3, while the bare code in the next check stays at entry 0.
    EXPECT_EQ(PreselectedYear(four, QStringLiteral("x_4314902U2010"), QStringLiteral("4314902U2010")), 3);
    EXPECT_EQ(PreselectedYear(four, QStringLiteral("x_4314902"), QStringLiteral("4314902")), 0);
    // Entry 3 only when it exists.
    EXPECT_EQ(
        PreselectedYear({year("00"), year("10")}, QStringLiteral("x_4314902X"), QStringLiteral("4314902X")),
        0);
    // An empty list has nothing to select, so the result is -1 and must not be used as an index.
    EXPECT_EQ(PreselectedYear({}, QStringLiteral("x"), QStringLiteral("x")), -1);
}

} // namespace
} // namespace census
