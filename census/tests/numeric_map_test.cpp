// The numeric painter on small tables: statistics, special rows, limits,
// counts, limit texts, the items sheet, the renderer and the drawn map; a
// paint that fails leaves the previous map.
#include "thematic_fixture.h"
#include "window_fixture.h"

#include "shell/tabela.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "shell/Unit7.h"
#include "common/tela1Globals.h"
#include "common/ClassLimits.h"
#include "thematic/Unit14.h"
#include "thematic/Unit18.h"
#include "shell/faixas.h"

#include <maplt/layer.h>

namespace census::test {
namespace {

class NumericMap : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        AppDir = app.root;
        DataDir = app.root;
        SetBaseNames(QStringLiteral("teste_municipio"));
        CurrentVariable = QStringLiteral("v01");
        VariableSource = 3;
        VariableFieldNumber = 1;
        Form1->ListBox8->Items()->setStringList({QStringLiteral("99999999999999  NÃO DISPONÍVEL"),
                                                 QStringLiteral("99999999999998  NÃO INFORMADO")});
    }
    void paint(const std::vector<Unit>& units, int decimals)
    {
        writeNumericTable(app.root, QStringLiteral("teste_municipio"), units, 0);
        VariableDecimals = decimals;
        repaint();
    }
    // As the callers do: the layers go, then the painter runs.
    void repaint()
    {
        Form7->MapLT1->Layers.Clear();
        Form1->RenderBtnClick(Form1);
    }
    std::shared_ptr<maplt::ClassBreaksRenderer> renderer() const
    {
        auto layer = Form7->MapLT1->Layers.Item(BaseFileName);
        return layer ? layer->Renderer : nullptr;
    }
    QString sheet(int row, int col) const { return Form4->F1Book1->TextRC(row, col); }

    // Twelve units in hundredths, two code values and one "0000" code.
    static std::vector<Unit> twelve()
    {
        return {{"4311001", "Um", 100},
                {"4311002", "Dois", 250},
                {"4311003", "Três", 314},
                {"4311004", "Quatro", 500},
                {"4311005", "Cinco", 720},
                {"4311006", "Seis", 1000},
                {"4311007", "Sete", 1234},
                {"4311008", "Oito", 1500},
                {"4311009", "Nove", 2000},
                {"4300000", "Estado", 2500},
                {"4311011", "Onze", 99999999999999.0},
                {"4311012", "Doze", 99999999999998.0}};
    }
};

TEST_F(NumericMap, TwelveUnitsInHundredths)
{
    paint(twelve(), 0);
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(MapPainted, 1);
    EXPECT_EQ(MapDrawState, 2);
    // Statistics: the codes are left out, the "0000" unit is not.
    EXPECT_EQ(UnitCount, 10);
    EXPECT_EQ(Form14->Panel1->Caption(), QStringLiteral("1"));
    EXPECT_EQ(Form14->Panel2->Caption(), QStringLiteral("25"));
    EXPECT_EQ(Form14->Panel3->Caption(), QStringLiteral("10,11"));
    EXPECT_EQ(Form14->Panel4->Caption(), QStringLiteral("6,24"));
    EXPECT_EQ(Form14->Panel5->Caption(), QStringLiteral("61,75"));
    // Every row, ascending.
    EXPECT_EQ(PaintedRowCount.toInt(), 12);
    EXPECT_EQ(SortedValueTexts->list(),
              (QStringList{"100", "250", "314", "500", "720", "1000", "1234", "1500", "2000", "2500",
                           "99999999999998", "99999999999999"}));
    EXPECT_EQ(SpecialRowsPresent, 1);
    EXPECT_EQ(SpecialRowCount, 3);
    // Limits at positions 2, 4, 6 and 8 of the ten counted units, then the
    // range of the code values.
    const double breaks[] = {0, 314, 720, 1234, 2000, kSpecialLow, kSpecialHigh};
    for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(ClassBreaks[k], breaks[k]) << k;
    const double counts[] = {0, 314, 720, 1234, 2000, 2200};
    for (int k = 1; k <= 5; ++k) EXPECT_DOUBLE_EQ(CountLimits[k], counts[k]) << k;
    // Legend counts.
    for (int l = 22; l <= 27; ++l) {
        EXPECT_EQ(Form10->CountLabel(l)->Caption(), QStringLiteral("(2)")) << l;
        EXPECT_TRUE(Form10->CountLabel(l)->Visible()) << l;
    }
    // Limit texts, with the comma.
    const char* limits[] = {"1,00", "3,13", "3,14", "7,19", "7,20", "12,33", "12,34", "19,99", "20,00"};
    for (int n = 7; n <= 15; ++n)
        EXPECT_EQ(Form3->LimitEdit(n)->Text(), QString::fromLatin1(limits[n - 7])) << n;
    EXPECT_EQ(Form18->Edit1->Text(), QStringLiteral("1,00"));
    // Items sheet from row 9; code values show their description.
    EXPECT_EQ(sheet(9, 1), QStringLiteral("4311001"));
    EXPECT_EQ(sheet(9, 2), QStringLiteral("Um"));
    EXPECT_EQ(sheet(9, 3), QStringLiteral("1,00"));
    EXPECT_EQ(sheet(15, 3), QStringLiteral("12,34"));
    EXPECT_EQ(sheet(19, 3), QStringLiteral("NÃO INFORMADO"));
    EXPECT_EQ(sheet(20, 3), QStringLiteral("NÃO DISPONÍVEL"));
    EXPECT_EQ(SheetRowCount, 12);
    // The renderer: the variable's field, the limits, the special range.
    auto r = renderer();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Field, QStringLiteral("V01"));
    ASSERT_EQ(r->BreakCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(r->Break(i), breaks[i + 1]) << i;
    EXPECT_EQ(r->Symbol(5).Color, 0xFFFFFFu);
    EXPECT_EQ(Form3->Panel1->Color(), RampStartColor);
    EXPECT_EQ(Form3->Panel6->Color(), RampEndColor);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

TEST_F(NumericMap, OneUserClassCountsAndListsOnlyItsUnits)
{
    Form1->Memo2->Lines()->setStringList({QStringLiteral("Fonte: teste")});
    ClassCount = 1;
    UserRangesOn = 1;
    Form18->Edit1->SetText(QStringLiteral("10"));
    Form18->Edit2->SetText(QStringLiteral("20"));
    paint({{"4311001", "A", 5}, {"4311002", "B", 15}, {"4311003", "C", 25}}, 1);
    EXPECT_EQ(sheet(9, 1), QStringLiteral("4311002"));
    EXPECT_EQ(sheet(9, 3), QStringLiteral("15"));
    EXPECT_EQ(SheetRowCount, 1);
    EXPECT_EQ(sheet(11, 1), QStringLiteral("Fonte: teste")); // one empty row after the data
    EXPECT_EQ(Form10->Label22->Caption(), QStringLiteral("(1)"));
    EXPECT_EQ(Form10->Label27->Caption(), QStringLiteral("(2)"));
    EXPECT_TRUE(Form10->Label27->Visible());
    EXPECT_DOUBLE_EQ(ClassBreaks[1], 10);
    EXPECT_DOUBLE_EQ(ClassBreaks[2], 21);
    EXPECT_EQ(Form3->Edit7->Text(), QStringLiteral("10"));
    EXPECT_EQ(Form3->Edit8->Text(), QStringLiteral("20"));
    auto r = renderer();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->BreakCount(), 3);
    EXPECT_EQ(r->Symbol(1).Color, RampEndColor);
    EXPECT_EQ(r->SymbolIndexFor(15), 1);
    EXPECT_EQ(r->Symbol(r->SymbolIndexFor(25)).Color, 0xFFFFFFu);
    EXPECT_EQ(r->Symbol(r->SymbolIndexFor(5)).Color, 0xFFFFFFu);
}

