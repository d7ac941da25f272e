// The map control: layer list, extents and conversions, the renderer's break
// rule, drawing into images, events, mouse tools and export.
#include "fixtures.h"

#include <vcl/metafile.h>

#include "maplt/map.h"
#include "maplt/png.h"

#include <shapefil.h>

#include <QImage>
#include <QPainter>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace maplt;
using maplt::testing::FieldLayout;
using maplt::testing::ShapeFixture;
using maplt::testing::square;
using maplt::testing::writeShapefile;

namespace {

// Five 10x10 squares in a row (x 0..50, y 0..10) with values 5, 15, 25, 35, 45
// and names; a point layer and a line layer above them.
class MapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        std::vector<ShapeFixture> shapes;
        for (int i = 0; i < 5; ++i)
            shapes.push_back({{square(10 * i, 0, 10 * i + 10, 10)},
                              {QStringLiteral("%1").arg(i + 1), QStringLiteral("Lugar %1").arg(i + 1),
                               QString::number(10 * i + 5)}});
        writeShapefile(dir.filePath("faixa"), SHPT_POLYGON,
                       {{"ID_", 'C', 7, 0}, {"NAME1_", 'C', 20, 0}, {"V01", 'N', 10, 0}}, shapes);
        writeShapefile(dir.filePath("pontos"), SHPT_POINT, {{"NAME", 'C', 20, 0}}, {{{{{5, 20}}}, {"P"}}});
        writeShapefile(dir.filePath("anel"), SHPT_POLYGON, {{"ID_", 'C', 7, 0}},
                       {{{square(0, 0, 50, 10), square(20, 2, 30, 8)}, {"1"}}});
        writeShapefile(dir.filePath("linha"), SHPT_ARC, {{"NAME", 'C', 20, 0}},
                       {{{{{0, 15, 50, 15}}}, {"L"}}});
        map.SetBounds(0, 0, 500, 100);
    }
    std::shared_ptr<MapLayer> layer(const QString& name)
    {
        return std::make_shared<MapLayer>(dir.filePath(name + ".dbf"));
    }
    // Pixel colour at a map point, as a Windows colour value.
    TColor colourAt(const QImage& img, Point p)
    {
        const QPointF px = map.FromMapPoint(p);
        return fromQColor(img.pixelColor(int(px.x()), int(px.y())));
    }

    QTemporaryDir dir;
    TMapLT map;
};

TEST_F(MapTest, LayerListKeepsTheLastAddedOnTopAndFindsByNameInAnyCase)
{
    EXPECT_TRUE(map.Layers.Add(layer("faixa")));
    EXPECT_TRUE(map.Layers.Add(layer("pontos")));
    EXPECT_FALSE(map.Layers.Add(std::make_shared<MapLayer>(dir.filePath("nada.shp"))));
    ASSERT_EQ(map.Layers.Count(), 2);
    EXPECT_EQ(map.Layers.Item(0)->Name(), "pontos");
    EXPECT_EQ(map.Layers.Item("FAIXA"), map.Layers.Item(1));
    EXPECT_EQ(map.Layers.Item("nada"), nullptr);
    EXPECT_THROW(map.Layers.Remove(2), EMapError);
    EXPECT_THROW(map.Layers.Item(-1), EMapError);
    map.Layers.Remove(1);
    map.Layers.Remove(0);
    EXPECT_EQ(map.Layers.Count(), 0);
}

TEST_F(MapTest, ScaleRectangleKeepsTheCentre)
{
    for (double factor : {1.5, 2.0, 5.0, 0.5}) {
        Rectangle r{-50, 10, -40, 4};
        r.ScaleRectangle(factor);
        EXPECT_DOUBLE_EQ(r.Center().x, -45);
        EXPECT_DOUBLE_EQ(r.Center().Y, 7);
        EXPECT_DOUBLE_EQ(r.Width(), 10 * factor);
        EXPECT_DOUBLE_EQ(r.Height(), 6 * factor);
    }
}

