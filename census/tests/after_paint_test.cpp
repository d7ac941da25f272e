// The map window after a paint, driven as a user would: the class-count
// menus, the legend window and the map's legend box, the keyword search, the
// reload and back commands, the after-draw overlay and notes, and the hover
// identify with its hint line and strips.
#include "thematic_fixture.h"
#include "window_fixture.h"

#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/WorkingCopies.h"
#include "chooser/Unit11.h"
#include "thematic/ClassMenus.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "layers/Unit32.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"
#include "shell/faixas.h"
#include "panels/Unit14.h"
#include "shell/Unit31.h"
#include "shell/Unit59.h"
#include "panels/Unit18.h"
#include "panels/Unit30.h"
#include "variables/procura.h"

#include <vcl/menus.h>
#include <win/files.h>
#include <win/path.h>

namespace census::test {
namespace {

// The fixture opens the windows on a twelve-unit municipal table with six variables and stops
// short of painting, so a test can set counts, levels or flags before it calls choose(). Painting
// and drawing are separate steps: choose() paints a variable, redraw() then runs the map's
// after-draw. Most checks read the program's shared globals and the windows' captions, so a test
// that changes the base or level names has to put them back before it paints the test table again.
class AfterPaint : public ProgramTest {
protected:
    // The order matters: windows first, then the table, the dictionary and the notes on disk, and
    // only then FormActivate, which reads them into the variable list. The closing assertion
    // demands that this load raised no message, and a failed ASSERT in SetUp keeps the test body
    // from running, so later message checks start from an empty list.
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        useMunicipalTestBase();
        std::vector<Unit> units;
        // Unit i gets code 43110(i+10) and value 100*(i+1)+5. Unit 2 is therefore 4311012 with
        // 305, which the hover test reads as "3,05" because the first variable counts in
        // hundredths.
        for (int i = 0; i < 12; ++i)
            units.push_back({QStringLiteral("43110%1").arg(i + 10), QStringLiteral("Município %1").arg(i),
                             double(100 * (i + 1) + 5)});
        writeNumericTable(app.root, QStringLiteral("teste_municipio"), units);
        // The line order is the row order in the list, and the tests address rows by number. The
        // texts are also chosen for the search: "Apopulação" holds the word's letters away from
        // its start, and "Renda" has "população" only as its unit, so neither may be a hit for
        // "pop".
        writeLines(app.path(QStringLiteral("teste_municipio.txt")),
                   {dictionaryLine(QStringLiteral("População residente"), QStringLiteral("pessoas"), '0', 1),
                    dictionaryLine(QStringLiteral("Domicílios particulares - população"),
                                   QStringLiteral("domicílios"), '1', 1),
                    dictionaryLine(QStringLiteral("Apopulação"), QStringLiteral("x"), '1', 1),
                    dictionaryLine(QStringLiteral("Área plantada"), QStringLiteral("ha"), '1', 1),
                    dictionaryLine(QStringLiteral("Pessoas de  idade"), QStringLiteral("pessoas"), '1', 1),
                    dictionaryLine(QStringLiteral("Renda"), QStringLiteral("população"), '1', 1)});
        // The leading digit of a line decides where the note goes and is not shown: 1 goes to the
        // map window's memo, 2 and 4 to the main window's.
        writeLines(app.path(QStringLiteral("teste_municipio.fonte.txt")),
                   {QStringLiteral("1Fonte: VELQ, Censo"), QStringLiteral("2Nota da lista"),
                    QStringLiteral("4Nota da planilha")});
        Form1->ListBox8->Items()->setStringList({QStringLiteral("999999999999,99 Não Existente")});
        rea->FormActivate(rea);
        ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    }
    // Paints the variable in the given row of the full list. The row is set first because the
    // handlers are called without a pointer position, and the click handler runs before the double
    // click, as it does for a real double click. It works on StringGrid4 even while the search
    // hits are on show in StringGrid5.
    void choose(int row)
    {
        rea->StringGrid4->SetRow(row);
        rea->StringGrid4Click(rea->StringGrid4);
        rea->StringGrid4->OnDblClick(rea->StringGrid4);
    }
    // The tests read the effects of the after-draw as soon as this returns, so the drawing must
    // have taken place by then and not be left waiting for a window message.
    void redraw()
    {
        Form7->MapLT1->Refresh();
        Form7->MapLT1->Image();
    }
    // Types a text into the search box and presses Enter.
    void search(const QString& text)
    {
        rea->Edit1->SetText(text);
        // The key needs a named variable: a VCL key-press handler takes it by reference and may
        // change it.
        char16_t enter = 13;
        rea->Edit1->OnKeyPress(rea->Edit1, enter);
    }
    // Edit5 holds the number of hits as text, and only that many rows of the hit grid are read, so
    // leftovers of a longer earlier result do not count. A text that is no number gives 0 and thus
    // an empty list. The cells are trimmed because they may carry padding.
    QStringList hits() const
    {
        QStringList l;
        for (int r = 0; r < rea->Edit5->Text().toInt(); ++r) l << rea->StringGrid5->Cell(0, r).trimmed();
        return l;
    }
    // Group 0 holds the automatic counts and starts at "2", group 1 holds the user's ranges and
    // starts at "1". The same class count thus sits one index further on in group 1: four classes
    // are item 2 in group 0 and item 3 in group 1.
    vcl::TMenuItem* popupItem(int group, int item) const
    {
        return Form1->PopupMenu2->Items()->Items(group)->Items(item);
    }
};

// With two or three units the class count is forced to the number of units, and the user is told
// only if another count was asked for. Three units with "2" give 3 and a message, three units with
// "3" give 3 in silence. Eight units take "2" and "5" as asked.
TEST_F(AfterPaint, AutomaticCountsOnSmallTablesAreTold)
{
    struct Case {
        int units, item; // item 0..3 is "2".."5"
        int classCount;
        const char* message;
    };
    const Case cases[] = {
        {3, 0, 3, "Arquivo com 3(três) unidades geográficas, só são permitidos 3(três) faixas"},
        {3, 1, 3, ""},
        {2, 1, 2, "Arquivo com 2(duas) unidades geográficas, só são permitidos (2)duas faixas"},
        {8, 0, 2, ""},
        {8, 3, 5, ""}};
    for (const Case& c : cases) {
        prompts->ClearShown();
        UnitCount = c.units;
        // Set to 1 beforehand so that the 0 expected below proves that the automatic command
        // itself switches the user's ranges off.
        UserRangesOn = 1;
        popupItem(0, c.item)->Click();
        const QStringList expected = *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{};
        EXPECT_EQ(messages(), expected) << c.units << " units, item " << c.item;
        EXPECT_EQ(ClassCount, c.classCount);
        EXPECT_EQ(UserRangesOn, 0);
        EXPECT_TRUE(ToolbarItem(QStringLiteral("N31"))->Enabled());
        EXPECT_TRUE(Form18->Edit2->ReadOnly());
    }
}

// The commands differ in which limits the user may type. With user ranges the first field takes
// the variable's minimum from the statistics window and is locked, while the upper limits are
// open. With a single value the first field is open as well.
TEST_F(AfterPaint, UserRangesOpenWithTheMinimumReadOnly)
{
    VariableDecimals = 1;
    Form14->Panel1->SetCaption(QStringLiteral("12,5"));
    popupItem(1, 3)->Click(); // "Novas  faixas" > "4"
    EXPECT_TRUE(Form18->Visible());
    EXPECT_EQ(Form18->Edit1->Text(), QStringLiteral("12,5"));
    EXPECT_TRUE(Form18->Edit1->ReadOnly());
    // The even-numbered fields are the upper limits, one for each of the four classes asked for.
    for (vcl::TEdit* e : {Form18->Edit2, Form18->Edit4, Form18->Edit6, Form18->Edit8})
        EXPECT_FALSE(e->ReadOnly());
    EXPECT_EQ(ClassCount, 4);
    EXPECT_EQ(UserRangesOn, 1);
    EXPECT_EQ(SingleValueMode, 0);
    // "Valor único", then "Novas  faixas" > "1".
    vcl::TMenuItem* single = Form1->PopupMenu2->Items()->Items(2);
    EXPECT_EQ(single->Caption(), QStringLiteral("Valor único"));
    single->SetEnabled(true); // as the paint of a numeric variable leaves it
    single->Click();
    EXPECT_EQ(ClassCount, 1);
    EXPECT_EQ(SingleValueMode, 1);
    EXPECT_EQ(SingleClassChosen, 1.0);
    EXPECT_FALSE(Form18->Edit1->ReadOnly());
    // One user range and a single value both leave a class count of 1, so only SingleValueMode
    // tells them apart. This click has to bring it back to 0.
    popupItem(1, 0)->Click();
    EXPECT_EQ(SingleValueMode, 0);
    // The main menu's items run the same commands.
    ToolbarItem(QStringLiteral("N34"))->Click();
    EXPECT_EQ(ClassCount, 3);
    EXPECT_EQ(UserRangesOn, 0);
}

// The class menu button and the statistics button refuse the same tables with the same words, so
// each case runs both against one expected message. The unit count and the level are set directly,
// without loading a table for them.
TEST_F(AfterPaint, ClassButtonAndStatisticsRefusals)
{
    struct Case {
        int units;
        const char* level;
        const char* message;
    };
    const Case cases[] = {
        {1, "municipio", "Opção não disponível para arquivos com uma única unidade geográfica"},
        {12, "Brasil", "Opção não disponível para o nível Brasil"},
        {12, "DistritoFederal", "Opção não disponível para Distrito Federal"},
        {12, "municipio", ""}};
    vcl::TSpeedButton* classes = toolbarButton(ToolbarButton::ClassMenus);
    EXPECT_EQ(classes->Hint(), QStringLiteral("Seleciona Faixas/Percentis/Categorias"));
    // The statistics command refuses a variable whose two panels both read "0", as the end of this
    // test shows. A figure other than zero keeps that refusal out of the level cases.
    Form14->Panel1->SetCaption(QStringLiteral("1"));
    for (const Case& c : cases) {
        UnitCount = c.units;
        GeoFileName = QString::fromLatin1(c.level);
        prompts->ClearShown();
        // The counter is read before the click and compared as a difference, because it keeps
        // rising over the cases. A refusal must leave it alone, an accepted click raises it by
        // one.
        const int popups = Form1->PopupMenu2->PopupCount;
        classes->SetEnabled(true);
        classes->Click();
        const QStringList expected = *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{};
        EXPECT_EQ(messages(), expected) << c.level;
        EXPECT_EQ(Form1->PopupMenu2->PopupCount, popups + (*c.message ? 0 : 1)) << c.level;
        prompts->ClearShown();
        SpeedButton24Click(*Form1, Form1);
        EXPECT_EQ(messages(), expected) << c.level;
        EXPECT_EQ(Form14->Visible(), !*c.message) << c.level;
        // The window is hidden again so that the next case's check of Visible() speaks of its own
        // click.
        Form14->Hide();
    }
    // Only the last case opens the menu, so this is its position: 4 to the right of the button's
    // left edge, and one less than three button heights below its top.
    EXPECT_EQ(Form1->PopupMenu2->LastPopup.x, classes->Left() + 4);
    EXPECT_EQ(Form1->PopupMenu2->LastPopup.y, classes->Top() + 3 * classes->Height() - 1);
    // A variable without statistics: refused by the button, shown by the menu.
    prompts->ClearShown();
    Form14->Panel1->SetCaption(QStringLiteral("0"));
    Form14->Panel2->SetCaption(QStringLiteral("0"));
    SpeedButton24Click(*Form1, Form1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Opção não disponível para esta variável")});
    EXPECT_FALSE(Form14->Visible());
    ToolbarItem(QStringLiteral("Estatsticas1"))->SetEnabled(true);
    ToolbarItem(QStringLiteral("Estatsticas1"))->Click();
    EXPECT_TRUE(Form14->Visible());
    // The hand-over items run their commands' buttons.
    int compared = 0, indicators = 0;
    // Counters take the place of the buttons' handlers, so the menu items can be shown to go
    // through the buttons without the real commands running.
    ToolbarNamedButton(QStringLiteral("SpeedButton18"))->OnClick = [&](vcl::TObject*) { ++compared; };
    toolbarButton(ToolbarButton::Indicator)->OnClick = [&](vcl::TObject*) { ++indicators; };
    ToolbarItem(QStringLiteral("Comparacartogramas1"))->Click();
    ToolbarItem(QStringLiteral("N5"))->Click();
    EXPECT_EQ(compared, 1);
    EXPECT_EQ(indicators, 1);
}

// For each class count the map's legend box and the legend window must agree in captions, colours
// and visible rows: with three classes rows 0 to 2 show and rows 3 and 4 are hidden.
TEST_F(AfterPaint, BothLegendsShowTheSameRowsRebuiltOncePerPaint)
{
    for (int count = 1; count <= 5; ++count) {
        UserRangesOn = 0;
        // The count must be set before choose(), since the paint classifies with it.
        ClassCount = count;
        choose(0);
        ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
        redraw(); // the after-draw shows the legend window
        ASSERT_TRUE(Form10->Visible()) << count;
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(Form10->LowerLabels[r]->Visible(), r < count) << count << " row " << r;
            EXPECT_EQ(Form7->LowerLabels[r]->Visible(), r < count) << count << " row " << r;
            EXPECT_EQ(Form10->ClassSwatches[r]->Visible(), r < count) << count << " row " << r;
            EXPECT_EQ(Form7->LowerLabels[r]->Caption(), Form10->LowerLabels[r]->Caption())
                << count << " row " << r;
            EXPECT_EQ(Form7->UpperLabels[r]->Caption(), Form10->UpperLabels[r]->Caption())
                << count << " row " << r;
            EXPECT_EQ(Form7->ClassSwatches[r]->Color(), Form10->ClassSwatches[r]->Color());
        }
        if (count > 1) {
            EXPECT_EQ(Form10->LowerLabels[count - 1]->Caption(), QStringLiteral("= ou >")) << count;
            // The last class has no upper bound, so its row reads "= ou >" followed by the class's
            // lower limit. That limit is in field 5 + 2 * count: field 9 for two classes, field 15
            // for five.
            EXPECT_EQ(Form10->UpperLabels[count - 1]->Caption(), Form3->LimitEdit(5 + 2 * count)->Text())
                << count;
        }
        // Hidden again so that the visibility check of the next round proves that its own draw
        // showed the window.
        Form10->Hide();
    }
    // A second activation after the paint leaves the rows as they were.
    Form10->Show();
    const QString lower = Form10->LowerLabels[0]->Caption();
    // The limit is changed after the draw has used up the rebuild flag. If activation rebuilt the
    // rows regardless, "999" would turn up in the first one.
    Form3->Edit7->SetText(QStringLiteral("999"));
    Form10->Hide();
    Form10->Show();
    EXPECT_EQ(Form10->LowerLabels[0]->Caption(), lower);
    EXPECT_EQ(LegendRebuildPending, 0);
}

TEST_F(AfterPaint, OthersRowNamesTheWorldsMissingData)
{
    for (const char* level : {"Mundo", "municipio"}) {
        GeoFileName = QString::fromLatin1(level);
        // The flags are raised anew for each level because showing the window uses up the rebuild
        // request. The window is hidden first, since the rebuild hangs on its being shown again.
        LegendRebuildPending = RangesFromTrea = OthersRowShown = SpecialRowsPresent = 1;
        UserRangesPainted = 0;
        Form10->Hide();
        Form10->Show();
        EXPECT_TRUE(Form10->Label1->Visible());
        EXPECT_EQ(Form10->Label1->Caption(), GeoFileName == QLatin1String("Mundo")
                                                 ? QStringLiteral("Não Informado")
                                                 : QStringLiteral("Outros"));
    }
}

// The searches build on one another, so their order is part of the test. A search that succeeds
// narrows the list the next one works on, and one that fails returns to the full list and empties
// the search box.
TEST_F(AfterPaint, KeywordSearchFindsRefinesAndReloads)
{
    search(QStringLiteral("pop"));
    EXPECT_TRUE(messages().isEmpty());
    // Case is ignored, and the text must stand at the start of a word in the description. Rows 0
    // and 1 pass, "Apopulação" and the unit of "Renda" do not.
    EXPECT_EQ(hits(), (QStringList{QStringLiteral("População residente"),
                                   QStringLiteral("Domicílios particulares - população")}));
    EXPECT_TRUE(rea->StringGrid5->Visible());
    EXPECT_TRUE(rea->Button5->Visible());
    EXPECT_FALSE(rea->Button4->Visible());
    // The unit grid is filtered along with the hits: the second hit came from dictionary row 1,
    // and its unit has to stand in row 1 here too.
    EXPECT_EQ(rea->StringGrid1->Cell(1, 1).trimmed(), QStringLiteral("domicílios"));
    // "Busca" refines within the hits, three times.
    search(QStringLiteral("domicílios"));
    EXPECT_EQ(hits(), QStringList{QStringLiteral("Domicílios particulares - população")});
    search(QStringLiteral("particulares"));
    EXPECT_EQ(hits(), QStringList{QStringLiteral("Domicílios particulares - população")});
    // The same text gave two hits on the full list. One hit now shows that the search still runs
    // within the narrowed result.
    search(QStringLiteral("pop"));
    EXPECT_EQ(hits(), QStringList{QStringLiteral("Domicílios particulares - população")});
    // A refine without a hit brings the full list back.
    search(QStringLiteral("renda"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("palavra ou expressão não encontrada")});
    EXPECT_TRUE(rea->StringGrid4->Visible());
    EXPECT_FALSE(rea->StringGrid5->Visible());
    EXPECT_TRUE(rea->Button4->Visible());
    EXPECT_EQ(rea->StringGrid4->Cell(0, 5).trimmed(), QStringLiteral("Renda"));
    EXPECT_TRUE(rea->Edit1->Text().isEmpty());
    // Blanks only, six words, double blanks.
    prompts->ClearShown();
    search(QStringLiteral("  "));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Falta a expressão a ser pesquisada")});
    prompts->ClearShown();
    search(QStringLiteral("a b c d e f"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("palavra ou expressão não encontrada")});
    search(QStringLiteral("de  idade"));
    EXPECT_EQ(hits(), QStringList{QStringLiteral("Pessoas de  idade")});
}

// The hits are a new list, so the painted row no longer has a meaning. The search therefore drops
// the variable's paint, and what remains is one layer without a renderer.
TEST_F(AfterPaint, SearchWithAPaintedMapLeavesTheBaseLayer)
{
    choose(0);
    ASSERT_EQ(MapPainted, 1);
    search(QStringLiteral("pop"));
    EXPECT_EQ(MapPainted, 0);
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_FALSE(Form7->MapLT1->Layers.Item(0)->Renderer);
}

TEST_F(AfterPaint, ReloadPutsTheBaseLayerAndTheFullListBack)
{
    choose(0);
    search(QStringLiteral("pop"));
    choose(0);
    // Values other than those the paint left behind, so that the checks after the reload can tell
    // keeping from resetting.
    ClassCount = 3;
    HintGridRow = 4;
    rea->SpeedButton2->Click();
    EXPECT_EQ(MapPainted, 0);
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_TRUE(rea->StringGrid4->Visible());
    EXPECT_FALSE(rea->StringGrid5->Visible());
    EXPECT_EQ(rea->StringGrid4->Cell(0, 3).trimmed(), QStringLiteral("Área plantada"));
    EXPECT_EQ(LoadedDictionaryFile, DictionaryFile);
    EXPECT_EQ(ClassCount, 3); // kept by the reload
    EXPECT_EQ(HintGridRow, 4);
    EXPECT_TRUE(rea->SpeedButton2->Enabled());
    EXPECT_TRUE(toolbarButton(ToolbarButton::GlobeViewer)->Enabled());
    EXPECT_FALSE(toolbarButton(ToolbarButton::Statistics)->Enabled());
    // Without a table nothing happens.
    choose(0);
    // With no table name the command must return before it touches the map, so the paint and the
    // layers made by the line above have to survive.
    BaseDbfName.clear();
    const int layers = Form7->MapLT1->Layers.Count();
    rea->SpeedButton2Click(rea);
    EXPECT_EQ(MapPainted, 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), layers);
}

