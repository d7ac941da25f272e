// Choosing a variable: each refusal with its own message and nothing
// changed; a paint in the scheme in force with the value sheet filled; the
// colour schemes; and the whole road on the demo data.
#include "thematic_fixture.h"
#include "window_fixture.h"

#include "thematic/ColourSchemes.h"
#include "shell/tabela.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "layers/Unit28.h"
#include "shell/Unit7.h"
#include "start/tela1.h"
#include "common/FolderState.h"
#include "common/SessionState.h"
#include "panels/Unit18.h"
#include "panels/Unit29.h"
#include "shell/faixas.h"
#include "variables/procura.h"

#include <vcl/menus.h>
#include <win/text.h>

#include <QFile>

#include <functional>

namespace census::test {
namespace {

// Fixture with a small municipal base of 12 units and a five-row dictionary, so that each refusal
// and each paint has a known row and known numbers. The tests mostly act through choose(), then
// read the program's global state, the map's layer and the value sheet.
class SelectVariable : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        useMunicipalTestBase();
        std::vector<Unit> units;
        // Codes run from 4311010 to 4311021 with the values 1 to 12 in the same order. The class
        // counts and sheet rows expected further down are worked out from this.
        for (int i = 0; i < 12; ++i)
            units.push_back(
                {QStringLiteral("43110%1").arg(i + 10), QStringLiteral("M%1").arg(i), double(i + 1)});
        writeNumericTable(app.root, QStringLiteral("teste_municipio"), units);
        // The order of these lines is the row order in the variable grid, and the tests pick rows
        // by number. Latitude and longitude point at field 1, which exists and can be painted, so
        // their refusal has to come from the name. Row 3 points at field 4, which the table does
        // not have.
        writeLines(app.path(QStringLiteral("teste_municipio.txt")),
                   {dictionaryLine(QStringLiteral("População residente   (pessoas)"),
                                   QStringLiteral("pessoas"), '1', 1),
                    dictionaryLine(QStringLiteral("Nome do prefeito"), QStringLiteral("texto"), '1', 2, 's'),
                    dictionaryLine(QStringLiteral("Latitude do distrito sede do município"),
                                   QStringLiteral("graus"), '1', 1),
                    dictionaryLine(QStringLiteral("Área plantada"), QStringLiteral("ha"), '1', 4),
                    dictionaryLine(QStringLiteral("Longitude do distrito sede do município"),
                                   QStringLiteral("graus"), '1', 1)});
        writeLines(app.path(QStringLiteral("teste_municipio.fonte.txt")), {QStringLiteral("2Nota")});
        // Activating the window loads the dictionary into the grid, so the files must be written
        // before it.
        rea->FormActivate(rea);
        ASSERT_TRUE(messages().isEmpty());
    }
    // Goes through the three steps of a user's choice: select the row, click it, press the select
    // button. The click matters, because the button relies on what it leaves in the window, such
    // as the text of Edit3.
    void choose(int row)
    {
        rea->StringGrid4->SetRow(row);
        rea->StringGrid4Click(rea->StringGrid4);
        rea->SpeedButton4Click(rea);
    }
};

