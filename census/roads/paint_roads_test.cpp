// The painting roads: a sector level opened and painted, a categorical
// variable painted, a painted variable repainted with 2 to 5 classes
// ("Faixas"), every colour scheme with and without outline ("Altera Cor do
// Cartograma"), and the legend.
#include "road_steps.h"

#include <QColor>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace census::roads {
namespace {

// The level whose variables the painting roads paint, in the profile folder.
const QString kState = QStringLiteral("Acre");
// Its categorical variable, "Porte populacional", its list row and field.
constexpr int kCategoryRow = 11;
const QString kCategoryField = QStringLiteral("V12");

// A flash of the item under the pointer: 3 times on and off, 70 ms each, and a margin.
constexpr auto kFlashTime = std::chrono::milliseconds(700);

class PaintRoads : public RoadTest {
public:
    // Starts, opens a level and paints the variable in `row`.
    void paintedMap(const QStringList& folder, const QString& level, int row = 0)
    {
        ASSERT_NO_FATAL_FAILURE(startToChooser());
        ASSERT_NO_FATAL_FAILURE(openLevel(folder, level));
        ASSERT_NO_FATAL_FAILURE(paintVariable(row));
    }
    void paintedNationalMap() { paintedMap(profileFolder(), QStringLiteral("Brasil - Todo os munic")); }
    // The map control's rectangle on screen.
    QRect mapRect()
    {
        const ScreenState st = now();
        const auto map = st.control(QStringLiteral("Form7"), QStringLiteral("MapLT1"));
        EXPECT_TRUE(map) << text(st.summary());
        return map ? map->rect : QRect();
    }
    // Chooses an item of a toolbar button's pop-up menu, through submenus,
    // and waits until the program answers again.
    void popupChoice(const QString& button, const QStringList& path)
    {
        ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), button));
        for (const QString& caption : path) ASSERT_NO_FATAL_FAILURE(choosePopup(caption));
        // The pointer leaves the menu's place, which may lie over the map,
        // where the item under it would flash.
        const auto variables = now().window(QStringLiteral("rea"));
        ASSERT_TRUE(variables);
        ASSERT_TRUE(session->move(variables->rect.bottomLeft() + QPoint(variables->rect.width() / 2, -4)));
        QThread::msleep(scaled(kFlashTime).count());
        ASSERT_NO_FATAL_FAILURE(waitIdle());
    }
    // The legend window of numeric maps, opened by its button when hidden.
    Element legendWindow()
    {
        if (const auto shown = now().window(QStringLiteral("Form10"))) return *shown;
        clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton2"));
        return waitWindow(QStringLiteral("Form10"));
    }
};

// Colours in a picture region from top to bottom, each where it first shows,
// without the greys: the swatches of a legend in their order.
QList<QRgb> swatchesTopDown(const QImage& image, QRect region)
{
    const QList<QRgb> colours = classColours(image, region, 0.001);
    QList<QRgb> ordered;
    region = region.intersected(image.rect());
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            if (colours.contains(p) && !ordered.contains(p)) ordered << p;
        }
    return ordered;
}

// Whether two colours are the same up to a few units per channel.
bool near(QRgb a, QRgb b, int tolerance = 6)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

std::string name(QRgb c) { return QColor(c).name().toStdString(); }

// The pixels of outlines: black.
int outlinePixels(const QImage& image, QRect region)
{
    return countPixels(image, region, [](QRgb p) { return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40; });
}

