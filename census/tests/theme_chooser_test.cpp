// The theme chooser and the data chooser's theme-open operations, driven
// headless: the chooser closed after start, its pages and radio groups on
// activation and on a tab's click, "Ok" opening the chosen theme's table
// with its layer alone on the map (no KML, the last data set's working
// copies gone), the flags each choice sets, a table in the home folder, the
// synthesis table's level names, a cancelled dialog and a table without its
// layer changing nothing, and the labels' hover colours under the panel.
#include "window_fixture.h"

#include "chooser/Unit11.h"
#include "chooser/pasta.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/IndicatorState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "layers/Unit32.h"
#include "shell/Unit7.h"
#include "start/tela1.h"
#include "variables/procura.h"

#include <win/path.h>

#include <QFile>

namespace census::test {
namespace {

class ThemeChooser : public ProgramTest {
protected:
    // The whole start is run first, so every test begins with the main windows open and the
    // chooser closed. Of the two tables written, the second has no layer beside it.
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        Form22->Panel1Click(Form22);
        themes = other.path() + QStringLiteral("/temas");
        farming = themes + QStringLiteral("/Agropecuária");
        writeMunicipalSet(farming, QStringLiteral("agro_Brasil"));
        writeMunicipalSet(farming, QStringLiteral("agro_semcamada"), false);
    }
    // "Ok" on item `item` of page `page`, the open dialog answered with `file`
    // (cancelled when empty).
    void confirm(int page, int item, const QString& file)
    {
        // The order matters: activating the chooser goes back to page 0 and its first item, so the
        // page and item can only be chosen once it is shown.
        Form20->Show();
        Form20->TabbedNotebook1->UserSelectPage(page);
        // Item 0 is already selected on a freshly opened page, so only other items need a click.
        if (item > 0) Form20->RadioGroups[size_t(page)]->UserSelect(item);
        if (file.isEmpty())
            prompts->AnswerCancel();
        else
            prompts->AnswerFile(file);
        // The click opens the dialog and returns when it is done, which is why the answer had to
        // be queued before.
        Form20->Button1->Click();
    }
    // What a failed open must leave as it was.
    struct State {
        QString themeName, dataDir, homeDir, baseFileName, geoFileName;
        int themeTableOpen, layers;
        // The defaulted comparison covers every member, so a field added to State is compared
        // without further change.
        bool operator==(const State&) const = default;
    };
    static State state()
    {
        // The values follow the order of the members in State. Of the map only the number of
        // layers is kept, not which layers they are.
        return {ThemeName,
                DataDir,
                HomeDir,
                BaseFileName,
                GeoFileName,
                ThemeTableOpen,
                Form7->MapLT1->Layers.Count()};
    }

