// The output roads: a painted map saved as a JPEG picture and as a Windows
// metafile ("Grava Cartograma"), and printed to a PDF file ("Imprime
// Cartograma"), each file read back by an outside program and its picture
// checked for the classes painted on screen.
#include "road_steps.h"

#include <QColor>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>

#include <cstring>

namespace census::roads {
namespace {

// The painted level and its variable (row 0).
const QString kState = QStringLiteral("Acre");
const QString kVariable = QStringLiteral("População residente total");
// How far a colour of a file's picture may be from the screen's (JPEG
// coding, scaling of a printed page).
constexpr int kColourTolerance = 12;
// The share of the picture a class colour covers at least.
constexpr double kLeastClassShare = 0.0005;
// The smallest picture a saved map may be.
constexpr int kLeastSide = 300;
// The longer side a metafile is drawn at (its units are screen pixels, and
// the map in it is the window's at 0.7 or 0.4).
constexpr int kMetafileSide = 2400;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;

enum class Way { SaveMenu, Print };

struct Output {
    const char* name;
    const char* file;
    Way way;
    const char* menuItem; // of the save menu
};

const Output kOutputs[] = {
    {"Jpeg", "mapa.jpg", Way::SaveMenu, "Arquivo Imagem(JPEG)"},
    {"Wmf", "mapa.wmf", Way::SaveMenu, "Arquivo Vetorial(WMF)"},
    {"Pdf", "mapa.pdf", Way::Print, nullptr},
};

void PrintTo(const Output& o, std::ostream* os) { *os << o.name; }

// The JPEG page's column of class swatches (x 5 to 20 of the legend block,
// their outline left out) in the page's lowest quarter, below the map; and
// the least a swatch's inside covers there.
constexpr int kSwatchLeft = 7, kSwatchWidth = 11;
constexpr int kLeastSwatchPixels = 40;

// Pixels of a picture (or of `area` of it) within the tolerance of a colour.
int pixelsNear(const QImage& image, QRgb colour, const QRect& area = QRect())
{
    return countPixels(image, area.isNull() ? image.rect() : area, [&](QRgb p) {
        return std::abs(qRed(p) - qRed(colour)) <= kColourTolerance &&
               std::abs(qGreen(p) - qGreen(colour)) <= kColourTolerance &&
               std::abs(qBlue(p) - qBlue(colour)) <= kColourTolerance;
    });
}

class OutputRoads : public RoadTest, public ::testing::WithParamInterface<Output> {
public:
    // Saves through the save menu's item into `path`.
    void saveThroughMenu(const QString& item, const QString& path)
    {
        ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton10")));
        ASSERT_NO_FATAL_FAILURE(choosePopup(item));
        ASSERT_NO_FATAL_FAILURE(answerFileDialog(path));
    }
    // Prints to the PDF file `path` in the print dialog.
    void printToFile(const QString& path)
    {
        ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton9")));
        const auto dialog = session->waitFor(
            [](const ScreenState& st) {
                return st.control(QStringLiteral("QPrintDialog"), QStringLiteral("filename")).has_value();
            },
            30s, QStringLiteral("the print dialog's output file"));
        ASSERT_TRUE(dialog) << text(session->error());
        ASSERT_TRUE(
            session->click(*dialog->control(QStringLiteral("QPrintDialog"), QStringLiteral("filename"))));
        ASSERT_TRUE(session->key(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(session->type(path));
        shot(QStringLiteral("print-dialog"));
        const auto print = now().find([](const Element& e) {
            return e.window == QLatin1String("QPrintDialog") && e.cls == QLatin1String("QPushButton") &&
                   QString(e.text).remove(QLatin1Char('&')) == QLatin1String("Imprimir");
        });
        ASSERT_TRUE(print) << "no \"Imprimir\" in the print dialog";
        ASSERT_TRUE(session->click(*print));
    }
    // Writes the painted map the output's way into the temporary folder and
    // gives the file's picture as an outside program draws it (kept beside
    // the screenshots for a look).
    void writeAndReadBack(const Output& o, QImage& picture)
    {
        const QString path = session->tempFolder() + QLatin1Char('/') + QString::fromLatin1(o.file);
        if (o.way == Way::Print)
            ASSERT_NO_FATAL_FAILURE(printToFile(path));
        else
            ASSERT_NO_FATAL_FAILURE(saveThroughMenu(QString::fromLatin1(o.menuItem), path));
        ASSERT_TRUE(session->waitForFile(path, 60s)) << text(session->error());
        ASSERT_NO_FATAL_FAILURE(waitIdle());
        shot(QStringLiteral("written"));
        picture = readBack(o, path);
        ASSERT_FALSE(picture.isNull()) << "no picture drawn from " << text(path);
        picture.save(session->shotFolder() + QStringLiteral("/read-back.png"));
    }
    // The file's picture as an outside program draws it, or a null image
    // (with a failure) when the file is not what it claims to be.
    QImage readBack(const Output& o, const QString& path)
    {
        const QString png = path + QStringLiteral(".png");
        QString out;
        if (o.way == Way::Print) {
            EXPECT_EQ(runTool({QStringLiteral("pdfinfo"), path}, {}, &out), 0) << text(out);
            EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+[1-9]")))) << text(out);
            EXPECT_TRUE(out.contains(QLatin1String("(A4)"))) << text(out);
            const QString prefix = path + QStringLiteral("-page");
            EXPECT_EQ(
                runTool({QStringLiteral("pdftoppm"), QStringLiteral("-r"), QStringLiteral("50"),
                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                         QStringLiteral("-png"), QStringLiteral("-singlefile"), path, prefix},
                        {}, &out),
                0)
                << text(out);
            return QImage(prefix + QStringLiteral(".png"));
        }
        if (QString::fromLatin1(o.file).endsWith(QLatin1String(".wmf"))) {
            // A placeable Windows metafile that names the variable.
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << text(path);
            const QByteArray head = f.read(4);
            std::uint32_t key = 0;
            if (head.size() == 4) std::memcpy(&key, head.constData(), 4);
            EXPECT_EQ(key, kPlaceableKey) << "not a placeable Windows metafile";
            const QStringList texts = metafileTexts(path);
            EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(kVariable))
                << "the drawing does not name the variable: " << text(texts.join(QLatin1Char('|')));
            return metafilePicture(path, kMetafileSide);
        }
        EXPECT_EQ(
            runTool({QStringLiteral("identify"), QStringLiteral("-format"), QStringLiteral("%m %w %h"), path},
                    {}, &out),
            0)
            << text(out);
        const QStringList f = out.trimmed().split(QLatin1Char(' '));
        EXPECT_EQ(f.value(0), QStringLiteral("JPEG"));
        EXPECT_GE(f.value(1).toInt(), kLeastSide);
        EXPECT_GE(f.value(2).toInt(), kLeastSide);
        EXPECT_EQ(runTool({QStringLiteral("convert"), path, png}, {}, &out), 0) << text(out);
        return QImage(png);
    }
};

TEST_P(OutputRoads, ThePaintedMapIsWrittenAndReadsBackWithItsClasses)
{
    const Output& o = GetParam();
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), kState));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    const ScreenState st = now();
    const auto map = st.control(QStringLiteral("Form7"), QStringLiteral("MapLT1"));
    ASSERT_TRUE(map);
    const QList<QRgb> painted = classColours(shot(QStringLiteral("painted")), map->rect);
    ASSERT_GE(painted.size(), 4);

