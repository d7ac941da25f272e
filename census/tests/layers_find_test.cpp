// Inserted layers (symbols, naming, refusal, removal, the identify choice and
// its tool-enabling matrix, the legend), the name finder, the painting of
// selected units and the selected-items window.
#include "window_fixture.h"

#include "selection/Unit12.h"
#include "layers/LayerSymbols.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/Unit27.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "layers/Unit33.h"
#include "selection/Unit47.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"
#include "start/tela1.h"
#include "layers/InsertedLayers.h"
#include "selection/ToolbarSelection.h"

#include "writer.h"

#include <f1book/tf1book.h>

#include <QProcess>

namespace census::test {
namespace {

// Fixture for work on a real map window: start opens the program's windows and writes small
// reference layers to disk, and insert plays a whole insertion from scripted answers. The tests
// call start themselves, then go through the toolbar or its click handlers and compare the window
// lists, the map's layers and the shared state, which have to agree after each step.
class Layers : public ProgramTest {
protected:
    void start()
    {
        ASSERT_TRUE(createWindows());
        Form22->Panel1Click(Form22);
        // The layers go into the "ref" folder, the one that ref() builds its paths from.
        writeReferenceLayers(app.path(QStringLiteral("ref")));
    }
    QString ref(const char* file) { return app.path(QStringLiteral("ref/")) + QString::fromLatin1(file); }
    // Inserts `file` through the toolbar with the scripted dialogs and names
    // it `name`.
    void insert(const QString& path, vcl::TColor colour, const QString& name)
    {
        // The answers are queued in the order the insertion asks for them, the file first and then
        // the colour. The name is asked for last, in a modal window that the driver fills in.
        prompts->AnswerFile(path);
        prompts->AnswerColor(colour);
        // The name is captured by value, so the driver does not depend on the argument of insert.
        vcl::Application->ModalDriver = [name](vcl::TForm* f) {
            if (f != Form27) return;
            Form27->Edit1->SetText(name);
            Form27->Button1->Click();
        };
        toolbarButton(ToolbarButton::InsertLayer)->OnClick(Form1);
        // Without this reset the next showing of the name window would be answered with this
        // layer's name.
        vcl::Application->ModalDriver = nullptr;
    }
};

TEST(LayerSymbolRule, ReferenceFilesLinesAndPolygons)
{
    // An untouched symbol, so a look that keeps its style can be told from one that sets its own.
    maplt::Symbol base;
    InsertedLayerLook ports =
        InsertedLayerLookFor(base, maplt::PointShapes, QStringLiteral("portos.shp"), 0x00FF00);
    EXPECT_EQ(ports.labelField, QStringLiteral("Mapid"));
    EXPECT_EQ(ports.labelFont, QStringLiteral("ESRI Environmental & Icons"));
    EXPECT_EQ(ports.symbol.style, 4);
    EXPECT_EQ(ports.labelHeight, 2);
    // For this point layer the chosen colour goes to the label, which draws a character of an icon
    // font; the symbol itself gets the fixed colour 1.
    EXPECT_EQ(ports.symbol.Color, 1u);
    EXPECT_EQ(ports.labelColor, 0x00FF00u);
    InsertedLayerLook nuclear =
        InsertedLayerLookFor(base, maplt::PointShapes, QStringLiteral("USINA_NUCLEAR.SHP"), 0x00FF00);
    // This layer has a label colour of its own, 0xFF, and the 0x00FF00 passed in is not used.
    EXPECT_EQ(nuclear.labelColor, 0xFFu);
    EXPECT_EQ(nuclear.labelHeight, 1);
    InsertedLayerLook islands =
        InsertedLayerLookFor(base, maplt::PointShapes, QStringLiteral("ILHAS.SHP"), 7);
    // The islands keep the style of the base symbol and differ in the label font.
    EXPECT_EQ(islands.symbol.style, base.style);
    EXPECT_EQ(islands.labelFont, QStringLiteral("ESRI Cartography"));
    InsertedLayerLook pipe =
        InsertedLayerLookFor(base, maplt::LineShapes, QStringLiteral("Conduto_Tubulacao.shp"), 9);
    // This line layer gets style 1 by its file name, while an ordinary line layer such as
    // "rios.shp" gets style 0. Both take the chosen colour as it is passed for lines.
    EXPECT_EQ(pipe.symbol.style, 1);
    EXPECT_EQ(pipe.symbol.Color, 9u);
    EXPECT_EQ(InsertedLayerLookFor(base, maplt::LineShapes, QStringLiteral("rios.shp"), 9).symbol.style, 0);
    InsertedLayerLook area = InsertedLayerLookFor(base, maplt::PolygonShapes, QStringLiteral("areas.shp"), 5);
    EXPECT_EQ(area.symbol.style, 1);
    // For polygons the chosen colour goes to the outline, and no label field is set.
    EXPECT_EQ(area.symbol.outlineColor, 5u);
    EXPECT_TRUE(area.labelField.isEmpty());
}

TEST_F(Layers, InsertNameRefuseTwiceAndRemoveShiftingTheColours)
{
    start();
    insert(ref("PORTOS.shp"), 0x0000FF, QStringLiteral("Portos"));
    insert(ref("CONDUTO_TUBULACAO.shp"), 0x00FF00, QStringLiteral("Gasoduto"));
    insert(ref("areas.shp"), 0xFF0000, QStringLiteral("Áreas"));
    // Three inserted layers and the level's own one.
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 4);
    // The map puts the newest layer at index 0, whereas the window lists and the colours below
    // keep the order of insertion.
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Name(), QStringLiteral("areas"));
    auto pipe = Form7->MapLT1->Layers.Item(QStringLiteral("CONDUTO_TUBULACAO"));
    EXPECT_EQ(pipe->Symbol.style, 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(QStringLiteral("PORTOS"))->labelfield, QStringLiteral("Mapid"));
    EXPECT_EQ(Form28->ListBox3->Items()->toStringList(),
              (QStringList{QStringLiteral("Portos"), QStringLiteral("Gasoduto"), QStringLiteral("Áreas")}));
    EXPECT_EQ(InsertedLayerColors, (std::vector<std::uint32_t>{0x0000FF, 0x00FF00, 0xFF0000}));
    EXPECT_EQ(Form32->ListBox1->Items()->Count(), 4); // paired with the inserted layers
    EXPECT_TRUE(toolbarButton(ToolbarButton::LayerLegend)->Enabled());
    // The indicator tool is off for as long as a layer is inserted; it comes back after the last
    // removal below.
    EXPECT_FALSE(toolbarButton(ToolbarButton::Indicator)->Enabled());
    EXPECT_TRUE(Form1->FullExtentBtn->Down());