TEST_F(MapTest, ANewBaseLayerShowsItsFullExtentTheSameOneKeepsTheView)
{
    writeShapefile(dir.filePath("canto"), SHPT_POLYGON, {{"ID_", 'C', 7, 0}},
                   {{{square(40, 0, 42, 2)}, {QStringLiteral("9")}}});
    map.Layers.Add(layer("faixa"));
    const Rectangle zoomed{10, 10, 30, 0};
    map.SetExtent(zoomed);
    const Rectangle shown = map.Extent();
    // The same base drawn again (a repaint) keeps the user's view.
    map.Layers.Remove(0);
    map.Layers.Add(layer("faixa"));
    EXPECT_EQ(map.Extent(), shown);
    // Another file replacing the base shows that file whole, even where the
    // view held it already.
    map.Layers.Clear();
    map.Layers.Add(layer("canto"));
    const Rectangle whole = map.Extent();
    EXPECT_NEAR(whole.Center().x, 41, 1e-9);
    EXPECT_TRUE(whole.Contains({40, 0}) && whole.Contains({42, 2}));
    EXPECT_LE(whole.Height(), 2.0 * 1.1);
}

TEST_F(MapTest, ExtentShowsAtLeastTheRectangleAboutItsCentre)
{
    map.Layers.Add(layer("faixa"));
    // The first layer brings its full extent into view: the layer with a
    // narrow margin on each side.
    const Rectangle full = map.FullExtent();
    EXPECT_NEAR(full.Center().x, 25, 1e-9);
    EXPECT_NEAR(full.Center().Y, 5, 1e-9);
    EXPECT_LT(full.Left, 0);
    EXPECT_GT(full.Right, 50);
    EXPECT_LT(full.Bottom, 0);
    EXPECT_GT(full.Top, 10);
    EXPECT_LT(full.Width(), 50 * 1.1);
    EXPECT_LT(full.Height(), 10 * 1.1);
    EXPECT_NEAR(map.Extent().Center().x, 25, 1e-9);

    const Rectangle asked{10, 20, 20, 10}; // square, in a 5:1 window
    map.SetExtent(asked);
    const Rectangle shown = map.Extent();
    EXPECT_NEAR(shown.Center().x, 15, 1e-9);
    EXPECT_NEAR(shown.Center().Y, 15, 1e-9);
    EXPECT_NEAR(shown.Height(), 10, 1e-9);
    EXPECT_NEAR(shown.Width(), 50, 1e-9);
    // Setting what was shown shows the same again.
    map.SetExtent(shown);
    EXPECT_NEAR(map.Extent().Left, shown.Left, 1e-9);
    EXPECT_NEAR(map.Extent().Top, shown.Top, 1e-9);
    // A rectangle without area (a click) leaves the view alone.
    map.SetExtent({3, 3, 3, 3});
    EXPECT_NEAR(map.Extent().Left, shown.Left, 1e-9);
}

// Layers whose shape is the control's own fill it edge to edge unless the
// full extent leaves room: the outlines on the edges would be cut, in the
// window as in a picture of the view.
TEST_F(MapTest, TheFullExtentDrawsTheItemsOnTheEdgesWholeWithTheirOutlines)
{
    auto l = layer("faixa");
    l->Symbol.Color = RGB(0, 128, 0);
    l->Symbol.outlineColor = RGB(0, 0, 0);
    map.Layers.Add(l);
    map.BackColor = RGB(128, 128, 128);
    map.SetExtent(map.FullExtent());
    QImage recorded(500, 100, QImage::Format_RGB32);
    recorded.fill(Qt::white);
    QPainter p(&recorded);
    map.RecordPicture().play(&p);
    p.end();
    const struct {
        const char* what;
        QImage image;
    } pictures[] = {{"shown", map.Image()}, {"recorded", recorded}};
    for (const auto& [what, img] : pictures) {
        SCOPED_TRACE(what);
        ASSERT_EQ(img.size(), QSize(500, 100));
        auto drawnOn = [&](QRect edge) {
            int n = 0;
            for (int y = edge.top(); y <= edge.bottom(); ++y)
                for (int x = edge.left(); x <= edge.right(); ++x)
                    if (fromQColor(img.pixelColor(x, y)) != RGB(128, 128, 128)) ++n;
            return n;
        };
        EXPECT_EQ(drawnOn({0, 0, 1, 100}), 0) << "the west edge is cut";
        EXPECT_EQ(drawnOn({499, 0, 1, 100}), 0) << "the east edge is cut";
        EXPECT_EQ(drawnOn({0, 0, 500, 1}), 0) << "the top is cut";
        EXPECT_EQ(drawnOn({0, 99, 500, 1}), 0) << "the foot is cut";
        // The outer outlines are drawn: black on the row through the middle,
        // near both ends.
        int black = 0;
        for (int x : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 490, 491, 492, 493, 494, 495, 496, 497, 498, 499})
            if (fromQColor(img.pixelColor(x, 50)) == RGB(0, 0, 0)) ++black;
        EXPECT_GE(black, 2);
    }
}