TEST_F(PaintRoads, ASectorLevelOpensAndPaintsItsSectors)
{
    ASSERT_NO_FATAL_FAILURE(
        paintedMap(sectorFolder(), QStringLiteral("1201706 - Rio Branco - Todos os Setores")));
    const ScreenState st = now();
    const auto caption = st.control(QStringLiteral("rea"), QStringLiteral("Edit9"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text.trimmed(), QStringLiteral("1201706 - Rio Branco - Todos os Setores(Sinopse)"));
    const QImage image = shot(QStringLiteral("sectors-painted"));
    const QRect map = mapRect();
    const QList<QRgb> painted = classColours(image, map);
    EXPECT_GE(painted.size(), 4) << "the sectors are not painted in classes";
    // The legend shows the classes the sectors are painted in.
    const Element legend = legendWindow();
    ASSERT_FALSE(legend.name.isEmpty()) << "not shown";
    const QList<QRgb> swatches = swatchesTopDown(shot(QStringLiteral("sectors-legend")), legend.rect);
    for (QRgb c : painted) EXPECT_TRUE(swatches.contains(c)) << name(c) << " is not in the legend";
}

// How often the categorical map and legend are looked at before they must agree.
constexpr int kLegendLooks = 6;

TEST_F(PaintRoads, ACategoricalVariablePaintsEachCategoryInItsLegendColour)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), kState));
    ASSERT_NO_FATAL_FAILURE(scrollVariablesTo(kCategoryRow));
    ASSERT_NO_FATAL_FAILURE(paintVariable(kCategoryRow));
    // The category legend, not the class legend.
    const Element legend = waitWindow(QStringLiteral("Form29"));
    ASSERT_FALSE(legend.name.isEmpty()) << "not shown";
    // As many colours on the map as the level has categories in its data.
    const QString table = session->dataFolder() + QLatin1Char('/') + profileFolder().join(QLatin1Char('/')) +
                          QStringLiteral("/perfil_Acre.dbf");
    QSet<QString> categories;
    for (const QStringList& r : readTable(table, {kCategoryField})) categories.insert(r.value(0).trimmed());
    ASSERT_FALSE(categories.isEmpty()) << "ogr2ogr read nothing from " << text(table);
    // The map and its legend are looked at once both are drawn and placed: a
    // shot taken while the map or the legend still paints lacks some colours.
    QList<QRgb> painted, swatches;
    for (int look = 0; look < kLegendLooks; ++look) {
        if (look) QThread::msleep(scaled(500ms).count());
        const QImage image = shot(QStringLiteral("categories-painted"));
        painted = classColours(image, mapRect(), 0.001);
        // Where the legend is now: the window manager may still place it.
        const auto shownLegend = now().window(QStringLiteral("Form29"));
        ASSERT_TRUE(shownLegend) << "the legend went away";
        swatches = swatchesTopDown(image, shownLegend->rect);
        const bool inLegend =
            std::all_of(painted.begin(), painted.end(), [&](QRgb c) { return swatches.contains(c); });
        if (inLegend && painted.size() == categories.size()) break;
    }
    EXPECT_EQ(painted.size(), categories.size());
    for (QRgb c : painted) EXPECT_TRUE(swatches.contains(c)) << name(c) << " is not in the legend";
    // The legend names the categories of the variable's category file.
    const auto label = now().find([](const Element& e) {
        return e.window == QLatin1String("Form29") && e.text.contains(QLatin1String("5.000 habitantes"));
    });
    EXPECT_TRUE(label) << "the legend does not name the first category\n" << text(now().summary());
}

// How often the repainted map is looked at before it must show the class count.
constexpr int kRepaintLooks = 6;

TEST_F(PaintRoads, ClassCountsTwoToFiveRepaintTheMap)
{
    ASSERT_NO_FATAL_FAILURE(paintedNationalMap());
    const QRect map = mapRect();
    for (int classes = 2; classes <= 5; ++classes) {
        SCOPED_TRACE(classes);
        ASSERT_NO_FATAL_FAILURE(popupChoice(QStringLiteral("SpeedButton20"),
                                            {QStringLiteral("Faixas"), QString::number(classes)}));
        // The class count is kept for the next paint: the user paints the variable again.
        ASSERT_NO_FATAL_FAILURE(paintVariable(0));
        ASSERT_NO_FATAL_FAILURE(waitIdle());
        // The map is looked at again while it still shows the last paint:
        // the repaint may end after the program answers again.
        qsizetype shown = 0;
        for (int look = 0; look < kRepaintLooks && shown != classes; ++look) {
            if (look) QThread::msleep(scaled(500ms).count());
            shown = classColours(shot(QStringLiteral("classes-%1").arg(classes)), map).size();
        }
        EXPECT_EQ(shown, classes);
    }
}

TEST_F(PaintRoads, TheLegendShowsTheClassesOfThePaintedMap)
{
    ASSERT_NO_FATAL_FAILURE(paintedNationalMap());
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton2")));
    const Element legend = waitWindow(QStringLiteral("Form10"));
    ASSERT_FALSE(legend.name.isEmpty()) << "not shown";
    EXPECT_EQ(legend.text, QStringLiteral("Legenda do Cartograma"));
    const QImage image = shot(QStringLiteral("legend"));
    // The class swatches of the legend are the colours painted on the map.
    const QList<QRgb> swatches = classColours(image, legend.rect, 0.002);
    const QList<QRgb> painted = classColours(image, mapRect());
    EXPECT_GE(swatches.size(), 2) << "no class colours in the legend";
    for (QRgb c : swatches) EXPECT_TRUE(painted.contains(c)) << name(c);
}