    // The same path again is refused after the colour dialog.
    prompts->ClearShown();
    prompts->AnswerFile(ref("PORTOS.shp"));
    prompts->AnswerColor(0x123456);
    SpeedButton15Click(*Form1, Form1);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Camada já existente"));
    // The refused path leaves the list at three entries, so neither the file nor the colour just
    // chosen was added.
    EXPECT_EQ(Form28->ListBox1->Items()->Count(), 3);
    // A cancelled open dialog inserts nothing.
    prompts->AnswerCancel();
    SpeedButton15Click(*Form1, Form1);
    EXPECT_EQ(Form28->ListBox1->Items()->Count(), 3);

    // Removing the middle layer keeps the others with their colours.
    SpeedButton25Click(*Form1, Form1);
    // The removal window must be open before a row is chosen in its list.
    ASSERT_TRUE(Form28->Visible());
    EXPECT_EQ(Form28->ListBox4->Items()->Strings(1), QStringLiteral("CONDUTO_TUBULACAO.shp"));
    Form28->ListBox4->SetItemIndex(1);
    Form28->Button3->Click();
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), 3);
    EXPECT_FALSE(Form7->MapLT1->Layers.Item(QStringLiteral("CONDUTO_TUBULACAO")));
    // The colours are matched to the layers by position, so the entry of the removed layer has to
    // go as well: the third colour moves from index 2 to index 1 and "Áreas" stays 0xFF0000.
    EXPECT_EQ(InsertedLayerColors, (std::vector<std::uint32_t>{0x0000FF, 0xFF0000}));
    EXPECT_EQ(Form28->ListBox3->Items()->toStringList(),
              (QStringList{QStringLiteral("Portos"), QStringLiteral("Áreas")}));
    EXPECT_EQ(Form32->ListBox1->Items()->Count(), 3);
    // This list starts with the level's own layer, so the second inserted layer is at index 2.
    EXPECT_EQ(Form32->ListBox1->Items()->Strings(2), ref("areas.shp"));

    // The legend shows the current layers only, opened twice.
    SpeedButton27Click(*Form1, Form1);
    // A second opening must not add the names again or bring back that of the removed layer.
    SpeedButton27Click(*Form1, Form1);
    ASSERT_TRUE(Form33->Visible());
    QStringList names;
    // The legend may keep hidden rows, so the loop walks all of them and takes the visible ones.
    // The name just added gives the index of its colour: with one name collected, the swatch is
    // compared with colour 0.
    for (std::size_t i = 0; i < Form33->Names.size(); ++i)
        if (Form33->Names[i]->Visible()) {
            names << Form33->Names[i]->Caption();
            EXPECT_EQ(Form33->Swatches[i]->Color(), vcl::TColor(InsertedLayerColors[names.size() - 1]));
        }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Portos"), QStringLiteral("Áreas")}));

    // Removing every layer gives the indicator back and takes the legend away.
    for (int k = 1; k >= 0; --k) {
        // Removing from the last row to the first keeps the remaining index valid.
        Form28->ListBox4->SetItemIndex(k);
        Form28->Button3->Click();
    }
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_TRUE(toolbarButton(ToolbarButton::Indicator)->Enabled());
    EXPECT_FALSE(toolbarButton(ToolbarButton::LayerLegend)->Enabled());
    // The window is closed first so that the button is tried from its normal state, now with
    // nothing left to remove.
    Form28->Close();
    SpeedButton25Click(*Form1, Form1);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Não houve seleção de camadas novas"));
}