// Back replaces the level, the table and everything named after them with the defaults of the
// level's class. The spelling changes on the way: "MercoSul" becomes "Mercosul", and a level such
// as "3550308U2010" falls to "municipio" with the table "ini_municipio".
TEST_F(AfterPaint, BackGoesToTheLevelsDefaultTable)
{
    struct Case {
        const char* level;
        const char* geo;
        const char* base;
    };
    const Case cases[] = {{"Mundo", "Mundo", "ini_Mundo"},
                          {"MercoSul", "Mercosul", "ini_Mercosul"},
                          {"3550308U2010", "municipio", "ini_municipio"}};
    // The default tables of the three level classes beside the program.
    for (const char* base : {"ini_Mundo", "ini_Mercosul"})
        writeNumericTable(app.root, QString::fromLatin1(base),
                          {{QStringLiteral("1"), QStringLiteral("A"), 1}});
    for (const Case& c : cases) {
        choose(0);
        // Set by hand so that the 0 expected after the command shows a reset.
        ListsLoaded = 1;
        GeoFileName = QString::fromLatin1(c.level);
        rea->Show();
        rea->SpeedButton1->Click();
        EXPECT_FALSE(rea->Visible()) << c.level;
        EXPECT_EQ(GeoFileName, QString::fromLatin1(c.geo));
        EXPECT_EQ(BaseFileName, QString::fromLatin1(c.base));
        EXPECT_EQ(BaseDbfName, QString::fromLatin1(c.base) + QStringLiteral(".dbf"));
        EXPECT_EQ(DtbTable, QStringLiteral("dtb_") + QString::fromLatin1(c.geo));
        EXPECT_EQ(DictionaryFile,
                  QStringLiteral("\\") + QString::fromLatin1(c.base) + QStringLiteral(".txt"));
        EXPECT_EQ(ListsLoaded, 0);
        EXPECT_EQ(MapPainted, 0);
        EXPECT_EQ(MapDrawState, 1);
        EXPECT_EQ(ClassCount, 5);
        EXPECT_EQ(Form32->ListBox1->Items()->toStringList(),
                  QStringList{AppDir + QStringLiteral("\\") + QString::fromLatin1(c.base) +
                              QStringLiteral(".shp")});
        EXPECT_EQ(Form7->MapLT1->Layers.Count(), 1);
        EXPECT_TRUE(toolbarButton(ToolbarButton::PrintMap)->Enabled());
        // The next case paints the test table again, so its names and variable list must return.
        // The blanks make LoadedDictionaryFile differ from DictionaryFile, so the list does not
        // pass for one already loaded.
        SetBaseNames(QStringLiteral("teste_municipio"));
        SetLevelNames(QStringLiteral("municipio"));
        LoadedDictionaryFile = QStringLiteral("        ");
        rea->FormActivate(rea);
    }
}