    QImage picture;
    ASSERT_NO_FATAL_FAILURE(writeAndReadBack(o, picture));
    for (QRgb c : painted)
        EXPECT_GE(pixelsNear(picture, c), int(picture.width() * picture.height() * kLeastClassShare))
            << "the class colour " << QColor(c).name().toStdString() << " is not in the file's picture";
    if (QString::fromLatin1(o.file).endsWith(QLatin1String(".jpg"))) {
        // The legend block lies on the page: each class has its swatch.
        const QRect swatches(kSwatchLeft, picture.height() * 3 / 4, kSwatchWidth, picture.height() / 4);
        for (QRgb c : painted)
            EXPECT_GE(pixelsNear(picture, c, swatches), kLeastSwatchPixels)
                << "the class colour " << QColor(c).name().toStdString() << " has no swatch in the legend";
    }
}

// The 2010 census synopsis and a state whose shape is wider than the map
// window's: at full extent it reaches from the window's west edge to its east
// edge.
QStringList synopsisFolder()
{
    return {QStringLiteral("Base de Informaçoes"), QStringLiteral("Populaçao e Condiçao de Vida"),
            QStringLiteral("Caracteristicas das pessoas e dos domicilios"),
            QStringLiteral("Censo Demografico 2010"), QStringLiteral("Sinopse")};
}
const QString kWideState = QStringLiteral("Paraíba");
const QString kWideStateLayer = QStringLiteral("SINOPSE_Paraiba06.shp");
// A side of the state along which at least this share of the pixels is
// painted is a straight cut, not a border or a coast.
constexpr double kStraightCut = 0.4;
// The ground a whole map leaves between the state and the map's edges.
constexpr int kLeastMargin = 2;

bool painted(QRgb p) { return QColor(p).hsvSaturation() >= 40; }

// The bounding box of the largest patch of painted pixels in `region`: the
// state, without the legend's swatches that stand apart.
QRect largestPatch(const QImage& image, QRect region)
{
    region = region.intersected(image.rect());
    std::vector<char> seen(size_t(region.width()) * size_t(region.height()), 0);
    auto at = [&](int x, int y) -> char& {
        return seen[size_t(y - region.top()) * size_t(region.width()) + size_t(x - region.left())];
    };
    QRect best;
    qint64 bestSize = 0;
    std::vector<QPoint> stack;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            if (at(x, y) || !painted(image.pixel(x, y))) continue;
            QRect box(x, y, 1, 1);
            qint64 size = 0;
            at(x, y) = 1;
            stack.assign(1, QPoint(x, y));
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                ++size;
                box |= QRect(p, QSize(1, 1));
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint n = p + d;
                    if (!region.contains(n) || at(n.x(), n.y()) || !painted(image.pixel(n))) continue;
                    at(n.x(), n.y()) = 1;
                    stack.push_back(n);
                }
            }
            if (size > bestSize) {
                bestSize = size;
                best = box;
            }
        }
    return best;
}