TEST_F(Layers, AnEmptyNameIsAskedForAgain)
{
    start();
    prompts->AnswerFile(ref("PORTOS.shp"));
    prompts->AnswerColor(0x0000FF);
    int asked = 0;
    vcl::Application->ModalDriver = [&asked](vcl::TForm*) {
        ++asked;
        // The first round confirms an empty name and closes the window, the second gives a name.
        // Reaching two rounds shows that the insertion opens the window again instead of going on
        // without a name.
        Form27->Edit1->SetText(asked == 1 ? QString() : QStringLiteral("Portos"));
        Form27->Button1->Click();
        if (asked == 1) Form27->Close();
    };
    SpeedButton15Click(*Form1, Form1);
    vcl::Application->ModalDriver = nullptr;
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(messages().contains(QStringLiteral("Nomeie a camada")));
    // Only the second answer is listed; the empty one leaves no entry.
    EXPECT_EQ(Form28->ListBox3->Items()->toStringList(), QStringList{QStringLiteral("Portos")});
}

TEST_F(Layers, ChoosingTheLayerToIdentifySwitchesTheToolSets)
{
    start();
    insert(ref("PORTOS.shp"), 0x0000FF, QStringLiteral("Portos"));
    insert(ref("areas.shp"), 0x00FF00, QStringLiteral("Áreas"));
    // Set by hand, as nothing is really painted in this test.
    MapPainted = 1;
    SpeedButton26Click(*Form1, Form1);
    ASSERT_TRUE(Form32->Visible());
    // The level's own layer comes first, then the inserted ones in order of insertion, so "areas"
    // is row 2.
    EXPECT_EQ(Form32->ListBox2->Items()->toStringList(),
              (QStringList{QStringLiteral("ini_municipio.shp"), QStringLiteral("PORTOS.shp"),
                           QStringLiteral("areas.shp")}));
    // A layer without a dictionary: identify, painting and selection off.
    Form32->ListBox2->SetItemIndex(2);
    // The button makes the selected row the identify layer; selecting the row in code does not.
    Form32->Button3->Click();
    EXPECT_EQ(ThemeLayerShown, 1);
    EXPECT_EQ(ActiveLayerName, QStringLiteral("areas"));
    EXPECT_EQ(IdentifyLayerPath, ref("areas.shp"));
    // The path above is already that of the new layer, yet this flag stays 0 for a layer without a
    // dictionary. It becomes 1 for PORTOS below.
    EXPECT_EQ(IdentifyLayerChosen, 0);
    EXPECT_EQ(ListsLoaded, 1);
    // Every one of these tool sets must be off, and the number printed on failure tells which one
    // is not.
    for (ToolSet s :
         {ToolSet::Identify, ToolSet::Painting, ToolSet::Selection, ToolSet::Indicator, ToolSet::GroupItems})
        EXPECT_FALSE(ToolSetEnabled(s)) << int(s);
    // A reference layer (PORTOS) has a table of its own: identify on.
    SpeedButton26Click(*Form1, Form1);
    // Row 1 is PORTOS, as row 0 is the level's own layer.
    Form32->ListBox2->SetItemIndex(1);
    Form32->Button3->Click();
    EXPECT_TRUE(ToolSetEnabled(ToolSet::Identify));
    EXPECT_EQ(IdentifyLayerChosen, 1);
    // Removing the identify layer makes the one inserted before it (here the
    // level's own) the identify layer.
    SpeedButton25Click(*Form1, Form1);
    // The removal list leaves out the level's layer, so PORTOS is row 0 here and row 1 in the
    // identify list.
    Form28->ListBox4->SetItemIndex(0);
    Form28->Button3->Click();
    EXPECT_EQ(ThemeLayerShown, 0);
    EXPECT_EQ(ActiveLayerName, QStringLiteral("ini_municipio"));
    // The level's layer and "areas" remain.
    EXPECT_EQ(Form32->ListBox1->Items()->Count(), 2);
    // Nothing chosen.
    SpeedButton26Click(*Form1, Form1);
    // An index of -1 means that no row is selected.
    Form32->ListBox2->SetItemIndex(-1);
    Form32->Button3->Click();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Não houve seleção de camada"));
}