// Two conditions guard the deletion. The layer's own ".KML" must exist, and "censo_copiaA.KML"
// does not stand in for it. Each file must also have been registered with RememberWorkingCopy,
// which is why the unregistered ".shx" survives although it shares the name.
TEST_F(AfterPaint, BackDeletesOnlyTheLayersOwnWorkingCopies)
{
    SetBaseNames(QStringLiteral("censo_copia"));
    const QStringList names = {QStringLiteral("censo_copia.shp"), QStringLiteral("censo_copia.dbf"),
                               QStringLiteral("censo_copiaA.KML")};
    for (const QString& n : names) {
        writeLines(app.path(n), {QStringLiteral("x")});
        RememberWorkingCopy(app.path(n));
    }
    // Without the ".KML" copy nothing is deleted.
    rea->SpeedButton1Click(rea);
    for (const QString& n : names) EXPECT_TRUE(win::FileExists(app.path(n))) << n.toStdString();
    // The first Back has moved the program to the level's default table, so the base name must be
    // set again. The three copies registered earlier need no second registration.
    SetBaseNames(QStringLiteral("censo_copia"));
    writeLines(app.path(QStringLiteral("censo_copia.KML")), {QStringLiteral("x")});
    RememberWorkingCopy(app.path(QStringLiteral("censo_copia.KML")));
    writeLines(app.path(QStringLiteral("censo_copia.shx")), {QStringLiteral("shipped")}); // not a copy
    rea->SpeedButton1Click(rea);
    for (const QString& n : names) EXPECT_FALSE(win::FileExists(app.path(n))) << n.toStdString();
    EXPECT_FALSE(win::FileExists(app.path(QStringLiteral("censo_copia.KML"))));
    EXPECT_TRUE(win::FileExists(app.path(QStringLiteral("censo_copia.shx"))));
}