TEST_F(MapTest, PixelAndMapConversionsRoundTrip)
{
    map.Layers.Add(layer("faixa"));
    map.SetExtent({0, 10, 50, 0}); // 10 pixels per map unit in 500x100
    const Point tl = map.ToMapPoint(0, 0);
    EXPECT_NEAR(tl.x, 0, 1e-9);
    EXPECT_NEAR(tl.Y, 10, 1e-9);
    EXPECT_NEAR(map.ToMapDistance(10), 1.0, 1e-9);
    EXPECT_NEAR(map.FromMapDistance(1.0), 10, 1e-9);
    for (QPointF px : {QPointF(0, 0), QPointF(123.5, 45), QPointF(499, 99)}) {
        const QPointF back = map.FromMapPoint(map.ToMapPoint(px.x(), px.y()));
        EXPECT_NEAR(back.x(), px.x(), 1e-9);
        EXPECT_NEAR(back.y(), px.y(), 1e-9);
    }
    // Identify through the conversions: the pixel over square 3.
    const Point p = map.ToMapPoint(250, 50);
    EXPECT_EQ(map.Layers.Item("faixa")->Identify(p, map.ToMapDistance(10)).Item(3), "Lugar 3");
}

TEST(ClassBreaksRendererTest, ValuesTakeTheSymbolOfTheirClass)
{
    ClassBreaksRenderer r;
    r.setBreakCount(3);
    r.Break(0, 10);
    r.Break(1, 20);
    r.Break(2, 30);
    EXPECT_EQ(r.SymbolCount(), 4);
    const std::pair<double, int> cases[] = {{-1e9, 0}, {9.99, 0},  {10, 1}, {19.99, 1},
                                            {20, 2},   {29.99, 2}, {30, 3}, {1e15, 3}};
    for (auto [v, symbol] : cases) EXPECT_EQ(r.SymbolIndexFor(v), symbol) << v;
    EXPECT_THROW(r.Break(3, 1), EMapError);
    EXPECT_THROW(r.Symbol(4), EMapError);
}

TEST(ClassBreaksRendererTest, ABreakNeverSetIsNoLimit)
{
    // Five classes without special rows: four breaks set of five.
    ClassBreaksRenderer r;
    r.setBreakCount(5);
    for (int i = 0; i < 4; ++i) r.Break(i, 10.0 * (i + 1));
    EXPECT_EQ(r.SymbolIndexFor(45), 4);
    EXPECT_EQ(r.SymbolIndexFor(1e12), 4);
    EXPECT_FALSE(r.BreakIsSet(4));
}

TEST(ClassBreaksRendererTest, RampColorsInterpolatesFromFirstToLastSymbol)
{
    ClassBreaksRenderer r;
    r.setBreakCount(4);
    r.RampColors(RGB(255, 255, 0), RGB(0, 0, 128));
    EXPECT_EQ(r.Symbol(0).Color, RGB(255, 255, 0));
    EXPECT_EQ(r.Symbol(4).Color, RGB(0, 0, 128));
    EXPECT_EQ(r.Symbol(2).Color, RGB(128, 128, 64));
    // Windows colour values: red in the low byte.
    EXPECT_EQ(toQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(toQColor(0x02FF0000), QColor(0, 0, 255)); // palette-relative flag ignored
}

TEST_F(MapTest, FiveClassMapIsDrawnInTheClassColours)
{
    auto l = layer("faixa");
    auto r = std::make_shared<ClassBreaksRenderer>();
    r->Field = "v01";
    r->setBreakCount(4);
    for (int i = 0; i < 4; ++i) r->Break(i, 10.0 * (i + 1));
    const TColor colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0),
                              RGB(0, 255, 255)};
    for (int i = 0; i < 5; ++i) r->Symbol(i).Color = colours[i];
    l->Renderer = r;
    map.Layers.Add(l);
    map.BackColor = RGB(128, 128, 128);
    map.SetExtent({0, 10, 50, 0});
    const QImage img = map.RenderImage();
    ASSERT_EQ(img.size(), QSize(500, 100));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(colourAt(img, {10.0 * i + 5, 5}), colours[i]) << "class " << i;
    // Outlines in the outline colour on the shared borders.
    EXPECT_EQ(fromQColor(img.pixelColor(100, 50)), RGB(0, 0, 0));
    // Without outlines the border takes the fill.
    for (int i = 0; i < 5; ++i) r->Symbol(i).Outline = false;
    map.Refresh();
    EXPECT_NE(fromQColor(map.Image().pixelColor(100, 50)), RGB(0, 0, 0));
}

