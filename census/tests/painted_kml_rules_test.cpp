// The painted KML's rules as functions of values: colour texts, the special
// labels, the class of a value, the colour of a row of the value sheet, and
// the rewrite of the converter's KML by its structure.
#include "common/ClassLimits.h"
#include "common/KmlRestyle.h"
#include "common/PaintedKmlRules.h"

#include <win/launcher.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>

namespace census::test {
namespace {

TEST(KmlColourTexts, NamesAndDollarFormsBothWays)
{
    struct Case {
        Colour colour;
        const char* text;
        const char* digits;
    };
    const Case cases[] = {
        {0xFFFFFF, "clWhite", "FBFBFB"},   {0x800000, "clNavy", "800000"},
        {0x000000, "clBlack", "000000"},   {0x880000, "$00880000", "880000"},
        {0xFBFBFB, "$00FBFBFB", "FBFBFB"}, {0xFF8040, "$00FF8040", "FF8040"},
        {0x00FFFF, "clYellow", "00FFFF"},  {0x123456, "$00123456", "123456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToString(c.colour), QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(KmlColourDigits(QString::fromLatin1(c.text)), QByteArray(c.digits)) << c.text;
    }
    // White in any letter case and in the "$" form; texts that name no
    // colour are white too.
    for (const char* white :
         {"CLWHITE", "clwhite", "$00FFFFFF", "$FFFFFF", "", "clBrown", "$00GG0000", "800000"})
        EXPECT_EQ(KmlColourDigits(QString::fromLatin1(white)), QByteArray("FBFBFB")) << white;
    EXPECT_TRUE(IsKmlAlpha("bf"));
    for (const char* bad : {"", "b", "bff", "zz", "<a"}) EXPECT_FALSE(IsKmlAlpha(bad)) << bad;
}

TEST(KmlSpecialLabels, OnlyTheBeginningIsComparedWithItsLetterCase)
{
    for (const QString& label : SpecialValueLabels())
        EXPECT_TRUE(IsSpecialValueText(label)) << label.toStdString();
    EXPECT_EQ(SpecialValueLabels().size(), 12);
    EXPECT_TRUE(IsSpecialValueText(QStringLiteral("Ignorado pelo informante")));
    EXPECT_TRUE(IsSpecialValueText(QStringLiteral("Município recenseado em revisão (2)")));
    EXPECT_FALSE(IsSpecialValueText(QStringLiteral("Não existente")));
    EXPECT_FALSE(IsSpecialValueText(QStringLiteral(" Ignorado")));
    EXPECT_FALSE(IsSpecialValueText(QStringLiteral("12,5")));
}

// Limits 100, 200, 300, 400, 500, 600 (B1..B6).
ClassLimits steps()
{
    ClassLimits b{};
    for (int i = 1; i <= 6; ++i) b[size_t(i)] = 100.0 * i;
    return b;
}

TEST(KmlNumericClasses, HalfOpenClassesWithTheTopOpenOrBounded)
{
    struct Case {
        int k;
        bool bounded;
        double x;
        int expected;
    };
    const Case cases[] = {
        // Everything below B1 is class 0, negatives too.
        {5, false, -40, 0},
        {5, false, 0, 0},
        {5, false, 99.5, 0},
        // Half-open classes: a value between B(i)-1 and B(i) is in class i-1.
        {5, false, 100, 1},
        {5, false, 199.5, 1},
        {5, false, 200, 2},
        {5, false, 499.99, 4},
        // The top class: open, or bounded by B(k+1) inclusive.
        {5, false, 500, 5},
        {5, false, 1e9, 5},
        {5, true, 600, 5},
        {5, true, 600.5, -1},
        {4, false, 400, 4},
        {4, false, 9000, 4},
        {4, true, 500, 4},
        {4, true, 9000, -1},
        {3, false, 250, 2},
        {3, false, 300, 3},
        {3, true, 401, -1},
        {2, false, 150, 1},
        {2, true, 300, 2},
        {2, true, 301, -1},
        {1, false, 50, 0},
        {1, false, 100, 1},
        {1, false, 5000, 1},
        {1, true, 200, 1},
        {1, true, 201, -1},
        // No renderer classes to read.
        {0, false, 50, -1},
        {6, false, 50, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumericClassOf(c.x, c.k, steps(), c.bounded), c.expected)
            << "k " << c.k << (c.bounded ? " bounded" : " open") << " x " << c.x;
}

// A renderer of k + 1 classes whose symbol i has the colour 0x10 * (i + 1).
maplt::ClassBreaksRenderer renderer(int k)
{
    maplt::ClassBreaksRenderer r;
    r.setBreakCount(k + 1);
    for (int i = 0; i <= k; ++i) r.Break(i, steps()[size_t(i + 1)]);
    for (int i = 0; i < r.SymbolCount(); ++i) r.Symbol(i).Color = maplt::TColor(0x10 * (i + 1));
    return r;
}

TEST(KmlRowColours, NumericRowsTakeTheirClassColourAndTheRestWhite)
{
    const maplt::ClassBreaksRenderer r5 = renderer(5);
    PaintedMapColouring map;
    map.breaks = steps();
    map.renderer = &r5;
    map.decimals = 1;
    struct Case {
        const char* text;
        int decimals;
        int classCount;
        bool bounded;
        Colour expected;
    };
    const Case cases[] = {
        {"150", 1, 5, false, 0x20},
        {"1 234,5", 1, 5, false, 0x60},
        {"-3", 1, 5, false, 0x10},
        {"9000", 1, 5, true, kKmlWhite},
        // Values in hundredths: 0,99 is 99 (class 0), 1,00 is 100 (class 1).
        {"0,99", 0, 5, false, 0x10},
        {"1,00", 0, 5, false, 0x20},
        {"1,99", 0, 5, false, 0x20},
        {"2,00", 0, 5, false, 0x30},
        // One class: inside [B1, B2) the class colour, outside the other one.
        {"150", 1, 1, false, kSingleClassColour},
        {"99", 1, 1, false, kOutsideSingleClass},
        {"200", 1, 1, false, kOutsideSingleClass},
        // Not numbers, and the special labels.
        {"abc", 1, 5, false, kKmlWhite},
        {"", 1, 5, false, kKmlWhite},
        {"1,2,3", 1, 5, false, kKmlWhite},
        {"Ignorado xyz", 1, 5, false, kKmlWhite},
        {"Não existente", 1, 5, false, kKmlWhite},
    };
    for (const Case& c : cases) {
        map.decimals = c.decimals;
        map.classCount = c.classCount;
        map.boundedTop = c.bounded;
        EXPECT_EQ(ValueRowColour(QString::fromUtf8(c.text), map), c.expected) << c.text;
    }
    // The edge the sheet shows with two decimals: with limits in hundredths
    // 1000 and 2000, 9,99 is class 0 and 10,00 class 1.
    ClassLimits b{};
    b[1] = 1000;
    b[2] = 2000;
    b[3] = 3000;
    map.breaks = b;
    map.decimals = 0;
    map.classCount = 5;
    map.boundedTop = false;
    EXPECT_EQ(ValueRowColour(QStringLiteral("9,99"), map), 0x10u);
    EXPECT_EQ(ValueRowColour(QStringLiteral("10,00"), map), 0x20u);
    // ClassCount 1 in hundredths: the Part's colours in their text forms.
    map.classCount = 1;
    EXPECT_EQ(ColorToString(ValueRowColour(QStringLiteral("10,00"), map)), QStringLiteral("$00880000"));
    EXPECT_EQ(ColorToString(ValueRowColour(QStringLiteral("20,00"), map)), QStringLiteral("$00FBFBFB"));
}

// What the numeric painter draws: for every class count, with and without
// units of no information, each value's colour is the colour the renderer
// draws it with.
TEST(KmlRowColours, NumericColoursAreTheColoursTheMapDraws)
{
    for (int cc = 2; cc <= 5; ++cc)
        for (bool special : {false, true}) {
            ClassLimits b{};
            for (int i = 1; i < cc; ++i) b[size_t(i)] = 10.0 * i;
            if (special) {
                b[size_t(cc)] = kSpecialLow;
                b[size_t(cc + 1)] = kSpecialHigh;
            }
            maplt::ClassBreaksRenderer r;
            r.setBreakCount(RendererBreakCount(cc, special));
            RendererStyle style;
            style.classCount = cc;
            style.breaks = b;
            style.specialRows = special;
            style.rampStart = 0xFFFF00;
            style.rampEnd = 0x800000;
            ColourRenderer(r, style);
            PaintedMapColouring map;
            map.classCount = cc;
            map.breaks = b;
            map.boundedTop = special;
            map.renderer = &r;
            QStringList values;
            for (int v = -5; v <= 10 * cc + 5; v += 3) values << QString::number(v);
            if (special) values << QStringLiteral("99999999999999") << QStringLiteral("99999999999985");
            for (const QString& v : values) {
                const double x = v.toDouble();
                EXPECT_EQ(ValueRowColour(v, map), r.Symbol(r.SymbolIndexFor(x)).Color & 0xFFFFFF)
                    << "classes " << cc << (special ? " special" : "") << " value " << v.toStdString();
            }
            if (special) {
                EXPECT_EQ(ValueRowColour(QStringLiteral("99999999999990"), map), kKmlWhite);
            }
        }
}

TEST(KmlRowColours, CategoriesByNameOrCodeTakeThePaintedColour)
{
    // The categorical painter's renderer: category code c between the breaks
    // c and c + 1, symbol 2j + 1.
    maplt::ClassBreaksRenderer r;
    const int codes[] = {1, 2, 5};
    r.setBreakCount(6);
    for (int j = 0; j < 3; ++j) {
        r.Break(2 * j, codes[j]);
        r.Break(2 * j + 1, codes[j] + 1.0);
    }
    for (int s = 0; s < r.SymbolCount(); ++s) r.Symbol(s).Color = kKmlWhite;
    r.Symbol(1).Color = 0x0000FF;
    r.Symbol(3).Color = 0x00FF00;
    r.Symbol(5).Color = 0xFF0000;
    PaintedMapColouring map;
    map.categorical = true;
    map.renderer = &r;
    map.categoryFileLines = {QStringLiteral("001   Urbana"), QStringLiteral("002   Rural"),
                             QStringLiteral("005   Mista"), QStringLiteral("009   Rural")};
    // Category 5 is not among the painted ones (a map of chosen categories).
    map.paintedCategoryLines = {QStringLiteral("002   Rural"), QStringLiteral("001   Urbana")};
    struct Case {
        const char* value;
        Colour expected;
    };
    const Case cases[] = {
        {"Urbana", 0x0000FF},
        // A name's first line gives its code (a later line of the same name
        // is compared with that code).
        {"Rural", 0x00FF00},
        {"2", 0x00FF00},
        {"002", 0x00FF00},
        {"Mista", kKmlWhite},
        {"Desconhecida", kKmlWhite},
        {"Ignorado", kKmlWhite},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueRowColour(QString::fromUtf8(c.value), map), c.expected) << c.value;
}

// ---- The rewrite ------------------------------------------------------------

// The fill colours of a KML by the placemarks' "ID_" values, read with Qt's
// XML reader (another reader than the rewrite's).
std::map<QString, QString> fillColours(const QByteArray& kml, int* placemarks = nullptr)
{
    std::map<QString, QString> out;
    QXmlStreamReader x(kml);
    QString code, fill;
    bool inPoly = false;
    int count = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("Placemark")) {
                code.clear();
                fill.clear();
                ++count;
            } else if (x.name() == QLatin1String("PolyStyle")) {
                inPoly = true;
            } else if (x.name() == QLatin1String("color") && inPoly) {
                fill = x.readElementText();
            } else if (x.name() == QLatin1String("SimpleData") &&
                       x.attributes().value(QLatin1String("name")) == QLatin1String("ID_")) {
                code = x.readElementText();
            }
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("PolyStyle")) inPoly = false;
            if (x.name() == QLatin1String("Placemark")) out[code] = fill;
        }
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    if (placemarks) *placemarks = count;
    return out;
}

KmlRestyleOptions options(const QHash<QString, QByteArray>& colours)
{
    KmlRestyleOptions o;
    o.alpha = "bf";
    o.outline = 1;
    o.colourOf = [colours](const QString& code) { return colours.value(code, QByteArrayLiteral("FBFBFB")); };
    return o;
}

// The layout the converter of the Part's time wrote: the style line after
// the code line, blanks before the elements.
const char kOlderLayout[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
                            "<Document><Folder><name>setores</name>\n"
                            "  <Placemark>\n"
                            "\t<name>São João</name>\n"
                            "\t<ExtendedData><SchemaData schemaUrl=\"#s\">\n"
                            "\t\t<SimpleData name=\"ID_\">3550308050000</SimpleData>\n"
                            "\t</SchemaData></ExtendedData>\n"
                            "  <Style><LineStyle><color>ff0000ff</color></LineStyle>  "
                            "<PolyStyle><fill>0</fill></PolyStyle></Style>\n"
                            "      <Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 0,1 1,1 0,0"
                            "</coordinates></LinearRing></outerBoundaryIs></Polygon>\n"
                            "  </Placemark>\n"
                            "  <Placemark>\n"
                            "\t<ExtendedData><SchemaData schemaUrl=\"#s\">\n"
                            "\t\t<SimpleData name=\"ID_\">355030805000001</SimpleData>\n"
                            "\t</SchemaData></ExtendedData>\n"
                            "  <Style id=\"s2\"><LineStyle><color>ff0000ff</color></LineStyle></Style>\n"
                            "      <Polygon><outerBoundaryIs><LinearRing><coordinates>1,0 1,1 2,1 1,0"
                            "</coordinates></LinearRing></outerBoundaryIs></Polygon>\n"
                            "  </Placemark>\n"
                            "</Folder></Document></kml>\n";

TEST(KmlRewrite, EachPlacemarkTakesTheColourOfItsOwnCode)
{
    const QHash<QString, QByteArray> colours{{QStringLiteral("3550308050000"), "FF8040"},
                                             {QStringLiteral("355030805000001"), "880000"}};
    const KmlRestyleResult r = RestyleKml(kOlderLayout, options(colours));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.placemarks, 2);
    const auto fills = fillColours(r.kml);
    EXPECT_EQ(fills.at(QStringLiteral("3550308050000")), QStringLiteral("bfFF8040"));
    EXPECT_EQ(fills.at(QStringLiteral("355030805000001")), QStringLiteral("bf880000"));
    // The style as the Part builds it, in the schema's order; the Style's
    // own attributes stay.
    EXPECT_TRUE(
        r.kml.contains("<Style><LineStyle><color>ff400040</color></LineStyle><PolyStyle><color>bfFF8040"
                       "</color><fill>1</fill><outline>1</outline></PolyStyle></Style>\r\n"));
    EXPECT_TRUE(r.kml.contains("<Style id=\"s2\"><LineStyle><color>ff400040</color>"));
    // Everything else passes unchanged, every line ends with CR LF.
    EXPECT_TRUE(r.kml.contains("\t<name>S\xC3\xA3o Jo\xC3\xA3o</name>\r\n"));
    EXPECT_EQ(r.kml.count("\r\n"), QByteArray(kOlderLayout).count('\n'));
    EXPECT_EQ(r.kml.count('\n'), r.kml.count("\r\n"));
}

TEST(KmlRewrite, MissingCodesAndStylesAreWhiteAndInserted)
{
    const char kml[] =
        "<kml><Document>\n"
        "<Placemark><name>a</name><ExtendedData><SchemaData>"
        "<SimpleData name=\"ID_\">1</SimpleData></SchemaData></ExtendedData><Point/></Placemark>\n"
        "<Placemark><Style/><ExtendedData><SimpleData name=\"ID_\">2</SimpleData></ExtendedData>"
        "</Placemark>\n"
        "<Placemark><name>no data</name><Point><coordinates>0,0</coordinates></Point></Placemark>\n"
        "<Placemark><name>empty</name></Placemark>\n"
        "</Document></kml>";
    const KmlRestyleResult r = RestyleKml(kml, options({{QStringLiteral("1"), "0000FF"}}));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    int placemarks = 0;
    const auto fills = fillColours(r.kml, &placemarks);
    EXPECT_EQ(placemarks, 4);
    EXPECT_EQ(fills.at(QStringLiteral("1")), QStringLiteral("bf0000FF"));
    // Code 2 is not in the table: white, never the previous placemark's colour.
    EXPECT_EQ(fills.at(QStringLiteral("2")), QStringLiteral("bfFBFBFB"));
    EXPECT_EQ(fills.at(QString()), QStringLiteral("bfFBFBFB"));
    // The style goes before the placemark's data, or before its geometry.
    EXPECT_TRUE(r.kml.contains("<name>a</name><Style>"));
    EXPECT_TRUE(r.kml.contains("</Style><ExtendedData><SchemaData><SimpleData name=\"ID_\">1"));
    EXPECT_TRUE(r.kml.contains("<name>no data</name><Style>"));
    EXPECT_TRUE(r.kml.contains("</Style><Point><coordinates>"));
    EXPECT_TRUE(r.kml.contains("<name>empty</name><Style>"));
    EXPECT_EQ(r.kml.count("<Style>"), 4);
}

// Line ends: a file's own CR LF stays one, a lone line feed (the first byte,
// one right after a replaced style, two in a row) gets its carriage return,
// lone carriage returns stay.
TEST(KmlRewrite, EveryLineEndsWithOneCarriageReturnAndLineFeed)
{
    const char kml[] = "\n<kml>\r\n<Document>\n<Placemark><Style><fill>0</fill></Style>\n"
                       "<ExtendedData><SimpleData name=\"ID_\">1</SimpleData></ExtendedData>\r\n"
                       "<description>a\r\rb\n\nc</description></Placemark>\n</Document></kml>\n";
    const KmlRestyleResult r = RestyleKml(kml, options({{QStringLiteral("1"), "0000FF"}}));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QByteArray style = PaintedStyle("bf", "0000FF", 1);
    EXPECT_EQ(r.kml.toStdString(),
              ("\r\n<kml>\r\n<Document>\r\n<Placemark>" + style +
               "\r\n<ExtendedData><SimpleData name=\"ID_\">1</SimpleData></ExtendedData>\r\n"
               "<description>a\r\rb\r\n\r\nc</description></Placemark>\r\n</Document></kml>\r\n")
                  .toStdString());
}

// A KML of several read blocks: placemarks cut by the blocks' edges anywhere
// (in a style, a code, the coordinates, an end tag) come out as a small one
// does.
TEST(KmlRewrite, PlacemarksAcrossTheReadBlocksAreRewrittenAlike)
{
    QByteArray in("<kml><Document>\n"), expected("<kml><Document>\r\n");
    const QHash<QString, QByteArray> colours{{QStringLiteral("7"), "112233"}};
    for (int i = 0; i < 4000; ++i) {
        const QByteArray code = QByteArray::number(i % 10);
        QByteArray coordinates;
        for (int k = 0; k < 20 + i % 37; ++k)
            coordinates += QByteArray::number(i * 0.001 + k, 'f', 6) + ",-1\n";
        const QByteArray data =
            "<ExtendedData><SimpleData name=\"ID_\">" + code + "</SimpleData></ExtendedData>";
        const QByteArray geometry = "<Polygon><coordinates>" + coordinates + "</coordinates></Polygon>";
        in += "<Placemark><Style id=\"p\"><fill>0</fill></Style>" + data + geometry + "</Placemark>\n";
        QByteArray style = PaintedStyle("bf", colours.value(QString::fromLatin1(code), "FBFBFB"), 1);
        style.insert(6, " id=\"p\"");
        expected += "<Placemark>" + style + data + geometry + "</Placemark>\n";
    }
    in += "</Document></kml>";
    expected += "</Document></kml>";
    expected.replace("\n", "\r\n");
    expected.replace("\r\r\n", "\r\n");
    ASSERT_GT(in.size(), 2 << 20);
    const KmlRestyleResult r = RestyleKml(in, options(colours));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.placemarks, 4000);
    EXPECT_TRUE(r.kml == expected);
    EXPECT_EQ(r.kml.size(), expected.size());
}