TEST_F(AfterPaint, AfterDrawRoutesTheNotesAndShowsTheRows)
{
    ClassCount = 2;
    choose(0);
    VariableSource = 3;
    ListsLoaded = 0;
    // The limits are written after the paint and before the first draw, because the legend rows
    // are built from them at that draw. Two classes use fields 7 to 9: "10" and "20" for the first
    // row, "30" behind "= ou >" in the last. Field 10 is not shown.
    Form3->Edit7->SetText(QStringLiteral("10"));
    Form3->Edit8->SetText(QStringLiteral("20"));
    Form3->Edit9->SetText(QStringLiteral("30"));
    Form3->Edit10->SetText(QStringLiteral("40"));
    redraw();
    EXPECT_EQ(Form7->Memo2->Lines()->toStringList(), QStringList{QStringLiteral("Fonte: VELQ, Censo")});
    EXPECT_EQ(Form1->Memo2->Lines()->toStringList(),
              (QStringList{QStringLiteral("Nota da lista"), QStringLiteral("Nota da planilha")}));
    EXPECT_TRUE(Form7->Panel12->Visible());
    EXPECT_EQ(Form7->LowerLabels[0]->Caption(), QStringLiteral("10"));
    EXPECT_EQ(Form7->UpperLabels[0]->Caption(), QStringLiteral("20"));
    EXPECT_EQ(Form7->LowerLabels[1]->Caption(), QStringLiteral("= ou >"));
    EXPECT_EQ(Form7->UpperLabels[1]->Caption(), QStringLiteral("30"));
    EXPECT_FALSE(Form7->LowerLabels[2]->Visible());
    // The education set's map lines, from a file named in another case.
    SetBaseNames(QStringLiteral("Educacao2002"));
    writeLines(app.path(QStringLiteral("EDUCACAO2002.Fonte.txt")),
               {QStringLiteral("1Fonte escolar"), QStringLiteral("1outra"), QStringLiteral("2nota")});
    redraw();
    // For this set the map's lines are fixed in the program: neither "Fonte escolar" nor "outra"
    // from the file appears.
    EXPECT_EQ(Form7->Memo2->Lines()->toStringList(),
              (QStringList{QStringLiteral("Fontes: Ministério da Educação - INEP, Censo Educacional 2002;"),
                           QStringLiteral("Fonte: VELQ, Malha Municipal Digital do Brasil")}));
    // A table without notes keeps the ones shown, and says nothing.
    SetBaseNames(QStringLiteral("sem_notas"));
    redraw();
    EXPECT_EQ(Form7->Memo2->Lines()->Count(), 2);
    EXPECT_TRUE(messages().isEmpty());
}

