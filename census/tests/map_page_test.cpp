// The rules and composed images of the map's printed page and JPEG page:
// screen classes, recognised levels, offsets and output names as tables;
// the composed images checked by their boxes and sampled colours at the
// page's coordinates (never by text pixels).
#include "fixture.h"

#include "output/MapOutputRules.h"
#include "output/MapPage.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace census::test {
namespace {

using vcl::RGB;
using vcl::TColor;

// Five distinct colours, none of them equal to the grey page or the black outlines, so one sampled
// pixel tells both that a row was drawn and which row it is. Two equal entries would let a swapped
// row pass.
constexpr TColor kRowColours[5] = {RGB(255, 0, 0), RGB(0, 200, 0), RGB(0, 0, 255), RGB(255, 255, 0),
                                   RGB(255, 0, 255)};
constexpr TColor kNoInfoColour = RGB(0, 255, 255);
constexpr TColor kSelectionColour = RGB(255, 128, 0);

// Converts the pixel to a TColor so that it compares directly with RGB() values and the vcl
// constants.
TColor at(const QImage& image, int x, int y) { return vcl::fromQColor(image.pixelColor(x, y)); }

// Builds the fully filled view the page tests start from: a recognised level, a painted map and
// five classes. Each test then changes just the fields it is about, so a new default here shifts
// the starting point of all of them.
MapLegendView legendView()
{
    MapLegendView v;
    v.institute = QStringLiteral("Velquara - VELQ");
    v.program = QStringLiteral("virdantex");
    v.title = QStringLiteral("Variável :");
    v.variableTitle = {QStringLiteral("População"), QStringLiteral("residente")};
    v.unit = QStringLiteral(" em habitantes");
    v.observationHeading = QStringLiteral("Obs.");
    // Row k takes its texts from k: k = 2 gives "20", "-", "29" and the count "3". The colour
    // follows the same index, which lets the tests look up the expected colour by row number.
    for (int k = 0; k < 5; ++k)
        v.rows[size_t(k)] = {QString::number(k * 10), QStringLiteral("-"), QString::number(k * 10 + 9),
                             QString::number(k + 1), kRowColours[k]};
    v.noInformation = {QStringLiteral("Outros"), {}, {}, QStringLiteral("3"), kNoInfoColour};
    v.notes = {QStringLiteral("Fonte: censo"), QStringLiteral("Nota 2")};
    v.selectionCaption = QStringLiteral("Seleçao de municípios ");
    v.selectionColour = kSelectionColour;
    v.geoFileName = QStringLiteral("Brasilmunicipio");
    v.mapPainted = 1;
    v.classCount = 5;
    return v;
}

// ---- Rules ---------------------------------------------------------------------------------

TEST(MapOutputRules, ScreenClassesSplitAtOneAndAHalf)
{
    // The ratios noted beside these lines equal the argument divided by 610: 800 / 610 is 1.31,
    // 914 / 610 is 1.498 and 915 / 610 is exactly 1.5. The limit itself already counts as Large.
    EXPECT_EQ(ScreenClassOf(800), ScreenClass::Medium); // 1.31
    EXPECT_EQ(ScreenClassOf(914), ScreenClass::Medium); // 1.498
    EXPECT_EQ(ScreenClassOf(915), ScreenClass::Large);  // 1.5
    EXPECT_EQ(ScreenClassOf(1024), ScreenClass::Large);
}

TEST(MapOutputRules, RecognisedLevelsByPrefixOrLeadingDigit)
{
    // The match is on a case-sensitive prefix, so a suffix does no harm: "Brasilmunicipio" and
    // "Paraiba_2010" pass, while "brasil" and "PARA" below do not. A leading digit is enough by
    // itself, but a leading 0 is not, and an empty name is not recognised.
    for (const char* name : {"Brasil", "Brasilmunicipio", "Paraiba_2010", "Mundo", "MercoSul", "4314902",
                             "9setores", "Unidadefederacao"})
        EXPECT_TRUE(IsRecognisedLevel(QString::fromLatin1(name))) << name;
    for (const char* name : {"", "0setores", "brasil", "teste_municipio", "indicador", "mundo", "PARA"})
        EXPECT_FALSE(IsRecognisedLevel(QString::fromLatin1(name))) << name;
}

TEST(MapOutputRules, OffsetsOfThePrintedAndTheJpegPage)
{
    // The offsets are x, y and y2. The extra parentheses are required: the preprocessor does not
    // treat braces as grouping, so the commas of the initialiser would otherwise split the macro's
    // arguments.
    EXPECT_EQ(PrintOffsets(true, ScreenClass::Medium), (PageOffsets{-130, 100, 0}));
    EXPECT_EQ(PrintOffsets(true, ScreenClass::Large), (PageOffsets{-130, 150, 0}));
    EXPECT_EQ(PrintOffsets(false, ScreenClass::Medium), (PageOffsets{-100, 0, 0}));
    // The large screen with an unrecognised level is the one combination with a y2 other than 0;
    // the page tests add it to y for the selection block.
    EXPECT_EQ(PrintOffsets(false, ScreenClass::Large), (PageOffsets{100, 100, 50}));
    EXPECT_EQ(JpegOffsets(true, ScreenClass::Medium), (PageOffsets{-130, 35, 0}));
    EXPECT_EQ(JpegOffsets(true, ScreenClass::Large), (PageOffsets{-130, 360, 0}));
    EXPECT_EQ(JpegOffsets(false, ScreenClass::Medium), (PageOffsets{-100, 0, 0}));
    EXPECT_EQ(JpegOffsets(false, ScreenClass::Large), (PageOffsets{100, 50, 50}));
}

TEST(MapOutputRules, MapBackgroundsAndTheNoInformationLabel)
{
    // The light blue needs both a first argument of 1 and one of the exact names: "Mundo_paises"
    // shares the prefix but gets the grey. That grey is 150, not the 128 of clGray, so the two
    // must not be interchanged.
    EXPECT_EQ(PrintBackground(1, QStringLiteral("Mundo")), RGB(240, 248, 255));
    EXPECT_EQ(PrintBackground(1, QStringLiteral("MercoSul")), RGB(240, 248, 255));
    EXPECT_EQ(PrintBackground(0, QStringLiteral("Mundo")), RGB(150, 150, 150));
    EXPECT_EQ(PrintBackground(1, QStringLiteral("Mundo_paises")), RGB(150, 150, 150));
    // The JPEG rule looks at the name alone, and its other colour is clGray instead of the print
    // page's 150 grey.
    EXPECT_EQ(JpegBackground(QStringLiteral("Mundo")), RGB(240, 248, 255));
    EXPECT_EQ(JpegBackground(QStringLiteral("Brasil")), vcl::clGray);
    MapLegendView v = legendView();
    // The view's own text is set first to show that it is ignored on "Brasilmunicipio", where the
    // fixed label wins. It comes through once the level is "Mundo".
    v.noInformation.lower = QStringLiteral("Sem dados");
    EXPECT_EQ(NoInformationLabel(v), QStringLiteral("Não informado"));
    v.geoFileName = QStringLiteral("Mundo");
    EXPECT_EQ(NoInformationLabel(v), QStringLiteral("Sem dados"));
}

struct NameCase {
    // Becomes the suffix of the generated test name, so it must be unique within the suite and
    // made of letters, digits or underscores.
    const char* name;
    const char* path;
    const char* stem;
    const char* extension;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the type's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class OutputNames : public ::testing::TestWithParam<NameCase> {};

// The stem keeps its dot, and gains one when the name has none, so stem plus a new extension is a
// complete path. The extension comes back in upper case: "mapa.Wmf" gives "WMF". Dots in folder
// names do not count, with either slash as separator.
TEST_P(OutputNames, TheStemEndsAtTheLastDotOfTheFileName)
{
    const OutputName n = SplitOutputName(QString::fromUtf8(GetParam().path));
    EXPECT_EQ(n.stem, QString::fromUtf8(GetParam().stem));
    EXPECT_EQ(n.extension, QString::fromUtf8(GetParam().extension));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputNames,
    ::testing::Values(NameCase{"NoDot", "/mapas/brasil", "/mapas/brasil.", ""},
                      NameCase{"Jpg", "/mapas/brasil.jpg", "/mapas/brasil.", "JPG"},
                      NameCase{"Png", "/mapas/brasil.png", "/mapas/brasil.", "PNG"},
                      NameCase{"DotInFolder", "/dados.2010/mapa.jpg", "/dados.2010/mapa.", "JPG"},
                      NameCase{"DotInFolderOnly", "/dados.2010/mapa", "/dados.2010/mapa.", ""},
                      NameCase{"WindowsPath", "C:\\dados.2010\\mapa.Wmf", "C:\\dados.2010\\mapa.", "WMF"},
                      NameCase{"TwoDots", "/m/brasil.legenda.jpg", "/m/brasil.legenda.", "JPG"}),
    [](const auto& info) { return std::string(info.param.name); });

// A large screen takes the first three entries and drops the rest. A medium one joins entries 0
// and 1, 2 and 3, 4 and 5. A short list is padded with empty strings, so on a medium screen "a"
// alone still yields three lines.
TEST(MapOutputRules, TitleLinesJoinPairsOnMediumScreens)
{
    const QStringList title = {"a", "b", "c", "d", "e", "f"};
    EXPECT_EQ(TitleLines(title, ScreenClass::Large), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(TitleLines(title, ScreenClass::Medium), (QStringList{"ab", "cd", "ef"}));
    EXPECT_EQ(TitleLines({"a"}, ScreenClass::Medium), (QStringList{"a", "", ""}));
}

// ---- The printed page ---------------------------------------------------------------------

struct PageCase {
    const char* name;
    ScreenClass screen;
    // Decides recognition, and through it the offsets, so a case cannot state a level and a
    // contradicting recognised flag.
    const char* geo;
    int classCount;
    int categoryLegend;
    bool categorical;
    int mapPainted;
    int selection;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class PrintPage : public ::testing::TestWithParam<PageCase> {};

// Samples the same positions in each case and expects either the item's colour or the grey page.
// That way a wrongly drawn item fails just as a missing one does.
TEST_P(PrintPage, BoxesAndColoursStandWhereThePageSays)
{
    const PageCase& c = GetParam();
    MapLegendView v = legendView();
    v.geoFileName = QString::fromLatin1(c.geo);
    v.classCount = c.classCount;
    v.categoryLegend = c.categoryLegend;
    v.categorical = c.categorical;
    v.mapPainted = c.mapPainted;
    v.selectionPainted = c.selection;
    const bool recognised = IsRecognisedLevel(v.geoFileName);
    const PageOffsets o = PrintOffsets(recognised, c.screen);
    const PageLayout layout{c.screen, recognised, o};
    const QSize size(720, 640);
    // A small map picture away from the legend.
    QImage map(100, 60, QImage::Format_RGB32);
    // The fill is 150 grey while the page is clGray, 128. If the map's background were painted
    // instead of left transparent, the probe at (590, 130) would read 150 and fail.
    map.fill(QColor(150, 150, 150));
    // The temporary painter is destroyed at the end of this statement, which ends the painting
    // before the image is read. A named painter would still be active on the image when it is
    // passed on.
    QPainter(&map).fillRect(QRect(0, 0, 50, 30), Qt::darkGreen);
    const QImage page = ComposePrintPage(v, layout, size, map, QRect(400, 24, 200, 120));

    ASSERT_EQ(page.size(), size);
    EXPECT_EQ(at(page, 715, 635), vcl::clGray);
    // The map picture in its bounds, its background transparent.
    EXPECT_EQ(at(page, 410, 30), vcl::fromQColor(QColor(Qt::darkGreen)));
    EXPECT_EQ(at(page, 590, 130), vcl::clGray);

    // The legend needs a painted map, a recognised level and numeric classes. Each condition has a
    // case below that breaks it alone or nearly so.
    const bool legendOnPage = c.mapPainted == 1 && recognised && !c.categorical;
    // The legend frame (black outline).
    EXPECT_EQ(at(page, 100, o.y + 295) == vcl::clBlack, legendOnPage);
    for (int k = 1; k <= 5; ++k) {
        // Rows stand 15 pixels apart. On a large screen with a recognised level y is 150, so row 1
        // starts at 471 and row 5 at 531.
        const int y = o.y + 321 + 15 * (k - 1);
        // Row 1 is expected even for a class count below 1, hence the lower bound of 1.
        const bool drawn = legendOnPage && k <= std::max(1, c.classCount);
        EXPECT_EQ(at(page, 12, y + 6), drawn ? kRowColours[k - 1] : vcl::clGray) << "row " << k;
        if (drawn) {
            EXPECT_EQ(at(page, 5, y + 1), vcl::clBlack) << "outline of row " << k;
        }
    }
    // This row has a fixed place below the five possible rows: with three classes it does not move
    // up, and rows 4 and 5 stay grey.
    const bool noInfo = legendOnPage && c.categoryLegend == 1;
    EXPECT_EQ(at(page, 12, o.y + 417), noInfo ? kNoInfoColour : vcl::clGray);
    // The selection box depends on its own flag and not on the legend, so it is expected on
    // categorical, unpainted and unrecognised pages too. Both large layouts give the same height:
    // 150 + 0 + 375 and 100 + 50 + 375 are 525, while x is 200 or 430.
    const int sy = o.y + o.y2 + 375;
    EXPECT_EQ(at(page, o.x + 330, sy), c.selection == 1 ? kSelectionColour : vcl::clGray);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintPage,
    ::testing::Values(PageCase{"LargeFiveClasses", ScreenClass::Large, "Brasilmunicipio", 5, 0, false, 1, 0},
                      PageCase{"MediumFiveClasses", ScreenClass::Medium, "Brasilmunicipio", 5, 0, false, 1,
                               0},
                      PageCase{"OneClass", ScreenClass::Large, "Brasilmunicipio", 1, 0, false, 1, 0},
                      PageCase{"TwoClasses", ScreenClass::Large, "Brasilmunicipio", 2, 0, false, 1, 0},
                      PageCase{"NoInformationRow", ScreenClass::Large, "Brasilmunicipio", 3, 1, false, 1, 0},
                      PageCase{"World", ScreenClass::Large, "Mundo", 5, 1, false, 1, 1},
                      PageCase{"UnrecognisedLevel", ScreenClass::Large, "teste_municipio", 5, 1, false, 1, 1},
                      PageCase{"UnrecognisedMedium", ScreenClass::Medium, "indicador", 5, 1, false, 1, 0},
                      PageCase{"Categorical", ScreenClass::Large, "Brasilmunicipio", 5, 1, true, 1, 1},
                      PageCase{"NoMapPainted", ScreenClass::Large, "Brasilmunicipio", 5, 1, false, 0, 1},
                      PageCase{"SectorLevelSelection", ScreenClass::Medium, "4314902", 4, 0, false, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The separate class legend and the layer legend ---------------------------------------

TEST(SeparateLegend, RowsFollowTheClassCountAtTheirOffsets)
{
    // The image is rebuilt for each count, so a row left over from a larger count cannot hide a
    // missing one.
    for (int count : {1, 2, 5}) {
        MapLegendView v = legendView();
        v.classCount = count;
        v.categoryLegend = 1;
        const int y = 100;
        const QImage image =
            ComposeSeparateLegend(v, ScreenClass::Large, y, QSize(249, SeparateLegendHeight(y)));
        // The steps are uneven, 16, 14, 15 and 15, so the offsets are listed one by one. A formula
        // of 15 per row would miss the second row by a pixel.
        const int rowY[5] = {y + 70, y + 86, y + 100, y + 115, y + 130};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(at(image, 12, rowY[k] + 6), k < count ? kRowColours[k] : vcl::clGray)
                << count << " classes, row " << k + 1;
        // Sits at y + 150 whatever the class count is, as on the printed page.
        EXPECT_EQ(at(image, 12, y + 150), kNoInfoColour);
        EXPECT_EQ(at(image, 19, y + 154), vcl::clBlack); // the box's outline, right and bottom exclusive
        EXPECT_EQ(at(image, 20, y + 155), vcl::clGray);
    }
}

TEST(LayerLegend, ThreeLayersGiveBarsAtFortyOneFiftySixAndSeventyOne)
{
    const std::vector<LayerEntry> layers = {{QStringLiteral("rios"), RGB(0, 0, 255)},
                                            {QStringLiteral("estradas"), RGB(255, 0, 0)},
                                            {QStringLiteral("outros"), RGB(0, 255, 0)}};
    // Both styles must place the bars alike, so the same probes run on each.
    for (const LayerLegendStyle style : {LayerLegendStyle::Print, LayerLegendStyle::Jpeg}) {
        const QImage image =
            ComposeLayerLegend(layers, QStringLiteral("Legenda das Camadas"), QStringLiteral("Mundo"), style,
                               QSize(222, LayerLegendHeight(3)));
        for (int i = 0; i < 3; ++i) {
            const int top = 41 + 15 * i;
            EXPECT_EQ(at(image, 16, top), vcl::clBlack) << i;
            // Colour at 2 pixels below the top and grey again at 5 show that the bar is a thin
            // strip and not a box as high as the 15 pixel step.
            EXPECT_EQ(at(image, 23, top + 2), layers[size_t(i)].colour) << i;
            EXPECT_EQ(at(image, 23, top + 5), vcl::clGray) << i;
        }
        EXPECT_EQ(at(image, 23, 90), vcl::clGray);
    }
}

// ---- The JPEG page ------------------------------------------------------------------------

TEST(JpegPage, TheMapIsCopiedFromALargerSourceWithGreyOutsideThePicture)
{
    MapLegendView v = legendView();
    // Leaves the class legend out. The map picture is still copied, as the red probe below shows,
    // so this flag does not control the copy.
    v.mapPainted = 0;
    QImage map(100, 80, QImage::Format_RGB32);
    map.fill(Qt::red);
    const QSize page(700, 600);
    const QRect image2(300, 27, 200, 150);
    const MapCopy copy = JpegMapCopy(ScreenClass::Large, false, page, image2, 20);
    // On the large screen the source is the target's size plus 250 across and 150 down: 200 x 150
    // gives 450 x 300. The copy therefore shrinks the picture.
    EXPECT_EQ(copy.source, QRect(0, 0, 450, 300));
    EXPECT_EQ(copy.dest, image2);
    const QImage image = ComposeJpegPage(v, {ScreenClass::Large, true, JpegOffsets(true, ScreenClass::Large)},
                                         page, map, copy, image2, 20);
    // 100 of 450 source pixels across, 80 of 300 down: red up to about 44 x 40.
    EXPECT_EQ(at(image, 310, 37), RGB(255, 0, 0));
    EXPECT_EQ(at(image, 300 + 60, 27 + 10), vcl::clGray);
    EXPECT_EQ(at(image, 310, 27 + 60), vcl::clGray);
}

TEST(JpegPage, ALargeMapPlaceWiderThanThePageStartsAtItsWestEdge)
{
    const QSize page(713, 654);
    // The place starts at x = -36, since it is 36 pixels wider than the page.
    const QRect image2(713 - 749, 27, 749, 560);
    const MapCopy copy = JpegMapCopy(ScreenClass::Large, false, page, image2, 20);
    // The target moves to x = 0 but keeps its width of 749, so the surplus 36 pixels run off the
    // east side instead of the west.
    EXPECT_EQ(copy.dest, QRect(0, 27, 749, 560));
    EXPECT_EQ(copy.source, QRect(0, 0, 999, 710));
    // The picture's west column lands on the page.
    QImage map(689, 560, QImage::Format_RGB32);
    map.fill(Qt::red);
    MapLegendView v = legendView();
    v.mapPainted = 0;
    const QImage image = ComposeJpegPage(v, {ScreenClass::Large, true, JpegOffsets(true, ScreenClass::Large)},
                                         page, map, copy, image2, 20);
    // The picture's 689 of 999 source columns fill about 516 target pixels. Starting at 0, x = 500
    // is still red; starting at -36, the red would end near 480 and the second probe would fail.
    EXPECT_EQ(at(image, 1, 100), RGB(255, 0, 0));
    EXPECT_EQ(at(image, 500, 100), RGB(255, 0, 0));
}

TEST(JpegPage, MediumCopyEndsBeyondThePageAndTheWorldLevelsEndHigher)
{
    const QSize page(600, 500);
    const QRect image2(215, 27, 385, 257);
    // QRect built from two points includes both corners, so this target is 405 x 512 pixels and
    // reaches past the 600 x 500 page on both sides. Its top is one pixel below the place's own
    // top of 27.
    EXPECT_EQ(JpegMapCopy(ScreenClass::Medium, false, page, image2, 20).dest,
              QRect(QPoint(215, 28), QPoint(619, 539)));
    // With the flag for the world levels set, the target ends 29 pixels higher, at 510 instead of
    // 539, and 2 pixels further east.
    EXPECT_EQ(JpegMapCopy(ScreenClass::Medium, true, page, image2, 20).dest,
              QRect(QPoint(215, 28), QPoint(621, 510)));
    EXPECT_EQ(JpegMapCopy(ScreenClass::Medium, true, page, image2, 20).source, QRect(0, 0, 510, 700));
}

TEST(JpegPage, RowsOnRecognisedLevelsOnlyAndNotesForCategories)
{
    const QSize size(720, 760);
    for (const bool recognised : {true, false}) {
        MapLegendView v = legendView();
        v.geoFileName = recognised ? QStringLiteral("Brasil") : QStringLiteral("externa");
        v.classCount = 2;
        const PageOffsets o = JpegOffsets(recognised, ScreenClass::Large);
        const QRect image2(400, 27, 300, 200);
        // A null picture with an empty copy is accepted here: the rest of the page is still
        // composed, which lets the test look at the rows alone.
        const QImage page =
            ComposeJpegPage(v, {ScreenClass::Large, recognised, o}, size, QImage(), MapCopy{}, image2, 20);
        // Rows use the printed page's places relative to y, 321 plus 6 into the box, with the JPEG
        // offsets: 687 for the recognised level and 377 for the other. The third probe stays grey
        // because the class count is 2.
        EXPECT_EQ(at(page, 12, o.y + 327), recognised ? kRowColours[0] : vcl::clGray);
        EXPECT_EQ(at(page, 12, o.y + 342), recognised ? kRowColours[1] : vcl::clGray);
        EXPECT_EQ(at(page, 12, o.y + 357), vcl::clGray);
    }
}

struct JpegPlacesCase {
    const char* name;
    bool recognised, categorical;
    int mapPainted, selectionPainted;
    ScreenClass screen;
    QSize window;
    // An empty QRect stands for a block that the page does not have.
    QRect selection, notes, legend;
    QSize page;
};

void PrintTo(const JpegPlacesCase& c, std::ostream* os) { *os << c.name; }

class JpegPagePlacesTest : public ::testing::TestWithParam<JpegPlacesCase> {};

TEST_P(JpegPagePlacesTest, TheBlocksAndThePageThatHoldsThem)
{
    const JpegPlacesCase& c = GetParam();
    MapLegendView v = legendView();
    v.geoFileName = c.recognised ? QStringLiteral("Brasil") : QStringLiteral("externa");
    v.categorical = c.categorical;
    v.mapPainted = c.mapPainted;
    v.selectionPainted = c.selectionPainted;
    const PageLayout layout{c.screen, c.recognised, JpegOffsets(c.recognised, c.screen)};
    // The places follow from the offsets. For the large recognised page, y = 360 puts the legend
    // at 360 + 240 = 600, the notes at 360 + 332 = 692 and the selection at 360 + 372 = 732, with
    // x = -130 + 320 = 190.
    const JpegPageBlocks blocks = JpegPagePlaces(v, layout);
    EXPECT_EQ(blocks.selection, c.selection);
    EXPECT_EQ(blocks.notes, c.notes);
    EXPECT_EQ(blocks.legend, c.legend);
    // The page keeps the window's width and grows in height when a block needs it, leaving 8
    // pixels below the lowest one: the legend's last row is 789, so 790 + 8 gives 798; notes
    // ending at 751 give 760. A window that is already high enough is kept.
    const QSize page = JpegPageSize(v, layout, c.window);
    EXPECT_EQ(page, c.page);
    // Empty blocks are let through first, because QRect::contains returns false for a null
    // rectangle.
    for (const QRect& r : {blocks.selection, blocks.notes, blocks.legend})
        EXPECT_TRUE(r.isEmpty() || QRect(QPoint(0, 0), page).contains(r)) << r.y() << " " << r.bottom();
}

// The large screen's window of a 1024 x 768 screen is 713 x 654: the legend
// block at y 600 to 789 and the notes down to 751 lie below it.
// clang-format off
const JpegPlacesCase kJpegPlacesCases[] = {
    // name, recognised, categorical, mapPainted, selectionPainted, screen, window,
    // selection, notes, legend, page
    {"LargeNumericGrowsToTheLegendFrame", true, false, 1, 1, ScreenClass::Large, {713, 654},
     QRect(QPoint(190, 732), QPoint(469, 741)), QRect(190, 692, 250, 60),
     QRect(QPoint(2, 600), QPoint(179, 789)), {713, 798}},
    {"LargeCategoricalGrowsToTheNotes", true, true, 1, 0, ScreenClass::Large, {713, 654},
     QRect(), QRect(190, 692, 250, 60), QRect(), {713, 760}},
    {"LargeUnpaintedKeepsTheWindow", true, false, 0, 0, ScreenClass::Large, {713, 654},
     QRect(), QRect(), QRect(), {713, 654}},
    {"UnrecognisedNumericHasOnlyTheSelection", false, false, 1, 1, ScreenClass::Large, {713, 654},
     QRect(QPoint(420, 472), QPoint(699, 481)), QRect(), QRect(), {713, 654}},
    {"MediumFitsItsWindow", true, false, 1, 0, ScreenClass::Medium, {600, 500},
     QRect(), QRect(190, 367, 250, 60), QRect(QPoint(2, 275), QPoint(179, 464)), {600, 500}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, JpegPagePlacesTest, ::testing::ValuesIn(kJpegPlacesCases),
                         [](const ::testing::TestParamInfo<JpegPlacesCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(JpegPage, TheGrownLargePageShowsTheLegendBlockBelowTheMap)
{
    MapLegendView v = legendView();
    v.geoFileName = QStringLiteral("Brasil");
    const PageLayout layout{ScreenClass::Large, true, JpegOffsets(true, ScreenClass::Large)};
    // Gives 713 x 798, as in the first case of the table above; composing at the window's height
    // of 654 would cut the block off.
    const QSize size = JpegPageSize(v, layout, QSize(713, 654));
    // Ends at the page's right edge, 144 + 569 = 713, and at y = 452, well above the first legend
    // row.
    const QRect image2(144, 27, 569, 425);
    QImage map(683, 578, QImage::Format_RGB32);
    map.fill(Qt::white);
    const QImage page = ComposeJpegPage(v, layout, size, map,
                                        JpegMapCopy(ScreenClass::Large, false, size, image2, 20), image2, 20);
    ASSERT_EQ(page.size(), size);
    const int y = layout.offsets.y;
    // The samples run from 687 to 747, all below the 654 pixels of the window, so they exist just
    // because the page has grown.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(at(page, 12, y + 327 + 15 * k), kRowColours[k]) << k;
    // The frame's black outline, left edge, at the bottom row.
    EXPECT_EQ(at(page, 2, y + 429), vcl::clBlack);
    EXPECT_EQ(at(page, 100, size.height() - 1), vcl::clGray);
}

// The title's position is read from its background: grey where a text was drawn, white where the
// picture was left alone. The more lines are filled, the further down the grey reaches.
TEST(CategoryLegend, TitleLinesByWhichLinesAreEmpty)
{
    // A drawn text shows its grey background; the picture stays white where
    // nothing is drawn. (x 9, y) probes below each text's top.
    struct Case {
        QStringList title;
        // Heights probed at x = 9, expected grey or white. An empty list skips that check, as for
        // the three full lines.
        std::vector<int> grey, white;
    };
    const Case cases[] = {{{"Título", "", ""}, {30}, {45, 50}},
                          {{"Título", "Linha 2", ""}, {40}, {55}},
                          {{"Título", "Linha 2", "Linha 3"}, {45, 50}, {}},
                          {{"Título", "", "Linha 3"}, {25}, {40, 50}}};
    for (const Case& c : cases) {
        QImage image(300, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        DrawCategoryTitle(image, c.title, QStringLiteral("Categorias"), false);
        // The cases run in one loop, so the joined title is what identifies a failing one, for
        // example "Título|Linha 2|".
        const std::string name = c.title.join(QLatin1Char('|')).toStdString();
        for (int y : c.grey) EXPECT_EQ(at(image, 9, y), vcl::clGray) << name << " y " << y;
        for (int y : c.white) EXPECT_EQ(at(image, 9, y), vcl::clWhite) << name << " y " << y;
    }
}

} // namespace
} // namespace census::test