TEST_F(NumericMap, FewUnitsAndNegativesGiveZeroFirstLimits)
{
    // Three whole-number units: three classes; the first text is "0" with
    // fewer than nine units.
    paint({{"4311001", "A", -7}, {"4311002", "B", 12}, {"4311003", "C", 30}}, 1);
    EXPECT_EQ(ClassCount, 3);
    EXPECT_EQ(Form3->Edit7->Text(), QStringLiteral("0"));
    EXPECT_EQ(Form18->Edit1->Text(), QStringLiteral("0"));
    EXPECT_EQ(sheet(9, 3), QStringLiteral("-7")); // a negative value shows its own text
    // Hundredths show the zero with the comma.
    ClassCount = 5;
    paint({{"4311001", "A", -700}, {"4311002", "B", 1200}}, 0);
    EXPECT_EQ(Form3->Edit7->Text(), QStringLiteral("0,00"));
}

TEST_F(NumericMap, FailingPaintLeavesThePreviousMapAndTellsOnce)
{
    paint(twelve(), 0);
    ASSERT_TRUE(messages().isEmpty());
    const auto breaks = ClassBreaks;
    const QString mean = Form14->Panel3->Caption();

    struct Case {
        const char* what;
        QString variable;
        int fieldNumber;
    };
    const Case cases[] = {{"a field the table lacks", QStringLiteral("v09"), 1},
                          {"a field name that is not a name", QStringLiteral("v01) from x;--"), 1},
                          {"a dictionary number past the table's fields", QStringLiteral("v01"), 7}};
    for (const Case& c : cases) {
        prompts->ClearShown();
        MapPainted = 0; // as after a reset
        CurrentVariable = c.variable;
        VariableFieldNumber = c.fieldNumber;
        vcl::Screen->SetCursor(vcl::crHourGlass);
        repaint();
        EXPECT_EQ(messages().size(), 1) << c.what;
        EXPECT_EQ(MapPainted, 0) << c.what;
        EXPECT_EQ(ClassBreaks, breaks) << c.what;
        EXPECT_EQ(SortedValueTexts->Count(), 12) << c.what;
        // The painter's own layer is gone again; what the caller left stays.
        EXPECT_EQ(Form7->MapLT1->Layers.Count(), 0) << c.what;
        EXPECT_EQ(Form14->Panel3->Caption(), mean) << c.what;
        EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault) << c.what;
    }
}

TEST_F(NumericMap, DrawnMapShowsEachClassInItsColour)
{
    paint(twelve(), 0);
    maplt::TMapLT* map = Form7->MapLT1;
    map->SetExtent(map->FullExtent());
    const QImage image = map->Image();
    auto r = renderer();
    ASSERT_TRUE(r);
    const int expectedSymbol[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    for (int i = 0; i < 12; ++i) {
        const Centre c = unitCentre(i);
        const QPointF p = map->FromMapPoint({c.x, c.y});
        const maplt::TColor drawn = maplt::fromQColor(image.pixelColor(p.toPoint()));
        EXPECT_EQ(drawn, r->Symbol(expectedSymbol[i]).Color) << i;
    }
}

} // namespace
} // namespace census::test