// A layer whose table another program cut short before its values were
// read is drawn with its own symbol and without labels: the drawing never
// fails; reading the layer's values says why.
TEST_F(MapTest, ALayerWhoseTableWasCutShortIsDrawnWithoutItsClasses)
{
    auto l = layer("faixa");
    l->Symbol.Color = RGB(10, 20, 30);
    auto r = std::make_shared<ClassBreaksRenderer>();
    r->Field = "v01";
    r->setBreakCount(1);
    r->Break(0, 100);
    r->Symbol(0).Color = RGB(255, 0, 0);
    l->Renderer = r;
    l->labelfield = "NAME1_";
    map.Layers.Add(l);
    map.SetExtent({0, 10, 50, 0});
    QFile table(dir.filePath("faixa.dbf"));
    ASSERT_TRUE(table.resize(table.size() - 60));
    QImage img;
    EXPECT_NO_THROW(img = map.RenderImage());
    EXPECT_EQ(colourAt(img, {45, 2}), RGB(10, 20, 30));
    EXPECT_THROW(l->Values(l->FeatureAt(0)), EMapError);
}

TEST_F(MapTest, UnclassifiedValuesTakeTheLayerSymbolAndStylesChangeTheFill)
{
    auto l = layer("faixa");
    l->Symbol.Color = RGB(10, 20, 30);
    map.Layers.Add(l);
    map.SetExtent({0, 10, 50, 0});
    EXPECT_EQ(colourAt(map.RenderImage(), {5, 5}), RGB(10, 20, 30));
    l->Symbol.style = 1; // transparent fill
    map.BackColor = RGB(200, 200, 200);
    EXPECT_EQ(colourAt(map.RenderImage(), {5, 5}), RGB(200, 200, 200));
    auto r = std::make_shared<ClassBreaksRenderer>();
    r->Field = "nosuchfield";
    l->Renderer = r;
    l->Symbol.style = 0;
    EXPECT_EQ(colourAt(map.RenderImage(), {5, 5}), RGB(10, 20, 30));
    // The shown image follows a new background without a Refresh.
    l->Symbol.style = 1;
    map.Refresh();
    EXPECT_EQ(colourAt(map.Image(), {5, 5}), RGB(200, 200, 200));
    map.BackColor = RGB(4, 5, 6);
    EXPECT_EQ(colourAt(map.Image(), {5, 5}), RGB(4, 5, 6));
}

TEST_F(MapTest, HolesShowWhatIsBelowAndLinesAndMarkersTakeTheirColour)
{
    auto ring = layer("anel");
    ring->Symbol.Color = RGB(0, 0, 255);
    auto line = layer("linha");
    line->Symbol.Color = RGB(255, 0, 0);
    line->Symbol.Size = 3;
    auto point = layer("pontos");
    point->Symbol.Color = RGB(0, 255, 0);
    point->Symbol.Size = 9;
    map.Layers.Add(ring);
    map.Layers.Add(line);
    map.Layers.Add(point);
    map.BackColor = RGB(50, 50, 50);
    map.SetBounds(0, 0, 500, 250);
    map.SetExtent({0, 25, 50, 0});
    const QImage img = map.RenderImage();
    EXPECT_EQ(colourAt(img, {10, 5}), RGB(0, 0, 255));
    EXPECT_EQ(colourAt(img, {25, 5}), RGB(50, 50, 50)); // the hole
    EXPECT_EQ(colourAt(img, {40, 15}), RGB(255, 0, 0));
    EXPECT_EQ(colourAt(img, {5, 20}), RGB(0, 255, 0));
    EXPECT_EQ(colourAt(img, {40, 20}), RGB(50, 50, 50));
}

