// The map window's click tools (dispatch by the button that is down), the
// distance report, the selection, the profile gate and identify; the rules
// of place-name labels.
#include "window_fixture.h"

#include "maptools/Identify.h"
#include "maptools/MapTools.h"
#include "maptools/ToolbarMapTools.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "maptools/Unit19.h"
#include "maptools/Unit34.h"
#include "selection/Unit47.h"
#include "shell/Unit7.h"
#include "profile/inf_munic.h"
#include "profile/most_hist.h"
#include "start/tela1.h"
#include "shell/valor.h"
#include "variables/procura.h"

#include <win/language.h>
#include <win/path.h>

#include <QFile>
#include <QFileInfo>

#include <ostream>

namespace census::test {
namespace {

// Fixture for the click tools. A test sets the state the handler reads (the button that is down,
// GeoFileName, ContextHelpMode), then calls press() with map coordinates and checks the windows,
// grids and shared variables the handler changed.
class MapTools : public ProgramTest {
protected:
    // Must stay void, because ASSERT_TRUE returns without a value.
    void start()
    {
        ASSERT_TRUE(createWindows());
        Form22->Panel1Click(Form22);
        // The full extent brings the coordinates the tests press into view and gives them the same
        // starting scale.
        map()->SetExtent(map()->FullExtent());
    }
    maplt::TMapLT* map() { return Form7->MapLT1; }
    // The pixel position of a map point.
    QPoint at(double x, double y)
    {
        // The result depends on the extent at the moment of the call, so a pixel position worked
        // out before a zoom is stale after it.
        const QPointF p = map()->FromMapPoint({x, y});
        // The fraction of a pixel is dropped, so a press can land slightly off the asked point;
        // tests that compare extents allow a small tolerance.
        return {int(p.x()), int(p.y())};
    }
    void press(double x, double y)
    {
        // Calls the map's mouse-down handler directly, with no move or release. Where a tool
        // tracks a drag, the test supplies the rectangle through rectangleTracker.
        const QPoint p = at(x, y);
        Form7->MapLT1->OnMouseDown(map(), vcl::mbLeft, {}, p.x(), p.y());
    }
    // Sets the button's state by name without going through a user's click; the next press is then
    // dispatched to that tool.
    void toolDown(const char* name) { ToolbarNamedButton(QString::fromLatin1(name))->SetDown(true); }
};

// Arguments go longitude first, then latitude, for one point and then the other. Cutting
// coordinates to whole degrees would make the second and third pairs coincide and give 0 km.
TEST(DistanceRule, GreatCircleOnUnroundedCoordinates)
{
    // Rio de Janeiro to São Paulo.
    EXPECT_EQ(DistanceText(GreatCircleKm(-43.4, -22.9, -46.6, -23.5)), QStringLiteral("333,78"));
    // Two points of the same degree cell are apart; across the equator and meridian 0 too.
    EXPECT_GT(GreatCircleKm(-43.1, -22.1, -43.9, -22.8), 100.0);
    // One degree each way near the equator is about 111.19 km a side, so the diagonal is 111.19 x
    // 1.4142 = 157.25 km.
    EXPECT_NEAR(GreatCircleKm(-0.5, -0.5, 0.5, 0.5), 157.25, 0.01);
    // Zero is written bare, without a comma and decimals.
    EXPECT_EQ(DistanceText(0), QStringLiteral("0"));
}

TEST(DistanceReportRule, CutsToTwoDecimalsAndWritesThreeLines)
{
    // Digits are cut, not rounded: rounding would give 1234,57.
    EXPECT_EQ(CutToTwoDecimals(QStringLiteral("1234,5678")), QStringLiteral("1234,56"));
    // A shorter fraction is not padded to two places, and a text without a comma comes back as it
    // is.
    EXPECT_EQ(CutToTwoDecimals(QStringLiteral("12,5")), QStringLiteral("12,5"));
    EXPECT_EQ(CutToTwoDecimals(QStringLiteral("0")), QStringLiteral("0"));
    // The distance arrives as finished text and is placed in the third line unchanged, so cutting
    // the decimals is the caller's step.
    EXPECT_EQ(DistanceReport(QStringLiteral("Rio"), QStringLiteral("SP"), QStringLiteral("0")),
              (QStringList{QStringLiteral("Distância entre um ponto do ítem geográfico - Rio"),
                           QStringLiteral("e um ponto do ítem geográfico - SP"),
                           QStringLiteral("é aproximadamente 0 Km")}));
}

TEST(ProfileLevelRule, CoversTheListedWordsAndCodeNamedFiles)
{
    // Besides the listed words, a file named by a municipality code such as 3550308 passes.
    for (const char* yes : {"Paraiba", "Parana", "Brasilmunicipio", "municipio", "3550308", "MercoSul"})
        EXPECT_TRUE(ProfileLevel(QString::fromLatin1(yes))) << yes;
    // Digits alone are not enough, as 0123 fails, and neither is the beginning of a listed word:
    // "para" starts two accepted names and is refused.
    for (const char* no : {"setor", "distrito", "0123", "", "para"})
        EXPECT_FALSE(ProfileLevel(QString::fromLatin1(no))) << no;
}

// The first argument, the data flag, picks the treatment: 0 a number with two implied decimals, 1
// a whole number, 2 a category, 3 a special code's text, 4 the value as text. Another flag gives
// an empty cell.
TEST(ItemSheetCellRule, ByDataFlagWithCategoriesAndCodes)
{
    // Each line is a code, blanks and its text. The last two share a code on purpose, to show
    // which one wins.
    const QStringList codes = {QStringLiteral("99999999999999  NÃO DISPONÍVEL"),
                               QStringLiteral("1234567         CÓDIGO ESPECIAL"),
                               QStringLiteral("1234567         SEGUNDA LINHA")};
    const QStringList categories = {QStringLiteral("  1   Urbano"), QStringLiteral("  2   Rural")};
    SheetCell c = ItemSheetCell(QStringLiteral("0"), QStringLiteral("7654321"), {}, codes);
    EXPECT_EQ(c.kind, SheetCell::Number);
    // The last two digits are decimals: 7654321 / 100 = 76543.21.
    EXPECT_DOUBLE_EQ(c.number, 76543.21);
    EXPECT_EQ(c.format, QStringLiteral("### ### ##0,00"));
    // Special codes are looked up before the value is treated as a number; otherwise this cell
    // would show 12345.67.
    c = ItemSheetCell(QStringLiteral("0"), QStringLiteral("1234567"), {}, codes);
    EXPECT_EQ(c.kind, SheetCell::Text);
    EXPECT_EQ(c.text, QStringLiteral("CÓDIGO ESPECIAL")); // the line nearest the top
    c = ItemSheetCell(QStringLiteral("1"), QStringLiteral("99999999999999"), {}, codes);
    EXPECT_EQ(c.text, QStringLiteral("NÃO DISPONÍVEL"));
    // 500 is in no code line, so it stays a number, and flag 1 does not divide it by 100.
    c = ItemSheetCell(QStringLiteral("1"), QStringLiteral("500"), {}, codes);
    EXPECT_EQ(c.format, QStringLiteral("## ### ### ##0"));
    EXPECT_DOUBLE_EQ(c.number, 500);
    EXPECT_EQ(ItemSheetCell(QStringLiteral("2"), QStringLiteral("2"), categories, codes).text,
              QStringLiteral("Rural"));
    // A category missing from the list leaves the cell empty; the raw 7 is not shown.
    EXPECT_EQ(ItemSheetCell(QStringLiteral("2"), QStringLiteral("7"), categories, codes).kind,
              SheetCell::Empty);
    // Flag 4 skips the code lines, so the same value that flag 3 turns into a text stays 1234567
    // here.
    EXPECT_EQ(ItemSheetCell(QStringLiteral("4"), QStringLiteral("1234567"), {}, codes).text,
              QStringLiteral("1234567"));
    EXPECT_EQ(ItemSheetCell(QStringLiteral("3"), QStringLiteral("1234567"), {}, codes).text,
              QStringLiteral("CÓDIGO ESPECIAL"));
    EXPECT_EQ(ItemSheetCell(QStringLiteral("9"), QStringLiteral("1"), {}, codes).kind, SheetCell::Empty);
}

// Items 0 and 1 are the code and the name; from item 2 on, item n stands for variable n - 1,
// padded to two digits. So item 10 gives V09 and item 11 gives V10.
TEST(ToponymRules, FieldsAndZoomNeeded)
{
    EXPECT_EQ(ToponymFieldForItem(0), QStringLiteral("id_"));
    EXPECT_EQ(ToponymFieldForItem(1), QStringLiteral("name1_"));
    EXPECT_EQ(ToponymFieldForItem(2), QStringLiteral("V01"));
    EXPECT_EQ(ToponymFieldForItem(10), QStringLiteral("V09"));
    EXPECT_EQ(ToponymFieldForItem(11), QStringLiteral("V10"));
    EXPECT_EQ(ToponymFieldForItem(13), QStringLiteral("V12"));
    struct Case {
        const char* level;
        int zoom;
    };
    // -1 marks levels where the labels command is refused with its own message instead of a
    // request to zoom in. A code followed by one letter is still such a level, while 3550308U2010
    // needs zoom 3.
    for (const Case& c : {Case{"municipio", 3}, Case{"Bahia", 2}, Case{"Paraiba", 2}, Case{"mesorregiao", 0},
                          Case{"Brasil", 0}, Case{"3550308", -1}, Case{"3550308A", -1},
                          Case{"3550308U2010", 3}, Case{"setor", 3}, Case{"microrregiao", 2}})
        EXPECT_EQ(ToponymZoomNeeded(QString::fromLatin1(c.level)), c.zoom) << c.level;
}

TEST_F(MapTools, NothingIdentifiedEndsSilentlyAndZoomRaisesTheLevel)
{
    start();
    // Zoom+ is down at start: the dragged rectangle becomes the extent.
    map()->rectangleTracker = [this] {
        // The corners are converted when the press asks for them, so they match the extent shown
        // at that time. The tracker answers in pixels, not map units.
        const QPoint a = at(-52.6, -29.0), b = at(-51.0, -30.4);
        return std::optional<QRectF>(QRectF(QPointF(a), QPointF(b)).normalized());
    };
    press(-52, -30);
    EXPECT_EQ(ZoomLevel, 1);
    EXPECT_EQ(ToponymsOn, 1);
    // ZoomRectangle has to follow the extent really shown.
    EXPECT_EQ(ZoomRectangle, map()->Extent());
    // The middle of the dragged longitudes: (-52.6 - 51.0) / 2 = -51.8. The tolerance covers
    // corners cut to whole pixels.
    EXPECT_NEAR(map()->Extent().Center().x, -51.8, 0.05);

    // Identify on an empty spot: no window, no message.
    Form1->IdentifyBtn->SetEnabled(true);
    // Clicking Identify takes over from Zoom+, so the next press no longer zooms.
    Form1->IdentifyBtn->UserClick();
    // The empty spot at -60, -10 lies outside the zoomed view, so the whole map is shown again
    // first.
    map()->SetExtent(map()->FullExtent());
    press(-60, -10);
    EXPECT_FALSE(Form8->Visible());
    EXPECT_TRUE(messages().isEmpty());
}

// Each point is named by the item under the press, whatever the pointer
// passed over before; a point outside every item has no name.
// What a Zoom+ press shows, from a view of 90 x 60 units at 0.5 unit a pixel.
struct ZoomInCase {
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    // In map units, as left, top, right, bottom, with top above bottom.
    maplt::Rectangle dragged;
    maplt::Rectangle shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ZoomInCase; without it a failure prints the raw bytes of the struct.
void PrintTo(const ZoomInCase& c, std::ostream* os) { *os << c.label; }

const maplt::Rectangle kShownView{-60, 0, 30, -60};
// Deliberately not the centre of the view, which is -15, -30, so zooming around the centre would
// fail the click cases.
const maplt::Point kPressed{-10, -20};

// A click shrinks 90 x 60 by 1.5 to 60 x 40 around -10, -20, which gives -40 to 20 across and 0 to
// -40 down. At 0.5 unit a pixel, 2 units are four pixels and still a click, while 2.5 units are
// five and a drag; one axis reaching five is enough.
const ZoomInCase kZoomInCases[] = {
    {"ADragShowsItsRectangle", {-20, -10, 0, -30}, {-20, -10, 0, -30}},
    // A click tracks one pixel: the view 1.5 times smaller around the press.
    {"AClickZoomsAroundThePress", {-10, -20, -9.5, -20.5}, {-40, 0, 20, -40}},
    {"APressThatMovedFourPixelsIsAClick", {-10, -20, -8, -22}, {-40, 0, 20, -40}},
    {"FivePixelsAcrossAreADrag", {-10, -20, -7.5, -20.5}, {-10, -20, -7.5, -20.5}},
    {"FivePixelsDownAreADrag", {-10, -20, -9.5, -22.5}, {-10, -20, -9.5, -22.5}},
    {"ADragThatTrackedNothingLeavesTheView", {-10, -20, -10, -20}, kShownView},
};

class ZoomIn : public ::testing::TestWithParam<ZoomInCase> {};

TEST_P(ZoomIn, ShowsTheDragOrZoomsOneStepAroundAClick)
{
    // The last argument is the map units per pixel, which turns the size of the dragged rectangle
    // into pixels for the click test.
    EXPECT_EQ(ZoomInView(kShownView, GetParam().dragged, kPressed, 0.5), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Presses, ZoomIn, ::testing::ValuesIn(kZoomInCases),
                         [](const ::testing::TestParamInfo<ZoomInCase>& i) {
                             // Names the runs by label instead of by index, so a failing case can
                             // be read from the test list.
                             return std::string(i.param.label);
                         });

TEST_F(MapTools, AClickWithZoomPlusZoomsOneStepThatZoomMinusGivesBack)
{
    start();
    // Kept before the press, as the size that Zoom- must restore.
    const maplt::Rectangle whole = map()->Extent();
    // The press does not move: the tracked rectangle is the one pixel under it.
    map()->rectangleTracker = [this] {
        const QPoint p = at(-52, -30);
        return std::optional<QRectF>(QRectF(QPointF(p), QSizeF(1, 1)));
    };
    press(-52, -30);
    EXPECT_EQ(ZoomLevel, 1);
    const maplt::Rectangle zoomed = map()->Extent();
    // Both sides shrink by kZoomStep. One percent of slack absorbs the whole-pixel position of the
    // press.
    EXPECT_NEAR(zoomed.Width(), whole.Width() / kZoomStep, whole.Width() * 0.01);
    EXPECT_NEAR(zoomed.Height(), whole.Height() / kZoomStep, whole.Height() * 0.01);
    EXPECT_NEAR(zoomed.Center().x, -52, 0.1);
    EXPECT_NEAR(zoomed.Center().Y, -30, 0.1);
    EXPECT_EQ(ZoomRectangle, zoomed);
    // One Zoom- gives the view its size back.
    FullExtentBtnClick(*Form1, Form1);
    EXPECT_EQ(ZoomLevel, 0);
    // Only the size is compared: the click moved the centre to the press, so the view need not lie
    // where it began.
    EXPECT_NEAR(map()->Extent().Width(), whole.Width(), whole.Width() * 0.01);
    EXPECT_NEAR(map()->Extent().Height(), whole.Height(), whole.Height() * 0.01);
}

TEST_F(MapTools, DistanceTakesTwoPressesAndReportsInKm)
{
    start();
    Calculadistncia1Click(*Form1, Form1);
    // An item neither press hits. If names came from the pointer's last hover, Caxias do Sul would
    // appear in the report.
    HoverLabel = QStringLiteral("Caxias do Sul (4305108)");
    press(-51.3, -30.1);
    // The count is 1 while the second point is awaited and returns to 0 once the report opens.
    EXPECT_EQ(DistanceClickCount, 1);
    EXPECT_FALSE(Form19->Visible());
    press(-52.4, -31.7);
    EXPECT_EQ(DistanceClickCount, 0);
    ASSERT_TRUE(Form19->Visible());
    const QStringList lines = Form19->Memo1->Lines()->toStringList();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0],
              QStringLiteral("Distância entre um ponto do ítem geográfico - Porto Alegre (4314902)"));
    EXPECT_EQ(lines[1], QStringLiteral("e um ponto do ítem geográfico - Pelotas (4314407)"));
    // 1.6 degrees of latitude and 1.1 of longitude here are about 178 and 105 km, so some 206 km.
    // Only the leading digits are checked, as the presses fall on whole pixels.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("é aproximadamente 20"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" Km")));
    // The first point's name is cleared with the report, so it cannot leak into the next
    // measurement.
    EXPECT_TRUE(DistanceLabel1.isEmpty());
    // A third press starts a new measurement; a point outside every item has no name.
    Form19->Hide();
    press(-60, -10);
    EXPECT_EQ(DistanceClickCount, 1);
    press(-51.3, -30.1);
    ASSERT_TRUE(Form19->Visible());
    // The line ends after the dash: an unnamed point leaves the name blank, and the report still
    // opens.
    EXPECT_EQ(Form19->Memo1->Lines()->Strings(0),
              QStringLiteral("Distância entre um ponto do ítem geográfico - "));
}

TEST_F(MapTools, SelectionAddsEachItemOnceWithSectorLabels)
{
    start();
    toolDown("SpeedButton38");
    press(-51.3, -30.1);
    press(-52.4, -31.7);
    EXPECT_EQ(SelectedItemCount, 2);
    // Cells are addressed column first: column 0 holds the name, column 1 the code, and rows
    // follow the order of the presses.
    EXPECT_EQ(Form47->StringGrid7->Cell(0, 0), QStringLiteral("Porto Alegre"));
    EXPECT_EQ(Form47->StringGrid7->Cell(1, 1), QStringLiteral("4314407"));
    // The same item again is refused with a message and adds no row.
    press(-51.3, -30.1);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Ítem selecionado já selecionada"));
    EXPECT_EQ(SelectedItemCount, 2);
    EXPECT_FALSE(Form47->Visible());
    // A grid whose first code is empty starts again at row 0.
    Form47->StringGrid7->SetCell(1, 0, QString());
    // With a code as GeoFileName, the row is labelled by the item's code and ItemNamePrefix
    // instead of its name.
    GeoFileName = QStringLiteral("4314902");
    ItemNamePrefix = QStringLiteral("Setor");
    press(-53.9, -31.6);
    EXPECT_EQ(Form47->StringGrid7->Cell(0, 0), QStringLiteral("4300034 - Setor"));
    // The count was 2 before this press. The empty first code, not the counter, decides that the
    // list starts over.
    EXPECT_EQ(SelectedItemCount, 1);
}

TEST_F(MapTools, ProfileIsRefusedOnLevelsWithoutProfiles)
{
    start();
    toolDown("SpeedButton34");
    // Only the name tested by the profile gate changes; the map and the pressed item stay the
    // same.
    GeoFileName = QStringLiteral("Paraiba");
    press(-51.3, -30.1);
    EXPECT_TRUE(Form38->Visible());
    // The key is the municipality code without its last digit: 4314902 becomes 431490.
    EXPECT_EQ(ProfileKey, QStringLiteral("431490"));
    // Hidden so that the check after the refused press can tell whether the window opened again.
    Form38->Hide();
    GeoFileName = QStringLiteral("distrito");
    press(-51.3, -30.1);
    EXPECT_FALSE(Form38->Visible());
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Informação não disponível para este nível geográfico"));
}

TEST_F(MapTools, IdentifyFillsTheListAndTheItemSheet)
{
    start();
    Form1->IdentifyBtn->SetEnabled(true);
    Form1->IdentifyBtn->UserClick();
    press(-51.3, -30.1);
    ASSERT_TRUE(Form8->Visible());
    EXPECT_EQ(ClickedItemCode, QStringLiteral("4314902"));
    EXPECT_EQ(ClickedItemKey, QStringLiteral("Porto Alegre"));
    EXPECT_TRUE(Form2->ListBox1->Items()->Strings(2).startsWith(QStringLiteral("ID_ = 4314902")));
    // Variables start at row 6, with the name in column 1, the value in column 2 and the matching
    // line of rea's list in column 3.
    f1book::TF1Book* sheet = Form8->F1Book1;
    // Dictionary lines: "População residente" (flag 1) and "Domicílios" (flag 0).
    EXPECT_EQ(sheet->TextRC(6, 1).trimmed(), Form1->ListBox4->Items()->Strings(0).trimmed());
    EXPECT_DOUBLE_EQ(sheet->NumberRC(6, 2), 1409351);
    // Flag 0 puts the last two digits after the decimal point, so 123.45 stands for a stored
    // 12345.
    EXPECT_DOUBLE_EQ(sheet->NumberRC(7, 2), 123.45);
    EXPECT_EQ(sheet->TextRC(6, 3).trimmed(), rea->ListBox1->Items()->Strings(0).trimmed());
    // The heading: the item's name in row 3, its code in row 4.
    EXPECT_EQ(sheet->TextRC(3, 2), QStringLiteral("Porto Alegre"));
    EXPECT_EQ(sheet->TextRC(4, 2), QStringLiteral("4314902"));

    // With the indicator column 1 only the first variable gets its row.
    Form8->Hide();
    IndicatorColumn = 1;
    press(-52.4, -31.7);
    EXPECT_DOUBLE_EQ(sheet->NumberRC(6, 2), 328275);
    // Row 7 held 123.45 from the first press, so an empty cell also proves that the old content
    // was cleared.
    EXPECT_TRUE(sheet->TextRC(7, 2).isEmpty());
}

// Another program cuts the table of the shown layer short after the map was
// drawn: identify says so in the program's error box, in its language, as it
// says its other table errors, instead of showing blanks.
TEST_F(MapTools, IdentifyOnATableAnotherProgramCutShortSaysSo)
{
    start();
    const auto layer = map()->Layers.Item(0);
    ASSERT_TRUE(layer);
    // The table lies beside the layer's shape file under the same name, with the extension .dbf.
    QFile table(win::resolvePath(win::ChangeFileExt(layer->File(), QStringLiteral(".dbf"))));
    ASSERT_TRUE(table.exists()) << table.fileName().toStdString();
    // Cut only after start() has opened and drawn the layer, so the failure comes from reading the
    // record at the press.
    ASSERT_TRUE(table.resize(table.size() / 2));
    // Set before the press, because the message is built in the language current at that time.
    win::setLanguage(win::Language::BrazilianPortuguese);
    Form1->IdentifyBtn->SetEnabled(true);
    Form1->IdentifyBtn->UserClick();
    // As the window layer delivers the press.
    map()->guarded([&] { press(-51.3, -30.1); });
    // Put back at once, so that later tests in the same process see English messages.
    win::setLanguage(win::Language::English);
    EXPECT_FALSE(Form8->Visible());
    // Exactly one message, naming the table without its folder.
    EXPECT_EQ(shownMessages(),
              QStringList{QStringLiteral("A tabela %1 foi alterada por outro programa; abra-a de novo.")
                              .arg(QFileInfo(table.fileName()).fileName())});
}

TEST_F(MapTools, IdentifyOnAReferenceLayerShowsItsRecord)
{
    start();
    writeReferenceLayers(app.path(QStringLiteral("ref")));
    map()->Layers.Add(std::make_shared<maplt::MapLayer>(app.path(QStringLiteral("ref/PORTOS.shp"))));
    // The active layer's name together with ThemeLayerShown sends identify to this layer instead
    // of the base map.
    ActiveLayerName = QStringLiteral("PORTOS");
    ThemeLayerShown = 1;
    Form1->IdentifyBtn->SetEnabled(true);
    Form1->IdentifyBtn->UserClick();
    press(-51.2, -30.0);
    ASSERT_TRUE(Form41->Visible());
    EXPECT_EQ(Form41->Caption(), QStringLiteral("Camada"));
    EXPECT_EQ(Form41->Memo1->Lines()->toStringList(),
              (QStringList{QStringLiteral("ID_: 1"), QStringLiteral("MAPID: Porto de Porto Alegre")}));
    // The municipality's sheet must stay closed, since the reference layer answered the press.
    EXPECT_FALSE(Form8->Visible());
}

TEST_F(MapTools, ContextHelpOnTheMapOpensItsTopic)
{
    start();
    ContextHelpMode = 1;
    press(-51.3, -30.1);
    // ASSERT rather than EXPECT, because the next line reads the first request.
    ASSERT_EQ(help.requests.size(), 1u);
    EXPECT_EQ(help.requests[0].topic, QStringLiteral("moscarto"));
    // Zoom+ is down at start, so a level still at 0 shows that help took the press before the tool
    // could.
    EXPECT_EQ(ZoomLevel, 0);
}

TEST_F(MapTools, PlaceNamesNeedTheLevelsZoomAndLabelTheChosenField)
{
    start();
    // Municipal map: three zoom-ins after a Zoom-.
    ZoomLevel = 2;
    ToponymsOn = 1;
    // The municipal level needs zoom 3, so at 2 the command asks for a larger map and opens
    // nothing.
    SpeedButton11Click(*Form1, Form1);
    EXPECT_EQ(prompts->LastText(),
              QStringLiteral("Cartograma não suporta Toponimias - Expandir o cartograma"));
    EXPECT_FALSE(Form34->Visible());
    // A level named by a code is refused with its own message.
    GeoFileName = QStringLiteral("3550308");
    SpeedButton11Click(*Form1, Form1);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Cartograma não suporta Toponimias para setores"));
    GeoFileName = QStringLiteral("municipio");
    ZoomLevel = 3;
    SpeedButton11Click(*Form1, Form1);
    ASSERT_TRUE(Form34->Visible());
    // Code, name, then one item per dictionary line.
    EXPECT_EQ(Form34->ComboBox1->Items()->Count(), 2 + Form1->ListBox4->Items()->Count());
    EXPECT_EQ(Form34->Edit1->Text(), QStringLiteral("Código do ítem geográfico"));
    // Item 2 is the first after code and name, hence V01.
    Form34->ComboBox1->UserSelect(2);
    EXPECT_EQ(ToponymField, QStringLiteral("V01"));
    vcl::TFont font;
    font.SetName(QStringLiteral("DejaVu Sans"));
    font.SetSize(9);
    font.SetColor(0xFF);
    // Queued before the click, because the font dialog takes its answer while the click is still
    // running.
    prompts->AnswerFont(font);
    Form34->BitBtn1->Click();
    auto base = map()->Layers.Item(BaseFileName);
    EXPECT_EQ(base->labelfield, QStringLiteral("V01"));
    // In TColor's blue-green-red order 0xFF is red; the layer keeps the same number.
    EXPECT_EQ(base->labelcolor, 0xFFu);
    EXPECT_EQ(base->labelFont.Name, QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(Form34->Visible());
    // Off: labels go, ToponymsOn stays.
    SpeedButton23Click(*Form1, Form1);
    EXPECT_TRUE(base->labelfield.isEmpty());
    EXPECT_EQ(ToponymsOn, 1);
    // A cancelled font dialog keeps the window open and the labels as they were.
    SpeedButton11Click(*Form1, Form1);
    prompts->AnswerCancel();
    Form34->BitBtn1->Click();
    EXPECT_TRUE(Form34->Visible());
    // The field chosen in the window reaches the layer only once the font dialog is confirmed.
    EXPECT_TRUE(base->labelfield.isEmpty());
}

} // namespace
} // namespace census::test
