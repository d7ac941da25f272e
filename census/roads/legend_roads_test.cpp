// The legend roads: the category legend as the user sees it, the class
// legend after the painted map went to the globe viewer (a viewer named in
// the user's configuration), and the Windows metafile with every class limit
// whole and every count a number.
#include "road_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace census::roads {
namespace {

const QString kState = QStringLiteral("Acre");
// The categorical variable of the demo data ("Porte populacional").
constexpr int kCategoryRow = 11;
// The windows' grey ($808080).
constexpr QRgb kGrey = 0xFF808080;
// How often a window that still draws is looked at again.
constexpr int kLooks = 6;
// The viewer named in the configuration: a folder with a blank and a ";".
const QString kViewerFolder = QStringLiteral("Trivok Nuvra;teste");

int pixelsOf(const QImage& image, QRect region, QRgb colour)
{
    return countPixels(image, region, [&](QRgb p) { return (p & 0xFFFFFF) == (colour & 0xFFFFFF); });
}

bool isWhite(QRgb p) { return qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235; }

// The letters of white text, smoothed at their edges: light neutral pixels.
int whiteLetterPixels(const QImage& image, QRect region)
{
    return countPixels(image, region,
                       [](QRgb p) { return qRed(p) > 170 && qGreen(p) > 170 && qBlue(p) > 170; });
}

// The ground of a region is grey: most pixels of its edge, where letters
// seldom reach, are the window's grey.
bool onGrey(const QImage& image, QRect region)
{
    const QRect r = region.intersected(image.rect());
    const int edge = 2 * (r.width() + r.height());
    const int grey = pixelsOf(image, QRect(r.left(), r.top(), r.width(), 1), kGrey) +
                     pixelsOf(image, QRect(r.left(), r.bottom(), r.width(), 1), kGrey) +
                     pixelsOf(image, QRect(r.left(), r.top(), 1, r.height()), kGrey) +
                     pixelsOf(image, QRect(r.right(), r.top(), 1, r.height()), kGrey);
    return edge > 0 && grey > edge / 2;
}

class LegendRoads : public RoadTest {
public:
    void paintCategories()
    {
        ASSERT_NO_FATAL_FAILURE(startToChooser());
        ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), kState));
        ASSERT_NO_FATAL_FAILURE(scrollVariablesTo(kCategoryRow));
        ASSERT_NO_FATAL_FAILURE(paintVariable(kCategoryRow));
        waitWindow(QStringLiteral("Form29"));
    }
    // The state's first variable painted in classes, its legend opened.
    void paintClasses()
    {
        ASSERT_NO_FATAL_FAILURE(startToChooser());
        ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), kState));
        ASSERT_NO_FATAL_FAILURE(paintVariable(0));
        ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton2")));
        waitWindow(QStringLiteral("Form10"));
    }
    // Saves the map through the save menu's "Arquivo Vetorial(WMF)".
    void saveMetafile(const QString& path)
    {
        ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton10")));
        ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("Arquivo Vetorial(WMF)")));
        ASSERT_NO_FATAL_FAILURE(answerFileDialog(path));
        ASSERT_TRUE(session->waitForFile(path, 60s)) << text(session->error());
        ASSERT_NO_FATAL_FAILURE(waitIdle());
        // Its picture as libwmf draws it, beside the screenshots for a look.
        metafilePicture(path, 1600).save(session->shotFolder() + QStringLiteral("/read-back.png"));
    }
};

