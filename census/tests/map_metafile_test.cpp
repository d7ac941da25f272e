// The map saved as a Windows metafile ("Arquivo Vetorial(WMF)") on a small
// painted map: the file read back by libwmf's wmf2svg (texts and boxes at
// their places, the map's outlines) and drawn by wmf2gd (the legend's
// colours), and by our own reader (the ground each text stands on); a
// numeric map in both screen classes, a categorical map from each list, a
// selection with inserted layers and no map painted; the name rule, the
// wrong extension and the failures said in the error box with no ".emf"
// left.
#include "map_output_fixture.h"

#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/SessionState.h"
#include "output/MapMetafile.h"
#include "output/MapOutputSteps.h"
#include "panels/Unit29.h"
#include "panels/Unit30.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "shell/Unit7.h"
#include "shell/faixas.h"
#include "test_files.h"
#include "variables/procura.h"

#include <maplt/map.h>
#include <vcl/metafile.h>
#include <win/text.h>

#include <QRegularExpression>
#include <QStandardPaths>

#include <array>
#include <cstdint>
#include <cstring>

namespace census::test {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;

// ---- wmf2svg's reading -------------------------------------------------------------------------

struct WmfText {
    QString text;
    QPointF baseline; // the drawing's units
};

// What wmf2svg draws of a metafile: texts (decoded from Windows-1252, as
// it copies the file's bytes) with their baseline's start, rectangles and
// the polygons' and lines' points, in its own units; `toUnits` maps them
// back to the metafile's units by the map's ground, the largest rectangle,
// whose place in the metafile is known (across and down apart: wmf2svg's
// units need not be square).
struct WmfDrawing {
    std::vector<WmfText> texts;
    std::vector<QRectF> rects;
    std::vector<QPolygonF> polygons;
    std::vector<QPolygonF> lines;
    double scaleX = 1, scaleY = 1;
    QPointF origin;

