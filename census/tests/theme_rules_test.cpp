// Rules of the theme chooser and the theme-open operations: each radio item
// of each page opens its theme with the theme name the open leaves, marks
// the chooser used except for two items, the dialog's folder and mask, and
// the names an open gives for a table in the home folder or elsewhere.
#include "common/ThemeOpen.h"

#include <gtest/gtest.h>

namespace census::test {
namespace {

// One row of the parameterized test. The name becomes the suffix of the generated test's name, so
// it has to be unique and made of letters, digits or underscores. The label is read as Latin-1 and
// the theme name as UTF-8, so accents belong only in the latter.
struct RadioCase {
    const char* name;
    int page, item;
    const char* label;     // the theme-open operation it runs
    // This can differ from the chooser's own name for the item: page 1, item 0 gives
    // "Pessoas/Domicílio" with a slash there and a hyphen here. The comparison is exact, so the
    // trailing blank in the Synthesis row counts.
    const char* themeName; // ThemeName after a successful open
    bool marksChooserUsed;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const RadioCase& c, std::ostream* os) { *os << c.name; }

class ThemeRadioItems : public ::testing::TestWithParam<RadioCase> {};

TEST_P(ThemeRadioItems, RunItsOperationAndLeaveItsThemeName)
{
    const RadioCase& c = GetParam();
    const std::optional<ThemeChoice> choice = ThemeChoiceOf(c.page, c.item);
    // An ASSERT, because the optional is dereferenced on the next line.
    ASSERT_TRUE(choice);
    // at() makes a wrong index throw: an entry of -1 turns into a huge size_t and cannot read
    // outside the table.
    const ThemeEntry& entry = ThemeEntries().at(size_t(choice->entry));
    EXPECT_EQ(entry.label, QString::fromLatin1(c.label));
    EXPECT_EQ(choice->marksChooserUsed, c.marksChooserUsed);
    // The chooser's name goes in as the last argument, and the operation either replaces it or
    // lets it through. The table lies outside the program folder C:\prog.
    const ThemeOpenNames names = ThemeOpenNamesOf(entry, QStringLiteral("C:\\dados\\tema\\x_municipio.dbf"),
                                                  QStringLiteral("C:\\dados\\tema"), false,
                                                  QStringLiteral("C:\\prog"), choice->themeName);
    EXPECT_EQ(names.themeName, QString::fromUtf8(c.themeName));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ThemeRadioItems,
    ::testing::Values(RadioCase{"Position", 0, 0, "Label4", "Posição e Extensão", true},
                      RadioCase{"People", 1, 0, "Label5", "Características das Pessoas-Domicílio", true},
                      RadioCase{"Life", 1, 1, "Label6", "Vida e Risco de Vida", true},
                      RadioCase{"Education", 1, 2, "Label7", "Educação", false},
                      RadioCase{"Health", 1, 3, "Label8", "Saúde", true},
                      RadioCase{"Housing", 1, 4, "Label9", "Habitação", true},
                      RadioCase{"Migration", 1, 5, "Label10", "MIgração", true},
                      RadioCase{"Politics", 1, 6, "Label11", "Participação Política", false},
                      RadioCase{"Companies", 2, 0, "Label12", "Estrutura Empresarial", true},
                      RadioCase{"Farming", 2, 1, "Label13", "Agropecuária", true},
                      RadioCase{"Banks", 2, 2, "Label14", "Instituições Financeiras", true},
                      RadioCase{"PublicFinance", 2, 3, "Label15", "Finanças Públicas", true},
                      RadioCase{"Synthesis", 3, 0, "Label2", "Sociedade, Economia e Território ", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThemeChooser, ItemsOutsideThePagesChooseNothing)
{
    // Page 0 has item 0 alone, items start at 0, and the pages end at 3; outside these the
    // optional is empty.
    EXPECT_FALSE(ThemeChoiceOf(0, 1));
    EXPECT_FALSE(ThemeChoiceOf(1, -1));
    EXPECT_FALSE(ThemeChoiceOf(4, 0));
    EXPECT_EQ(ThemeChoiceOf(3, 0)->themeName, QStringLiteral("Síntese Estatística"));
    EXPECT_EQ(ThemeChoiceOf(1, 0)->themeName, QStringLiteral("Características das Pessoas/Domicílio"));
}

TEST(ThemeOpen, DialogFolderAndMaskPerTheme)
{
    const ThemeEntry& position = ThemeEntries().at(size_t(ThemeEntryIndex(QStringLiteral("Label4"))));
    const ThemeEntry& farming = ThemeEntries().at(size_t(ThemeEntryIndex(QStringLiteral("Label13"))));
    // Position browses the base folder itself, while Farming adds a subfolder named after its
    // theme.
    EXPECT_EQ(ThemeDialogFolder(position, QStringLiteral("D:\\base")), QStringLiteral("D:\\base"));
    EXPECT_EQ(ThemeDialogFolder(farming, QStringLiteral("D:\\base")),
              QStringLiteral("D:\\base\\Agropecuária"));
    EXPECT_EQ(position.mask, QStringLiteral("posi*.dbf"));
    EXPECT_EQ(farming.mask, QStringLiteral("agro*.dbf"));
    // An unknown label gives -1, which the at() calls of these tests would turn into an exception.
    EXPECT_EQ(ThemeEntryIndex(QStringLiteral("Label3")), -1);
}

TEST(ThemeOpen, HomeFolderKeepsTheFlagAnotherFolderSetsIt)
{
    const ThemeEntry& farming = ThemeEntries().at(size_t(ThemeEntryIndex(QStringLiteral("Label13"))));
    const ThemeOpenNames home =
        ThemeOpenNamesOf(farming, QStringLiteral("C:\\prog\\agro_Brasil.dbf"), QStringLiteral("C:\\PROG"),
                         true, QStringLiteral("C:\\prog"), QString());
    // The folder is matched without regard to case: C:\PROG counts as C:\prog, and the data folder
    // comes back in the program folder's spelling.
    EXPECT_FALSE(home.themeTableOpen);
    EXPECT_EQ(home.dataDir, QStringLiteral("C:\\prog"));
    const ThemeOpenNames other =
        ThemeOpenNamesOf(farming, QStringLiteral("/dados/Agro/agro_Brasil.dbf"),
                         QStringLiteral("/dados/Agro"), false, QStringLiteral("C:\\prog"), QString());
    // For a folder other than the program's, the flag is set and the folder is kept as passed. The
    // base names come from the path's last part, with and without the extension, and forward
    // slashes work as well as backslashes.
    EXPECT_TRUE(other.themeTableOpen);
    EXPECT_EQ(other.dataDir, QStringLiteral("/dados/Agro"));
    EXPECT_EQ(other.baseDbfName, QStringLiteral("agro_Brasil.dbf"));
    EXPECT_EQ(other.baseFileName, QStringLiteral("agro_Brasil"));
    // The _Brasil ending gives no level here; the Synthesis entry does read it.
    EXPECT_FALSE(other.levelKey);
}

TEST(ThemeOpen, SynthesisTableNamesItsLevel)
{
    const ThemeEntry& synthesis = ThemeEntries().at(size_t(ThemeEntryIndex(QStringLiteral("Label2"))));
    const ThemeOpenNames n =
        ThemeOpenNamesOf(synthesis, QStringLiteral("E:\\sinte\\sinte_Brasil.dbf"),
                         QStringLiteral("E:\\sinte"), false, QStringLiteral("C:\\p"), QString());
    // The level is the part after the underscore: sinte_Brasil gives Brasil. value_or turns a
    // missing level into a failed comparison.
    EXPECT_EQ(n.levelKey.value_or(QString()), QStringLiteral("Brasil"));
    // The operation that sets no theme name leaves it to the chooser's.
    const ThemeEntry& position = ThemeEntries().at(size_t(ThemeEntryIndex(QStringLiteral("Label4"))));
    EXPECT_TRUE(ThemeOpenNamesOf(position, QStringLiteral("x\\posi_a.dbf"), QStringLiteral("x"), false,
                                 QStringLiteral("C:\\p"), QString())
                    .themeName.isEmpty());
}

} // namespace
} // namespace census::test