TEST_F(LegendRoads, TheCategoryLegendShowsTheVariableAndItsRowsInWhiteOnGrey)
{
    ASSERT_NO_FATAL_FAILURE(paintCategories());
    std::optional<ScreenState> st;
    QImage image;
    std::optional<Element> memo;
    for (int look = 0; look < kLooks; ++look) {
        if (look) QThread::msleep(scaled(500ms).count());
        st = now();
        image = shot(QStringLiteral("category-legend"));
        memo = st->control(QStringLiteral("Form29"), QStringLiteral("Memo1"));
        if (memo && memo->visible && !memo->text.trimmed().isEmpty()) break;
    }
    ASSERT_TRUE(memo && memo->visible) << "the variable box is not shown";
    // The variable box names the painted variable, in white on the grey.
    EXPECT_TRUE(memo->text.contains(QLatin1String("Porte populacional"))) << text(memo->text);
    EXPECT_TRUE(onGrey(image, memo->rect));
    EXPECT_GT(whiteLetterPixels(image, memo->rect), 20) << "no white letters in the variable box";
    const auto edit1 = st->control(QStringLiteral("Form29"), QStringLiteral("Edit1"));
    const auto edit2 = st->control(QStringLiteral("Form29"), QStringLiteral("Edit2"));
    ASSERT_TRUE(edit1 && edit2);
    EXPECT_EQ(edit1->text, QStringLiteral("Variável"));
    EXPECT_EQ(edit2->text, QStringLiteral("Categoriais"));
    for (const Element& e : {*edit1, *edit2}) {
        EXPECT_TRUE(onGrey(image, e.rect)) << text(e.name);
        EXPECT_GT(whiteLetterPixels(image, e.rect), 10) << text(e.name) << " shows no white letters";
    }
    // Every shown label of the legend stands on the window's grey.
    int labels = 0;
    for (const Element& e : st->elements())
        if (e.window == QLatin1String("Form29") && e.visible && e.cls == QLatin1String("QLabel") &&
            !e.text.trimmed().isEmpty()) {
            ++labels;
            EXPECT_TRUE(onGrey(image, e.rect))
                << text(e.text) << " stands on a box of its own at " << e.rect.x() << "," << e.rect.y() << " "
                << e.rect.width() << "x" << e.rect.height();
            EXPECT_GT(whiteLetterPixels(image, e.rect), 0) << text(e.text) << " is not white";
        }
    EXPECT_GE(labels, 5) << "the legend's rows are not shown";
}

TEST_F(LegendRoads, AfterTheViewerExportTheClassLegendsLabelsStandOnItsGrey)
{
    // The viewer named in the user's configuration file, in a folder whose
    // name a shell would split.
    const QString log = session->tempFolder() + QStringLiteral("/viewer.log");
    const QString folder = session->tempFolder() + QLatin1Char('/') + kViewerFolder;
    const QString viewer = folder + QStringLiteral("/visualizador");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(QStringLiteral(FAKE_VIEWER), viewer));
    const QString config = session->tempFolder() + QStringLiteral("/config/virdantex");
    ASSERT_TRUE(QDir().mkpath(config));
    {
        QFile ini(config + QStringLiteral("/virdantex.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[TrivokNuvra]\nCaminho=\"%1\"\n").arg(viewer).toUtf8());
    }
    programEnv << QStringLiteral("FAKE_VIEWER_LOG=") + log;
    ASSERT_NO_FATAL_FAILURE(paintClasses());

    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton45")));
    ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("Trivok Pintado")));
    ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("100%")));
    const QString painted = session->dataFolder() + QStringLiteral("/perfil_AcreA.kml");
    QStringList given;
    const auto started = session->waitFor(
        [&](const ScreenState&) {
            QFile f(log);
            given = f.open(QIODevice::ReadOnly)
                        ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                        : QStringList();
            return given.contains(painted);
        },
        60s, QStringLiteral("the configured viewer started with the painted KML"));
    ASSERT_TRUE(started) << text(session->error()) << "\n" << text(given.join(QLatin1Char('\n')));
    // The file a shell would have split came whole, as one argument.
    EXPECT_EQ(given.first(), session->dataFolder() + QStringLiteral("/imagem.kml"));
    ASSERT_NO_FATAL_FAILURE(waitIdle());

    const QImage image = shot(QStringLiteral("legend-after-export"));
    const ScreenState st = now();
    const auto window = st.window(QStringLiteral("Form10"));
    ASSERT_TRUE(window);
    int labels = 0;
    for (const Element& e : st.elements())
        if (e.window == QLatin1String("Form10") && e.visible && e.cls == QLatin1String("QLabel") &&
            !e.text.trimmed().isEmpty()) {
            ++labels;
            EXPECT_TRUE(onGrey(image, e.rect)) << text(e.text) << " keeps a box of its own";
        }
    EXPECT_GE(labels, 10);
    // The window itself is grey, as the legend picture was taken.
    EXPECT_GT(pixelsOf(image, window->rect, kGrey), window->rect.width() * window->rect.height() / 3);
}