    QPointF toUnits(QPointF p) const
    {
        return {(p.x() - origin.x()) / scaleX, (p.y() - origin.y()) / scaleY};
    }
    QRectF toUnits(const QRectF& r) const
    {
        return QRectF(toUnits(r.topLeft()), QSizeF(r.width() / scaleX, r.height() / scaleY));
    }
    // Finds the map's ground, placed at `mapArea` in the metafile.
    void placeBy(const QRect& mapArea)
    {
        ASSERT_FALSE(rects.empty());
        const QRectF* ground = &rects.front();
        for (const QRectF& r : rects)
            if (r.width() * r.height() > ground->width() * ground->height()) ground = &r;
        scaleX = ground->width() / mapArea.width();
        scaleY = ground->height() / mapArea.height();
        origin = ground->topLeft() - QPointF(mapArea.left() * scaleX, mapArea.top() * scaleY);
    }
};

WmfDrawing readWithWmf2svg(const QString& file)
{
    WmfDrawing d;
    const QString svgFile = file + QStringLiteral(".svg");
    runTool(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), svgFile, file});
    const QString svg = win::fromCp1252(readAll(svgFile));
    QFile::remove(svgFile);
    static const QRegularExpression text(
        QStringLiteral(R"re(<text[^>]*matrix\(\S+ \S+ \S+ \S+ (\S+) (\S+)\)"\s*>([^<]*)</text>)re"));
    for (auto it = text.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        d.texts.push_back({m.captured(3), QPointF(m.captured(1).toDouble(), m.captured(2).toDouble())});
    }
    static const QRegularExpression rect(
        QStringLiteral(R"re(<rect x="(\S+)" y="(\S+)" width="(\S+)" height="(\S+)")re"));
    for (auto it = rect.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        d.rects.push_back(QRectF(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                 m.captured(4).toDouble()));
    }
    auto points = [](const QString& list) {
        QPolygonF poly;
        for (const QString& pair :
             list.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            const QStringList xy = pair.split(QLatin1Char(','));
            if (xy.size() == 2) poly << QPointF(xy[0].toDouble(), xy[1].toDouble());
        }
        return poly;
    };
    static const QRegularExpression polygon(QStringLiteral(R"re(<polygon points="([^"]*)")re"));
    for (auto it = polygon.globalMatch(svg); it.hasNext();)
        d.polygons.push_back(points(it.next().captured(1)));
    static const QRegularExpression polyline(QStringLiteral(R"re(<polyline points="([^"]*)")re"));
    for (auto it = polyline.globalMatch(svg); it.hasNext();) d.lines.push_back(points(it.next().captured(1)));
    return d;
}

// A text at its place: the left edge within two units, the baseline
// between the given top and a text's height below it.
void expectTextAt(const WmfDrawing& d, const QString& text, QPoint top)
{
    SCOPED_TRACE(text.toStdString());
    bool found = false;
    for (const WmfText& t : d.texts) {
        if (t.text != text) continue;
        const QPointF at = d.toUnits(t.baseline);
        if (std::abs(at.x() - top.x()) <= 2 && at.y() >= top.y() && at.y() <= top.y() + 10) found = true;
    }
    EXPECT_TRUE(found) << "not at " << top.x() << "," << top.y();
}

void expectNoText(const WmfDrawing& d, const QString& text)
{
    for (const WmfText& t : d.texts) EXPECT_NE(t.text, text);
}

// A box (right and bottom exclusive) at its place, within a unit and a half.
void expectBoxAt(const WmfDrawing& d, const QRect& box)
{
    bool found = false;
    for (const QRectF& r : d.rects) {
        const QRectF u = d.toUnits(r);
        if (std::abs(u.left() - box.left()) <= 1.5 && std::abs(u.top() - box.top()) <= 1.5 &&
            std::abs(u.width() - box.width()) <= 1.5 && std::abs(u.height() - box.height()) <= 1.5)
            found = true;
    }
    EXPECT_TRUE(found) << "no box at " << box.left() << "," << box.top() << " " << box.width() << "x"
                       << box.height();
}

// A one-pixel line from `from` to `to`, within a unit and a half.
void expectLineAt(const WmfDrawing& d, QPoint from, QPoint to)
{
    auto close = [](QPointF a, QPoint b) {
        return std::abs(a.x() - b.x()) <= 1.5 && std::abs(a.y() - b.y()) <= 1.5;
    };
    bool found = false;
    for (const QPolygonF& line : d.lines) {
        if (line.size() != 2) continue;
        const QPointF a = d.toUnits(line[0]), b = d.toUnits(line[1]);
        if ((close(a, from) && close(b, to)) || (close(a, to) && close(b, from))) found = true;
    }
    QString drawn;
    for (const QPolygonF& line : d.lines)
        for (const QPointF& p : line)
            drawn += QStringLiteral(" %1,%2").arg(d.toUnits(p).x()).arg(d.toUnits(p).y());
    EXPECT_TRUE(found) << "no line from " << from.x() << "," << from.y() << " to " << to.x() << "," << to.y()
                       << "; lines:" << drawn.toStdString();
}

// The colours wmf2gd draws the file in.
QSet<QRgb> coloursDrawn(const QString& file)
{
    const QString png = file + QStringLiteral(".png");
    runTool(QStringLiteral("wmf2gd"),
            {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-o"), png, file});
    const QImage image(png);
    QFile::remove(png);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return colours;
}

QRgb rgbOf(vcl::TColor c) { return vcl::toQColor(c).rgb() & 0xFFFFFF; }

// The ground of each text as our own reader reads the file.
QMap<QString, vcl::TColor> textGrounds(const QString& file)
{
    vcl::TMetafile m;
    m.LoadFromFile(file);
    QMap<QString, vcl::TColor> grounds;
    for (const vcl::MetaShape& s : m.Picture().shapes)
        if (s.kind == vcl::MetaShapeKind::Text && s.text->opaque)
            grounds.insert(s.text->text, s.text->background);
    return grounds;
}

class MapMetafile : public MapOutput {
protected:
    void SetUp() override
    {
        MapOutput::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("wmf2svg")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("wmf2gd")).isEmpty())
            GTEST_SKIP() << "libwmf-bin is not installed (scripts/install-deps)";
    }
    // Saves the metafile as `typed` in the output folder; the file written.
    QString save(const QString& typed)
    {
        prompts->AnswerFile(out + QLatin1Char('/') + typed);
        ArquivoVetorialWMF1Click(*Form1, Form1);
        return out + QLatin1Char('/') + QFileInfo(typed).completeBaseName() + QStringLiteral(".wmf");
    }
    // Where the map's picture lies in the metafile.
    QRect mapArea(const MetafileLayout& layout) const
    {
        const QSize size(int(std::lround(Form7->MapLT1->Width() * layout.scale)),
                         int(std::lround(Form7->MapLT1->Height() * layout.scale)));
        return QRect(layout.mapOffset, size);
    }
    WmfDrawing read(const QString& file, const MetafileLayout& layout)
    {
        WmfDrawing d = readWithWmf2svg(file);
        d.placeBy(mapArea(layout));
        return d;
    }
    // The map's outlines: one polygon per unit at least, all inside the
    // map's place.
    void expectMapOutlines(const WmfDrawing& d, const MetafileLayout& layout)
    {
        const auto layer = Form7->MapLT1->Layers.Item(BaseFileName);
        ASSERT_TRUE(layer);
        EXPECT_GE(int(d.polygons.size()), layer->FeatureCount());
        const QRectF area = QRectF(mapArea(layout)).adjusted(-2, -2, 2, 2);
        for (const QPolygonF& p : d.polygons)
            for (const QPointF& point : p) ASSERT_TRUE(area.contains(d.toUnits(point)));
    }
    // The variable's caption, which the map window's title shows, and two
    // lines of source notes.
    void setTitle()
    {
        Form3->Edit16->SetText(QStringLiteral("Pessoas residentes - total"));
        Form7->Memo1->Lines()->setStringList({Form3->Edit16->Text()});
        Form7->Memo2->Lines()->setStringList({QStringLiteral("Fonte: teste"), QStringLiteral("Nota dois")});
    }
    void useScreenClass(ScreenClass screen) { Form1->SetWidth(screen == ScreenClass::Large ? 1280 : 800); }
    // A categorical map of three categories and units without information.
    void paintCategories()
    {
        chooseCategoricalTestVariable(
            {{"4311001", "Um", 1},
             {"4311002", "Dois", 2},
             {"4311003", "Tres", 2},
             {"4311004", "Quatro", 3},
             {"4311005", "Cinco", 99999999999992.0}},
            {QStringLiteral("001 - Norte"), QStringLiteral("002 - Sul"), QStringLiteral("003 - Leste")});
        Form7->MapLT1->Layers.Clear();
        rea->PaintCategoryMap();
        ASSERT_EQ(MapPainted, 1) << messages().join(QLatin1Char('\n')).toStdString();
        prompts->ClearShown();
    }
    // The files the command left in the output folder.
    QStringList written() const
    {
        QStringList files = QDir(out).entryList(QDir::Files);
        files.sort();
        return files;
    }
};

// ---- A numeric map in both screen classes -----------------------------------------------------

struct ScreenCase {
    const char* name;
    ScreenClass screen;
    double scale;
    int y0;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class NumericMetafile : public MapMetafile, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(NumericMetafile, HoldsTheMapAndTheClassLegendAtThePartsPlaces)
{
    const ScreenCase& c = GetParam();
    paintMap();
    setTitle();
    useScreenClass(c.screen);
    GeoFileName = QStringLiteral("Brasilmunicipio");
    SpecialRowsPresent = 1; // units without information are shown
    Form10->Label27->SetCaption(QStringLiteral("(2)"));
    const MetafileLayout layout = MetafileLayoutFor(c.screen);
    ASSERT_EQ(layout.scale, c.scale);
    ASSERT_EQ(layout.anchor, QPoint(-240, c.y0));
    const QString file = save(QStringLiteral("mapa.wmf"));
    ASSERT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(written(), QStringList{QStringLiteral("mapa.wmf")});
    const QByteArray bytes = readAll(file);
    ASSERT_GE(bytes.size(), 40);
    std::uint32_t key = 0;
    std::memcpy(&key, bytes.constData(), 4);
    EXPECT_EQ(key, kPlaceableKey) << "not a placeable Windows metafile";

    const WmfDrawing d = read(file, layout);
    const int x0 = -240, y0 = c.y0;
    expectTextAt(d, Form7->Panel13->Caption(), {x0, y0});
    expectTextAt(d, Form7->Panel14->Caption(), {x0, y0 + 10});
    expectTextAt(d, QStringLiteral("Variável : "), {x0, y0 + 30});
    expectTextAt(d, QStringLiteral("Pessoas residentes - total"), {x0, y0 + 40});
    expectTextAt(d, QStringLiteral("Faixas"), {-150, y0 + 70});
    expectTextAt(d, QStringLiteral("Obs:"), {-20, y0 + 70});
    expectTextAt(d, QStringLiteral("Fonte: teste"), {-240, y0 + 190});
    expectTextAt(d, QStringLiteral("Nota dois"), {-240, y0 + 200});
    ASSERT_GE(ClassCount, 2);
    const QMap<QString, vcl::TColor> grounds = textGrounds(file);
    const QSet<QRgb> colours = coloursDrawn(file);
    for (int k = 1; k <= ClassCount; ++k) {
        SCOPED_TRACE(k);
        const int y = y0 + 70 + 10 * k;
        const QString lower = Form10->LowerLabels[k - 1]->Caption();
        const QString upper = Form10->UpperLabels[k - 1]->Caption();
        expectBoxAt(d, QRect(QPoint(-240, y), QPoint(-231, y + 9)));
        expectTextAt(d, lower, {-195, y});
        expectTextAt(d, QStringLiteral("-"), {-135, y});
        expectTextAt(d, upper, {-125, y});
        expectTextAt(d, Form10->CountLabel(21 + k)->Caption(), {-20, y});
        // The row's texts stand on its colour, which wmf2gd draws.
        const vcl::TColor colour = Form10->ClassSwatches[k - 1]->Color();
        EXPECT_EQ(grounds.value(upper), colour);
        EXPECT_TRUE(colours.contains(rgbOf(colour)));
    }
    expectBoxAt(d, QRect(QPoint(-240, y0 + 170), QPoint(-231, y0 + 179)));
    expectTextAt(d, QStringLiteral("Outros"), {-150, y0 + 170});
    expectTextAt(d, QStringLiteral("(2)"), {-20, y0 + 170});
    expectNoText(d, QStringLiteral(" Camadas "));
    expectMapOutlines(d, layout);
}

INSTANTIATE_TEST_SUITE_P(Screens, NumericMetafile,
                         ::testing::Values(ScreenCase{"Medium", ScreenClass::Medium, 0.7, 320},
                                           ScreenCase{"Large", ScreenClass::Large, 0.4, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

// A map of three classes of a variable kept in hundredths: the legend
// window's bounds of the classes not in use read "0,00"; only the three
// rows of the map's classes are written, and the no-information row keeps
// its place.
TEST_F(MapMetafile, ThreeClassesGiveThreeRows)
{
    ClassCount = 3;
    paintMap();
    useScreenClass(ScreenClass::Large);
    SpecialRowsPresent = 1;
    const MetafileLayout layout = MetafileLayoutFor(ScreenClass::Large);
    const QString file = save(QStringLiteral("tres.wmf"));
    ASSERT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(ClassCount, 3);
    ASSERT_EQ(Form10->LowerLabels[3]->Caption(), QStringLiteral("0,00"));
    const WmfDrawing d = read(file, layout);
    const int y0 = 200;
    for (int k = 1; k <= 3; ++k)
        expectBoxAt(d, QRect(QPoint(-240, y0 + 70 + 10 * k), QPoint(-231, y0 + 79 + 10 * k)));
    expectTextAt(d, QStringLiteral("= ou >"), {-195, y0 + 100});
    vcl::TMetafile m;
    m.LoadFromFile(file);
    int boxes = 0;
    for (const vcl::MetaShape& s : m.Picture().shapes)
        if (s.kind == vcl::MetaShapeKind::Rectangle && s.points[0].x() == -240) ++boxes;
    EXPECT_EQ(boxes, 4) << "three class boxes and the no-information box";
    expectNoText(d, QStringLiteral("-0,01"));
    expectTextAt(d, QStringLiteral("Outros"), {-150, y0 + 170});
}

// ---- Categorical maps ------------------------------------------------------------------------

TEST_F(MapMetafile, CategoriesOfTheVariableWindowAreListedWhateverTheirColour)
{
    paintCategories();
    setTitle();
    useScreenClass(ScreenClass::Large);
    ASSERT_EQ(CategoryMapPainted, 0);
    ASSERT_EQ(SpecialRowsPresent, 1);
    const MetafileLayout layout = MetafileLayoutFor(ScreenClass::Large);
    const QString file = save(QStringLiteral("categorias.wmf"));
    ASSERT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    const WmfDrawing d = read(file, layout);
    const int y0 = 200;
    expectTextAt(d, QStringLiteral("Categorias"), {-150, y0 + 70});
    expectTextAt(d, QStringLiteral("Obs:"), {-20, y0 + 70});
    const QStringList names{QStringLiteral("  Norte"), QStringLiteral("  Sul"), QStringLiteral("  Leste")};
    const QStringList counts{QStringLiteral("(1)"), QStringLiteral("(2)"), QStringLiteral("(1)")};
    const QMap<QString, vcl::TColor> grounds = textGrounds(file);
    for (int i = 0; i < 3; ++i) {
        const int y = y0 + 80 + 10 * i;
        expectBoxAt(d, QRect(QPoint(-240, y), QPoint(-231, y + 9)));
        expectTextAt(d, names[i], {-220, y});
        expectTextAt(d, counts[i], {-20, y});
        EXPECT_EQ(grounds.value(names[i]), vcl::TColor(CategoryColors[size_t(i)]));
    }
    // The units without information after the list; no other categories.
    expectTextAt(d, QStringLiteral("não existe informação"), {-220, y0 + 110});
    expectBoxAt(d, QRect(QPoint(-240, y0 + 110), QPoint(-231, y0 + 119)));
    expectNoText(d, QStringLiteral("outras categorias"));
    expectTextAt(d, QStringLiteral("Fonte: teste"), {-240, y0 + 130});
    expectTextAt(d, QStringLiteral("Nota dois"), {-240, y0 + 140});
    expectMapOutlines(d, layout);
}

TEST_F(MapMetafile, CategoriesOfTheCategoriesWindowSkipWhiteAndAddTheOthers)
{
    paintCategories();
    setTitle();
    useScreenClass(ScreenClass::Large);
    // Only "Sul" chosen: the others are white and counted together.
    TForm30* f = Form30;
    f->ListBox1->SetItemIndex(1);
    f->ListBox1Click(f->ListBox1);
    f->Button1Click(f);
    f->Show();
    f->SpeedButton1Click(f);
    ASSERT_EQ(CategoryMapPainted, 1);
    prompts->ClearShown();
    const MetafileLayout layout = MetafileLayoutFor(ScreenClass::Large);
    const QString file = save(QStringLiteral("escolhidas.wmf"));
    ASSERT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    const WmfDrawing d = read(file, layout);
    const int y0 = 200;
    // "Sul" moves up to the first row; Norte and Leste are not drawn.
    expectTextAt(d, QStringLiteral("  Sul"), {-220, y0 + 80});
    expectTextAt(d, QStringLiteral("(2)"), {-20, y0 + 80});
    expectNoText(d, QStringLiteral("  Norte"));
    expectNoText(d, QStringLiteral("  Leste"));
    // Then, one row apart, the other categories and the units without
    // information, each with its count.
    expectBoxAt(d, QRect(QPoint(-240, y0 + 100), QPoint(-231, y0 + 109)));
    expectTextAt(d, QStringLiteral("outras categorias"), {-220, y0 + 100});
    expectTextAt(d, QStringLiteral("(2)"), {-20, y0 + 100});
    expectTextAt(d, QStringLiteral("não existe informação"), {-220, y0 + 110});
    expectTextAt(d, QStringLiteral("(1)"), {-20, y0 + 110});
    // The notes start below the whole list of three.
    expectTextAt(d, QStringLiteral("Fonte: teste"), {-240, y0 + 130});
    expectMapOutlines(d, layout);
}

// A title and category names padded with blanks to their fields' width
// draw their text only: the picture's box is the one of the same map with
// unpadded texts, not widened by the blanks.
TEST_F(MapMetafile, PaddedTitleAndCategoryNamesDoNotWidenThePicture)
{
    paintCategories();
    useScreenClass(ScreenClass::Large);
    const MetafileLayout layout = MetafileLayoutFor(ScreenClass::Large);
    const auto placeableBox = [](const QByteArray& bytes) {
        std::array<std::int16_t, 4> b{};
        if (bytes.size() >= 14) std::memcpy(b.data(), bytes.constData() + 6, sizeof b);
        return b;
    };
    // The variable's caption, which the map window's title shows.
    const auto useTitle = [](const QString& caption) {
        Form3->Edit16->SetText(caption);
        Form7->Memo1->Lines()->setStringList({caption});
    };
    const QString title = QStringLiteral("Porte populacional");
    useTitle(title);
    const auto plain = placeableBox(readAll(save(QStringLiteral("sem_brancos.wmf"))));

    useTitle(title + QString(181, QLatin1Char(' ')));
    QStringList categories = rea->ListBox3->Items()->toStringList();
    ASSERT_FALSE(categories.isEmpty());
    for (QString& line : categories) line += QString(60, QLatin1Char(' '));
    rea->ListBox3->Items()->setStringList(categories);
    const QString file = save(QStringLiteral("com_brancos.wmf"));
    ASSERT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(placeableBox(readAll(file)), plain);
    const WmfDrawing d = read(file, layout);
    expectTextAt(d, title, {-240, 240});
    expectTextAt(d, QStringLiteral("  Norte"), {-220, 280});
}

// ---- The selection and the layers; no map painted ---------------------------------------------

TEST_F(MapMetafile, TheSelectionAndTwoLayersStandInTheirFrame)
{
    paintMap();
    useScreenClass(ScreenClass::Large);
    insertLayers(2);
    SelectionPainted = 1;
    Form7->Label20->SetCaption(QStringLiteral("Seleçao de municípios "));
    Form7->Panel16->SetColor(kSelectionColour);
    const MetafileLayout layout = MetafileLayoutFor(ScreenClass::Large);
    const QString file = save(QStringLiteral("camadas.wmf"));
    ASSERT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    const WmfDrawing d = read(file, layout);
    const int y0 = 200;
    expectTextAt(d, QStringLiteral(" Camadas "), {20, y0 + 70});
    expectTextAt(d, QStringLiteral("Seleçao de municípios "), {60, y0 + 80});
    expectBoxAt(d, QRect(QPoint(30, y0 + 85), QPoint(39, y0 + 89)));
    for (int i = 0; i < 2; ++i) {
        expectBoxAt(d, QRect(QPoint(30, y0 + 90 + 10 * i), QPoint(39, y0 + 94 + 10 * i)));
        expectTextAt(d, QStringLiteral("camada %1").arg(i), {60, y0 + 85 + 10 * i});
    }
    // The frame runs from Y0 + 60 to Y0 + 125: four lines.
    vcl::TMetafile m;
    m.LoadFromFile(file);
    std::vector<std::vector<QPoint>> lines;
    for (const vcl::MetaShape& s : m.Picture().shapes)
        if (s.kind == vcl::MetaShapeKind::Polyline && s.points.front().x() >= 20) lines.push_back(s.points);
    EXPECT_EQ(lines, (std::vector<std::vector<QPoint>>{{{20, y0 + 60}, {230, y0 + 60}},
                                                       {{20, y0 + 125}, {230, y0 + 125}},
                                                       {{230, y0 + 60}, {230, y0 + 125}},
                                                       {{20, y0 + 60}, {20, y0 + 125}}}));
    // The selection's colour as the map window shows it (the colour scheme's).
    EXPECT_TRUE(coloursDrawn(file).contains(rgbOf(Form7->Panel16->Color())));
    for (const LayerEntry& layer : ReadMapLegend().layers)
        EXPECT_TRUE(coloursDrawn(file).contains(rgbOf(layer.colour))) << layer.name.toStdString();
}

// The box in each of its three forms as wmf2svg reads it: the rows of
// the selection and of the layers and the frame's four lines.
struct LayerBoxCase {
    const char* name;
    bool selection;
    int layers;
    int layerBoxTop, layerNameTop; // the first layer's, below Y0
    int frameBottom;               // below Y0
};
void PrintTo(const LayerBoxCase& c, std::ostream* os) { *os << c.name; }

class LayerBoxMetafile : public MapMetafile, public ::testing::WithParamInterface<LayerBoxCase> {};

TEST_P(LayerBoxMetafile, TheRowsAndTheFrameStandAtThePartsPlaces)
{
    const LayerBoxCase& c = GetParam();
    paintMap();
    useScreenClass(ScreenClass::Large);
    insertLayers(c.layers);
    const QString selection = QStringLiteral("Seleçao de municípios ");
    if (c.selection) {
        SelectionPainted = 1;
        Form7->Label20->SetCaption(selection);
        Form7->Panel16->SetColor(kSelectionColour);
    }
    const MetafileLayout layout = MetafileLayoutFor(ScreenClass::Large);
    const QString file = save(QStringLiteral("caixa.wmf"));
    ASSERT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    const WmfDrawing d = read(file, layout);
    const int y0 = 200;
    expectTextAt(d, QStringLiteral(" Camadas "), {20, y0 + 70});
    if (c.selection) {
        expectTextAt(d, selection, {60, y0 + 80});
        expectBoxAt(d, QRect(QPoint(30, y0 + 85), QPoint(39, y0 + 89)));
    } else {
        expectNoText(d, selection);
    }
    for (int i = 0; i < c.layers; ++i) {
        SCOPED_TRACE(i);
        const int box = y0 + c.layerBoxTop + 10 * i;
        expectBoxAt(d, QRect(QPoint(30, box), QPoint(39, box + 4)));
        expectTextAt(d, QStringLiteral("camada %1").arg(i), {60, y0 + c.layerNameTop + 10 * i});
    }
    const int top = y0 + 60, bottom = y0 + c.frameBottom;
    expectLineAt(d, {20, top}, {230, top});
    expectLineAt(d, {20, bottom}, {230, bottom});
    expectLineAt(d, {230, top}, {230, bottom});
    expectLineAt(d, {20, top}, {20, bottom});
}

INSTANTIATE_TEST_SUITE_P(Forms, LayerBoxMetafile,
                         ::testing::Values(LayerBoxCase{"Selection", true, 0, 0, 0, 90},
                                           LayerBoxCase{"TwoLayers", false, 2, 85, 80, 110},
                                           LayerBoxCase{"SelectionAndTwoLayers", true, 2, 90, 85, 125}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapMetafile, WithoutAPaintedMapOnlyTheMapTheHeaderAndTheSelectionBox)
{
    useScreenClass(ScreenClass::Medium);
    ASSERT_EQ(MapPainted, 0);
    SelectionPainted = 1;
    Form7->Label20->SetCaption(QStringLiteral("Seleçao de municípios "));
    Form7->Panel16->SetColor(kSelectionColour);
    const MetafileLayout layout = MetafileLayoutFor(ScreenClass::Medium);
    const QString file = save(QStringLiteral("vazio.wmf"));
    ASSERT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    const WmfDrawing d = read(file, layout);
    const int y0 = 320;
    expectTextAt(d, Form7->Panel13->Caption(), {-240, y0});
    expectTextAt(d, Form7->Panel14->Caption(), {-240, y0 + 10});
    expectTextAt(d, QStringLiteral(" Camadas "), {20, y0 + 70});
    expectBoxAt(d, QRect(QPoint(30, y0 + 85), QPoint(39, y0 + 89)));
    expectNoText(d, QStringLiteral("Variável : "));
    expectNoText(d, QStringLiteral("Faixas"));
    expectNoText(d, QStringLiteral("Categorias"));
}

// ---- Names and failures ----------------------------------------------------------------------

struct MetafileNameCase {
    const char* name;
    const char* typed;
    const char* file;
    bool message;
};
void PrintTo(const MetafileNameCase& c, std::ostream* os) { *os << c.name; }

class MetafileNames : public MapMetafile, public ::testing::WithParamInterface<MetafileNameCase> {};

TEST_P(MetafileNames, TheFileTakesTheWmfExtension)
{
    paintMap();
    const MetafileNameCase& c = GetParam();
    QDir().mkpath(out + QStringLiteral("/dados.2010"));
    prompts->AnswerFile(out + QLatin1Char('/') + QString::fromUtf8(c.typed));
    ArquivoVetorialWMF1Click(*Form1, Form1);
    const QStringList expected =
        c.message ? QStringList{QStringLiteral("O sistema só grava dados com extensão wmf")} : QStringList();
    EXPECT_EQ(shownMessages(), expected);
    EXPECT_TRUE(QFileInfo::exists(out + QLatin1Char('/') + QString::fromUtf8(c.file)));
    EXPECT_EQ(Form1->SaveDialog1->Filter, QStringLiteral("All files (*.wmf)|*.wmf"));
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
    EXPECT_EQ(QDir::currentPath(), QDir(DataDir).absolutePath());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MetafileNames,
    ::testing::Values(MetafileNameCase{"Typed", "brasil.wmf", "brasil.wmf", false},
                      MetafileNameCase{"NoDot", "brasil", "brasil.wmf", true},
                      MetafileNameCase{"OtherExtension", "brasil.jpg", "brasil.wmf", true},
                      MetafileNameCase{"DotInFolder", "dados.2010/mapa.wmf", "dados.2010/mapa.wmf", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The save menu and the main menu's "Grava mapa" offer the same two items;
// "Arquivo Vetorial(WMF)" under "Grava mapa" saves the metafile too.
TEST_F(MapMetafile, BothMenusOfferTheMetafile)
{
    paintMap();
    QStringList popup;
    for (int i = 0; i < Form1->PopupMenu6->Items()->Count(); ++i)
        popup << Form1->PopupMenu6->Items()->Items(i)->Caption();
    EXPECT_EQ(popup,
              (QStringList{QStringLiteral("Arquivo Imagem(JPEG)"), QStringLiteral("Arquivo Vetorial(WMF)")}));
    vcl::TMenuItem* save = ToolbarItem(QStringLiteral("Gravamapa1"));
    ASSERT_TRUE(save);
    QStringList children;
    for (int i = 0; i < save->Count(); ++i) children << save->Items(i)->Caption();
    EXPECT_EQ(children, popup);
    prompts->AnswerFile(out + QStringLiteral("/menu.wmf"));
    ToolbarItem(QStringLiteral("ArquivoVetorialWMF2"))->Click();
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(written(), QStringList{QStringLiteral("menu.wmf")});
}

TEST_F(MapMetafile, CancellingTheDialogWritesNothing)
{
    paintMap();
    prompts->AnswerCancel();
    ArquivoVetorialWMF1Click(*Form1, Form1);
    EXPECT_EQ(Form1->SaveDialog1->FileName, QStringLiteral("*.wmf"));
    EXPECT_TRUE(written().isEmpty());
    EXPECT_TRUE(shownMessages().isEmpty());
}

// A failure at any step is one error box that names the file and why, and
// leaves no ".emf" (the private folder is checked when the test ends) and
// no file under the chosen name.
TEST_F(MapMetafile, AFolderThatIsNotThereIsNamedInTheErrorBox)
{
    paintMap();
    const QString target = out + QStringLiteral("/nao/existe/mapa.wmf");
    prompts->AnswerFile(target);
    ArquivoVetorialWMF1Click(*Form1, Form1);
    ASSERT_FALSE(prompts->shown.empty());
    EXPECT_EQ(prompts->shown.back().kind, QStringLiteral("Error"));
    EXPECT_TRUE(prompts->shown.back().text.contains(target)) << prompts->shown.back().text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/nao")));
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

TEST_F(MapMetafile, AMapBeyondTheMetafilesCoordinatesIsNamedInTheErrorBox)
{
    paintMap();
    useScreenClass(ScreenClass::Medium);
    // A map control 60000 pixels wide: its picture does not fit the
    // 16-bit coordinates of a Windows metafile.
    Form7->MapLT1->SetWidth(60000);
    prompts->AnswerFile(out + QStringLiteral("/largo.wmf"));
    ArquivoVetorialWMF1Click(*Form1, Form1);
    ASSERT_FALSE(prompts->shown.empty());
    const QString text = prompts->shown.back().text;
    EXPECT_EQ(prompts->shown.back().kind, QStringLiteral("Error"));
    EXPECT_TRUE(text.contains(QStringLiteral("largo.wmf"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("-32768"))) << text.toStdString();
    EXPECT_TRUE(written().isEmpty());
}

// ---- The rules -------------------------------------------------------------------------------

TEST(MetafileRules, LabelsOfTheLegend)
{
    EXPECT_EQ(MetafileCategoryLabel(QStringLiteral("002 - Sul")), QStringLiteral("  Sul"));
    EXPECT_EQ(MetafileCategoryLabel(QStringLiteral("002 - ") + QString(100, QLatin1Char('x'))),
              QStringLiteral("  ") + QString(80, QLatin1Char('x')));
    EXPECT_EQ(MetafileNoInformationLabel(QStringLiteral("Mundo")), QStringLiteral("Não informado"));
    EXPECT_EQ(MetafileNoInformationLabel(QStringLiteral("MundoPaises")), QStringLiteral("Outros"));
}

// The variable's title as three joined pairs of lines; three classes whose
// fourth and fifth bounds read "0": rows 1 to 3, and the no-information
// row stays at Y0 + 170.
TEST(MetafileRules, TheTitleInPairsAndThreeClassesWithTheNoInformationRowInItsPlace)
{
    MetafileLegend l;
    l.anchor = QPoint(-240, 200);
    l.mapPainted = true;
    l.noInformation = true;
    l.noInformationLabel = QStringLiteral("Outros");
    for (int k = 0; k < 5; ++k) {
        l.rows[size_t(k)] = {QStringLiteral("b%1").arg(k + 1), QStringLiteral("t%1").arg(k + 1), QString(),
                             vcl::RGB(40 * k, 0, 0), k < 3};
    }
    l.variableTitle = QStringList{QStringLiteral("Pessoas"), QStringLiteral(" residentes"),
                                  QStringLiteral("Censo"), QStringLiteral(" 2000"), QStringLiteral("VELQ")};
    vcl::TMetafile m;
    {
        vcl::TMetafileCanvas c(m, 0);
        DrawMetafileLegend(c, l);
    }
    QMap<QString, QPoint> at;
    for (const vcl::MetaShape& s : m.Picture().shapes)
        if (s.kind == vcl::MetaShapeKind::Text) at.insert(s.text->text, s.points[0]);
    // The title's lines in joined pairs.
    EXPECT_EQ(at.value(QStringLiteral("Pessoas residentes")), QPoint(-240, 240));
    EXPECT_EQ(at.value(QStringLiteral("Censo 2000")), QPoint(-240, 250));
    EXPECT_EQ(at.value(QStringLiteral("VELQ")), QPoint(-240, 260));
    EXPECT_EQ(at.value(QStringLiteral("b3")), QPoint(-195, 300));
    EXPECT_FALSE(at.contains(QStringLiteral("b4")));
    EXPECT_FALSE(at.contains(QStringLiteral("t5")));
    EXPECT_EQ(at.value(QStringLiteral("Outros")), QPoint(-150, 370));
}

} // namespace
} // namespace census::test