// The two layer-list windows, driven through their own controls: help opens
// the window's topic, back closes it, and a click on a row of the list
// makes the window's choice as its side button does.
struct LayerListCase {
    const char* name;
    // The toolbar handler that opens the window.
    void (*open)(TForm1&, vcl::TObject*);
    // A function and not a pointer, because this table is built before any test has created the
    // windows. The form is looked up when the test asks for it.
    vcl::TForm* (*window)();
    const char* list;
    // The row is 0 in the removal list, which holds inserted layers only, and 1 in the identify
    // list, where the level's own layer comes first.
    int row; // the row of the one inserted layer
    const char* helpTopic;
    // Tells after the click whether the choice took effect; it is given the path of the inserted
    // layer.
    bool (*chosen)(const QString& insertedPath);
};

void PrintTo(const LayerListCase& c, std::ostream* os) { *os << c.name; }

const LayerListCase kLayerListCases[] = {
    {"InsertedLayersRemove", SpeedButton25Click, [] { return static_cast<vcl::TForm*>(Form28); }, "ListBox4",
     0, "camexc", [](const QString&) { return Form28->ListBox1->Items()->Count() == 0; }},
    {"LayerToIdentifyChooses", SpeedButton26Click, [] { return static_cast<vcl::TForm*>(Form32); },
     "ListBox2", 1, "camide",
     [](const QString& path) { return IdentifyLayerPath == path && ThemeLayerShown == 1; }},
};

