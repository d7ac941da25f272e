// The first roads: start, splash, the data chooser and the levels a user
// opens and paints, "Seleciona Arquivo", the ways out of the program, and a
// data folder the program cannot write.
#include "road_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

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

// The data chooser answers Enter: on a folder of the folder list it opens
// the folder, on a level of the level list it opens the level, as their
// double clicks do.
TEST_F(StartRoads, TheChoosersFoldersAndLevelsOpenWithEnter)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    const QStringList path = profileFolder();
    const QString folders = QStringLiteral("DirectoryListBox1"), levels = QStringLiteral("ListBox1");
    for (qsizetype i = 0; i < path.size(); ++i) {
        auto named = [&](const QString& name) { return [name](const QString& t) { return t == name; }; };
        const auto shown = session->waitFor(
            [&](const ScreenState& st) {
                return st.entry(QStringLiteral("item"), folders, named(path[i])).has_value();
            },
            30s, QStringLiteral("the folder \"%1\" in the chooser").arg(path[i]));
        ASSERT_TRUE(shown) << text(session->error());
        ASSERT_TRUE(session->click(shown->entry(QStringLiteral("item"), folders, named(path[i]))->centre()));
        ASSERT_TRUE(waitFocus(QStringLiteral("Form11"), folders)) << text(session->error());
        ASSERT_TRUE(session->key(QStringLiteral("Return")));
        // Open: the next folder shows below it, or the last one's levels.
        const auto opened = session->waitFor(
            [&](const ScreenState& st) {
                return i + 1 < path.size()
                           ? st.entry(QStringLiteral("item"), folders, named(path[i + 1])).has_value()
                           : st.entry(QStringLiteral("item"), levels, [](const QString& t) {
                                   return t.startsWith(QLatin1String("Acre"));
                               }).has_value();
            },
            30s, QStringLiteral("the folder \"%1\" opened by Enter").arg(path[i]));
        ASSERT_TRUE(opened) << text(session->error());
    }
    shot(QStringLiteral("folders-opened"));
    const auto acre = now().entry(QStringLiteral("item"), levels,
                                  [](const QString& t) { return t.startsWith(QLatin1String("Acre")); });
    ASSERT_TRUE(acre);
    ASSERT_TRUE(session->click(acre->centre()));
    ASSERT_TRUE(waitFocus(QStringLiteral("Form11"), levels)) << text(session->error());
    ASSERT_TRUE(session->key(QStringLiteral("Return")));
    ASSERT_NO_FATAL_FAILURE(waitLevelOpened(QStringLiteral("the level opened by Enter")));
    shot(QStringLiteral("level-opened"));
}

// Tab brings the keys to the level list, whose focus frame stands on its
// first level ("Acre ..."): Enter opens that level, as a user who sees the
// frame expects, with no arrow key first.
TEST_F(StartRoads, TheLevelTheFocusFrameIsOnOpensWithEnter)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openFolder(profileFolder()));
    const QString levels = QStringLiteral("ListBox1");
    const auto listed = session->waitFor(
        [&](const ScreenState& st) {
            const std::vector<Element> shown = st.entries(QStringLiteral("item"), levels);
            return !shown.empty() && shown.front().text.startsWith(QLatin1String("Acre"));
        },
        30s, QStringLiteral("the levels, \"Acre\" first"));
    ASSERT_TRUE(listed) << text(session->error());
    for (const Element& e : listed->entries(QStringLiteral("item"), levels))
        ASSERT_FALSE(e.checked) << "a level is chosen before the keys come: " << text(e.text);
    // Tab on until the keys are in the level list.
    QString focused;
    for (int tab = 0; tab < 8 && focused != levels; ++tab) {
        ASSERT_TRUE(session->key(QStringLiteral("Tab")));
        const QString before = focused;
        const auto moved = session->waitFor(
            [&](const ScreenState& st) {
                const auto f = st.find([](const Element& e) {
                    return e.kind == QLatin1String("focus") && e.window == QLatin1String("Form11");
                });
                if (f) focused = f->name;
                return f && f->name != before;
            },
            10s, QStringLiteral("the keys moved on by Tab"));
        ASSERT_TRUE(moved) << text(session->error());
    }
    ASSERT_EQ(focused, levels) << "Tab never reached the level list";
    shot(QStringLiteral("frame-on-acre"));
    ASSERT_TRUE(session->key(QStringLiteral("Return")));
    ASSERT_NO_FATAL_FAILURE(waitLevelOpened(QStringLiteral("the level of the focus frame opened by Enter")));
    shot(QStringLiteral("level-opened"));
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

