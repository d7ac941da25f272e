// The numeric painter on small tables: statistics, special rows, limits,
// counts, limit texts, the items sheet, the renderer and the drawn map; a
// paint that fails leaves the previous map; the results of a paint of 600
// units held against their recorded digests.
#include "thematic_fixture.h"
#include "window_fixture.h"

#include "shell/tabela.h"
#include "shell/StarterMap.h"
#include "thematic/NumericPainter.h"
#include "shell/Unit10.h"
#include "shell/Unit7.h"
#include "common/FolderState.h"
#include "common/SessionState.h"
#include "common/ClassLimits.h"
#include "panels/Unit14.h"
#include "panels/Unit18.h"
#include "shell/faixas.h"

#include <f1book/tf1book.h>
#include <maplt/layer.h>
#include <maplt/map.h>

#include <QCryptographicHash>

#include <array>
#include <cstring>
#include <utility>

namespace census::test {
namespace {

class NumericMap : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        useMunicipalTestBase();
        chooseFirstTestVariable();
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
        RenderBtnClick(*Form1, Form1);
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

// A class count the painter adjusts to the number of units (three or five
// units) paints as that count asked directly: the renderer's breaks and
// colours, and the legend's swatches, follow the one count in force.
TEST_F(NumericMap, AnAdjustedClassCountPaintsAsTheCountAskedDirectly)
{
    struct Case {
        const char* what;
        int asked;
        std::vector<Unit> units;
    };
    const Case cases[] = {
        {"five asked, three units", 5, {{"4311001", "A", 3}, {"4311002", "B", 12}, {"4311003", "C", 30}}},
        {"three asked, five units",
         3,
         {{"4311001", "A", 3},
          {"4311002", "B", 12},
          {"4311003", "C", 30},
          {"4311004", "D", 41},
          {"4311005", "E", 57}}},
    };
    for (const Case& c : cases) {
        const int units = int(c.units.size());
        ClassCount = units;
        paint(c.units, 1);
        ASSERT_TRUE(messages().isEmpty()) << c.what;
        ASSERT_TRUE(renderer()) << c.what;
        const maplt::ClassBreaksRenderer direct = *renderer();
        const auto swatches = [] {
            return std::array<vcl::TColor, 5>{Form3->Panel1->Color(), Form3->Panel2->Color(),
                                              Form3->Panel4->Color(), Form3->Panel5->Color(),
                                              Form3->Panel6->Color()};
        };
        const auto directSwatches = swatches();

        ClassCount = c.asked;
        paint(c.units, 1);
        ASSERT_TRUE(messages().isEmpty()) << c.what;
        EXPECT_EQ(ClassCount, units) << c.what;
        auto r = renderer();
        ASSERT_TRUE(r) << c.what;
        ASSERT_EQ(r->BreakCount(), direct.BreakCount()) << c.what;
        for (int i = 0; i <= r->BreakCount(); ++i)
            EXPECT_EQ(r->Symbol(i).Color, direct.Symbol(i).Color) << c.what << ", symbol " << i;
        for (const Unit& u : c.units)
            EXPECT_EQ(r->SymbolIndexFor(u.value), direct.SymbolIndexFor(u.value))
                << c.what << ", " << u.value;
        EXPECT_EQ(swatches(), directSwatches) << c.what;
    }
}

// Values with more digits than their texts keep (29.99999999999996 shows
// as "30"): the limits are the values themselves, so the legend counts each
// unit in the class the map colours it with.
TEST_F(NumericMap, ValuesFinerThanTheirTextsAreCountedInTheClassTheMapShows)
{
    std::vector<Unit> units;
    for (int k = 1; k <= 10; ++k)
        units.push_back({QStringLiteral("43110%1").arg(k, 2, 10, QLatin1Char('0')),
                         QStringLiteral("U%1").arg(k),
                         QStringLiteral("%1.99999999999996").arg(10 * k - 1).toDouble()});
    writeNumericTable(app.root, QStringLiteral("teste_municipio"), units, 14);
    VariableDecimals = 1;
    repaint();
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    auto r = renderer();
    ASSERT_TRUE(r);
    std::array<int, 6> coloured{};
    for (const Unit& u : units) ++coloured[size_t(r->SymbolIndexFor(u.value) + 1)];
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(coloured[size_t(k)], 2) << k;
        EXPECT_EQ(Form10->CountLabel(21 + k)->Caption(), QStringLiteral("(%1)").arg(coloured[size_t(k)]))
            << k;
    }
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

// The painter's results on a table of 600 units, as digests: the painted
// map's pixels, every cell of the items sheet (value, format and the text it
// shows) and the figures and texts the paint leaves in the windows and the
// shared state. The digests are those of the straightforward painter (each
// sheet cell written one by one, the layer read anew for every paint); a
// faster painter must give the same.
// A spread of values: repeats, negatives, the two code values, a "0000"
// unit, and numbers from a fixed sequence.
std::vector<Unit> sixHundredUnits()
{
    std::vector<Unit> units;
    std::uint32_t x = 12345;
    for (int i = 0; i < 600; ++i) {
        x = x * 1103515245u + 12345u;
        double v = double((x >> 8) % 250000);
        if (i % 97 == 5) v = 99999999999999.0;
        if (i % 89 == 7) v = 99999999999998.0;
        if (i % 53 == 3) v = -double(i);
        if (i % 41 == 0) v = 777;
        const QString code = i == 11 ? QStringLiteral("4300000") : QStringLiteral("43%1").arg(10000 + i);
        units.push_back({code, QStringLiteral("Município %1").arg(i), v});
    }
    return units;
}

struct Case {
    const char* name;
    int decimals;
    int classes;
    bool outlines;
    bool userRanges;
    const char* low;
    const char* high;
    const char* mapDigest;
    const char* sheetDigest;
    const char* figuresDigest;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PaintResults : public NumericMap, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        NumericMap::SetUp();
        Form1->Memo2->Lines()->setStringList({QStringLiteral("Fonte: teste"), QStringLiteral("Nota: dois")});
    }