// MapDrawState decides how many of the found features the overlay draws and with which symbol.
// They are drawn from the front of FoundFeatures, so the i-th shape must be feature i. State 5 is
// the only one here that changes itself: it draws once and moves on to 6, which draws nothing.
TEST_F(AfterPaint, SelectionOverlayPerDrawState)
{
    choose(0);
    auto layer = Form7->MapLT1->Layers.Item(BaseFileName);
    ASSERT_TRUE(layer);
    FoundFeatures.clear();
    for (int i = 0; i < 6; ++i) FoundFeatures.push_back(layer->FeatureAt(i));
    struct Drawn {
        int feature;
        maplt::Symbol symbol;
    };
    std::vector<Drawn> drawn;
    Form7->DrawOverlayShape = [&](const maplt::Feature& f, const maplt::Symbol& s) {
        drawn.push_back({f.index(), s});
    };
    RampStartColor = 0xFFFF00;
    SelectionActive = 1;
    SelectionTotalsDone = 0;
    // The three counts differ on purpose, so a state that took its number from the wrong one would
    // draw another number of shapes.
    SelectedItemCount = 3;
    SelectionGridRows = 6;
    SelectionListCount = 5;
    struct Case {
        int state;
        int drawn;
        int style;
        maplt::TColor outline;
        int next;
    };
    const Case cases[] = {{1, 3, 0, 0, 1}, {2, 4, 2, 0x00FFFF, 2}, {3, 5, 2, 0x00FFFF, 3},
                          {4, 1, 5, 0, 4}, {5, 1, 2, 0x00FFFF, 6}, {6, 0, 0, 0, 6}};
    for (const Case& c : cases) {
        drawn.clear();
        MapDrawState = c.state;
        redraw();
        ASSERT_EQ(int(drawn.size()), c.drawn) << "state " << c.state;
        for (int i = 0; i < c.drawn; ++i) {
            EXPECT_EQ(drawn[size_t(i)].feature, i);
            EXPECT_EQ(drawn[size_t(i)].symbol.style, c.style) << "state " << c.state;
            if (c.state != 1) {
                EXPECT_EQ(drawn[size_t(i)].symbol.outlineColor, c.outline) << "state " << c.state;
            }
        }
        // State 1 is told by its fill colour, the other drawing states by their outline, so each
        // is checked only for what marks it.
        if (c.state == 1) {
            EXPECT_EQ(drawn[0].symbol.Color, 0x0000FFu);
        }
        EXPECT_EQ(MapDrawState, c.next);
    }
    // State 5 drew once; the next redraw draws nothing.
    drawn.clear();
    redraw();
    EXPECT_TRUE(drawn.empty());
    // The selection legend takes the legend colour of the ramp.
    SelectionPainted = 1;
    RampStartColor = 0x80FFFF;
    MapDrawState = 6;
    redraw();
    EXPECT_TRUE(Form7->Panel15->Visible());
    // The legend colour is derived from the ramp and is not its start colour: 0x80FFFF gives
    // 0xFF0000.
    EXPECT_EQ(Form7->Panel16->Color(), 0xFF0000u);
}

