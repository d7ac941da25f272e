// Where the windows open: whole on the screen, with their title and close
// box, and not under a window of the program that stays on top: the slot
// list of the indicator window opened under its button near the screen's
// right edge, and the statistics opened where the legend stands.
#include "road_steps.h"

#include <algorithm>
#include <optional>

namespace census::roads {
namespace {

class PlacementRoads : public RoadTest {
public:
    // The screen's rectangle, from a screenshot.
    QRect screenRect() { return QRect(QPoint(0, 0), shot(QStringLiteral("screen")).size()); }
    // The window `name` is whole on the screen: its client area, the left
    // end of its title bar and its close box.
    void expectWholeOnScreen(const QString& name)
    {
        const auto window = now().window(name);
        ASSERT_TRUE(window) << text(name) << " is not shown";
        const QRect screen = screenRect();
        EXPECT_TRUE(screen.contains(window->rect))
            << text(name) << " at " << window->rect.x() << "," << window->rect.y() << " "
            << window->rect.width() << "x" << window->rect.height() << " leaves the screen";
        const std::optional<QPoint> close = session->closeButtonOf(window->rect);
        ASSERT_TRUE(close) << text(session->error());
        EXPECT_TRUE(screen.contains(*close))
            << text(name) << "'s close box at " << close->x() << "," << close->y() << " is off the screen";
    }
};

// "Mostra as estatísticas" chosen while the legend (which stays on top)
// stands where the statistics would open: the statistics open beside it,
// both whole to be read.
TEST_F(PlacementRoads, TheStatisticsOpenBesideTheLegendNotUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton2")));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form10")));
    // The menu item leaves the legend open (the button closes it first).
    ASSERT_NO_FATAL_FAILURE(
        chooseMenu({QStringLiteral("Ferramentas"), QStringLiteral("Mostra as estatísticas")}));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form14")));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    shot(QStringLiteral("statistics-and-legend"));
    const ScreenState st = now();
    const auto legend = st.window(QStringLiteral("Form10"));
    const auto statistics = st.window(QStringLiteral("Form14"));
    ASSERT_TRUE(legend && statistics);
    EXPECT_FALSE(statistics->rect.intersects(legend->rect))
        << "the statistics at " << statistics->rect.x() << "," << statistics->rect.y()
        << " open under the legend at " << legend->rect.x() << "," << legend->rect.y();
    ASSERT_NO_FATAL_FAILURE(expectWholeOnScreen(QStringLiteral("Form14")));
    // Its values are there to be read.
    const auto minimum = st.control(QStringLiteral("Form14"), QStringLiteral("Panel1"));
    ASSERT_TRUE(minimum);
    EXPECT_FALSE(minimum->text.trimmed().isEmpty());
}

// The slot list of V1, placed under its button by the indicator window at
// the screen's right, opens whole on the screen with its title and close box.
TEST_F(PlacementRoads, TheSlotListOpensWholeOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Brasil - Todo os munic")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton5")));
    // A variable picked into the first slot: a double click on the text of
    // the indicator window's first row (the variable window has a list of
    // that name too).
    ASSERT_NO_FATAL_FAILURE(waitControl(QStringLiteral("ind"), QStringLiteral("StringGrid4")));
    std::optional<Element> first;
    const auto listed = session->waitFor(
        [&](const ScreenState& st) {
            first = st.find([](const Element& e) {
                return e.window == QLatin1String("ind") && e.kind == QLatin1String("cell") &&
                       e.name.startsWith(QLatin1String("StringGrid4#")) && !e.text.trimmed().isEmpty();
            });
            return first.has_value();
        },
        60s, QStringLiteral("the indicator window's variables"));
    ASSERT_TRUE(listed) << text(session->error());
    const QRect row = first->rect;
    ASSERT_TRUE(session->doubleClick(QPoint(row.left() + std::min(row.height(), 19) * 2, row.center().y())));
    answerBox(QStringLiteral("Variável incluída na planilha"));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("ind"), QStringLiteral("SpeedButton11")));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form52")));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    shot(QStringLiteral("slot-list"));
    ASSERT_NO_FATAL_FAILURE(expectWholeOnScreen(QStringLiteral("Form52")));
    // Its close box closes it.
    const auto list = now().window(QStringLiteral("Form52"));
    ASSERT_TRUE(list);
    const std::optional<QPoint> close = session->closeButtonOf(list->rect);
    ASSERT_TRUE(close) << text(session->error());
    ASSERT_TRUE(session->click(*close));
    const auto closed =
        session->waitFor([](const ScreenState& s) { return !s.window(QStringLiteral("Form52")); }, 10s,
                         QStringLiteral("the slot list closed by its close box"));
    EXPECT_TRUE(closed) << text(session->error());
}

} // namespace
} // namespace census::roads
