// The map control on a shown form: its mirror shows the drawn map, mouse
// input reaches the control's events, and the control's drags run on screen.
#include "fixtures.h"

#include "maplt/map.h"
#include "maplt/mapwidget.h"

#include <vcl/forms.h>

#include <shapefil.h>

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace maplt;
using maplt::testing::ShapeFixture;
using maplt::testing::square;
using maplt::testing::writeShapefile;

namespace {

// Runs a TMapLT on a shown form and checks it through its mirror widget. SetUp writes five squares
// side by side as a shapefile, loads them as one green layer and fits the view to them. The tests
// then read pixels from grabs of the widget, or send it mouse input and check the events and the
// resulting extent. drag() needs an OnMouseDown handler that starts the control's own drag, since
// that drag's event loop delivers the release.
class MapOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        vcl::ResetApplication();
        ASSERT_TRUE(dir.isValid());
        std::vector<ShapeFixture> shapes;
        for (int i = 0; i < 5; ++i)
            shapes.push_back({{square(10 * i, 0, 10 * i + 10, 10)}, {QString::number(i + 1)}});
        writeShapefile(dir.filePath("faixa"), SHPT_POLYGON, {{"ID_", 'C', 7, 0}}, shapes);
        form = new vcl::TForm(vcl::Application);
        form->SetBounds(0, 0, 520, 140);
        map = new TMapLT(form);
        map->SetParent(form);
        map->SetBounds(10, 10, 500, 100);
        auto layer = std::make_shared<MapLayer>(dir.filePath("faixa.shp"));
        layer->Symbol.Color = RGB(0, 128, 0);
        map->Layers.Add(layer);
        // Left, top, right, bottom: 50 by 10 map units on 500 by 100 pixels, so 10 pixels are one
        // unit and pixel (250, 50) is map point (25, 5), inside the third square.
        map->SetExtent({0, 10, 50, 0});
        form->Show();
    }
    void TearDown() override
    {
        delete form;
        vcl::ResetApplication();
    }
    // Presses at `from`; the release at `to` comes from the event loop that
    // the control's drag runs.
    void drag(QPoint from, QPoint to)
    {
        QWidget* w = map->Widget();
        // Queued before the press, because mousePress returns only after the handler's drag has
        // ended.
        QTimer::singleShot(0, w, [w, to] {
            QTest::mouseMove(w, to);
            QTest::mouseRelease(w, Qt::LeftButton, {}, to);
        });
        QTest::mousePress(w, Qt::LeftButton, {}, from);
    }

    // Removed by its destructor, after TearDown has deleted the form.
    QTemporaryDir dir;
    // Null until SetUp creates it, so TearDown can delete it even when an assertion stopped SetUp
    // early.
    vcl::TForm* form = nullptr;
    TMapLT* map = nullptr;
};

TEST_F(MapOnScreen, MirrorShowsTheDrawnMap)
{
    ASSERT_NE(map->Widget(), nullptr);
    EXPECT_EQ(map->Widget()->size(), QSize(500, 100));
    const QImage shot = map->Widget()->grab().toImage();
    EXPECT_EQ(fromQColor(shot.pixelColor(250, 50)), RGB(0, 128, 0));
    map->Layers.Item(0)->Symbol.Color = RGB(200, 0, 0);
    map->Refresh();
    EXPECT_EQ(fromQColor(map->Widget()->grab().toImage().pixelColor(250, 50)), RGB(200, 0, 0));
}

TEST_F(MapOnScreen, MouseReachesTheEventsAndTheRectangleDragZooms)
{
    std::vector<QPoint> downs;
    map->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int x, int y) {
        downs.emplace_back(x, y);
        map->SetExtent(map->TrackRectangle());
    };
    int moves = 0;
    map->OnMouseMove = [&](vcl::TObject*, vcl::TShiftState, int, int) { ++moves; };
    drag(QPoint(100, 20), QPoint(300, 80));
    EXPECT_EQ(downs, (std::vector<QPoint>{QPoint(100, 20)}));
    EXPECT_EQ(moves, 0); // the drag's moves belong to the drag
    const Rectangle e = map->Extent();
    // Pixels 100 to 300 by 20 to 80 are x 10 to 30 and y 8 to 2: centre (20, 5), height 6.
    EXPECT_NEAR(e.Center().x, 20, 0.2);
    EXPECT_NEAR(e.Center().Y, 5, 0.2);
    EXPECT_NEAR(e.Height(), 6, 0.2);
    // A move outside a drag is counted, which shows that the zero above did not come from an
    // unconnected handler.
    QTest::mouseMove(map->Widget(), QPoint(10, 10));
    EXPECT_EQ(moves, 1);
}

TEST_F(MapOnScreen, PanDragMovesTheView)
{
    int ends = 0;
    map->OnEndDrag = [&](vcl::TObject*, vcl::TObject*, int, int) { ++ends; };
    map->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) { map->Pan(); };
    drag(QPoint(300, 50), QPoint(200, 50)); // 100 px left: 10 map units east
    EXPECT_NEAR(map->Extent().Left, 10, 1e-6);
    EXPECT_EQ(ends, 1);
}

TEST_F(MapOnScreen, FlashShowsTheFeatureWithoutHoldingTheCaller)
{
    auto* view = dynamic_cast<MapWidget*>(map->Widget());
    ASSERT_NE(view, nullptr);
    // Index 2 counts from zero: the square from x 20 to 30.
    const Feature third = map->Layers.Item(0)->FeatureAt(2);
    map->FlashShape(third, 3);
    EXPECT_TRUE(view->flashing());
    const QImage during = view->grab().toImage();
    EXPECT_EQ(fromQColor(during.pixelColor(250, 50)), RGB(255, 255, 0));
    EXPECT_EQ(fromQColor(during.pixelColor(50, 50)), RGB(0, 128, 0));
    // Waiting runs the event loop, so the flash can finish; 3000 ms is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->flashing(); }, 3000));
    EXPECT_FALSE(view->flashing());
    EXPECT_EQ(fromQColor(view->grab().toImage().pixelColor(250, 50)), RGB(0, 128, 0));
    EXPECT_EQ(map->flashCount(), 3);
}

} // namespace
