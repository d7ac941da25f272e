// The selection rules as values: the three builders of the selection table
// with their value rules, the group levels' refusals and members, the item
// sheets' nouns, headings and save names, and the codes of a selection file.
#include "common/GroupSelection.h"
#include "common/ItemSheetRules.h"
#include "common/SelectionTable.h"
#include "fixture.h"

#include <gtest/gtest.h>

namespace census::test {
namespace {

// Six units: a plain value, "IGNORADO", a label of codigos.txt, a negative,
// a decimal and one more, in the order the painter left them.
std::vector<ItemRow> sixUnits()
{
    // Each row holds code, name, shown text and number. The codes are out of order on purpose of
    // the checks below: a result sorted by code and one left in item order differ. The two label
    // rows carry 0, so they add nothing to a sum. All six codes begin with "4300", which the key
    // test that expects 6 rows depends on; a unit added here changes that count.
    return {
        {QStringLiteral("43000050201"), QStringLiteral("Eta"), QStringLiteral("7"), 7},
        {QStringLiteral("43000010101"), QStringLiteral("Alfa"), QStringLiteral("10"), 10},
        {QStringLiteral("43000030101"), QStringLiteral("Gama"), QStringLiteral("IGNORADO"), 0},
        {QStringLiteral("43000020101"), QStringLiteral("Beta"), QStringLiteral("SIGILO ESTATÍSTICO"), 0},
        {QStringLiteral("43000040102"), QStringLiteral("Delta"), QStringLiteral("-3"), -3},
        {QStringLiteral("43000060201"), QStringLiteral("Zeta"), QStringLiteral("2,5"), 2.5},
    };
}

// Each line is a 14-digit code, two spaces and a label. The labels repeat the texts of the Gama
// and Beta units, so the label lookup has something to find.
QStringList codigos()
{
    return {QStringLiteral("99999999999999  NÃO DISPONÍVEL"),
            QStringLiteral("99999999999994  SIGILO ESTATÍSTICO"), QStringLiteral("99999999999997  IGNORADO")};
}

// The default of 1 for decimals is the setting under which Paint and Table give a total; passing 0
// for the same rows takes the total away.
SelectionValueRules rules(SelectionBuilder b, int decimals = 1, bool categorized = false)
{
    return {b, decimals, categorized, codigos()};
}

// Expected values for the comparisons: the first field tells text from number, and the field not
// used stays 0 or empty. The text goes through UTF-8 because the labels have accents.
SelectionValue text(const char* s) { return {true, QString::fromUtf8(s), 0}; }
SelectionValue number(double v) { return {false, QString(), v}; }

TEST(SelectionTableRule, PaintListsFoundCodesInCodeOrderWithTheirValuesAndTotal)
{
    // Five codes are asked for and "99" names no unit, so four rows come back and one code is
    // counted as missing. In code order the rows are Alfa, Beta, Gama and Delta, which fixes the
    // indexes used below.
    const QStringList picked =
        SortedCodes({QStringLiteral("43000040102"), QStringLiteral("43000010101"), QStringLiteral("99"),
                     QStringLiteral("43000030101"), QStringLiteral("43000020101")});
    const SelectionTable t = SelectionByCodes(sixUnits(), picked, rules(SelectionBuilder::Paint));
    ASSERT_EQ(t.rows.size(), 4u);
    EXPECT_EQ(t.missingCodes, 1);
    EXPECT_EQ(t.rows[0].code, QStringLiteral("43000010101"));
    EXPECT_EQ(t.rows[0].value, number(10));
    // "IGNORADO" is kept apart; its codigos.txt line then writes the label.
    EXPECT_EQ(t.rows[2].value, text("IGNORADO"));
    // Beta's number is 0, but its text matches a codigos.txt label, so the label is written in
    // place of the number.
    EXPECT_EQ(t.rows[1].value, text("SIGILO ESTATÍSTICO"));
    // A negative value shows the item table's text, and still counts.
    EXPECT_EQ(t.rows[3].value, text("-3"));
    EXPECT_TRUE(t.hasTotal);
    // The sum runs over the numbers and not over what is shown: 10 for Alfa, 0 for each of the two
    // label rows and -3 for Delta, which gives 7 even though three of the four rows show text.
    EXPECT_DOUBLE_EQ(t.sum, 10 + 0 - 3);
}

TEST(SelectionTableRule, TheTotalComesOnlyForWholeNumbersThatAreNotCategories)
{
    // Alfa (10) and Zeta (2.5) are picked in each call of this group, so a change in the result
    // comes from the rules alone and not from the rows.
    const QStringList all = SortedCodes({QStringLiteral("43000010101"), QStringLiteral("43000060201")});
    EXPECT_TRUE(SelectionByCodes(sixUnits(), all, rules(SelectionBuilder::Table)).hasTotal);
    EXPECT_FALSE(SelectionByCodes(sixUnits(), all, rules(SelectionBuilder::Table, 0)).hasTotal);
    // Decimals stay at 1 as in the first call, so the missing total is due to the categorized
    // flag.
    const SelectionTable categories =
        SelectionByCodes(sixUnits(), all, rules(SelectionBuilder::Table, 1, true));
    EXPECT_FALSE(categories.hasTotal);
    // Row 1 is Zeta. With categories the cell takes the item's own text "2,5", decimal comma
    // included, and not the number 2.5.
    EXPECT_EQ(categories.rows[1].value, text("2,5"));
    // These are the same codes and default rules that gave Table a total; the Group builder gives
    // none.
    EXPECT_FALSE(SelectionByMembers(sixUnits(), all, rules(SelectionBuilder::Group)).hasTotal);
    // Only Paint keeps the five texts apart, and only for whole numbers;
    // "Não informado" in small letters is not one of them.
    const ItemRow mixed{QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("Não informado"), 0};
    // The text is not recognised, so the cell falls back to the row's number, here 0.
    EXPECT_EQ(SelectionValueOf(mixed, rules(SelectionBuilder::Paint)), number(0));
    const ItemRow ignored{QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("ignorado"), 0};
    // Small letters alone do not rule a text out: "ignorado" is still taken as text under the
    // default rules.
    EXPECT_TRUE(SelectionValueOf(ignored, rules(SelectionBuilder::Paint)).isText);
    // Two things change from the call above: decimals go to 0 and the label list is empty. With
    // neither in play the same row is written as a number.
    EXPECT_FALSE(SelectionValueOf(ignored, {SelectionBuilder::Paint, 0, false, {}}).isText);
}

TEST(SelectionTableRule, SixDigitMunicipalCodesNameTheSevenDigitCodes)
{
    // The shown texts are left empty because this test looks at how codes are matched, not at
    // values.
    const std::vector<ItemRow> items = {{QStringLiteral("4314902"), QStringLiteral("Porto Alegre"), {}, 1},
                                        {QStringLiteral("4305108"), QStringLiteral("Caxias do Sul"), {}, 2}};
    // "431490" finds 4314902, while "430510" and "4305108" both mean 4305108. Three picked codes
    // therefore give two rows: a unit named in both forms must not be listed twice.
    const SelectionTable t = SelectionByCodes(
        items, SortedCodes({QStringLiteral("431490"), QStringLiteral("4305108"), QStringLiteral("430510")}),
        rules(SelectionBuilder::Table));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].code, QStringLiteral("4305108"));
    EXPECT_EQ(t.rows[1].code, QStringLiteral("4314902"));
}