    static std::string hex(QCryptographicHash& h) { return h.result().toHex().left(16).toStdString(); }

    // The painted layer, whole in view at the recorded size (whatever the
    // window's layout), without what the map window draws over it after
    // each layer (legend, notes, selection).
    static std::string mapDigest()
    {
        maplt::TMapLT* map = Form7->MapLT1;
        map->SetBounds(0, 0, 744, 536);
        map->SetExtent(map->FullExtent());
        const auto overlay = std::exchange(map->OnAfterLayerDraw, nullptr);
        const QImage img = map->RenderImage().convertToFormat(QImage::Format_RGB32);
        map->OnAfterLayerDraw = overlay;
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(QByteArray::number(img.width()) + 'x' + QByteArray::number(img.height()));
        for (int y = 0; y < img.height(); ++y)
            h.addData(QByteArrayView(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 4));
        return hex(h);
    }

    static std::string sheetDigest()
    {
        const f1book::Sheet& s = Form4->F1Book1->sheet();
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(QByteArray::number(s.maxRow()) + ' ' + QByteArray::number(s.maxCol()));
        s.forEachCell([&](int r, int c, const f1book::Cell& cell) {
            char bits[sizeof(double)];
            std::memcpy(bits, &cell.number, sizeof bits);
            h.addData(QByteArray::number(r) + ',' + QByteArray::number(c) + ',' +
                      QByteArray::number(int(s.type(r, c))) + ',' + QByteArray(bits, sizeof bits) + ',' +
                      cell.text.toUtf8() + '|' + cell.format.text().toUtf8() + '|' + s.text(r, c).toUtf8() +
                      '\n');
        });
        return hex(h);
    }

    static std::string figuresDigest()
    {
        QStringList f;
        for (auto* p : {Form14->Panel1, Form14->Panel2, Form14->Panel3, Form14->Panel4, Form14->Panel5})
            f << p->Caption();
        for (int l = 21; l <= 27; ++l)
            f << Form10->CountLabel(l)->Caption() << QString::number(Form10->CountLabel(l)->Visible());
        for (int n = 7; n <= 15; ++n) f << Form3->LimitEdit(n)->Text();
        f << Form18->Edit1->Text() << SortedValueTexts->list().join(QLatin1Char(';'));
        for (int k = 1; k <= 5; ++k)
            f << QString::number(Form3->Swatch(k)->Color()) << QString::number(Form3->Swatch(k)->Visible());
        for (double b : ClassBreaks) f << QString::number(b, 'g', 17);
        for (double b : CountLimits) f << QString::number(b, 'g', 17);
        f << QString::number(UnitCount) << PaintedRowCount.toString() << QString::number(SpecialRowsPresent)
          << QString::number(SpecialRowCount) << QString::number(SheetRowCount)
          << QString::number(ClassCount);
        auto layer = Form7->MapLT1->Layers.Item(BaseFileName);
        if (layer && layer->Renderer) {
            const auto& r = *layer->Renderer;
            f << r.Field;
            for (int i = 0; i < r.BreakCount(); ++i)
                f << QString::number(r.Break(i), 'g', 17) << QString::number(r.Symbol(i).Color);
        }
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(f.join(QLatin1Char('\n')).toUtf8());
        return hex(h);
    }
};

TEST_P(PaintResults, MapSheetAndFiguresAsRecorded)
{
    const Case& c = GetParam();
    writeNumericTable(app.root, QStringLiteral("teste_municipio"), sixHundredUnits(), 0);
    VariableDecimals = c.decimals;
    ClassCount = c.classes;
    OutlineOn = c.outlines ? 1 : 0;
    UserRangesOn = c.userRanges ? 1 : 0;
    if (c.userRanges) {
        Form18->Edit1->SetText(QString::fromLatin1(c.low));
        Form18->Edit2->SetText(QString::fromLatin1(c.high));
    }
    Form7->MapLT1->Layers.Clear();
    RenderBtnClick(*Form1, Form1);
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(PaintedRowCount.toInt(), 600);
    EXPECT_EQ(mapDigest(), c.mapDigest);
    EXPECT_EQ(sheetDigest(), c.sheetDigest);
    EXPECT_EQ(figuresDigest(), c.figuresDigest);
}

INSTANTIATE_TEST_SUITE_P(Cases, PaintResults,
                         ::testing::Values(Case{"Hundredths5Classes", 0, 5, false, false, "", "",
                                                "4055a7aa11c4d193", "67fb2753bc91a833", "b805198b8af57f13"},
                                           Case{"Whole5ClassesOutlined", 1, 5, true, false, "", "",
                                                "f8b5a08069bf84d5", "b4f5e1568e7f9bc6", "fb66a94f017349af"},
                                           Case{"Whole3Classes", 1, 3, false, false, "", "",
                                                "6c1755fb4f4c3238", "b4f5e1568e7f9bc6", "3026f7bdfd023ca9"},
                                           Case{"HundredthsOneUserClass", 0, 1, false, true, "100", "900",
                                                "8ec991a38b303918", "feb03f036d0243d2", "1de158c100ad387e"},
                                           Case{"WholeOneUserClass", 1, 1, false, true, "20000", "90000",
                                                "51f7e0b7a0ad0156", "11ac83989056dc32", "c3b5622c356c96e5"}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
} // namespace census::test
