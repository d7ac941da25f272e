// Level keys, known levels, captions of levels and census-sector data sets,
// unit nouns and the tag tables of opening a data set.
#include "app/Program.h"
#include "common/ChooserLevels.h"
#include "common/LevelCaptions.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"

#include <gtest/gtest.h>

#include <map>

namespace census {
namespace {

// Territorial tables as a map: (table, key) -> name.
NameLookup fakeTables()
{
    // Static, so the map outlives this call: the lambda below captures nothing and still reads it
    // when a test calls the lookup later.
    static const std::map<std::pair<QString, QString>, QString> names = {
        {{QStringLiteral("dtb_municipio"), QStringLiteral("431490")}, QStringLiteral("Porto Alegre")},
        {{QStringLiteral("dtb_distrito"), QStringLiteral("431490205")}, QStringLiteral("Sede")},
        {{QStringLiteral("Dtb_Unidadefederacao"), QStringLiteral("430000")},
         QStringLiteral("Rio Grande do Sul")},
    };
    // The table name and the key must both match exactly. "4314902" finds Porto Alegre under
    // "431490", without its last digit, while the district "431490205" is looked up whole. A miss
    // gives no value instead of an empty name.
    return [](const QString& table, const QString& key) -> std::optional<QString> {
        auto it = names.find({table, key});
        if (it == names.end()) return std::nullopt;
        return it->second;
    };
}

// The cases fix both ends of the key. The dot in the folder "dados.v2" comes before the last
// underscore and does not count, "a_b_" shows that the last underscore decides, a name without one
// gives an empty key, and without a dot the key runs to the end.
TEST(LevelKey, TextBetweenLastUnderscoreAndNextDot)
{
    const std::pair<const char*, const char*> cases[] = {
        {"pess_Brasilmunicipio04.dbf", "Brasilmunicipio04"},
        {"C:\\dados.v2\\a_b_RioGrandeSul.dbf", "RioGrandeSul"},
        {"semnivel.dbf", ""},
        {"x_4314902.dbf", "4314902"},
        {"x_Acre", "Acre"},
    };
    for (auto [name, key] : cases)
        EXPECT_EQ(LevelKeyOf(QString::fromLatin1(name)), QString::fromLatin1(key)) << name;
}

// The chooser lists a folder's tables but the program's own files among
// them, whatever their names.
struct ListedCase {
    // Used as the test's name suffix, so it may hold only letters, digits and underscores and must
    // differ from the other labels of the suite.
    const char* label;
    QStringList files, ownCopies, listed;
};

// GoogleTest prints a parameter through this operator. Without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ListedCase& c) { return os << c.label; }

class ChooserListing : public ::testing::TestWithParam<ListedCase> {};

TEST_P(ChooserListing, LeavesOutTheProgramsOwnFiles)
{
    const ListedCase& c = GetParam();
    // The lists are compared with their order, so the files that stay must keep the order in which
    // they came in.
    EXPECT_EQ(ListedLevelFiles(c.files, c.ownCopies), c.listed);
}

const QString kPerfilTable = QStringLiteral("perfil_Brasilmunicipio.dbf");
const QString kSinopseTable = QStringLiteral("SINOPSE_Acre06.dbf");

// Copies are matched by whole file name regardless of case, so a copy's ".shp" or ".kml" does not
// hide the ".dbf" beside it. A temporary name is dropped without being in the copies: ".~a1B2c3~"
// has six characters between its marks, while ".~abc~" has three and stays listed.
INSTANTIATE_TEST_SUITE_P(
    Files, ChooserListing,
    ::testing::Values(
        ListedCase{"NoCopies", {kSinopseTable, kPerfilTable}, {}, {kSinopseTable, kPerfilTable}},
        ListedCase{"ALevelsCopy", {kSinopseTable, kPerfilTable}, {kPerfilTable}, {kSinopseTable}},
        ListedCase{"ACopyNamedInAnotherCase",
                   {kSinopseTable, kPerfilTable},
                   {QStringLiteral("PERFIL_brasilmunicipio.DBF")},
                   {kSinopseTable}},
        ListedCase{"ACopyWhoseNameHasNoLevel",
                   {QStringLiteral("copia.dbf"), kSinopseTable},
                   {QStringLiteral("copia.dbf")},
                   {kSinopseTable}},
        ListedCase{
            "ACopysOtherFilesOnly",
            {kSinopseTable, kPerfilTable},
            {QStringLiteral("perfil_Brasilmunicipio.shp"), QStringLiteral("perfil_Brasilmunicipio.kml")},
            {kSinopseTable, kPerfilTable}},
        ListedCase{"ATemporaryName",
                   {QStringLiteral(".~a1B2c3~perfil_Brasilmunicipio.dbf"), kSinopseTable},
                   {},
                   {kSinopseTable}},
        ListedCase{"ANameLikeATemporaryOne",
                   {QStringLiteral(".~abc~perfil_Brasilmunicipio.dbf")},
                   {},
                   {QStringLiteral(".~abc~perfil_Brasilmunicipio.dbf")}},
        ListedCase{"EveryFileACopy", {kPerfilTable}, {kPerfilTable}, {}}),
    [](const ::testing::TestParamInfo<ListedCase>& i) { return std::string(i.param.label); });

// A data set of the import of outside tables is described by its mesh's
// level first; every table by the key after its last "_".
struct KeysCase {
    const char* label;
    // The file is a bare name and the folder is the name of the folder that holds it, neither of
    // them a path.
    const char *file, *folder;
    // Expected keys in the order in which they are tried: the mesh's level, when there is one,
    // before the key after the last underscore.
    QStringList keys;
};

std::ostream& operator<<(std::ostream& os, const KeysCase& c) { return os << c.label; }

class ChooserKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(ChooserKeys, TheImportsMeshLevelFirst)
{
    const KeysCase& c = GetParam();
    EXPECT_EQ(ChooserLevelKeys(QString::fromLatin1(c.file), QString::fromLatin1(c.folder)), c.keys);
}

// For "Brasilmunicipio10_tela_2010.dbf" in "tela_2010", taking "_tela_2010" off the end leaves the
// mesh's level "Brasilmunicipio10", and the last underscore gives "2010". The folder name is
// compared regardless of case, but the key keeps the file's spelling ("Tela"). It must follow an
// underscore directly, so "xtela" does not count, and an empty folder name adds no key.
INSTANTIATE_TEST_SUITE_P(
    Files, ChooserKeys,
    ::testing::Values(
        KeysCase{"AStatesImport", "Acre04_tela.dbf", "tela", {"Acre04", "tela"}},
        KeysCase{"TheFirstMeshsImport", "Brasilmunicipio00_tela.dbf", "tela", {"Brasilmunicipio00", "tela"}},
        KeysCase{"ANameWithUnderscores",
                 "Brasilmunicipio10_tela_2010.dbf",
                 "tela_2010",
                 {"Brasilmunicipio10", "2010"}},
        KeysCase{"AFolderNamedInAnotherCase", "Acre04_Tela.DBF", "TELA", {"Acre04", "Tela"}},
        KeysCase{"AShippedTable", "perfil_RioGrandeSul.dbf", "Perfil 2009", {"RioGrandeSul"}},
        KeysCase{"ATableNamedAsItsFolderAlone", "tela.dbf", "tela", {""}},
        KeysCase{"AFolderNameOnlyEndingTheKey", "Acre04_xtela.dbf", "tela", {"xtela"}},
        KeysCase{"NoFolderName", "Acre04_tela.dbf", "", {"tela"}}),
    [](const ::testing::TestParamInfo<KeysCase>& i) { return std::string(i.param.label); });

TEST(LevelKey, KnownAndCodeNamedLevels)
{
    // Level names are compared with their case, and a two-digit year may follow, as in
    // "RioGrandeSul04".
    EXPECT_TRUE(IsKnownLevel(QStringLiteral("MercoSul")));
    EXPECT_FALSE(IsKnownLevel(QStringLiteral("Mercosul")));
    EXPECT_TRUE(IsKnownLevel(QStringLiteral("RioGrandeSul04")));
    EXPECT_FALSE(IsKnownLevel(QStringLiteral("riograndesul")));
    EXPECT_FALSE(IsKnownLevel(QStringLiteral("Setor")));
    // A code may carry a tag letter, but a name that starts with 0 is not a code, nor is an empty
    // one.
    EXPECT_TRUE(IsCodeNamed(QStringLiteral("4314902X")));
    EXPECT_FALSE(IsCodeNamed(QStringLiteral("0314902")));
    EXPECT_FALSE(IsCodeNamed(QString()));
}

TEST(Captions, LevelWordsInRuleOrder)
{
    // Several keys begin with another key's word: "Paraiba" and "Parana04" with "Para",
    // "MatoGrossoSul" with "MatoGrosso", "Brasilmunicipio04" with "Brasil". The longer word has to
    // win, so a change in the order of the rules shows up here as a wrong caption.
    const std::pair<const char*, const char*> cases[] = {
        {"Brasilmunicipio04", "Brasil - Toda as Subareas"},
        {"BRASILMUNICIPIO", "Brasil - Todo os municípios Brasil"},
        {"municipio", "Brasil - Todo os municípios Brasil"},
        {"Brasil", "Brasil - Geral"},
        {"regiao", "Região Geográfica"},
        {"Regioesmetropolitanas", "Região Metropolitana"},
        {"mesorregiao", "Mesorregião"},
        {"Unidadefederacao", "Unidades da Federação"},
        {"MatoGrossoSul", "Mato Grosso Sul"},
        {"MatoGrosso", "Mato Grosso"},
        {"Para", "Pará"},
        {"Paraiba", "Paraíba"},
        {"Parana04", "Paraná"},
        {"Mercosul", "Mercosul"},
        {"Setor", "Setor"},
    };
    // Keys are plain ASCII, but the captions hold accents in this UTF-8 source, so they need
    // fromUtf8. Read as Latin-1, "Pará" would become five wrong characters.
    for (auto [key, caption] : cases)
        EXPECT_EQ(DescribeLevel(QString::fromLatin1(key), CaptionVariant::Chooser, fakeTables()),
                  QString::fromUtf8(caption))
            << key;
    // Case counts for these words although "BRASILMUNICIPIO" is accepted above: "parana" has no
    // caption. "MercoSul" has none either, though IsKnownLevel knows that spelling, while
    // "Mercosul" is the other way round.
    for (const char* none : {"parana", "MercoSul", "", "xyz"})
        EXPECT_FALSE(DescribeLevel(QString::fromLatin1(none), CaptionVariant::Chooser, fakeTables())) << none;
    EXPECT_EQ(
        DescribeLevel(QStringLiteral("Brasilmunicipio04"), CaptionVariant::IndicatorInclusion, fakeTables()),
        QStringLiteral("Brasil - Todo os municípios Brasil"));
}

TEST(Captions, SectorDataSetsByVariant)
{
    // One key is described differently depending on where the caption is shown, so each row pairs
    // a key with a variant.
    struct Case {
        const char* key;
        CaptionVariant variant;
        // Compared exactly, including doubled blanks and a blank at the end. Tidying these texts
        // would make the test fail.
        const char* caption;
        // The territorial table that the code's length or tag leads to: seven digits to the
        // municipalities, nine to the districts, and the tag "R" on "4300000" to the states.
        const char* table;
    };
    using V = CaptionVariant;
    // The digit after "Y" chooses a theme that the entry variants spell out: "Y0" gives
    // "Universo/Cor e Raça" and "Y4" gives "Universo/Rendimento", while the chooser shows plain
    // "Universo" for both. After "A" the four digits are a year and go into the caption.
    const Case cases[] = {
        {"4314902", V::Chooser, "4314902 -   Porto Alegre -  Setores Urbanos ", "dtb_municipio"},
        {"4314902", V::VariableEntry, "4314902 - Porto Alegre -  Setores Urbanos ", "dtb_municipio"},
        {"4314902X", V::Chooser, "4314902 - Porto Alegre - Todos os Setores(Sinopse)", "dtb_municipio"},
        {"4314902Y0", V::Chooser, "4314902 - Porto Alegre - Todos os Setores(Universo)", "dtb_municipio"},
        {"4314902Y0", V::IndicatorEntry, "4314902 - Porto Alegre - Todos os Setores(Universo/Cor e Raça)",
         "dtb_municipio"},
        {"431490205Y", V::Chooser, "431490205 - distrito Sede - Todos os Setores(Universo) ", "dtb_distrito"},
        {"431490205Y4", V::VariableEntry, "431490205 - Sede - Todos os Setores(Universo/Rendimento)",
         "dtb_distrito"},
        {"431490205Y4", V::Chooser, "431490205 - distrito Sede - Todos os Setores(Universo) ",
         "dtb_distrito"},
        {"4314902A2010", V::Chooser, "4314902 - Porto Alegre - Área de ponderação(Amostra) - 2010 ",
         "dtb_municipio"},
        {"4314902A2010", V::ImportEntry, "4314902 -  Porto Alegre - Área de ponderação(Amostra) - 2010 ",
         "dtb_municipio"},
        {"4300000R", V::Chooser, "4300000 - Rio Grande do Sul - Setores Rurais ", "Dtb_Unidadefederacao"},
        {"4314902M", V::IndicatorInclusion, "4314902 - Porto Alegre - MDS - Todos Setores ", "dtb_municipio"},
        {"4314902B", V::Chooser, "4314902 - Porto Alegre - Bairros do município ", "dtb_municipio"},
        // A key missing from the table gives the caption without a name.
        {"3550308X", V::Chooser, "3550308 -  - Todos os Setores(Sinopse)", "dtb_municipio"},
    };
    for (const Case& c : cases) {
        // Returns the caption and the table together, so both can be checked before the shared
        // variable comes into play.
        const LevelDescription d = DescribeLevelKey(QString::fromLatin1(c.key), c.variant, fakeTables());
        EXPECT_EQ(d.caption, QString::fromUtf8(c.caption)) << c.key;
        EXPECT_EQ(d.table, QString::fromLatin1(c.table)) << c.key;
        // The command's thin step keeps the table in DtbTable.
        ResetSharedState();
        // After the reset DtbTable already holds "dtb_municipio", so it is the district and state
        // rows that show the table being written by this call.
        EXPECT_EQ(DescribeLevel(QString::fromLatin1(c.key), c.variant, fakeTables()), d.caption) << c.key;
        EXPECT_EQ(DtbTable, QString::fromLatin1(c.table)) << c.key;
    }
}

TEST(Captions, WordLevelsNameNoTable)
{
    for (const char* key : {"municipio", "Brasil", "Parana04"}) {
        // Caption and table are separate optionals: a level known by its word has the first
        // without the second, and callers must test each before using it.
        const LevelDescription d =
            DescribeLevelKey(QString::fromLatin1(key), CaptionVariant::Chooser, fakeTables());
        EXPECT_TRUE(d.caption) << key;
        EXPECT_FALSE(d.table) << key;
    }
    // A code with an unknown tag letter gets no caption, although the municipality itself is in
    // the table.
    EXPECT_FALSE(DescribeLevelKey(QStringLiteral("4314902Q"), CaptionVariant::Chooser, fakeTables()).caption);
}

TEST(Captions, UnknownSectorTagLeavesTheTableAlone)
{
    // The reset gives DtbTable its starting value, "dtb_municipio", which the first check expects
    // to find again.
    ResetSharedState();
    EXPECT_FALSE(DescribeLevel(QStringLiteral("4314902Q"), CaptionVariant::Chooser, fakeTables()));
    EXPECT_EQ(DtbTable, QStringLiteral("dtb_municipio"));
    // A second value, different from the starting one, tells "left alone" from "set back to the
    // default".
    DtbTable = QStringLiteral("dtb_x");
    EXPECT_FALSE(DescribeLevel(QStringLiteral("4314902Q"), CaptionVariant::Chooser, fakeTables()));
    EXPECT_EQ(DtbTable, QStringLiteral("dtb_x"));
}

TEST(Captions, UnitNouns)
{
    // The noun names one unit inside the level, not the level itself: the state key "RioGrandeSul"
    // gives "Município", and a municipality's code gives "Setor" unless its tag says otherwise, as
    // "B" does with "Bairro".
    const std::pair<const char*, const char*> cases[] = {
        {"Brasilmunicipio", "Município"},
        {"RioGrandeSul", "Município"},
        {"Mundo", "País"},
        {"Unidadefederacao", "Unidade da Federação"},
        {"4314902", "Setor"},
        {"4314902B", "Bairro"},
        {"431490205X", "Setor"},
        {"4314902F", "Favela"},
    };
    for (auto [key, noun] : cases)
        EXPECT_EQ(LevelUnitNoun(QString::fromLatin1(key)), QString::fromUtf8(noun)) << key;
    // The bare word "municipio" has a caption but no noun, so a caller cannot take the one as
    // proof of the other.
    EXPECT_FALSE(LevelUnitNoun(QStringLiteral("municipio")));
}

TEST(OpeningTags, ConvertibleSectorKeys)
{
    // A bare code and the tags M, X, Y, U and E qualify, with or without the digits that follow a
    // tag, and for municipalities and districts alike.
    for (const char* yes :
         {"4314902", "4314902M", "4314902X", "4314902Y3", "4314902U2010", "431490205Y", "431490205E2010"})
        EXPECT_TRUE(IsConvertibleSectorKey(QString::fromLatin1(yes))) << yes;
    // Being a code is not enough: these tags are refused, and so is a level known by its word.
    for (const char* no :
         {"4314902R", "4314902B", "4314902S", "4314902F", "4314902A", "4314902D", "RioGrandeSul"})
        EXPECT_FALSE(IsConvertibleSectorKey(QString::fromLatin1(no))) << no;
}

TEST(OpeningTags, ToolsFollowTheLevelTable)
{
    using T = ToolState;
    // The three states are compared as one value, in the order of LevelTools' members. Digits
    // after a tag make no difference: "E2010" gets the same states as "X". A tag the table does
    // not know, such as "Q", gets all three enabled, like a bare code.
    const std::pair<const char*, LevelTools> cases[] = {
        {"RioGrandeSul", {T::Enabled, T::Unchanged, T::Unchanged}},
        {"Mercosul", {T::Enabled, T::Enabled, T::Enabled}},
        {"4314902", {T::Enabled, T::Enabled, T::Enabled}},
        {"4314902R2010", {T::Enabled, T::Enabled, T::Enabled}},
        {"4314902B", {T::Enabled, T::Disabled, T::Disabled}},
        {"4314902E2010", {T::Enabled, T::Disabled, T::Enabled}},
        {"4314902A2010", {T::Enabled, T::Disabled, T::Disabled}},
        {"4314902X", {T::Enabled, T::Disabled, T::Enabled}},
        {"431490205U2010", {T::Enabled, T::Disabled, T::Enabled}},
        {"4314902Q", {T::Enabled, T::Enabled, T::Enabled}},
    };
    for (const auto& [key, tools] : cases) EXPECT_EQ(ToolsForLevel(QString::fromLatin1(key)), tools) << key;
}

} // namespace
} // namespace census