TEST_F(MapTest, DeepZoomStillFillsAndOutlines)
{
    auto ring = layer("anel");
    ring->Symbol.Color = RGB(0, 0, 255);
    ring->labelfield = "ID_";
    map.Layers.Add(ring);
    map.BackColor = RGB(50, 50, 50);
    // A window of a billionth of a unit: the polygon is 5e10 pixels wide.
    map.SetExtent({10, 5.000000001, 10.000000001, 5});
    QImage img = map.RenderImage();
    EXPECT_EQ(fromQColor(img.pixelColor(250, 50)), RGB(0, 0, 255));
    EXPECT_EQ(fromQColor(img.pixelColor(1, 1)), RGB(0, 0, 255));
    // At the hole's edge: the outline, the ring and the hole.
    map.SetExtent({19.9999999995, 5.0000000005, 20.0000000005, 4.9999999995});
    img = map.RenderImage();
    EXPECT_EQ(fromQColor(img.pixelColor(100, 50)), RGB(0, 0, 255));
    EXPECT_EQ(fromQColor(img.pixelColor(250, 50)), RGB(0, 0, 0));
    EXPECT_EQ(fromQColor(img.pixelColor(400, 50)), RGB(50, 50, 50));
}

TEST_F(MapTest, AfterLayerDrawRunsPerLayerBottomFirstAndDrawShapeOverlays)
{
    map.Layers.Add(layer("faixa"));
    map.Layers.Add(layer("linha"));
    map.SetExtent({0, 20, 50, 0});
    std::vector<int> order;
    const Feature third = map.Layers.Item("faixa")->FeatureAt(2);
    map.OnAfterLayerDraw = [&](vcl::TObject* sender, int index, QPainter* canvas) {
        EXPECT_EQ(sender, &map);
        order.push_back(index);
        ASSERT_NE(canvas, nullptr);
        Symbol s;
        s.Color = RGB(255, 0, 255);
        map.DrawShape(third, s);
        map.Refresh(); // ignored while drawing
    };
    const QImage img = map.RenderImage();
    EXPECT_EQ(order, (std::vector<int>{1, 0}));
    // An export from inside the handler does not run the handler again.
    order.clear();
    const auto handler = map.OnAfterLayerDraw;
    map.OnAfterLayerDraw = [&](vcl::TObject* sender, int index, QPainter* canvas) {
        handler(sender, index, canvas);
        EXPECT_FALSE(map.RenderImage(0.5).isNull());
    };
    map.RenderImage();
    EXPECT_EQ(order, (std::vector<int>{1, 0}));
    EXPECT_EQ(colourAt(img, {25, 5}), RGB(255, 0, 255));
    EXPECT_NE(colourAt(img, {15, 5}), RGB(255, 0, 255));
}

TEST_F(MapTest, DrawShapeOutsideDrawingMarksTheShownImageUntilTheNextRedraw)
{
    map.Layers.Add(layer("faixa"));
    map.SetExtent({0, 10, 50, 0});
    Symbol s;
    s.style = 2; // outline overlay
    s.outlineColor = RGB(255, 0, 0);
    int changes = 0;
    map.changed = [&] { ++changes; };
    map.DrawShape(map.Layers.Item(0)->FeatureAt(0), s); // square x 0..10
    EXPECT_GE(changes, 1);
    // The left border of square 1, 2 pixels wide over the layer's black one.
    EXPECT_EQ(fromQColor(map.Image().pixelColor(0, 50)), RGB(255, 0, 0));
    map.Refresh();
    EXPECT_EQ(fromQColor(map.Image().pixelColor(0, 50)), RGB(0, 0, 0));
}