TEST_F(AfterPaint, HoverShowsNameCodeAndValue)
{
    choose(0); // "População residente", hundredths
    ASSERT_EQ(MapPainted, 1);
    maplt::TMapLT* map = Form7->MapLT1;
    // Turns a unit's centre from map coordinates into the pixel the mouse event expects, so the
    // test does not depend on the map's size or extent.
    auto at = [&](int unit) {
        const Centre c = unitCentre(unit);
        return map->FromMapPoint({c.x, c.y}).toPoint();
    };
    const QPoint p = at(2);
    map->MouseMove({}, p.x(), p.y());
    EXPECT_EQ(Form7->Panel3->Caption().trimmed(), QStringLiteral("Município 2 (4311012) - 3,05 pessoas"));
    EXPECT_EQ(Form7->Edit[7]->Text(), QStringLiteral("3,05"));
    EXPECT_EQ(HoverLabel, QStringLiteral("Município 2 (4311012)"));
    // One hover flashes the shape three times. The same total is expected after the world-level
    // hover, which proves that it added none.
    EXPECT_EQ(map->flashCount(), 3);
    EXPECT_FALSE(Form60->Visible());
    // Outside every item: the hint line is blank and the strip hidden.
    map->MouseMove({}, 1, 1);
    EXPECT_EQ(Form7->Panel3->Caption(), QStringLiteral(" "));
    EXPECT_FALSE(Form60->Visible());
    // On the world level the strip follows the pointer with the label.
    GeoFileName = QStringLiteral("Mundo");
    map->MouseMove({}, p.x(), p.y());
    EXPECT_TRUE(Form60->Visible());
    EXPECT_EQ(Form60->Panel2->Caption(), QStringLiteral("Município 2 (4311012)"));
    EXPECT_EQ(Form60->Top(), Form7->Top() + p.y() - 30);
    // Six pixels for each character of the label, and "Município 2 (4311012)" has 21.
    EXPECT_EQ(Form60->Width(), 6 * 21);
    EXPECT_EQ(map->flashCount(), 3); // no flash on the world level
    // The pan cursor keeps the strip where it was.
    map->SetMousePointer(-31);
    const QPoint q = at(3);
    // The hint line moves on to unit 3, whose 405 reads as "4,05", while the strip still names
    // unit 2.
    map->MouseMove({}, q.x(), q.y());
    EXPECT_EQ(Form60->Panel2->Caption(), QStringLiteral("Município 2 (4311012)"));
    EXPECT_EQ(Form7->Panel3->Caption().trimmed(), QStringLiteral("Município 3 (4311013) - 4,05 pessoas"));
}