// Another colour scheme repaints the same variable: the legend keeps its
// five class rows and, the level having no code value, no white "Outros"
// row under them.
TEST_F(LegendRoads, AnotherColourSchemeAddsNoOthersRowToTheLegend)
{
    ASSERT_NO_FATAL_FAILURE(paintClasses());
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton3")));
    ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("Verde")));
    ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("com contorno")));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    // The legend shows the green classes once the repaint is through.
    std::optional<ScreenState> st;
    QImage image;
    std::optional<Element> window, lastRow;
    for (int look = 0; look < kLooks; ++look) {
        if (look) QThread::msleep(scaled(500ms).count());
        st = now();
        image = shot(QStringLiteral("legend-after-colour"));
        window = st->window(QStringLiteral("Form10"));
        lastRow = st->control(QStringLiteral("Form10"), QStringLiteral("Panel6"));
        if (window && lastRow &&
            qGreen(image.pixel(lastRow->centre())) > qRed(image.pixel(lastRow->centre())))
            break;
    }
    ASSERT_TRUE(window && lastRow) << "the legend's last class row is not shown";
    EXPECT_GT(qGreen(image.pixel(lastRow->centre())), qRed(image.pixel(lastRow->centre())))
        << "the legend is not green";
    for (const char* name : {"Panel7", "Label1", "Label27"})
        EXPECT_FALSE(st->control(QStringLiteral("Form10"), QString::fromLatin1(name)))
            << name << " of the others row is shown";
    // Nothing white under the class rows: the window's grey to its foot.
    const QRect below(window->rect.left(), lastRow->rect.bottom() + 2, window->rect.width(),
                      window->rect.bottom() - lastRow->rect.bottom() - 2);
    EXPECT_LT(countPixels(image, below, isWhite), 20) << "a white box stands under the class rows";
}

// The class rows of the metafile hold the legend window's limits whole.
TEST_F(LegendRoads, TheMetafileHoldsEveryClassLimitWhole)
{
    ASSERT_NO_FATAL_FAILURE(paintClasses());
    // The limits as the legend window shows them.
    QStringList limits;
    static const char* const kLimitLabels[] = {"Label2", "Label3",  "Label4",  "Label5", "Label6",
                                               "Label7", "Label10", "Label11", "Label9", "Label12"};
    const ScreenState st = now();
    for (const char* name : kLimitLabels) {
        const auto l = st.control(QStringLiteral("Form10"), QString::fromLatin1(name));
        if (l && l->visible && !l->text.trimmed().isEmpty()) limits << l->text.trimmed();
    }
    ASSERT_GE(limits.size(), 9) << text(limits.join(QLatin1Char(' ')));

    const QString path = session->tempFolder() + QStringLiteral("/classes.wmf");
    ASSERT_NO_FATAL_FAILURE(saveMetafile(path));
    const QStringList texts = metafileTexts(path);
    EXPECT_TRUE(texts.contains(QStringLiteral("Faixas"))) << text(texts.join(QLatin1Char('|')));
    for (const QString& limit : limits) EXPECT_TRUE(texts.contains(limit)) << text(limit) << " is not whole";
}

// The category rows of the metafile each end with their count.
TEST_F(LegendRoads, TheCategoryMetafileCountsEveryRow)
{
    ASSERT_NO_FATAL_FAILURE(paintCategories());
    const QString path = session->tempFolder() + QStringLiteral("/categorias.wmf");
    ASSERT_NO_FATAL_FAILURE(saveMetafile(path));
    const QStringList texts = metafileTexts(path);
    EXPECT_TRUE(texts.contains(QStringLiteral("Categorias"))) << text(texts.join(QLatin1Char('|')));
    // Every count is a number in brackets, none empty.
    const QRegularExpression count(QStringLiteral("^\\((.*)\\)$"));
    int counts = 0;
    for (const QString& t : texts) {
        const QRegularExpressionMatch m = count.match(t);
        if (!m.hasMatch()) continue;
        ++counts;
        bool number = false;
        m.captured(1).toInt(&number);
        EXPECT_TRUE(number) << text(t) << " is not a count";
    }
    EXPECT_GE(counts, 5) << text(texts.join(QLatin1Char('|')));
}

} // namespace
} // namespace census::roads