class LayerListWindow : public Layers, public ::testing::WithParamInterface<LayerListCase> {
protected:
    // Finds a control of the window under test by its component name. The result is null when
    // there is no such component or it is of another type.
    template <class T> T* control(const char* name)
    {
        return dynamic_cast<T*>(GetParam().window()->FindComponent(QString::fromLatin1(name)));
    }
};

TEST_P(LayerListWindow, HelpBackAndAClickOnTheListAsTheUserUsesThem)
{
    const LayerListCase& c = GetParam();
    start();
    insert(ref("PORTOS.shp"), 0x0000FF, QStringLiteral("Portos"));
    // The window is opened after the insertion, since without an inserted layer it has nothing to
    // list.
    c.open(*Form1, Form1);
    vcl::TForm* window = c.window();
    ASSERT_TRUE(window->Visible());
    EXPECT_EQ(window->Caption(), QStringLiteral("Camadas"));

    // Drops earlier requests so that the count below is that of the help button alone.
    help.requests.clear();
    control<vcl::TSpeedButton>("SpeedButton6")->Click();
    ASSERT_EQ(help.requests.size(), 1u);
    EXPECT_EQ(help.requests[0].topic, QString::fromLatin1(c.helpTopic));
    // Help must leave the window open; only the way back closes it.
    EXPECT_TRUE(window->Visible());
    control<vcl::TSpeedButton>("SpeedButton2")->Click();
    EXPECT_FALSE(window->Visible());

    // Opened a second time because the way back has just closed it.
    c.open(*Form1, Form1);
    ASSERT_TRUE(window->Visible());
    auto* list = control<vcl::TListBox>(c.list);
    // A wrong name or type in the case table ends the test here, before the pointer is used.
    ASSERT_TRUE(list);
    ASSERT_GT(list->Items()->Count(), c.row);
    EXPECT_EQ(list->Items()->Strings(c.row), QStringLiteral("PORTOS.shp"));
    // The row is set first because Click carries no position of its own. The same click then makes
    // the choice without the side button.
    list->SetItemIndex(c.row);
    list->Click();
    EXPECT_TRUE(c.chosen(ref("PORTOS.shp")));
}

INSTANTIATE_TEST_SUITE_P(Windows, LayerListWindow, ::testing::ValuesIn(kLayerListCases),
                         [](const ::testing::TestParamInfo<LayerListCase>& info) { return info.param.name; });

TEST(LevelRule, TableNameLevel)
{
    // The level is what follows "ini_", without the extension. Text before "ini_" is dropped too,
    // so "censo2010_ini_3550308.dbf" gives "3550308", and a name without "ini_" is kept whole.
    EXPECT_EQ(LevelOfTableName(QStringLiteral("ini_municipio.dbf")), QStringLiteral("municipio"));
    EXPECT_EQ(LevelOfTableName(QStringLiteral("censo2010_ini_3550308.dbf")), QStringLiteral("3550308"));
    EXPECT_EQ(LevelOfTableName(QStringLiteral("coordenadas30.dbf")), QStringLiteral("coordenadas30"));
}