TEST_F(AfterPaint, ListHoverShowsLongRowsInTheStrip)
{
    writeLines(app.path(QStringLiteral("teste_municipio.txt")),
               {dictionaryLine(QStringLiteral("Curta"), QStringLiteral("x"), '1', 1),
                dictionaryLine(QStringLiteral("Uma descrição muito longa que não cabe na largura da lista de "
                                              "variáveis da janela"),
                               QStringLiteral("x"), '1', 1)});
    // The dictionary on disk has changed, so the list must be reloaded before the two new rows can
    // be hovered.
    rea->SpeedButton2Click(rea);
    vcl::TStringGrid* list = rea->StringGrid4;
    // Rows are 16 pixels high, so y = 20 falls in row 1 and y = 5 in row 0. The strip's top below
    // counts the same 16 for the one row above it.
    list->OnMouseMove(list, {}, 10, 20); // row 1
    EXPECT_EQ(list->Row(), 1);
    EXPECT_TRUE(Form58->Visible());
    EXPECT_TRUE(Form58->Panel2->Caption().startsWith(QStringLiteral("Uma descrição")));
    EXPECT_EQ(Form58->Top(), rea->Top() + list->Top() + 16 + 22);
    EXPECT_EQ(Form58->Left(), rea->Left() + list->Left() + 5);
    list->OnMouseMove(list, {}, 10, 5); // row 0 fits the list
    EXPECT_FALSE(Form58->Visible());
    list->OnMouseMove(list, {}, 10, 110); // below the strip rows: nothing selected
    EXPECT_EQ(list->Row(), 0);
    // A double click on the strip selects the row it shows.
    list->OnMouseMove(list, {}, 10, 20);
    Form58->Panel2->OnDblClick(Form58->Panel2);
    EXPECT_TRUE(rea->Edit8->Text().startsWith(QStringLiteral("Uma descrição")));
    EXPECT_EQ(MapPainted, 1);
    // The pointer over the window puts the list back on the painted row.
    MapPainted = 1;
    // The list stands on row 1 after the double click. Naming row 0 as the painted one makes the
    // return visible.
    HintGridRow = 0;
    rea->OnMouseMove(rea, {}, 1, 1);
    EXPECT_EQ(list->Row(), 0);
    EXPECT_FALSE(Form58->Visible());
    // The user scrolls the list: the strip no longer lies over its row.
    list->OnMouseMove(list, {}, 10, 20);
    ASSERT_TRUE(Form58->Visible());
    list->UserScroll(list->TopRow() + 3);
    EXPECT_FALSE(Form58->Visible());
}

