// The output roads: a painted map saved as a JPEG picture and as an SVG
// drawing ("Grava Cartograma"), and printed to a PDF file ("Imprime
// Cartograma"), each file read back by an outside program and its picture
// checked for the classes painted on screen.
#include "road_steps.h"

#include <QColor>
#include <QFile>
#include <QRegularExpression>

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

enum class Way { SaveMenu, Print };

struct Output {
    const char* name;
    const char* file;
    Way way;
    const char* menuItem; // of the save menu
};

const Output kOutputs[] = {
    {"Jpeg", "mapa.jpg", Way::SaveMenu, "Arquivo Imagem(JPEG)"},
    {"Svg", "mapa.svg", Way::SaveMenu, "Arquivo Vetorial(SVG)"},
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
        if (QString::fromLatin1(o.file).endsWith(QLatin1String(".svg"))) {
            // A well-formed XML document that names the variable.
            const QString script = QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                                  "root = E.parse(sys.argv[1]).getroot()\n"
                                                  "print(root.tag)\n"
                                                  "print(' '.join(t.strip() for t in root.itertext()))\n");
            EXPECT_EQ(runTool({QStringLiteral("python3"), QStringLiteral("-c"), script, path}, {}, &out), 0)
                << text(out);
            EXPECT_TRUE(out.startsWith(QLatin1String("{http://www.w3.org/2000/svg}svg")))
                << text(out.left(200));
            EXPECT_TRUE(out.contains(kVariable)) << "the drawing does not name the variable";
            EXPECT_EQ(runTool({QStringLiteral("rsvg-convert"), QStringLiteral("-o"), png, path}, {}, &out), 0)
                << text(out);
            return QImage(png);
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

    const QString path = session->tempFolder() + QLatin1Char('/') + QString::fromLatin1(o.file);
    if (o.way == Way::Print)
        ASSERT_NO_FATAL_FAILURE(printToFile(path));
    else
        ASSERT_NO_FATAL_FAILURE(saveThroughMenu(QString::fromLatin1(o.menuItem), path));
    ASSERT_TRUE(session->waitForFile(path, 60s)) << text(session->error());
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    shot(QStringLiteral("written"));

    const QImage picture = readBack(o, path);
    ASSERT_FALSE(picture.isNull()) << "no picture drawn from " << text(path);
    // Kept beside the screenshots for a look.
    picture.save(session->shotFolder() + QStringLiteral("/read-back.png"));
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

INSTANTIATE_TEST_SUITE_P(Files, OutputRoads, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<Output>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace census::roads