TEST(NameFinderRules, TypingAndLabelFields)
{
    const QStringList texts = {QStringLiteral("Porto Alegre-RS"), QStringLiteral("São Paulo-SP"),
                               QStringLiteral("SAO Gabriel-RS")};
    // Case and accents do not matter: "sao" finds "São Paulo" before "SAO Gabriel".
    EXPECT_EQ(FirstRowStartingWith(texts, QStringLiteral("sao")), 1);
    // One more letter moves the match on: "São Paulo" no longer starts with the text, while "SAO
    // Gabriel" does.
    EXPECT_EQ(FirstRowStartingWith(texts, QStringLiteral("SÃO G")), 2);
    EXPECT_EQ(FirstRowStartingWith(texts, QStringLiteral("x")), -1);
    // An empty text would be the start of every row, so it is answered with -1, as a text with no
    // match is.
    EXPECT_EQ(FirstRowStartingWith(texts, QString()), -1);
    EXPECT_EQ(NameLabelField(QStringLiteral("municipio")), QStringLiteral("name1_"));
    // A seven-digit code labels by "id_", also when "U" and a year follow it. Eight digits before
    // the "U" fall back to "name1_", like a level given as a word.
    EXPECT_EQ(NameLabelField(QStringLiteral("3550308")), QStringLiteral("id_"));
    EXPECT_EQ(NameLabelField(QStringLiteral("3550308U2010")), QStringLiteral("id_"));
    EXPECT_EQ(NameLabelField(QStringLiteral("35503080U")), QStringLiteral("name1_"));
}

TEST_F(Layers, NameFinderListsTypesAndZoomsToTheChoice)
{
    start();
    SpeedButton4Click(*Form1, Form1);
    ASSERT_TRUE(Form9->Visible());
    EXPECT_EQ(NameListSource, QStringLiteral("ini_municipio.dbf"));
    // In "codNOME" order (by name).
    EXPECT_EQ(Form9->StringGrid1->Cell(0, 0), QStringLiteral("Caxias do Sul"));
    // Column 0 holds the name and column 1 the code.
    EXPECT_EQ(Form9->StringGrid1->Cell(1, 1), QStringLiteral("431490"));
    Form9->Edit1->UserEdit(QStringLiteral("po"), 2);
    EXPECT_EQ(Form9->StringGrid1->Row(), 1);
    Form9->Edit1->UserEdit(QStringLiteral("zz"), 2);
    // "zz" starts no name, so the row found for "po" stays selected.
    EXPECT_EQ(Form9->StringGrid1->Row(), 1);
}

TEST_F(Layers, NameFinderChoiceLabelsZoomsAndFlashes)
{
    start();
    // The territorial table of this level holds the map's codes.
    demo::writeTable(app.path(QStringLiteral("dtb_municipio.dbf")), {{"ID_", 'C', 7}, {"NOME", 'C', 60}},
                     {{{QStringLiteral("4314902")}, {QStringLiteral("Porto Alegre")}},
                      {{QStringLiteral("4300034")}, {QStringLiteral("Pau D'Arco")}},
                      {{QStringLiteral("4305108")}, {QStringLiteral("Caxias do Sul")}}});
    SpeedButton4Click(*Form1, Form1);
    // The table was written out of order, but the list is sorted by name: Caxias do Sul, Pau
    // D'Arco, Porto Alegre. Row 1 is therefore the name with an apostrophe.
    Form9->StringGrid1->SetRow(1);
    // The map's counter keeps running, so the flashes of this choice are measured as a difference.
    const int flashes = Form7->MapLT1->flashCount();
    Form9->Button8->Click();
    EXPECT_EQ(MapDrawState, 5);
    auto base = Form7->MapLT1->Layers.Item(BaseFileName);
    EXPECT_EQ(base->labelfield, QStringLiteral("name1_"));
    EXPECT_EQ(Form7->MapLT1->flashCount() - flashes, 5);
    ASSERT_EQ(FoundFeatures.size(), 1u);
    const maplt::Rectangle extent = Form7->MapLT1->Extent();
    EXPECT_NEAR(extent.Center().x, -53.9, 1e-6); // Pau D'Arco: found by value
    // The zoom on a single feature keeps a width of at least 4 map units; the small tolerance
    // allows for rounding.
    EXPECT_GE(extent.Width(), 4.0 - 1e-9);
    EXPECT_TRUE(Form9->Edit1->Text().isEmpty());
    // A code the map does not hold.
    Form9->StringGrid1->SetCell(1, 0, QStringLiteral("0000000"));
    // Only the code of row 0 was replaced. The search fails on that code, while the message quotes
    // the name still in column 0.
    Form9->StringGrid1->SetRow(0);
    Form9->Button8->Click();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("'") + Form9->StringGrid1->Cell(0, 0) +
                                       QStringLiteral("' is not found. Try again."));
}