    // A temporary folder apart from the program's own, so tables opened from it do not count as
    // lying in the home folder.
    QTemporaryDir other;
    QString themes, farming;
};

TEST_F(ThemeChooser, ClosedAfterStartShowsPageZeroOnActivation)
{
    EXPECT_FALSE(Form20->Visible());
    EXPECT_EQ(Form20->Caption(), QStringLiteral("Consulta por Temas"));
    EXPECT_EQ(
        Form20->TabbedNotebook1->Pages()->toStringList(),
        (QStringList{QStringLiteral("Estrutura Administrativa e Recurso para Gestão"),
                     QStringLiteral("População e Condições de Vida"),
                     QStringLiteral("Produção de Bens e Serviços"), QStringLiteral("Síntese Estatística")}));
    EXPECT_EQ(Form20->RadioGroup2->Items()->Count(), 7);
    EXPECT_EQ(Form20->RadioGroup3->Columns(), 2);
    EXPECT_EQ(Form20->Button1->Hint(), QStringLiteral("Confirma Escolha de Tema"));

    Form20->Show();
    Form20->TabbedNotebook1->UserSelectPage(2);
    EXPECT_TRUE(Form20->RadioGroup3->Visible());
    EXPECT_FALSE(Form20->RadioGroup1->Visible());
    EXPECT_EQ(Form20->RadioGroup3->ItemIndex(), 0);
    Form20->RadioGroup3->UserSelect(3);
    // Activation is called by hand while page 2 and its item 3 are selected, to show that both the
    // page and the choice return to the first.
    Form20->FormActivate(Form20);
    EXPECT_EQ(Form20->TabbedNotebook1->PageIndex(), 0);
    EXPECT_EQ(Form20->RadioGroup1->ItemIndex(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Form20->RadioGroups[size_t(i)]->Visible(), i == 0) << i;
    // Centred across the screen: a form 600 wide on a screen of 1024 starts at 212.
    EXPECT_EQ(Form20->Left(), (vcl::Screen->Width() - Form20->Width()) / 2);

    Form20->Button3->Click();
    ASSERT_EQ(help.requests.size(), 1u);
    EXPECT_EQ(help.requests[0].topic, QStringLiteral("pasta"));
    Form20->Button2->Click();
    EXPECT_FALSE(Form20->Visible());
}

TEST_F(ThemeChooser, OkOpensTheChosenThemesTableWithItsLayerAlone)
{
    // A data set opened from the level list left its KML in the program's folder.
    installFakeConverter(app.root);
    // Opening a level through the data chooser leaves the state a theme must replace: a KML
    // working copy in the program's folder and the level name RioGrandeSul.
    Form11->Show();
    Form11->DirectoryListBox1->SetDirectory(app.bases + QStringLiteral("/Perfil"));
    const int level = Form11->ListBox1->Items()->IndexOf(QStringLiteral("Rio Grande do Sul"));
    ASSERT_GE(level, 0);
    Form11->ListBox1->SetItemIndex(level);
    Form11->ListBox1Click(Form11->ListBox1);
    const QString kml = win::resolvePath(app.root) + QStringLiteral("/perfil_RioGrandeSul.kml");
    ASSERT_TRUE(QFile::exists(kml));
    // The converter's record of the first opening is removed, so finding it again at the end would
    // mean the theme had started a conversion.
    QFile::remove(app.path(QStringLiteral("ogr2ogr.args")));
    // Both are set to nonzero values so that the zeros expected below show the theme clearing
    // them.
    VariableSource = 2;
    IndicatorColumn = 3;

    confirm(2, 1, farming + QStringLiteral("/agro_Brasil.dbf"));
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
    EXPECT_EQ(ThemeName, QStringLiteral("Agropecuária"));
    EXPECT_EQ(ThemeTableOpen, 1);
    EXPECT_EQ(ThemeChooserUsed, 1);
    EXPECT_EQ(ThemeTabIndex, 2);
    EXPECT_EQ(ThemeRadioIndex, 1);
    EXPECT_EQ(VariableSource, 0);
    EXPECT_EQ(IndicatorColumn, 0);
    // Both paths are resolved before comparing, since the same folder may be written in two ways.
    EXPECT_EQ(win::resolvePath(DataDir), win::resolvePath(farming));
    EXPECT_EQ(BaseFileName, QStringLiteral("agro_Brasil"));
    EXPECT_EQ(BaseDbfName, QStringLiteral("agro_Brasil.dbf"));
    EXPECT_EQ(MapDbfName, BaseDbfName);
    EXPECT_EQ(LevelBaseName, BaseFileName);
    EXPECT_EQ(DictionaryFile, QStringLiteral("\\agro_Brasil.txt"));
    EXPECT_EQ(SourceNoteFile, QStringLiteral("\\agro_Brasil.fonte.txt"));
    EXPECT_EQ(GeoFileName, QStringLiteral("RioGrandeSul")); // only the synthesis sets the level
    EXPECT_FALSE(Form20->Visible());
    EXPECT_FALSE(Form11->Visible());
    EXPECT_TRUE(Form1->Visible());
    EXPECT_TRUE(rea->Visible());
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Name(), QStringLiteral("agro_Brasil"));
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->FeatureCount(), 4);
    // The list of layer files must name the theme's file alone, as the map does; the entry of the
    // level opened before has to be gone.
    EXPECT_EQ(Form32->ListBox1->Items()->toStringList(),
              QStringList{DataDir + QStringLiteral("\\agro_Brasil.shp")});
    // No KML made; the last data set's working copy gone.
    EXPECT_FALSE(QFile::exists(app.path(QStringLiteral("ogr2ogr.args"))));
    EXPECT_FALSE(QFile::exists(kml));
}

struct UsedCase {
    const char* name;
    int page, item;
    int used;
};
// GoogleTest finds this by the argument's type and prints the case's name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const UsedCase& c, std::ostream* os) { *os << c.name; }

class ThemeChooserUsedFlag : public ThemeChooser, public ::testing::WithParamInterface<UsedCase> {};

TEST_P(ThemeChooserUsedFlag, SetByEveryChoiceButTwo)
{
    const UsedCase& c = GetParam();
    // The start has already raised the flag to 1. From 0, a case expecting 1 shows that the choice
    // sets it, and the two expecting 0 show that theirs does not.
    ThemeChooserUsed = 0;
    // An empty file name cancels the dialog, so the flag and both indexes are seen to be set by
    // the choice itself, without a table being opened.
    confirm(c.page, c.item, QString());
    EXPECT_EQ(ThemeChooserUsed, c.used);
    EXPECT_EQ(ThemeTabIndex, c.page);
    EXPECT_EQ(ThemeRadioIndex, c.item);
}