TEST_F(SelectVariable, RefusalsChangeNothing)
{
    struct Case {
        const char* what;
        int row;
        const char* message; // "" for none
        // Goes into ListsLoaded before the attempt; 1 makes the program refuse even row 0, which
        // is otherwise paintable.
        int listsLoaded;
    };
    const Case cases[] = {
        {"type s", 1, "Cartograma Impossível", 0},
        {"latitude", 2, "Cartograma Impossível", 0},
        {"longitude", 4, "Cartograma Impossível", 0},
        {"a field the table lacks", 3, "Variável não encontrada na tabela teste_municipio.dbf", 0},
        {"another layer identified", 0, "A camada principal não contem arquivo de dados", 1},
        {"an empty row", 7, "", 0}};
    for (const Case& c : cases) {
        prompts->ClearShown();
        ListsLoaded = c.listsLoaded;
        // This and the next two lines plant values that a paint would replace: it empties the list
        // and sets v01 and source 3. Any of them changing shows that a refusal came too late.
        Form28->ListBox1->Items()->setStringList({QStringLiteral("rios.shp")});
        CurrentVariable = QStringLiteral("v09");
        VariableSource = 2;
        const int layers = Form7->MapLT1->Layers.Count();
        rea->StringGrid4->SetRow(c.row);
        rea->Edit3->SetText(QStringLiteral("x")); // a row was clicked before
        rea->SpeedButton4Click(rea);
        // An empty message text means that no message at all is expected, not a blank one.
        const QStringList expected = *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{};
        EXPECT_EQ(messages(), expected) << c.what;
        EXPECT_EQ(Form28->ListBox1->Items()->Count(), 1) << c.what;
        EXPECT_EQ(CurrentVariable, QStringLiteral("v09")) << c.what;
        EXPECT_EQ(VariableSource, 2) << c.what;
        EXPECT_EQ(Form7->MapLT1->Layers.Count(), layers) << c.what;
        EXPECT_EQ(MapPainted, 0) << c.what;
        // The wait cursor must be undone on the early ways out as well.
        EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault) << c.what;
    }
    // Empty user ranges are refused before anything changes too.
    ListsLoaded = 0;
    prompts->ClearShown();
    // Two user classes are switched on with their bounds left blank; row 0 would paint without
    // them.
    UserRangesOn = 1;
    ClassCount = 2;
    choose(0);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("valor de faixa incorreto ou em branco")});
    EXPECT_EQ(Form28->ListBox1->Items()->Count(), 1);
    EXPECT_EQ(MapPainted, 0);
}

TEST_F(SelectVariable, PaintsAndFillsTheValueSheet)
{
    // Planted so that the emptying of the list by a successful paint can be seen.
    Form28->ListBox1->Items()->setStringList({QStringLiteral("rios.shp")});
    choose(0);
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(MapPainted, 1);
    EXPECT_EQ(CurrentVariable, QStringLiteral("v01"));
    EXPECT_EQ(VariableSource, 3);
    EXPECT_EQ(VariableFieldNumber, 1);
    EXPECT_EQ(HintGridRow, 0);
    EXPECT_EQ(Form28->ListBox1->Items()->Count(), 0);
    EXPECT_EQ(Form3->Edit16->Text(), QStringLiteral("População residente")); // cut before three blanks
    for (vcl::TPanel* title : {Form7->Panel9, Form10->Panel3})
        EXPECT_TRUE(title->Caption().startsWith(QStringLiteral(" em pessoas")));
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_TRUE(Form7->MapLT1->Layers.Item(0)->Renderer);
    for (int i = 0; i < 12; ++i) {
        // The sheet counts rows and columns from 1: the first unit, i = 0, stands in row 1 with
        // code 4311010 and value 1.
        EXPECT_EQ(rea->F1Book1->TextRC(i + 1, 1), QStringLiteral("43110%1").arg(i + 10));
        EXPECT_EQ(rea->F1Book1->TextRC(i + 1, 2), QString::number(i + 1));
    }

    // One class: the value sheet is rewritten with the painted items only.
    ClassCount = 1;
    UserRangesOn = 1;
    KeepRangeEntries = true;
    Form18->Show();
    Form18->Edit1->SetText(QStringLiteral("3"));
    Form18->Edit2->SetText(QStringLiteral("4"));
    choose(0);
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    // The class from 3 to 4 holds two units, and they move up to rows 1 and 2. Row 3 was filled by
    // the first paint, so finding it empty proves that the old rows were cleared.
    EXPECT_EQ(rea->F1Book1->TextRC(1, 2), QStringLiteral("3"));
    EXPECT_EQ(rea->F1Book1->TextRC(2, 2), QStringLiteral("4"));
    EXPECT_TRUE(rea->F1Book1->TextRC(3, 1).isEmpty());
}