// The drag adds the selected categories to the chosen list and updates ChosenCategoryCount. An
// item already chosen is skipped: dragging the first one a second time leaves two.
TEST_F(AfterPaint, CategoryChooserTakesADragAndShowsLongNames)
{
    const QString longName =
        QStringLiteral("003 - Uma categoria de nome muito longo que passa da largura da lista de categorias");
    Form30->ListBox1->Items()->setStringList(
        {QStringLiteral("001 - Pequeno"), QStringLiteral("002 - Médio"), longName});
    Form30->ListBox2->Clear();
    // A drag of the selected categories onto the chosen list adds them once.
    Form30->ListBox1->SetSelected(0, true);
    Form30->ListBox1->SetSelected(2, true);
    EXPECT_TRUE(Form30->ListBox1->DragTo(Form30->ListBox2, 10, 10));
    EXPECT_EQ(Form30->ListBox2->Items()->Count(), 2);
    EXPECT_EQ(ChosenCategoryCount, 2);
    Form30->ListBox1->SetSelected(0, true);
    Form30->ListBox1->DragTo(Form30->ListBox2, 10, 10);
    EXPECT_EQ(Form30->ListBox2->Items()->Count(), 2);
    // A list does not take a drag from itself.
    EXPECT_FALSE(Form30->ListBox1DragOver(Form30->ListBox1, Form30->ListBox1));
    // A long name under the pointer gets the strip, a short one does not.
    Form30->ListBox1->OnMouseMove(Form30->ListBox1, {}, 5, 2 * 14 + 3);
    EXPECT_EQ(Form30->ListBox1->ItemIndex(), 2);
    EXPECT_TRUE(Form59->Visible());
    EXPECT_EQ(Form59->Panel2->Caption(), longName.left(60));
    EXPECT_EQ(Form59->Width(), 6 * 60);
    EXPECT_EQ(Form59->Top(), Form30->Top() + Form30->ListBox1->Top() + 2 * 14 + 21);
    Form30->ListBox1->OnMouseMove(Form30->ListBox1, {}, 5, 3);
    EXPECT_FALSE(Form59->Visible());
    // The sheet of the chosen items.
    Form30->SpeedButton16->Click();
    EXPECT_TRUE(Form31->Visible());
}

// Moving onto another window must clear what the map's hover left behind. Some windows also return
// the variable list to its painted row, and listBack says which ones.
TEST_F(AfterPaint, PointerOverOtherWindowsClearsTheHints)
{
    struct Case {
        const char* what;
        vcl::TControl* control;
        bool listBack; // the variable list goes back to the painted row
    };
    const Case cases[] = {{"legend window", Form10, true},
                          {"statistics window", Form14, true},
                          {"ranges window", Form18, true},
                          {"toolbar's lower strip", Form1->Panel4, false},
                          {"chooser's folder list", Form11->DirectoryListBox1, false},
                          {"chooser", Form11, false}};
    choose(0);
    for (const Case& c : cases) {
        // Each round sets the hints up again, since the handler of the round before has cleared
        // them. The list is put on row 3 with row 0 as the painted one, so the row afterwards
        // tells whether the control moved it.
        Form7->Panel3->SetCaption(QStringLiteral("Município 1 (4311011)"));
        Form58->Show();
        Form60->Show();
        rea->StringGrid4->SetRow(3);
        HintGridRow = 0;
        c.control->OnMouseMove(c.control, {}, 5, 5);
        EXPECT_TRUE(Form7->Panel3->Caption().isEmpty()) << c.what;
        if (c.control != Form11->DirectoryListBox1) {
            EXPECT_FALSE(Form60->Visible()) << c.what;
        }
        EXPECT_EQ(rea->StringGrid4->Row(), c.listBack ? 0 : 3) << c.what;
    }
    // The variable window's buttons put their hints in the hint line.
    rea->SpeedButton2->OnMouseMove(rea->SpeedButton2, {}, 1, 1);
    EXPECT_EQ(Form7->Panel3->Caption(), QStringLiteral("Recarrega Lista de Variáveis"));
}

} // namespace
} // namespace census::test