TEST_F(MapTest, LabelsAreWrittenInTheLabelColour)
{
    auto l = layer("faixa");
    l->Symbol.Color = RGB(255, 255, 255);
    map.Layers.Add(l);
    map.SetBounds(0, 0, 1000, 200);
    map.SetExtent({0, 10, 50, 0});
    auto countLabelPixels = [&] {
        const QImage img = map.RenderImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (const QColor c = img.pixelColor(x, y);
                    c.blue() > c.red() + 60 && c.blue() > c.green() + 60)
                    ++n; // blue, or blended toward blue at the glyph edges
        return n;
    };
    EXPECT_EQ(countLabelPixels(), 0);
    l->labelfield = "name1_";
    l->labelcolor = RGB(0, 0, 255);
    l->labelFont.Size = 10;
    const int small = countLabelPixels();
    EXPECT_GT(small, 5 * 40); // five names
    l->labelheight = 2;       // map units: 40 pixels here
    EXPECT_GT(countLabelPixels(), 3 * small);
}

TEST_F(MapTest, MouseToolsUseTheTrackersAndRaiseTheEvents)
{
    map.Layers.Add(layer("faixa"));
    map.SetExtent({0, 10, 50, 0});
    std::vector<std::string> events;
    map.OnStartDrag = [&](vcl::TObject*) { events.push_back("start"); };
    map.OnEndDrag = [&](vcl::TObject*, vcl::TObject*, int x, int y) {
        events.push_back("end " + std::to_string(x) + "," + std::to_string(y));
    };
    map.OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton button, vcl::TShiftState, int x, int y) {
        events.push_back("down " + std::to_string(button) + " " + std::to_string(x) + "," +
                         std::to_string(y));
    };
    map.rectangleTracker = [] { return QRectF(QPointF(300, 80), QPointF(100, 20)); };
    map.panTracker = [] { return QPointF(-100, 0); };

    map.MouseDown(vcl::mbLeft, vcl::ssLeft, 7, 8);
    const Rectangle r = map.TrackRectangle();
    EXPECT_NEAR(r.Left, 10, 1e-9);
    EXPECT_NEAR(r.Right, 30, 1e-9);
    EXPECT_NEAR(r.Top, 8, 1e-9);
    EXPECT_NEAR(r.Bottom, 2, 1e-9);
    map.Pan(); // drag 100 px to the left: the view moves 10 units east
    EXPECT_NEAR(map.Extent().Left, 10, 1e-9);
    EXPECT_EQ(events, (std::vector<std::string>{"down 0 7,8", "start", "end -93,8"}));

    map.rectangleTracker = nullptr;
    EXPECT_TRUE(map.TrackRectangle().IsEmpty());
    const Feature f = map.Layers.Item(0)->FeatureAt(1);
    map.FlashShape(f, 3);
    EXPECT_EQ(map.flashCount(), 3);
    EXPECT_EQ(map.lastFlashed().FeatureID(), 2);
}

TEST_F(MapTest, ExportWritesTheImageAndTheRecordedDrawing)
{
    auto l = layer("faixa");
    l->Symbol.Color = RGB(0, 128, 0);
    map.Layers.Add(l);
    map.SetExtent({0, 10, 50, 0});
    const QString bmp = dir.filePath("mapa.bmp");
    ASSERT_TRUE(map.ExportMap(1, bmp, 1.0));
    const QImage img(bmp);
    ASSERT_EQ(img.size(), QSize(500, 100));
    EXPECT_EQ(fromQColor(img.pixelColor(50, 50)), RGB(0, 128, 0));

    // Type 0: an enhanced metafile of the view at the scale, whatever the
    // file's name, with the layer's polygons filled in their colour.
    const QString emf = dir.filePath("mapa.pic");
    ASSERT_TRUE(map.ExportMap(0, emf, 0.5));
    QFile file(emf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(44).mid(40), QByteArray(" EMF"));
    vcl::TMetafile metafile;
    metafile.LoadFromFile(emf);
    EXPECT_EQ(metafile.Picture().area(), QRect(0, 0, 250, 50));
    int filled = 0;
    for (const vcl::MetaShape& s : metafile.Picture().shapes)
        if (s.kind == vcl::MetaShapeKind::Polygon && s.brush.color == RGB(0, 128, 0)) ++filled;
    EXPECT_EQ(filled, l->FeatureCount());
    QString why;
    EXPECT_FALSE(map.ExportMap(1, dir.filePath("no/such/folder/x.bmp"), 1.0, &why));
    EXPECT_FALSE(why.isEmpty());
    why.clear();
    EXPECT_FALSE(map.ExportMap(0, dir.filePath("no/such/folder/x.emf"), 0.7, &why));
    EXPECT_TRUE(why.contains(dir.filePath("no/such/folder/x.emf"))) << why.toStdString();
    EXPECT_THROW(map.ExportMap(7, bmp, 1.0), EMapError);
}

