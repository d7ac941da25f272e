// The first roads: start, splash, the data chooser and the levels a user
// opens and paints, "Seleciona Arquivo", and the ways out of the program.
#include "road_steps.h"

#include <QFileInfo>

namespace census::roads {
namespace {

using StartRoads = RoadTest;

// The map area of the map window holds a painted map: several colours.
void expectPaintedMap(RoadTest& t, const QString& label, int atLeast)
{
    const ScreenState st = t.now();
    const auto map = st.control(QStringLiteral("Form7"), QStringLiteral("MapLT1"));
    ASSERT_TRUE(map) << text(st.summary());
    const QImage image = t.session->screenshot(label);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(distinctColours(image, map->rect), atLeast) << text(label);
}

TEST_F(StartRoads, SplashThenANationalAndAStateLevelOpenedAndPainted)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Brasil - Todo os munic")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(expectPaintedMap(*this, QStringLiteral("national-painted"), 4));

    // "Seleciona Arquivo" brings the chooser back for the next level.
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton1")));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form11")));
    shot(QStringLiteral("chooser-again"));
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(1));
    ASSERT_NO_FATAL_FAILURE(expectPaintedMap(*this, QStringLiteral("state-painted"), 4));
}

TEST_F(StartRoads, SaidaEndsTheProgramAndLeavesNoWorkingCopy)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Saída")}));
    ASSERT_TRUE(session->waitForExit(60s)) << "the program still runs after \"Saída\"";
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd());
}

TEST_F(StartRoads, TitleBarCloseOfTheToolbarEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    const ScreenState st = now();
    const auto toolbar = st.window(QStringLiteral("Form1"));
    ASSERT_TRUE(toolbar);
    // The close button of the window manager's frame, from the frame's
    // extents around the window.
    const std::optional<QPoint> close = session->closeButtonOf(toolbar->rect);
    ASSERT_TRUE(close) << text(session->error());
    shot(QStringLiteral("before-close"));
    ASSERT_TRUE(session->click(*close));
    ASSERT_TRUE(session->waitForExit(60s)) << "the program still runs after its title-bar close";
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd());
}

} // namespace
} // namespace census::roads