// The last argument names each test after its case; GoogleTest accepts only letters, digits and
// underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Items, ThemeChooserUsedFlag,
                         ::testing::Values(UsedCase{"Education", 1, 2, 0}, UsedCase{"Politics", 1, 6, 0},
                                           UsedCase{"Health", 1, 3, 1}, UsedCase{"Position", 0, 0, 1},
                                           UsedCase{"Synthesis", 3, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThemeChooser, CancelOrATableWithoutLayerChangesNothing)
{
    // Taken once and compared after both attempts. The flag and indexes of the choice are not part
    // of State, because they change even when the dialog is cancelled.
    const State before = state();
    confirm(2, 1, QString());
    EXPECT_TRUE(state() == before);
    EXPECT_TRUE(shownMessages().isEmpty());

    confirm(2, 1, farming + QStringLiteral("/agro_semcamada.dbf"));
    // The refusal is told exactly once, and the cancelled dialog before it added no message to the
    // list.
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Arquivo não contêm leias")});
    EXPECT_TRUE(state() == before);
}

TEST_F(ThemeChooser, TableInTheHomeFolderLeavesTheThemeFlag)
{
    writeMunicipalSet(HomeDir, QStringLiteral("habi_Brasil"));
    // Cleared first, because a table from any other folder sets it to 1, as the farming theme
    // does. Here it has to stay at 0 while the data set itself is opened as usual.
    ThemeTableOpen = 0;
    confirm(1, 4, HomeDir + QStringLiteral("/habi_Brasil.dbf"));
    EXPECT_EQ(ThemeTableOpen, 0);
    EXPECT_EQ(DataDir, HomeDir);
    EXPECT_EQ(ThemeName, QStringLiteral("Habitação"));
    EXPECT_EQ(BaseFileName, QStringLiteral("habi_Brasil"));
}

TEST_F(ThemeChooser, SynthesisTableSetsTheLevelNames)
{
    const QString synthesis = themes + QStringLiteral("/Síntese");
    writeMunicipalSet(synthesis, QStringLiteral("sinte_Brasil"));
    // Kept for the last check: the level's other table names follow the synthesis table, but
    // VarTable must stay as it was, unlike after SetLevelNames.
    const QString varTable = VarTable;
    confirm(3, 0, synthesis + QStringLiteral("/sinte_Brasil.dbf"));
    EXPECT_EQ(ThemeName, QStringLiteral("Sociedade, Economia e Território "));
    // The level is the part of the table's name after the underscore, so sinte_Brasil gives
    // Brasil.
    EXPECT_EQ(GeoFileName, QStringLiteral("Brasil"));
    EXPECT_EQ(DtbTable, QStringLiteral("dtb_Brasil"));
    EXPECT_EQ(XlsTable, QStringLiteral("xls_Brasil"));
    EXPECT_EQ(IndTable, QStringLiteral("ind_Brasil"));
    EXPECT_EQ(VarTable, varTable);
}

TEST_F(ThemeChooser, ThemeLabelsLieUnderThePanelAndRedden)
{
    ASSERT_EQ(Form11->ThemeLabels.size(), 13u);
    vcl::TLabel* synthesis = Form11->ThemeLabels[12];
    vcl::TLabel* people = Form11->ThemeLabels[1];
    EXPECT_EQ(synthesis->Name, QStringLiteral("Label2"));
    EXPECT_EQ(synthesis->Parent(), Form11);
    EXPECT_EQ(Form11->Panel1->Align(), vcl::alClient);
    // Calls the label's handler directly with the label as sender. Panel1 fills the window and
    // lies over the labels, so the test does not depend on a mouse event reaching them.
    const auto hover = [](vcl::TControl* c) { c->OnMouseMove(c, {}, 1, 1); };
    hover(synthesis);
    EXPECT_EQ(synthesis->Font()->Color(), vcl::clRed);
    hover(people);
    EXPECT_EQ(people->Font()->Color(), vcl::clRed);
    // Only one theme label is red at a time: moving to the next turns the last one black again.
    EXPECT_EQ(synthesis->Font()->Color(), vcl::clBlack);
    hover(synthesis);
    hover(Form11->ThemeHeadingLabels[2]); // "Produção de Bens e Serviços"
    // Moving over a heading does not take the red from the theme label.
    EXPECT_EQ(synthesis->Font()->Color(), vcl::clRed);
    hover(people);
    // Moving over the panel itself is what clears the label that was still red.
    Form11->Panel1MouseMove(Form11->Panel1, {}, 1, 1);
    EXPECT_EQ(people->Font()->Color(), vcl::clBlack);
    // This heading has no handler at all, so hover must not be called on it; an empty function
    // would be invoked.
    EXPECT_FALSE(Form11->ThemeHeadingLabels[3]->OnMouseMove);
}

} // namespace
} // namespace census::test
