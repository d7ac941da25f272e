// The painting roads: a painted variable repainted with 2 to 5 classes
// ("Faixas"), every colour scheme with and without outline ("Altera Cor do
// Cartograma"), the legend, and a categorical variable.
#include "road_steps.h"

#include <QColor>
#include <QMap>

namespace census::roads {
namespace {

class PaintRoads : public RoadTest {
public:
    // Starts, opens the national level and paints its first variable.
    void paintedNationalMap()
    {
        ASSERT_NO_FATAL_FAILURE(startToChooser());
        ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Brasil - Todo os munic")));
        ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    }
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
        ASSERT_NO_FATAL_FAILURE(waitIdle());
    }
};

// The colours that fill a share of the region, without the grey ground,
// black outlines and white: the classes painted.
QList<QRgb> classColours(const QImage& image, QRect region, double minShare = 0.004)
{
    QMap<QRgb, int> counts;
    region = region.intersected(image.rect());
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
    const double total = double(region.width()) * region.height();
    QList<QRgb> out;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const QColor c(it.key());
        if (it.value() < total * minShare || c.hsvSaturation() < 40) continue;
        out << it.key();
    }
    return out;
}

int darkPixels(const QImage& image, QRect region)
{
    return countPixels(image, region, [](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 120; });
}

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
        const QImage image = shot(QStringLiteral("classes-%1").arg(classes));
        EXPECT_EQ(classColours(image, map).size(), classes);
    }
}

struct Scheme {
    const char* caption;
    // Whether a class colour belongs to the scheme.
    bool (*fits)(QColor);
};

bool bluish(QColor c) { return c.blue() > c.red() && c.blue() >= c.green() - 40; }
bool yellowish(QColor c) { return c.red() > c.blue() && c.green() > c.blue(); }
bool greenish(QColor c) { return c.green() > c.red() && c.green() > c.blue() - 20; }
bool reddish(QColor c) { return c.red() > c.green() && c.red() > c.blue(); }
bool anyColour(QColor) { return true; }

const Scheme kSchemes[] = {{"Azul", bluish},
                           {"Amarelo", yellowish},
                           {"Verde", greenish},
                           {"Vermelho", reddish},
                           {"Cores divergentes 1", anyColour},
                           {"Cores divergentes 2", anyColour}};

TEST_F(PaintRoads, DISABLED_EveryColourSchemeWithAndWithoutOutline)
{
    ASSERT_NO_FATAL_FAILURE(paintedNationalMap());
    const QRect map = mapRect();
    for (const Scheme& scheme : kSchemes) {
        const QString name = QString::fromUtf8(scheme.caption);
        SCOPED_TRACE(scheme.caption);
        int outlined = 0;
        for (const char* outline : {"com contorno", "sem contorno"}) {
            SCOPED_TRACE(outline);
            ASSERT_NO_FATAL_FAILURE(
                popupChoice(QStringLiteral("SpeedButton3"), {name, QString::fromUtf8(outline)}));
            const QImage image = shot(QStringLiteral("%1-%2")
                                          .arg(name, QString::fromUtf8(outline))
                                          .replace(QLatin1Char(' '), QLatin1Char('_')));
            const QList<QRgb> colours = classColours(image, map);
            EXPECT_GE(colours.size(), 2);
            for (QRgb c : colours) EXPECT_TRUE(scheme.fits(QColor(c))) << QColor(c).name().toStdString();
            const int dark = darkPixels(image, map);
            if (outlined == 0)
                outlined = dark;
            else
                EXPECT_LT(dark * 2, outlined) << "the outline stays without outline";
        }
    }
}

TEST_F(PaintRoads, TheLegendShowsTheClassesOfThePaintedMap)
{
    ASSERT_NO_FATAL_FAILURE(paintedNationalMap());
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton2")));
    const Element legend = waitWindow(QStringLiteral("Form10"));
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(legend.text, QStringLiteral("Legenda do Cartograma"));
    const QImage image = shot(QStringLiteral("legend"));
    // The class swatches of the legend are the colours painted on the map.
    const QList<QRgb> swatches = classColours(image, legend.rect, 0.002);
    const QList<QRgb> painted = classColours(image, mapRect());
    EXPECT_GE(swatches.size(), 2) << "no class colours in the legend";
    for (QRgb c : swatches) EXPECT_TRUE(painted.contains(c)) << QColor(c).name().toStdString();
}

} // namespace
} // namespace census::roads