// Another program cuts the table short after a paint: the next paint, the
// sheet of the units (by its button and its menu item) and a paint after
// them all say the table is damaged, in the paint's words, and no sheet of
// headings without rows opens.
TEST_F(SelectVariable, ATableAnotherProgramCutShortIsSaidByThePaintsAndTheUnitsSheet)
{
    choose(0);
    ASSERT_EQ(MapPainted, 1) << messages().join(QLatin1Char('\n')).toStdString();
    QFile table(app.path(QStringLiteral("teste_municipio.dbf")));
    // Cuts the file without touching its header, which still announces all 12 records.
    ASSERT_TRUE(table.resize(table.size() / 2));
    prompts->ClearShown();
    choose(0);
    ASSERT_EQ(messages().size(), 1);
    // Taken from the paint and used as the yardstick below, so the other ways in must report the
    // damage in exactly these words.
    const QString damaged = messages().front();
    EXPECT_TRUE(damaged.contains(QStringLiteral("teste_municipio.dbf"))) << damaged.toStdString();
    EXPECT_TRUE(damaged.contains(QStringLiteral("damaged"))) << damaged.toStdString();
    // The paint comes last, to show that the two failed attempts at the sheet leave its own report
    // unchanged.
    const std::function<void()> doors[] = {
        [] { Form1->SpeedButton16Click(Form1); },
        [] { Form1->Mostratabelademunicpios1Click(Form1); },
        [this] { choose(0); },
    };
    for (const auto& door : doors) {
        prompts->ClearShown();
        door();
        EXPECT_EQ(messages(), QStringList{damaged});
        EXPECT_FALSE(Form4->Visible());
        EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
    }
}

TEST_F(SelectVariable, ColourSchemesAreStoredAndPainted)
{
    choose(0);
    struct Case {
        void (*handler)(TForm1& form, vcl::TObject* Sender);
        int outline, diverging;
        std::uint32_t start, end;
    };
    // The order matters. The diverging schemes do not set a ramp, so the second and third rows
    // expect the colours stored by the first one.
    const Case cases[] = {{comcontorno3Click, 1, 0, 0x80FF80, 0x004000},
                          {semcontorno11Click, 0, 2, 0x80FF80, 0x004000}, // keeps the ramp
                          {comcontorno9Click, 1, 1, 0x80FF80, 0x004000},
                          {semcontorno2Click, 0, 0, 0x80FFFF, 0x4B4B98},
                          {comcontorno4Click, 1, 0, 0xE3E3FF, 0x0000D2},
                          {semcontorno1Click, 0, 0, 0xFFFF00, 0x800000}};
    for (const Case& c : cases) {
        c.handler(*Form1, Form1);
        EXPECT_EQ(OutlineOn, c.outline);
        EXPECT_EQ(DivergingScheme, c.diverging);
        EXPECT_EQ(RampStartColor, c.start);
        EXPECT_EQ(RampEndColor, c.end);
        ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
        auto r = Form7->MapLT1->Layers.Item(0)->Renderer;
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Symbol(0).Outline, c.outline == 1);
        // With a plain ramp the first class takes the start colour. A diverging scheme has a first
        // colour of its own, whatever ramp is still stored.
        EXPECT_EQ(r->Symbol(0).Color, c.diverging == 0 ? c.start : c.diverging == 1 ? 0x1C19D7u : 0xB67B2Cu);
    }
    EXPECT_TRUE(messages().isEmpty());
    // The select command repaints in the scheme in force.
    comcontorno9Click(*Form1, Form1);
    choose(0);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Renderer->Symbol(0).Color, 0x1C19D7u);

    // Empty ranges: told, and the scheme and the map stay.
    const auto layer = Form7->MapLT1->Layers.Item(0);
    UserRangesOn = 1;
    ClassCount = 1;
    Form18->Edit1->SetText(QString());
    comcontorno2Click(*Form1, Form1);
    EXPECT_EQ(messages().last(), QStringLiteral("Valor da primeira faixa incorreto"));
    // Still the scheme of the last accepted command, comcontorno9Click.
    EXPECT_EQ(DivergingScheme, 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0), layer);

    // The colour pop-up runs the same schemes: "Verde", "com contorno".
    auto* popup = dynamic_cast<vcl::TPopupMenu*>(Form1->FindComponent(QStringLiteral("PopupMenu1")));
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->Items()->Count(), 6);
    // With user ranges still on, the blank first bound would refuse this command too.
    UserRangesOn = 0;
    popup->Items()->Items(2)->Items(0)->Click();
    EXPECT_EQ(RampStartColor, 0x80FF80u);
    EXPECT_EQ(OutlineOn, 1);
    EXPECT_EQ(DivergingScheme, 0);
}