// A colour scheme of the colour menu and the class colours it paints, from
// the first class to the last (five classes).
struct Scheme {
    const char* caption;
    QList<QRgb> classes; // all five, or only the first and the last of a ramp
};

// The diverging palette in class order.
const QList<QRgb> kDiverging = {qRgb(215, 25, 28), qRgb(253, 174, 97), qRgb(255, 255, 191),
                                qRgb(168, 217, 233), qRgb(44, 123, 182)};

QList<QRgb> reversed(QList<QRgb> l)
{
    std::reverse(l.begin(), l.end());
    return l;
}

const Scheme kSchemes[] = {
    {"Azul", {qRgb(0, 255, 255), qRgb(0, 0, 128)}},
    {"Amarelo", {qRgb(255, 255, 128), qRgb(152, 75, 75)}},
    {"Verde", {qRgb(128, 255, 128), qRgb(0, 64, 0)}},
    {"Vermelho", {qRgb(255, 227, 227), qRgb(210, 0, 0)}},
    {"Cores divergentes 1", kDiverging},
    {"Cores divergentes 2", reversed(kDiverging)},
};

void PrintTo(const Scheme& s, std::ostream* os) { *os << s.caption; }

class ColourSchemeRoads : public PaintRoads, public ::testing::WithParamInterface<Scheme> {};

TEST_P(ColourSchemeRoads, RepaintsTheMapInTheSchemeWithAndWithoutOutline)
{
    const Scheme& scheme = GetParam();
    const QString caption = QString::fromUtf8(scheme.caption);
    ASSERT_NO_FATAL_FAILURE(paintedMap(profileFolder(), kState));
    const QRect map = mapRect();
    int outlined = 0;
    for (const char* outline : {"com contorno", "sem contorno"}) {
        SCOPED_TRACE(outline);
        ASSERT_NO_FATAL_FAILURE(
            popupChoice(QStringLiteral("SpeedButton3"), {caption, QString::fromUtf8(outline)}));
        const Element legend = legendWindow();
        ASSERT_FALSE(legend.name.isEmpty()) << "not shown";
        const QImage image = shot(QString::fromUtf8(outline).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QList<QRgb> swatches = swatchesTopDown(image, legend.rect);
        ASSERT_EQ(swatches.size(), 5) << "the legend's classes";
        if (scheme.classes.size() == 2) {
            // A ramp: the first class in its start colour, each next class
            // nearer to its end colour.
            EXPECT_TRUE(near(swatches.first(), scheme.classes.first())) << name(swatches.first());
            for (int k = 1; k < swatches.size(); ++k)
                EXPECT_LT(distance(swatches[k], scheme.classes.last()),
                          distance(swatches[k - 1], scheme.classes.last()))
                    << "class " << k + 1 << ": " << name(swatches[k]);
        } else {
            for (int k = 0; k < swatches.size(); ++k)
                EXPECT_TRUE(near(swatches[k], scheme.classes[k]))
                    << "class " << k + 1 << ": " << name(swatches[k]);
        }
        const QList<QRgb> painted = classColours(image, map, 0.001);
        EXPECT_GE(painted.size(), 2);
        for (QRgb c : painted) EXPECT_TRUE(swatches.contains(c)) << name(c) << " is not in the legend";
        const int dark = outlinePixels(image, map);
        if (outlined == 0) {
            outlined = dark;
            EXPECT_GT(dark, map.width() * map.height() / 200) << "no outline drawn";
        } else {
            EXPECT_LT(dark * 10, outlined) << "the outline stays without outline";
        }
    }
}

std::string schemeName(const ::testing::TestParamInfo<Scheme>& info)
{
    std::string out;
    bool upper = false;
    for (const char* c = info.param.caption; *c; ++c) {
        if (*c == ' ') {
            upper = true;
            continue;
        }
        out += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Schemes, ColourSchemeRoads, ::testing::ValuesIn(kSchemes), schemeName);

} // namespace
} // namespace census::roads