TEST_F(Layers, PaintingSelectedUnitsFindsTheirFeaturesOrClearsTheSelection)
{
    start();
    // The first two codes are on the map and "999" is not.
    for (int i = 0; i < 3; ++i) {
        const QString code =
            QStringList{QStringLiteral("4314902"), QStringLiteral("4300034"), QStringLiteral("999")}[i];
        form12->StringGrid7->SetCell(0, i, QStringLiteral("item %1").arg(i));
        form12->StringGrid7->SetCell(1, i, code);
    }
    MapDrawState = 1;
    // The grid's row count is kept two above the number of filled rows, here 3 + 2 = 5.
    SelectionGridRows = 3 + 2;
    SelectionRowCount = 3;
    SpeedButton7Click(*Form1, Form1);
    EXPECT_EQ(FoundFeatures.size(), 2u);
    // All three units count as selected although only two features were found; a partial miss
    // gives no message.
    EXPECT_EQ(SelectedUnitCount, 3);
    // The sheet counts rows from 1 and the grid from 0, so grid row 1 is sheet row 2. The list box
    // holds the matching search expression, with the code in quotes.
    EXPECT_EQ(form12->F1Book1->TextRC(2, 1), QStringLiteral("4300034"));
    EXPECT_EQ(form12->ListBox1->Items()->Strings(1), QStringLiteral("ID_ = '4300034'"));
    EXPECT_TRUE(messages().isEmpty());

    // None found: the selection is cleared.
    for (int i = 0; i < 2; ++i) {
        // Draw state 2 is tried with rows in StringGrid1, where state 1 above used StringGrid7.
        // The code "1" is not on the map.
        form12->StringGrid1->SetCell(0, i, QStringLiteral("x"));
        form12->StringGrid1->SetCell(1, i, QStringLiteral("1"));
    }
    // Something to be cleared: the failed search must also empty the list of the selected-items
    // window.
    Form47->StringGrid7->SetCell(0, 0, QStringLiteral("x"));
    MapDrawState = 2;
    // Two filled rows plus two.
    SelectionGridRows = 4;
    SpeedButton7Click(*Form1, Form1);
    EXPECT_TRUE(FoundFeatures.empty());
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Arquivo não corresponde a malha digital visualizada"));
    // State 4 goes with the cleared selection: the grids and the sheet are empty and the items'
    // sheet button is off.
    EXPECT_EQ(MapDrawState, 4);
    EXPECT_EQ(SelectionTotalsDone, 1);
    EXPECT_TRUE(Form47->StringGrid7->Cell(0, 0).isEmpty());
    EXPECT_TRUE(form12->F1Book1->TextRC(1, 1).isEmpty());
    EXPECT_FALSE(toolbarButton(ToolbarButton::ItemsSheet)->Enabled());
}

TEST(SelectionSaveRules, OnlyTheFileNamesExtensionIsReplaced)
{
    // The folder has a dot as well, so the extension must be looked for in the file name only.
    // Without one, ".XLS" is added.
    EXPECT_EQ(SelectionSaveName(QStringLiteral("/home/u/dados.v2/sel.txt")),
              QStringLiteral("/home/u/dados.v2/sel.XLS"));
    EXPECT_EQ(SelectionSaveName(QStringLiteral("/home/u/dados.v2/sel")),
              QStringLiteral("/home/u/dados.v2/sel.XLS"));
    // An extension in small letters is rewritten in capitals.
    EXPECT_EQ(SelectionSaveName(QStringLiteral("C:\\a.b\\dados.xls")), QStringLiteral("C:\\a.b\\dados.XLS"));
    EXPECT_TRUE(HasOtherExtensionThanXls(QStringLiteral("/d.v2/dados.txt")));
    // The comparison ignores case, and a name without an extension does not count as having
    // another one, so neither brings up the extension message.
    EXPECT_FALSE(HasOtherExtensionThanXls(QStringLiteral("/d.v2/dados.Xls")));
    EXPECT_FALSE(HasOtherExtensionThanXls(QStringLiteral("/d.v2/dados")));
}