// An output that refuses a block on the way (a disk that fills while the
// painted KML is written) fails the rewrite, said as a write that failed,
// whether the block refused is the first, one in the middle or the last.
TEST(KmlRewrite, AnOutputThatRefusesABlockFailsTheRewrite)
{
    QByteArray in("<kml><Document>\n");
    for (int i = 0; in.size() < (3 << 20); ++i)
        in += "<Placemark><ExtendedData><SimpleData name=\"ID_\">" + QByteArray::number(i) +
              "</SimpleData></ExtendedData><Point><coordinates>" + QByteArray(200, '1') +
              "</coordinates></Point></Placemark>\n";
    in += "</Document></kml>";
    int blocks = 0;
    {
        QBuffer all(&in);
        ASSERT_TRUE(all.open(QIODevice::ReadOnly));
        ASSERT_TRUE(RestyleKml(
                        all, [&](const char*, qsizetype) { return ++blocks > 0; }, options({}))
                        .ok);
    }
    ASSERT_GE(blocks, 3);
    for (int refused : {1, 2, blocks}) {
        QBuffer buffer(&in);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        int calls = 0;
        const KmlRestyleResult r = RestyleKml(
            buffer, [&](const char*, qsizetype) { return ++calls != refused; }, options({}));
        EXPECT_FALSE(r.ok) << refused;
        EXPECT_TRUE(r.unwritten) << refused;
        EXPECT_FALSE(r.error.isEmpty()) << refused;
        EXPECT_EQ(calls, refused) << "written on after a refused block";
    }
}