// The words that start the program with the data folder `folder` read-only
// (a read-only bind mount in a mount namespace of its own, which only the
// program sees); empty when this machine cannot make one (tried on the
// folder `trial`).
QStringList readOnlyFolderWrapper(const QString& folder, const QString& trial)
{
    QStringList unshare{QStringLiteral("unshare")};
    // Without root, a user namespace gives the right to mount.
    if (::geteuid() != 0) unshare << QStringLiteral("--map-root-user");
    unshare << QStringLiteral("--mount") << QStringLiteral("--propagation") << QStringLiteral("private")
            << QStringLiteral("sh") << QStringLiteral("-c");
    const QString mount = QStringLiteral("mount --bind -o ro \"$0\" \"$0\" && ");
    // The trial folder must refuse a file as the data folder will.
    if (!QDir().mkpath(trial)) return {};
    if (runTool(unshare + QStringList{mount + QStringLiteral("! touch \"$0/.probe\" 2>/dev/null"), trial},
                {}) != 0 ||
        QFileInfo::exists(trial + QStringLiteral("/.probe")))
        return {};
    return unshare + QStringList{mount + QStringLiteral("exec \"$@\""), folder};
}

TEST_F(StartRoads, AReadOnlyDataFolderIsToldAtStartAndWhenALevelCannotBeOpened)
{
    const QStringList wrapper =
        readOnlyFolderWrapper(session->dataFolder(), session->tempFolder() + QStringLiteral("/trial"));
    if (wrapper.isEmpty()) GTEST_SKIP() << "this machine cannot make a read-only folder (no mount namespace)";
    session->setProgramWrapper(wrapper);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // At start: the folder cannot be written, why, and what to do.
    const QString atStart = answerBox(QStringLiteral("A pasta de dados não pode ser gravada"));
    EXPECT_TRUE(atStart.contains(QStringLiteral("somente para leitura"))) << text(atStart);
    EXPECT_TRUE(atStart.contains(QStringLiteral("Copie a pasta de dados"))) << text(atStart);
    const Element panel = waitControl(QStringLiteral("Form22"), QStringLiteral("Panel1"), true, 60s);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(session->click(panel));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form11"), 60s));
    ASSERT_NO_FATAL_FAILURE(openFolder(profileFolder()));
    const auto acre = session->waitFor(
        [](const ScreenState& st) {
            return st
                .entry(QStringLiteral("item"), QStringLiteral("ListBox1"),
                       [](const QString& t) { return t.startsWith(QLatin1String("Acre")); })
                .has_value();
        },
        30s, QStringLiteral("the level Acre in the chooser"));
    ASSERT_TRUE(acre) << text(session->error());
    ASSERT_TRUE(
        session->doubleClick(acre->entry(QStringLiteral("item"), QStringLiteral("ListBox1"),
                                         [](const QString& t) { return t.startsWith(QLatin1String("Acre")); })
                                 ->centre()));
    // The level's copy cannot be made: the Part's "Cancelado", and why.
    const QString opening = answerBox(QStringLiteral("Cancelado"));
    shot(QStringLiteral("cancelled"));
    EXPECT_TRUE(opening.startsWith(QStringLiteral("Cancelado"))) << text(opening);
    EXPECT_TRUE(opening.contains(session->dataFolder())) << text(opening);
    EXPECT_TRUE(opening.contains(QStringLiteral("somente para leitura"))) << text(opening);
    EXPECT_TRUE(opening.contains(QStringLiteral("Copie a pasta de dados"))) << text(opening);
}

} // namespace
} // namespace census::roads