TEST_F(Layers, SelectedItemsDeletePaintAndSave)
{
    start();
    for (int i = 0; i < 3; ++i) {
        Form47->StringGrid7->SetCell(0, i, QStringLiteral("item %1").arg(i));
        Form47->StringGrid7->SetCell(1, i, QStringLiteral("43%1").arg(i));
    }
    // The grid is filled by hand, so the count that goes with it has to be set too.
    SelectedItemCount = 3;
    Form47->Show();
    Form47->StringGrid7->SetRow(0);
    Form47->Button3->Click();
    EXPECT_EQ(SelectedItemCount, 2);
    // The rows below the deleted one move up: codes 430, 431, 432 become 431, 432.
    EXPECT_EQ(Form47->StringGrid7->Cell(0, 0), QStringLiteral("item 1"));
    EXPECT_EQ(Form47->StringGrid7->Cell(1, 1), QStringLiteral("432"));
    // The row left over at the end is emptied, so the last item is not listed twice.
    EXPECT_TRUE(Form47->StringGrid7->Cell(0, 2).isEmpty());
    // Row 5 is past the two remaining items, so there is nothing to delete.
    Form47->StringGrid7->SetRow(5);
    Form47->Button3->Click();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Não houve seleção de ítem geográfico"));

    // Saved under the XLS name, the extension message told; Excel reads it back.
    QDir().mkpath(app.path(QStringLiteral("dados.v2")));
    // The answer ends in ".txt" inside a folder with a dot, so the saved path must change the
    // file's extension and leave the folder alone.
    prompts->AnswerFile(app.path(QStringLiteral("dados.v2/sel.txt")));
    Form47->SpeedButton4->Click();
    const QString saved = app.path(QStringLiteral("dados.v2/sel.XLS"));
    EXPECT_TRUE(messages().contains(QStringLiteral("O sistema só grava dados com extensão XLS")));
    EXPECT_TRUE(messages().contains(QStringLiteral("Gravação Concluída. Arquivo:  ") + saved));
    ASSERT_TRUE(QFile::exists(saved));
    // The file is read back by a separate Perl module, so the check does not rest on the program's
    // own reader. It needs perl with Spreadsheet::ParseExcel installed.
    QProcess perl;
    perl.start(QStringLiteral("perl"),
               {QStringLiteral("-MSpreadsheet::ParseExcel"), QStringLiteral("-e"),
                QStringLiteral("my $b = Spreadsheet::ParseExcel->new->parse($ARGV[0]) or die;"
                               "my $s = ($b->worksheets)[0];"
                               "for my $r (0..1) { print $s->get_cell($r, 0)->value, \"\\n\" }"),
                saved});
    ASSERT_TRUE(perl.waitForFinished(20000));
    // The first column holds the codes of the two items that were left after the deletion.
    EXPECT_EQ(QString::fromUtf8(perl.readAllStandardOutput()), QStringLiteral("431\n432\n"));

    // Paint: the rows go to the selection sheet's grid and on to its painter
    // and the map marker, which finds neither code on this map and clears the
    // selection; the window closes with the identify tool down.
    Form47->SpeedButton1->Click();
    // Two items plus two, the same count that the painting of selected units works with.
    EXPECT_EQ(SelectionGridRows, 4);
    EXPECT_EQ(MapDrawState, 4);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Arquivo não corresponde a malha digital visualizada"));
    EXPECT_TRUE(form12->StringGrid7->Cell(1, 1).isEmpty());
    EXPECT_FALSE(Form47->Visible());
    EXPECT_TRUE(Form1->IdentifyBtn->Down());
}

} // namespace
} // namespace census::test
