// The map roads on a painted map: zoom in, zoom out, pan, identify, hover.
#include "road_steps.h"

#include <QSet>

namespace census::roads {
namespace {

class MapRoads : public RoadTest {
public:
    void paintedStateMap()
    {
        ASSERT_NO_FATAL_FAILURE(startToChooser());
        ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Brasil - Todo os munic")));
        ASSERT_NO_FATAL_FAILURE(paintVariable(0));
        const ScreenState st = now();
        const auto m = st.control(QStringLiteral("Form7"), QStringLiteral("MapLT1"));
        ASSERT_TRUE(m) << text(st.summary());
        map = m->rect;
    }
    // The map area's pixels.
    QImage mapImage(const QString& label) { return shot(label).copy(map); }
    // The texts on screen outside the map, to see what a hover changed.
    QSet<QString> texts()
    {
        QSet<QString> out;
        const ScreenState st = now();
        for (const Element& e : st.elements())
            if (e.kind == QLatin1String("control") && !e.text.trimmed().isEmpty())
                out.insert(e.window + QLatin1Char('/') + e.name + QLatin1Char('=') + e.text);
        return out;
    }
    QRect map;
};

// The share of pixels that differ between two images of the same size.
double changed(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) return 1.0;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return double(n) / (double(a.width()) * a.height());
}

TEST_F(MapRoads, DISABLED_ZoomInZoomOutAndPan)
{
    ASSERT_NO_FATAL_FAILURE(paintedStateMap());
    const QImage whole = mapImage(QStringLiteral("whole"));
    // Zoom+ is the tool at start: a rectangle dragged on the map.
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("ZoomBtn")));
    const QPoint c = map.center();
    ASSERT_TRUE(session->drag(c - QPoint(map.width() / 8, map.height() / 8),
                              c + QPoint(map.width() / 8, map.height() / 8)));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    const QImage zoomed = mapImage(QStringLiteral("zoomed-in"));
    EXPECT_GT(changed(whole, zoomed), 0.2) << "the map did not zoom in";

    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("PanBtn")));
    ASSERT_TRUE(session->drag(c, c + QPoint(map.width() / 5, 0)));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    const QImage panned = mapImage(QStringLiteral("panned"));
    EXPECT_GT(changed(zoomed, panned), 0.1) << "the map did not move";

    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("FullExtentBtn")));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    const QImage back = mapImage(QStringLiteral("zoomed-out"));
    EXPECT_LT(changed(whole, back), 0.05) << "Zoom- did not bring the whole map back";
}

TEST_F(MapRoads, DISABLED_IdentifyAndHoverTellTheItemUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(paintedStateMap());
    // Hover: the pointer over a painted item tells about it.
    ASSERT_TRUE(session->move(map.topLeft() + QPoint(2, 2)));
    const QSet<QString> before = texts();
    ASSERT_TRUE(session->move(map.center() + QPoint(1, 0)));
    ASSERT_TRUE(session->move(map.center()));
    const auto hovered = session->waitFor([&](const ScreenState&) { return texts() != before; }, 20s,
                                          QStringLiteral("a hover text"));
    EXPECT_TRUE(hovered) << text(session->error());
    shot(QStringLiteral("hover"));

    // Identify: the tool, then a click on the item opens its sheet.
    const QStringList windowsBefore = [&] {
        QStringList w;
        const ScreenState st = now();
        for (const Element& e : st.elements())
            if (e.kind == QLatin1String("window")) w << e.window;
        return w;
    }();
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("IdentifyBtn")));
    ASSERT_TRUE(session->click(map.center()));
    const auto sheet = session->waitFor(
        [&](const ScreenState& st) {
            return st
                .find([&](const Element& e) {
                    return e.kind == QLatin1String("window") && !windowsBefore.contains(e.window);
                })
                .has_value();
        },
        30s, QStringLiteral("the identified item's window"));
    ASSERT_TRUE(sheet) << text(session->error());
    const Element w = *sheet->find([&](const Element& e) {
        return e.kind == QLatin1String("window") && !windowsBefore.contains(e.window);
    });
    shot(QStringLiteral("identify"));
    // The sheet holds text about the item.
    const auto filled = sheet->find([&](const Element& e) {
        return e.window == w.window && (e.kind == QLatin1String("cell") || e.kind == QLatin1String("item")) &&
               !e.text.trimmed().isEmpty();
    });
    EXPECT_TRUE(filled) << "the window " << text(w.window) << " shows nothing\n" << text(sheet->summary());
}

} // namespace
} // namespace census::roads