TEST_F(SelectVariable, CategorizedVariablesGoToTheCategoryPainter)
{
    writeLines(app.path(QStringLiteral("teste_municipio.txt")),
               {dictionaryLine(QStringLiteral("Faixa de população"), QStringLiteral("classe"), '1', 1, 'c')});
    // The file name is the table's name plus the field number, here 1. The values 1 and 2 get a
    // category, and the units with 3 to 12 have none.
    writeLines(app.path(QStringLiteral("teste_municipio_1.txt")),
               {QStringLiteral("001 - Pequeno"), QStringLiteral("002 - Médio")});
    // The dictionary was replaced after SetUp had loaded it, so the window has to read it again.
    rea->SpeedButton2Click(rea);
    choose(0);
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(VariableTypeFlag, QStringLiteral("c"));
    EXPECT_EQ(CategoryColors.size(), 2u);
    EXPECT_EQ(Form29->Rows.size(), 3u); // two categories and the items without information
    // The sheet shows the category's name where a numeric variable shows its value: the first unit
    // has value 1.
    EXPECT_EQ(rea->F1Book1->TextRC(1, 2), QStringLiteral("Pequeno"));
    // A colour scheme repaints it as categories as well.
    semcontorno9Click(*Form1, Form1);
    EXPECT_EQ(CategoryColors[0], 0xDFDF00u);
}

TEST_F(SelectVariable, PendingBoundsAreConfirmedFirst)
{
    // Two user classes; the first upper bound typed but not confirmed.
    ClassCount = 2;
    UserRangesOn = 1;
    VariableDecimals = 1;
    KeepRangeEntries = true;
    Form18->Show();
    Form18->Edit1->SetText(QStringLiteral("1"));
    // A visible Edit2 with text in it is a bound typed but not yet confirmed.
    Form18->Edit2->SetVisible(true);
    Form18->Edit2->SetText(QStringLiteral("6"));
    choose(0);
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    // The command confirms the bound itself: 6 closes the first class and the second begins at 7.
    // The values 1 to 12 then split into six and six.
    EXPECT_EQ(Form18->Panel2->Caption(), QStringLiteral("6"));
    EXPECT_EQ(Form18->Panel3->Caption(), QStringLiteral("7"));
    EXPECT_EQ(MapPainted, 1);
    EXPECT_EQ(Form10->Label22->Caption(), QStringLiteral("(6)")); // 1 .. 6
    EXPECT_EQ(Form10->Label23->Caption(), QStringLiteral("(6)")); // 7 .. 12
    // A refused first bound stops the command before anything changes.
    MapPainted = 0;
    // Puts the first bound back into its unconfirmed state. The new value 0 lies below the class's
    // lower bound of 1 and is refused.
    Form18->Panel2->SetVisible(false);
    Form18->Edit2->SetVisible(true);
    Form18->Edit2->SetText(QStringLiteral("0"));
    Form28->ListBox1->Items()->setStringList({QStringLiteral("rios.shp")});
    choose(0);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Valor da primeira faixa incorreto")});
    EXPECT_EQ(FirstRangeRefused, 1);
    EXPECT_EQ(MapPainted, 0);
    EXPECT_EQ(Form28->ListBox1->Items()->Count(), 1);
}