TEST(KmlRewrite, MalformedFilesAreRefusedWithNothingWritten)
{
    const char* const bad[] = {
        "<kml><Placemark><Style></Placemark></kml>",
        "<kml><Placemark>",
        "not xml at all",
        "",
    };
    for (const char* text : bad) {
        const KmlRestyleResult r = RestyleKml(text, options({}));
        EXPECT_FALSE(r.ok) << text;
        EXPECT_FALSE(r.error.isEmpty()) << text;
        EXPECT_TRUE(r.kml.isEmpty()) << text;
    }
    QByteArray deep("<kml>");
    for (int i = 0; i < 300; ++i) deep += "<Folder>";
    for (int i = 0; i < 300; ++i) deep += "</Folder>";
    deep += "</kml>";
    EXPECT_FALSE(RestyleKml(deep, options({})).ok);
}

// Runs an outside tool; false when it is missing or fails.
bool run(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return false;
    if (output) *output = p.readAllStandardOutput();
    return true;
}

TEST(KmlRewrite, TheConvertersOwnKmlIsRewrittenAndReadBackByOgrinfo)
{
    if (win::findProgram(QStringLiteral("ogr2ogr")).isEmpty() ||
        win::findProgram(QStringLiteral("ogrinfo")).isEmpty())
        GTEST_SKIP() << "ogr2ogr or ogrinfo is not installed (gdal-bin)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile csv(dir.filePath(QStringLiteral("units.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("WKT,ID_,NAME1_\n"
              "\"POLYGON((0 0,1 0,1 1,0 1,0 0))\",1100015,Alta Floresta\n"
              "\"POLYGON((1 0,2 0,2 1,1 1,1 0))\",1100023,São Felipe\n"
              "\"POLYGON((2 0,3 0,3 1,2 1,2 0))\",1100031,Cabixi\n");
    csv.close();
    const QString plain = dir.filePath(QStringLiteral("units.kml"));
    ASSERT_TRUE(
        run(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("KML"), plain, csv.fileName(),
                                        QStringLiteral("-oo"), QStringLiteral("GEOM_POSSIBLE_NAMES=WKT"),
                                        QStringLiteral("-oo"), QStringLiteral("KEEP_GEOM_COLUMNS=NO")}));
    QFile in(plain);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray converted = in.readAll();
    // The converter writes each style before the placemark's code.
    ASSERT_LT(converted.indexOf("<Style>"), converted.indexOf("\"ID_\">1100015"));

    const KmlRestyleResult r = RestyleKml(
        converted, options({{QStringLiteral("1100015"), "800000"}, {QStringLiteral("1100031"), "00FFFF"}}));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto fills = fillColours(r.kml);
    EXPECT_EQ(fills.at(QStringLiteral("1100015")), QStringLiteral("bf800000"));
    EXPECT_EQ(fills.at(QStringLiteral("1100023")), QStringLiteral("bfFBFBFB"));
    EXPECT_EQ(fills.at(QStringLiteral("1100031")), QStringLiteral("bf00FFFF"));
    EXPECT_TRUE(r.kml.contains("S\xC3\xA3o Felipe"));

    const QString painted = dir.filePath(QStringLiteral("unitsA.kml"));
    QFile out(painted);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(r.kml);
    out.close();
    QByteArray info;
    ASSERT_TRUE(
        run(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), painted}, &info));
    EXPECT_TRUE(info.contains("Feature Count: 3")) << info.constData();
    for (const char* code : {"ID_ (String) = 1100015", "ID_ (String) = 1100023", "ID_ (String) = 1100031"})
        EXPECT_TRUE(info.contains(code)) << code;
}

} // namespace
} // namespace census::test