// The metafile of the view holds what the control draws: a polygon with its
// hole as one shape of two rings, filled in its colour and outlined, the
// line in its colour, the point's symbol; all within the view's rectangle.
TEST_F(MapTest, TheExportedMetafileHoldsPolygonsWithHolesLinesAndSymbols)
{
    auto ring = layer("anel");
    ring->Symbol.Color = RGB(0, 0, 255);
    ring->Symbol.outlineColor = RGB(0, 0, 0);
    auto line = layer("linha");
    line->Symbol.Color = RGB(200, 0, 0);
    auto point = layer("pontos");
    point->Symbol.Color = RGB(0, 160, 0);
    for (const auto& l : {ring, line, point}) ASSERT_TRUE(map.Layers.Add(l));
    map.SetExtent({-5, 25, 55, -5});
    const QString emf = dir.filePath("camadas.emf");
    ASSERT_TRUE(map.ExportMap(0, emf, 0.7));
    vcl::TMetafile metafile;
    metafile.LoadFromFile(emf);
    const QRect view(0, 0, 350, 70);
    EXPECT_EQ(metafile.Picture().area(), view);
    bool holed = false, drawnLine = false, symbol = false;
    for (const vcl::MetaShape& s : metafile.Picture().shapes) {
        for (const QPoint& p : s.points) EXPECT_TRUE(QRect(0, 0, 351, 71).contains(p));
        if (s.kind == vcl::MetaShapeKind::Polygon && s.rings.size() == 2 && s.brush.color == RGB(0, 0, 255) &&
            s.pen.color == RGB(0, 0, 0) && s.pen.style != vcl::psClear)
            holed = true;
        if (s.kind == vcl::MetaShapeKind::Polyline && s.pen.color == RGB(200, 0, 0)) drawnLine = true;
        if (s.kind == vcl::MetaShapeKind::Ellipse && s.brush.color == RGB(0, 160, 0)) symbol = true;
    }
    EXPECT_TRUE(holed) << "no polygon with its hole";
    EXPECT_TRUE(drawnLine) << "no line";
    EXPECT_TRUE(symbol) << "no point symbol";
}

// The PNG writer: another reader finds the drawn pixels, whatever the
// image's format; a file that cannot be made is reported and not left.
TEST_F(MapTest, PngFileHoldsTheDrawnPixels)
{
    auto l = layer("faixa");
    auto r = std::make_shared<ClassBreaksRenderer>();
    r->Field = "V01";
    r->setBreakCount(4);
    for (int i = 0; i < 4; ++i) r->Break(i, 10.0 * (i + 1));
    r->RampColors(RGB(255, 255, 0), RGB(128, 0, 0));
    l->Renderer = r;
    map.Layers.Add(l);
    map.Layers.Add(layer("linha"));
    map.SetExtent({0, 20, 50, 0});
    const QImage drawn = map.RenderImage();
    for (const QImage& img : {drawn, drawn.convertToFormat(QImage::Format_ARGB32),
                              drawn.convertToFormat(QImage::Format_RGB888)}) {
        SCOPED_TRACE(int(img.format()));
        const QString file = dir.filePath("mapa.png");
        ASSERT_TRUE(SavePng(img, file));
        const QImage back(file);
        ASSERT_EQ(back.size(), drawn.size());
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), drawn);
    }
    const QString bad = dir.filePath("no/such/folder/x.png");
    EXPECT_FALSE(SavePng(drawn, bad));
    EXPECT_FALSE(QFile::exists(bad));
    EXPECT_FALSE(SavePng(QImage(), dir.filePath("vazio.png")));
}

} // namespace