// The key is compared with the first `length` characters of each code, and `rows` is the number of
// the six units expected to match.
struct KeyCase {
    const char* name;
    const char* key;
    int length;
    int rows;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// A failing case is then reported by its name and not as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyRule : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyRule, SelectsTheCodesThatBeginWithTheWholeKey)
{
    const KeyCase& c = GetParam();
    const SelectionTable t =
        SelectionByKey(sixUnits(), QString::fromLatin1(c.key), c.length, rules(SelectionBuilder::Key));
    EXPECT_EQ(int(t.rows.size()), c.rows);
}

// With length 11, "4300001" fails although Alfa's code begins with it, since 7 characters never
// equal 11. The 12-character key is Alfa's code plus one digit and fails too. With length 4,
// "4300" equals the start of all six codes. The names become test names, so they must be unique
// and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Keys, KeyRule,
                         ::testing::Values(KeyCase{"ElevenCharacters", "43000010101", 11, 1},
                                           KeyCase{"ShorterKeyMatchesWholeCodesOnly", "4300001", 11, 0},
                                           KeyCase{"LongerKeyMatchesNothing", "430000101011", 11, 0},
                                           KeyCase{"ShortLengthSelectsAGroup", "4300", 4, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionTableRule, KeyCarriesLabelsAndGroupKeepsItemOrderWithoutSum)
{
    const SelectionTable key =
        SelectionByKey(sixUnits(), QStringLiteral("4300"), 4, rules(SelectionBuilder::Key));
    // Index 3 is Beta's place in the item list; sorted by code, as in the Paint test, Beta would
    // be at index 1. Key therefore leaves the items' order alone.
    EXPECT_EQ(key.rows[3].value, text("SIGILO ESTATÍSTICO"));
    // The members are given as Zeta, Eta and an unknown code. Eta comes out first because it
    // stands first among the items, and "0" gives no row.
    const SelectionTable group = SelectionByMembers(
        sixUnits(), {QStringLiteral("43000060201"), QStringLiteral("43000050201"), QStringLiteral("0")},
        rules(SelectionBuilder::Group));
    ASSERT_EQ(group.rows.size(), 2u);
    EXPECT_EQ(group.rows[0].code, QStringLiteral("43000050201"));
    // The two units hold 7 and 2.5, so a builder that summed would show 9.5 here.
    EXPECT_DOUBLE_EQ(group.sum, 0);
    // With three data rows the total goes to row 13 and the source line two rows below it, at 15.
    EXPECT_EQ(SelectionTotalRow(3), 13);
    EXPECT_EQ(SelectionSourceRow(3), 15);
}

TEST(SelectionFileRule, CodesEndAtTheFirstEmptyCell)
{
    // The "15" after the gap is there to be left out: reading must stop at the empty fourth cell
    // and not skip over it.
    const QStringList column = {QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"), QString(),
                                QStringLiteral("15")};
    // Rows count from 1 and the list from 0, hence r - 1. A row past the end gives an empty
    // string, which reads as an empty cell.
    auto cell = [&](int r) { return r <= column.size() ? column[r - 1] : QString(); };
    EXPECT_EQ(SelectionFileCodes(5, cell), QStringList({"11", "12", "13"}));
    const QStringList gapFirst = {QString(), QStringLiteral("12")};
    // An empty first cell ends the list at once, so the "12" below it is not reached. This reader
    // has no bounds check and relies on being asked for rows 1 and 2 alone.
    EXPECT_TRUE(SelectionFileCodes(2, [&](int r) { return gapFirst[r - 1]; }).isEmpty());
}

// ---- Group levels ----------------------------------------------------------------

struct EntryCase {
    // `accepted` is indexed by level, so it needs exactly kGroupLevelCount characters; a new level
    // means one more flag in every case below.
    const char* name;
    const char* layer;
    const char* accepted; // one flag per level 0..6
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class GroupEntryRule : public ::testing::TestWithParam<EntryCase> {};

TEST_P(GroupEntryRule, AcceptsOrRefusesEachLevelForTheLayer)
{
    const EntryCase& c = GetParam();
    for (int level = 0; level < kGroupLevelCount; ++level) {
        // An empty result means the level is accepted; otherwise it holds the message for the
        // user, which is the same for each refused level.
        const auto refusal = GroupEntryRefusal(level, QString::fromLatin1(c.layer));
        EXPECT_EQ(!refusal, c.accepted[level] == '1') << "level " << level;
        if (refusal) {
            EXPECT_EQ(*refusal, QStringLiteral("Opção invalida para esta camada"));
        }
    }
}

// Reading "0010111" from the left, Brasilmunicipio accepts levels 2, 4, 5 and 6, while plain
// "municipio" accepts all seven. SaoPaulomunicipio accepts none, so ending in "municipio" is not
// enough for a layer to pass.
INSTANTIATE_TEST_SUITE_P(Layers, GroupEntryRule,
                         ::testing::Values(EntryCase{"Municipalities", "Brasilmunicipio", "0010111"},
                                           EntryCase{"PlainMunicipio", "municipio", "1111111"},
                                           EntryCase{"Mesoregions", "mesorregiao", "1000000"},
                                           EntryCase{"States", "Unidadefederacao", "0000000"},
                                           EntryCase{"Microregions", "microrregiao", "0101000"},
                                           EntryCase{"Metropolitan", "Regioesmetropolitanas", "0000000"},
                                           EntryCase{"Region", "Regiao", "1000000"},
                                           EntryCase{"StateFolder", "SaoPaulomunicipio", "0000000"},
                                           EntryCase{"CensusSector", "4314902", "0000000"},
                                           EntryCase{"Country", "Brasil", "0000000"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GroupLevelRule, TablesKeysAndMembersOfChosenGroups)
{
    EXPECT_EQ(QString::fromLatin1(GroupLevelAt(kMunicipalitiesOfStates).memberTable), QStringLiteral("mun"));
    EXPECT_EQ(QString::fromLatin1(GroupLevelAt(kMunicipalitiesOfMicroregions).memberIndex),
              QStringLiteral("micro"));
    EXPECT_EQ(QString::fromUtf8(GroupLevelAt(kMunicipalitiesOfMetropolitanRegions).caption),
              QStringLiteral("Região(ões) Metropolitana(s)"));
    // The list offered to the user needs one entry per level, or a position in it would no longer
    // stand for the level number.
    EXPECT_EQ(GroupLevelItems().size(), kGroupLevelCount);
    EXPECT_EQ(GroupKeyOf(kMunicipalitiesOfStates, QStringLiteral("43")), QStringLiteral("43"));
    // The key depends on the level: for microregions of states "4312" is cut to the state's "43",
    // whereas the mesoregion level keeps all four digits of "4301".
    EXPECT_EQ(GroupKeyOf(kMicroregionsOfStates, QStringLiteral("4312")), QStringLiteral("43"));
    EXPECT_EQ(GroupKeyOf(kMunicipalitiesOfMesoregions, QStringLiteral("4301")), QStringLiteral("4301"));
    // Each pair is a member's code and its group. The groups are interleaved so that gathering by
    // group shows: choosing A and B turns a1, b1, a2, c1, b2 into a1, a2, b1, b2.
    const std::vector<GroupMember> members = {
        {"a1", "A"}, {"b1", "B"}, {"a2", "A"}, {"c1", "C"}, {"b2", "B"}};
    auto codes = [](const std::vector<GroupMember>& m) {
        QStringList out;
        for (const GroupMember& g : m) out << g.code;
        return out;
    };
    EXPECT_EQ(codes(MembersOfGroups({"A", "B"}, members)), QStringList({"a1", "a2", "b1", "b2"}));
    // Removing A, then B, leaves no stale member behind.
    EXPECT_EQ(codes(MembersOfGroups({"B", "C"}, members)), QStringList({"b1", "b2", "c1"}));
    // The result depends on the groups passed in this call alone, so shrinking the choice to C
    // leaves c1 and nothing from the calls before.
    EXPECT_EQ(codes(MembersOfGroups({"C"}, members)), QStringList({"c1"}));
}

// ---- Item sheets -------------------------------------------------------------------

struct NounCase {
    // `geo` is the layer key and `base` the table name, which can override the noun on some kinds
    // of sheet. `noun` is the word expected in headings and `nameNoun` the one derived from it for
    // name columns.
    const char* name;
    ItemSheetKind kind;
    const char* geo;
    const char* base;
    const char* noun;
    const char* nameNoun;
};
void PrintTo(const NounCase& c, std::ostream* os) { *os << c.name; }

class SheetNounRule : public ::testing::TestWithParam<NounCase> {};

TEST_P(SheetNounRule, NamesTheItemsOfTheLevel)
{
    const NounCase& c = GetParam();
    const QString noun = ItemSheetNoun(c.kind, QString::fromLatin1(c.geo), QString::fromLatin1(c.base));
    EXPECT_EQ(noun, QString::fromUtf8(c.noun));
    // The second function is fed the noun just computed, so a wrong noun can fail both checks;
    // look at the first failure first.
    EXPECT_EQ(ItemSheetNameNoun(noun), QString::fromUtf8(c.nameNoun));
}

// The same key can give different nouns by sheet kind. 4314902E2010 is "Entorno" on Items and
// empty on ItemInfo. 4314902B04 with a censo2010 base is "Subarea" on Items and ItemInfo but
// "Bairro" on Selection. With a censo2007 base, Selection changes "Bairro" to "Município" and
// Category does not. Setor and Área de ponderação take "Município" as their name noun, while
// Entorno and Bairro keep their own.
INSTANTIATE_TEST_SUITE_P(
    Keys, SheetNounRule,
    ::testing::Values(
        NounCase{"PlainMunicipio", ItemSheetKind::Items, "municipio", "ini_municipio", "", ""},
        NounCase{"Municipalities", ItemSheetKind::Items, "Brasilmunicipio", "x", "Município", "Município"},
        NounCase{"SectorKey", ItemSheetKind::Selection, "4314902", "x", "Setor", "Município"},
        NounCase{"EntornoOnItems", ItemSheetKind::Items, "4314902E2010", "x", "Entorno", "Entorno"},
        NounCase{"EntornoOnItemInfo", ItemSheetKind::ItemInfo, "4314902E2010", "x", "", ""},
        NounCase{"MOnItems", ItemSheetKind::Items, "4314902M", "x", "Setor", "Município"},
        NounCase{"MOnItemInfo", ItemSheetKind::ItemInfo, "4314902M", "x", "", ""},
        NounCase{"WeightingArea", ItemSheetKind::ItemInfo, "4314902A", "x", "Área de ponderação",
                 "Município"},
        NounCase{"Census2010OnItems", ItemSheetKind::Items, "4314902B04", "censo2010x", "Subarea", "Subarea"},
        NounCase{"Census2010OnItemInfo", ItemSheetKind::ItemInfo, "4314902B04", "censo2010x", "Subarea",
                 "Subarea"},
        NounCase{"Census2010NotOnSelection", ItemSheetKind::Selection, "4314902B04", "censo2010x", "Bairro",
                 "Bairro"},
        NounCase{"Census2007OnSelection", ItemSheetKind::Selection, "4314902B03", "censo2007x", "Município",
                 "Município"},
        NounCase{"NoOverrideOnCategories", ItemSheetKind::Category, "4314902B03", "censo2007x", "Bairro",
                 "Bairro"}),
    [](const auto& info) { return std::string(info.param.name); });

QString cell(const std::vector<HeadingCell>& cells, int row, int col)
{
    for (const HeadingCell& c : cells)
        if (c.row == row && c.col == col) return c.text;
    return QStringLiteral("<none>");
}

TEST(ItemSheetHeadingRule, TitlesCaptionLinesAndColumnHeadings)
{
    // One input object serves the whole test and is changed step by step, so each block also sees
    // the fields set before it. Moving a block changes what it checks.
    ItemSheetHeadingInputs in;
    in.geoFileName = QStringLiteral("Brasilmunicipio");
    in.captionLines = {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"), QStringLiteral("L4"),
                       QStringLiteral("L5")};
    in.unitText = QStringLiteral(" em pessoas");
    // This count has no effect on the title until classCount is set to 1 further down.
    in.firstClassCountText = QStringLiteral("12");
    std::vector<HeadingCell> items = ItemSheetHeadings(ItemSheetKind::Items, in);
    EXPECT_EQ(cell(items, 1, 1), QStringLiteral("  Tabela de valores por Município da variável: "));
    EXPECT_EQ(cell(items, 3, 1), QStringLiteral("L2L3"));
    // Two spaces follow the colon, one from the fixed text and one that opens unitText.
    EXPECT_EQ(cell(items, 5, 1), QStringLiteral("Unidade de Medida :  em pessoas"));
    EXPECT_EQ(cell(items, 6, 2), QStringLiteral("Nome Município"));
    // The last heading cell holds a single space and not an empty string, and callers of back()
    // here rely on it being added last.
    EXPECT_EQ(items.back(), (HeadingCell{6, 5, QStringLiteral(" ")}));
    in.classCount = 1;
    items = ItemSheetHeadings(ItemSheetKind::Items, in);
    EXPECT_EQ(cell(items, 1, 1), QStringLiteral("  Tabela de valores para os 12  Município da variável: "));

    std::vector<HeadingCell> selection = ItemSheetHeadings(ItemSheetKind::Selection, in);
    // classCount is still 1, yet the selection title does not mention the 12 units: the class
    // count matters to the Items title and not to this one.
    EXPECT_EQ(cell(selection, 1, 1), QStringLiteral("  Tabela de valores por Município"));
    EXPECT_EQ(cell(selection, 2, 1), QStringLiteral("<none>"));
    // The selection sheet has its column headings in row 7, one below those of the Items sheet.
    EXPECT_EQ(cell(selection, 7, 1), QStringLiteral("Código Município"));
    // A group selection adds the group caption to the title and fills row 2, unwritten until now,
    // with the chosen names joined by a comma and a space.
    in.groupSelection = true;
    in.groupCaption = QStringLiteral("Unidade(s) da Federação");
    in.groupNames = {QStringLiteral("Acre-AC"), QStringLiteral("Bahia-BA")};
    selection = ItemSheetHeadings(ItemSheetKind::Selection, in);
    EXPECT_EQ(cell(selection, 1, 1),
              QStringLiteral("  Tabela de valores por Município da(s) Unidade(s) da Federação"));
    EXPECT_EQ(cell(selection, 2, 1), QStringLiteral("Acre-AC, Bahia-BA"));
    EXPECT_EQ(JoinedGroupNames({}), QStringLiteral(" "));

    in.itemName = QStringLiteral("Porto Alegre");
    in.itemCode = QStringLiteral("4314902");
    const std::vector<HeadingCell> info = ItemSheetHeadings(ItemSheetKind::ItemInfo, in);
    EXPECT_EQ(cell(info, 1, 1), QStringLiteral("  Informações do ítem selecionado - Município"));
    EXPECT_EQ(cell(info, 3, 2), QStringLiteral("Porto Alegre"));
    EXPECT_EQ(cell(info, 4, 2), QStringLiteral("4314902"));
    EXPECT_EQ(info.back(), (HeadingCell{5, 5, QStringLiteral(" ")}));
    // A plain seven-digit code takes the second argument as its name; with the suffix "B" the
    // third is taken instead.
    EXPECT_EQ(ItemInfoName(QStringLiteral("4314902"), QStringLiteral("Porto Alegre"), QStringLiteral("x")),
              QStringLiteral("Porto Alegre"));
    EXPECT_EQ(ItemInfoName(QStringLiteral("4314902B"), QStringLiteral("P"), QStringLiteral("x")),
              QStringLiteral("x"));
    // The layer is still Brasilmunicipio, but the category sheet uses the general "Ítem
    // Geográfico" in its title.
    EXPECT_EQ(ItemSheetHeadings(ItemSheetKind::Category, in).front().text,
              QStringLiteral("  Tabela de valores por Ítem Geográfico  "));
}

struct SaveCase {
    // `told` is the expected otherExtension: true where the chosen name had an extension other
    // than xls.
    const char* chosen;
    const char* file;
    bool told;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.chosen; }

class SaveNameRule : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveNameRule, ReplacesTheFileNamesExtension)
{
    const XlsSaveName n = XlsSaveNameOf(QString::fromLatin1(GetParam().chosen));
    EXPECT_EQ(n.file, QString::fromLatin1(GetParam().file));
    EXPECT_EQ(n.otherExtension, GetParam().told);
}

// A dot in a folder name is not an extension, so "C:\\dados.novos\\tabela" just gains ".XLS". In
// "tabela.v1.txt" the last part alone is replaced, giving "tabela.v1.XLS". A missing extension
// does not count as another one.
INSTANTIATE_TEST_SUITE_P(
    Names, SaveNameRule,
    ::testing::Values(SaveCase{"tabela", "tabela.XLS", false}, SaveCase{"tabela.xls", "tabela.XLS", false},
                      SaveCase{"tabela.txt", "tabela.XLS", true}, SaveCase{"tabela.dat", "tabela.XLS", true},
                      SaveCase{"C:\\dados.novos\\tabela", "C:\\dados.novos\\tabela.XLS", false},
                      SaveCase{"/tmp/a.b/tabela.v1.txt", "/tmp/a.b/tabela.v1.XLS", true}),
    [](const auto& info) {
        // The path itself becomes the test name, so dots, slashes and colons are turned into
        // underscores. Two paths that differ just in such characters would collide. The cast is
        // needed because isalnum is undefined for negative char values.
        std::string s = info.param.chosen;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

TEST(SaveNameRule, TheSelectionFileComparesTheFirstThreeCharacters)
{
    // With the flag set, "xlsx" is cut to "xls" and passes; without it the whole extension is
    // compared and differs.
    EXPECT_FALSE(XlsSaveNameOf(QStringLiteral("sel.xlsx"), true).otherExtension);
    EXPECT_TRUE(XlsSaveNameOf(QStringLiteral("sel.xlsx")).otherExtension);
    // A first count of 0 falls back to the second, 7; any other first count shown here, such as 3,
    // wins over it.
    EXPECT_EQ(SelectionSheetRows(0, 7), 7);
    EXPECT_EQ(SelectionSheetRows(3, 7), 3);
}

} // namespace
} // namespace census::test