TEST_F(SelectVariable, AChoiceFromElsewhereSelectsItsRow)
{
    // The choice comes from the source and field number set here, not from the grid. Row 3 is
    // selected on purpose and must give way to row 0. Rows 2 and 4 also use field 1, but their
    // unit is not pessoas. The button is called directly, since choose() would click a row.
    VariableSource = 5;
    VariableFieldNumber = 1;
    rea->Edit3->SetText(QStringLiteral("pessoas"));
    rea->StringGrid4->SetRow(3);
    rea->SpeedButton4Click(rea);
    EXPECT_EQ(rea->StringGrid4->Row(), 0);
    EXPECT_EQ(CurrentVariable, QStringLiteral("v01"));
    EXPECT_EQ(MapPainted, 1);
}

#ifdef DEMO_DATA_PROGRAM
// The main road on the generated demo data: start, pick the first variable
// in the variable window, get a painted map and a filled value sheet.
TEST(SelectVariableOnDemoData, PicksAVariableAndPaintsIt)
{
    DemoProgram demo(DEMO_DATA_PROGRAM);
    ASSERT_TRUE(demo.started);
    vcl::TScriptedPrompts* prompts = demo.prompts;
    Form22->Panel1Click(Form22);
    rea->Show();
    rea->SpeedButton2Click(rea);
    ASSERT_FALSE(rea->StringGrid4->Cell(0, 0).trimmed().isEmpty());
    rea->StringGrid4->SetRow(0);
    rea->StringGrid4Click(rea->StringGrid4);
    rea->StringGrid4->OnDblClick(rea->StringGrid4);
    EXPECT_EQ(prompts->Texts(), QStringList{});
    EXPECT_EQ(MapPainted, 1);
    const int rows = PaintedRowCount.toInt();
    EXPECT_GT(rows, 5000);
    EXPECT_FALSE(rea->F1Book1->TextRC(1, 1).isEmpty());
    // The last painted row must be filled too, so the reported count and the sheet agree.
    EXPECT_FALSE(rea->F1Book1->TextRC(rows, 2).isEmpty());
    auto layer = Form7->MapLT1->Layers.Item(BaseFileName);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(layer->Renderer);
    // The drawn map shows each item in its class's colour: checked at the
    // centre of the items large enough on screen to hold their centre.
    maplt::TMapLT* map = Form7->MapLT1;
    // The image is taken after the extent is set, and the pixel positions below depend on the same
    // extent.
    map->SetExtent(map->FullExtent());
    const QImage image = map->Image();
    const int field = layer->FieldIndex(layer->Renderer->Field);
    ASSERT_GE(field, 0);
    int checked = 0;
    // Steps by 37 to spread the sample over the whole layer, and stops after 40 checked items to
    // keep the test short.
    for (int i = 0; i < layer->FeatureCount() && checked < 40; i += 37) {
        const maplt::Feature f = layer->FeatureAt(i);
        const maplt::Point centre = f.Extent().Center();
        // Measured in pixels: in an item narrower or lower than 8, the centre could fall on an
        // outline or a neighbour.
        if (map->FromMapDistance(f.Extent().Width()) < 8 || map->FromMapDistance(f.Extent().Height()) < 8)
            continue;
        // The centre of the bounding box can lie outside a curved shape or inside another item, so
        // the item is used only if a lookup at that point returns it.
        if (layer->IdentifyFeature(centre, 0).index() != i) continue;
        double value = 0;
        win::TryStrToFloat(layer->Value(i, field), value);
        const QPoint p = map->FromMapPoint(centre).toPoint();
        // The expected colour is worked out from the item's own value through the renderer's
        // classes, then compared with the pixel actually drawn.
        const maplt::TColor expected = layer->Renderer->Symbol(layer->Renderer->SymbolIndexFor(value)).Color;
        EXPECT_EQ(maplt::fromQColor(image.pixelColor(p)), expected) << i;
        ++checked;
    }
    // Guards against a loop that skipped nearly everything and so proved nothing.
    EXPECT_GT(checked, 10);
}
#endif

} // namespace
} // namespace census::test