// Width over height of a shapefile's extent, as ogrinfo reads it.
double layerShape(const QString& shp)
{
    QString out;
    if (runTool({QStringLiteral("ogrinfo"), QStringLiteral("-so"), QStringLiteral("-al"), shp}, {}, &out) !=
        0)
        return 0;
    const QRegularExpression extent(
        QStringLiteral("Extent: \\(([-0-9.]+), ([-0-9.]+)\\) - \\(([-0-9.]+), ([-0-9.]+)\\)"));
    const QRegularExpressionMatch m = extent.match(out);
    if (!m.hasMatch()) return 0;
    const double w = m.captured(3).toDouble() - m.captured(1).toDouble();
    const double h = m.captured(4).toDouble() - m.captured(2).toDouble();
    return h > 0 ? w / h : 0;
}

// Where a picture holds the map: `area`; `edges` when the area's edges are
// the map's own (else the map lies somewhere inside it).
struct MapArea {
    QRect area;
    bool edges = false;
};

// The state painted whole in `picture`: none of its sides is a straight cut
// and, where the map's edges are known, ground lies between it and each.
void expectWholeState(const QImage& picture, MapArea map, const char* where)
{
    SCOPED_TRACE(where);
    const QRect state = largestPatch(picture, map.area);
    ASSERT_GT(state.width(), 50) << "no painted state";
    const struct {
        const char* side;
        QRect line;
    } sides[] = {{"west", QRect(state.left(), state.top(), 1, state.height())},
                 {"east", QRect(state.right(), state.top(), 1, state.height())},
                 {"north", QRect(state.left(), state.top(), state.width(), 1)},
                 {"south", QRect(state.left(), state.bottom(), state.width(), 1)}};
    for (const auto& [side, line] : sides)
        EXPECT_LT(countPixels(picture, line, painted), std::max(line.width(), line.height()) * kStraightCut)
            << "the " << side << " side is cut straight";
    if (!map.edges) return;
    const QRect area = map.area;
    EXPECT_GE(state.left() - area.left(), kLeastMargin) << "the west edge is cut";
    EXPECT_GE(area.right() - state.right(), kLeastMargin) << "the east edge is cut";
    EXPECT_GE(state.top() - area.top(), kLeastMargin) << "the north is cut";
    EXPECT_GE(area.bottom() - state.bottom(), kLeastMargin) << "the south is cut";
}

// The part of a file's picture that holds the map: the metafile's map
// ground (the map window's grey; the legend lies below it); on a page, its
// upper three quarters, where the map lies above the legend's texts (the
// legend's swatches there stand apart from the state).
MapArea mapAreaOf(const Output& o, const QImage& picture)
{
    if (!QString::fromLatin1(o.file).endsWith(QLatin1String(".wmf")))
        return {QRect(0, 0, picture.width(), picture.height() * 3 / 4), false};
    QRect ground;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == 0x808080) ground |= QRect(x, y, 1, 1);
    return {ground, true};
}

// At full extent a state wider than the map window is whole: on screen
// between the window's edges, and in the picture of every way out.
TEST_P(OutputRoads, AWideStateAtFullExtentIsWholeOnScreenAndInTheFile)
{
    const Output& o = GetParam();
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(synopsisFolder(), kWideState));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    QString layer;
    for (QDirIterator it(session->dataFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        if (const QString f = it.next();
            QFileInfo(f).fileName().compare(kWideStateLayer, Qt::CaseInsensitive) == 0)
            layer = f;
    const double shape = layerShape(layer);
    ASSERT_GT(shape, 0) << "no extent read from " << text(layer);

    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("FullExtentBtn")));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    const ScreenState st = now();
    const auto map = st.control(QStringLiteral("Form7"), QStringLiteral("MapLT1"));
    const auto window = st.window(QStringLiteral("Form7"));
    ASSERT_TRUE(map && window);
    const QRect shown = map->rect.intersected(window->rect);
    ASSERT_GT(shape, double(shown.width()) / shown.height()) << "the state is not wider than the map window";
    const QImage screen = shot(QStringLiteral("full-extent"));
    ASSERT_NO_FATAL_FAILURE(expectWholeState(screen, {shown, true}, "screen"));

    QImage picture;
    ASSERT_NO_FATAL_FAILURE(writeAndReadBack(o, picture));
    picture = picture.convertToFormat(QImage::Format_RGB32);
    ASSERT_NO_FATAL_FAILURE(expectWholeState(picture, mapAreaOf(o, picture), o.name));
}

INSTANTIATE_TEST_SUITE_P(Files, OutputRoads, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<Output>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace census::roads
