// The map's output commands on a small painted map: the printed page to a
// PDF file read back by pdfinfo and pdftoppm, the JPEG page and its
// companions by ImageMagick's identify, the BMP, the SVG picture read back
// by python3's XML parser and rendered by rsvg-convert, and the comparison
// windows and the selection-table button.
#include "thematic_fixture.h"
#include "window_fixture.h"

#include "common/MapViewState.h"
#include "common/RunFolders.h"
#include "common/SaveNames.h"
#include "common/SelectionState.h"
#include "output/MapOutput.h"
#include "output/MapOutputRules.h"
#include "output/MapOutputSteps.h"
#include "output/Unit15.h"
#include "output/Unit17.h"
#include "output/Unit25.h"
#include "output/Unit35.h"
#include "output/Unit46.h"
#include "shell/StarterMap.h"
#include "thematic/NumericPainter.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "shell/Unit13.h"
#include "shell/Unit16.h"
#include "layers/Unit28.h"
#include "shell/Unit31.h"
#include "shell/Unit7.h"
#include "test_files.h"
#include "panels/Unit29.h"

#include <maplt/map.h>
#include <vcl/printers.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QRegularExpression>

namespace census::test {
namespace {

constexpr vcl::TColor kSelectionColour = vcl::RGB(255, 128, 0);

// What the commands left in the temporary folder, the run's own folder
// looked into (it stays for the run, with its mark).
QStringList scratchFolders()
{
    QStringList left;
    const QString run = RunFolder();
    const QStringList inRun = QDir(run).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : inRun)
        // The run's own records are no scratch.
        if (entry != QLatin1String(kRunMarkName) && entry != QLatin1String(kRecordFoldersName))
            left << QFileInfo(run).fileName() + QLatin1Char('/') + entry;
    for (const QString& entry : QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QFileInfo(run).fileName()) left << entry;
    return left;
}

bool near(vcl::TColor a, vcl::TColor b, int tolerance = 24)
{
    const QColor x = vcl::toQColor(a), y = vcl::toQColor(b);
    return std::abs(x.red() - y.red()) <= tolerance && std::abs(x.green() - y.green()) <= tolerance &&
           std::abs(x.blue() - y.blue()) <= tolerance;
}

class MapOutput : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        useMunicipalTestBase();
        chooseFirstTestVariable();
        out = app.path(QStringLiteral("saida"));
        QDir().mkpath(out);
        // The commands' private folders go to a temporary folder of this test.
        previousTmp = qgetenv("TMPDIR");
        QDir().mkpath(app.path(QStringLiteral("tmp")));
        qputenv("TMPDIR", QFile::encodeName(app.path(QStringLiteral("tmp"))));
    }
    void TearDown() override
    {
        vcl::Printer()->OnJob = nullptr;
        EXPECT_EQ(scratchFolders(), QStringList()) << "a private folder was left";
        RemoveRunFolder();
        if (previousTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTmp);
        ProgramTest::TearDown();
    }
    void paintMap()
    {
        writeNumericTable(app.root, QStringLiteral("teste_municipio"),
                          {{"4311001", "Um", 100},
                           {"4311002", "Dois", 250},
                           {"4311003", "Três", 314},
                           {"4311004", "Quatro", 500},
                           {"4311005", "Cinco", 720},
                           {"4311006", "Seis", 1000},
                           {"4311007", "Sete", 1234}},
                          0);
        Form7->MapLT1->Layers.Clear();
        RenderBtnClick(*Form1, Form1);
        ASSERT_EQ(MapPainted, 1) << messages().join(QLatin1Char('\n')).toStdString();
        prompts->ClearShown();
    }
    void insertLayers(int n)
    {
        const vcl::TColor colours[3] = {vcl::RGB(0, 0, 255), vcl::RGB(255, 0, 0), vcl::RGB(0, 160, 0)};
        for (int i = 0; i < n; ++i) {
            Form28->ListBox1->Items()->Add(QStringLiteral("camada%1.shp").arg(i));
            Form28->ListBox3->Items()->Add(QStringLiteral("camada %1").arg(i));
            InsertedLayerColors.push_back(colours[i]);
        }
    }
    void saveJpeg(const QString& path)
    {
        prompts->AnswerFile(path);
        ArquivoImagemJPEG1Click(*Form1, Form1);
    }
    // The messages shown (dialogs left out).
    QStringList shownMessages() const
    {
        QStringList texts;
        for (const auto& shown : prompts->shown)
            if (shown.kind == QLatin1String("ShowMessage")) texts << shown.text;
        return texts;
    }
    QString out;
    QByteArray previousTmp;
};

// ---- Printing ------------------------------------------------------------------------------

struct PrintCase {
    const char* name;
    const char* geo;
    int layers;
    bool categorical;
    int pages;
};
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class MapPrinting : public MapOutput, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(MapPrinting, ToAFileOnePdfWithOnePagePerJob)
{
    const PrintCase& c = GetParam();
    paintMap();
    GeoFileName = QString::fromLatin1(c.geo);
    insertLayers(c.layers);
    if (c.categorical) VariableTypeFlag = QStringLiteral("c");
    const maplt::TColor before = Form7->MapLT1->BackColor;
    const QString pdf = out + QStringLiteral("/mapa.pdf");
    prompts->AnswerFile(pdf);
    toolbarButton(ToolbarButton::PrintMap)->Click();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << shownMessages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pdfPages(pdf), c.pages);
    EXPECT_EQ(Form7->MapLT1->BackColor, before);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

INSTANTIATE_TEST_SUITE_P(Cases, MapPrinting,
                         ::testing::Values(PrintCase{"RecognisedLevel", "Brasilmunicipio", 0, false, 1},
                                           PrintCase{"UnrecognisedLevel", "teste_municipio", 0, false, 2},
                                           PrintCase{"RecognisedWithLayers", "Brasilmunicipio", 3, false, 2},
                                           PrintCase{"UnrecognisedWithLayers", "externa", 2, false, 3},
                                           PrintCase{"Categorical", "Brasilmunicipio", 1, true, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapOutput, ThePrintedPageShowsTheLegendColoursAtTheirPlaces)
{
    paintMap();
    GeoFileName = QStringLiteral("Brasilmunicipio");
    SelectionPainted = 1;
    Form7->Panel16->SetColor(kSelectionColour);
    const QString pdf = out + QStringLiteral("/cores.pdf");
    prompts->AnswerFile(pdf);
    SpeedButton9Click(*Form1, Form1);
    ASSERT_EQ(pdfPages(pdf), 1);
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(vcl::Screen->PixelsPerInch()), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, out + QStringLiteral("/pagina")});
    const QImage page(out + QStringLiteral("/pagina.png"));
    ASSERT_FALSE(page.isNull());
    page.save(QStringLiteral("/tmp/m25_pagina.png"));
    // The printed page shows what the page window holds, at the page's
    // coordinates (large screen, recognised level: Y = 150, X = -130): the
    // class boxes, the selection box, the map and the grey background.
    const QImage composed = Form46->PageImage();
    const int y = 150;
    std::vector<QPoint> points;
    for (int k = 0; k < ClassCount; ++k) points.push_back(QPoint(12, y + 321 + 15 * k + 6));
    points.push_back(QPoint(-130 + 330, y + 375));
    points.push_back(QPoint(60, 100));
    points.push_back(QPoint(400, 580));
    for (const QPoint& p : points)
        EXPECT_TRUE(near(vcl::fromQColor(page.pixelColor(p)), vcl::fromQColor(composed.pixelColor(p))))
            << p.x() << "," << p.y() << " " << page.pixelColor(p).name().toStdString() << " "
            << composed.pixelColor(p).name().toStdString();
    EXPECT_TRUE(near(vcl::fromQColor(composed.pixelColor(-130 + 330, y + 375)), kSelectionColour));
    EXPECT_TRUE(near(vcl::fromQColor(composed.pixelColor(400, 580)), vcl::clGray));
}

TEST_F(MapOutput, PrintingToThePrinterSendsOneJobPerSheetInOrder)
{
    paintMap();
    GeoFileName = QStringLiteral("externa");
    insertLayers(1);
    QStringList titles;
    vcl::Printer()->OnJob = [&](const QString& title, const std::vector<QImage>& pages) {
        titles << title;
        EXPECT_EQ(pages.size(), 1u);
    };
    prompts->AnswerOk();
    SpeedButton9Click(*Form1, Form1);
    EXPECT_EQ(titles, (QStringList{"Form46", "Form37", "Form35"}));
}

TEST_F(MapOutput, CancellingThePrintDialogPrintsNothingAndKeepsTheBackground)
{
    paintMap();
    Form7->MapLT1->BackColor = maplt::RGB(1, 2, 3);
    int jobs = 0;
    vcl::Printer()->OnJob = [&](const QString&, const std::vector<QImage>&) { ++jobs; };
    prompts->AnswerCancel();
    SpeedButton9Click(*Form1, Form1);
    EXPECT_EQ(jobs, 0);
    EXPECT_EQ(Form7->MapLT1->BackColor, maplt::RGB(1, 2, 3));
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

// A categorical map's printed legend: Memo1, Label3 "Variáveis" and Label4
// "Categorias" stand in place of the two edits while the sheet is composed;
// a cancelled print leaves them so, a print puts the edits back.
struct CategoryPrintCase {
    const char* name;
    bool printed;
};

void PrintTo(const CategoryPrintCase& c, std::ostream* os) { *os << c.name; }

class CategoryLegendPrint : public MapOutput, public ::testing::WithParamInterface<CategoryPrintCase> {};

TEST_P(CategoryLegendPrint, TheLegendShowsItsPrintedCaptionsWhileComposed)
{
    paintMap();
    VariableTypeFlag = QStringLiteral("c");
    Form29->Memo1->Lines()->setStringList({QStringLiteral("Porte populacional")});
    int categorySheets = 0;
    vcl::Printer()->OnJob = [&](const QString& title, const std::vector<QImage>&) {
        if (title == QLatin1String("Form29")) ++categorySheets;
    };
    if (GetParam().printed)
        prompts->AnswerOk();
    else
        prompts->AnswerCancel();
    SpeedButton9Click(*Form1, Form1);
    EXPECT_EQ(categorySheets, GetParam().printed ? 1 : 0);
    const bool composedState = !GetParam().printed;
    EXPECT_EQ(Form29->Label3->Visible(), composedState);
    EXPECT_EQ(Form29->Label4->Visible(), composedState);
    EXPECT_FALSE(Form29->Label2->Visible());
    EXPECT_EQ(Form29->Edit1->Visible(), !composedState);
    EXPECT_EQ(Form29->Edit2->Visible(), !composedState);
    EXPECT_TRUE(Form29->Memo1->Visible());
    EXPECT_EQ(Form29->Label3->Caption(), QStringLiteral("Variáveis"));
    EXPECT_EQ(Form29->Label4->Caption(), QStringLiteral("Categorias"));
}

const CategoryPrintCase kCategoryPrints[] = {{"Printed", true}, {"Cancelled", false}};
INSTANTIATE_TEST_SUITE_P(Dialog, CategoryLegendPrint, ::testing::ValuesIn(kCategoryPrints),
                         [](const ::testing::TestParamInfo<CategoryPrintCase>& i) {
                             return std::string(i.param.name);
                         });

// ---- JPEG and BMP --------------------------------------------------------------------------

struct JpegCase {
    const char* name;
    const char* typed; // relative to the output folder
    const char* geo;
    int layers;
    std::vector<const char*> files; // written, relative to the output folder
    bool message;
};
void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }

class JpegExport : public MapOutput, public ::testing::WithParamInterface<JpegCase> {};

TEST_P(JpegExport, FilesByTheStemAndTheirCompanions)
{
    const JpegCase& c = GetParam();
    paintMap();
    GeoFileName = QString::fromLatin1(c.geo);
    insertLayers(c.layers);
    QDir().mkpath(out + QStringLiteral("/dados.2010"));
    const QStringList before = QDir(out).entryList(QDir::Files);
    saveJpeg(out + QLatin1Char('/') + QString::fromUtf8(c.typed));
    const QStringList expectedMessages =
        c.message ? QStringList{QStringLiteral("O sistema só grava dados com extensão JPG")} : QStringList{};
    EXPECT_EQ(shownMessages(), expectedMessages);
    QStringList written;
    for (const QString& f : QDir(out).entryList(QDir::Files)) written << f;
    for (const QString& f : QDir(out + QStringLiteral("/dados.2010")).entryList(QDir::Files))
        written << QStringLiteral("dados.2010/") + f;
    QStringList expected;
    for (const char* f : c.files) expected << QString::fromUtf8(f);
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
    for (const QString& f : expected) {
        const QString format =
            runTool(QStringLiteral("identify"),
                    {QStringLiteral("-format"), QStringLiteral("%m %Q"), out + QLatin1Char('/') + f});
        EXPECT_EQ(format, QStringLiteral("JPEG 100")) << f.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegExport,
    ::testing::Values(
        JpegCase{"NoDot", "brasil", "Brasil", 0, {"brasil.jpg"}, true},
        JpegCase{"WrongExtension", "brasil.png", "Brasil", 0, {"brasil.jpg"}, true},
        JpegCase{"DotInFolder", "dados.2010/mapa.jpg", "Brasil", 0, {"dados.2010/mapa.jpg"}, false},
        JpegCase{
            "UnrecognisedLevel", "brasil.jpg", "externa", 0, {"brasil.jpg", "brasil.legenda.jpg"}, false},
        JpegCase{"Layers", "brasil.jpg", "Brasil", 2, {"brasil.jpg", "brasil.CAMADA.jpg"}, false},
        JpegCase{"Both",
                 "brasil.jpg",
                 "externa",
                 1,
                 {"brasil.jpg", "brasil.legenda.jpg", "brasil.CAMADA.jpg"},
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Replacing files ------------------------------------------------------------------------

enum class OutputCommand { Jpeg, Bmp, Svg };
struct ReplaceCase {
    const char* name;
    OutputCommand command;
    const char* typed;
    const char* geo;
    int layers;
    std::vector<const char*> existing;  // before the command, relative to the output folder
    std::vector<int> answers;           // to the questions, in order
    std::vector<const char*> questions; // the files asked about, in order
    bool replaced;                      // the existing files asked about were written anew
    std::vector<const char*> kept;      // existing files never touched
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplacingFiles : public MapOutput, public ::testing::WithParamInterface<ReplaceCase> {};

// A file that exists is replaced only when the user says so, the chosen one
// and those written beside it or instead of it; one "Não" writes nothing.
TEST_P(ReplacingFiles, AsksBeforeAnyExistingFileIsReplaced)
{
    const ReplaceCase& c = GetParam();
    paintMap();
    GeoFileName = QString::fromLatin1(c.geo);
    insertLayers(c.layers);
    const QByteArray old("antigo");
    for (const char* f : c.existing) writeBytes(out + QLatin1Char('/') + QString::fromUtf8(f), old);
    prompts->AnswerFile(out + QLatin1Char('/') + QString::fromUtf8(c.typed));
    for (int a : c.answers) prompts->Answer(a);
    switch (c.command) {
    case OutputCommand::Jpeg: ArquivoImagemJPEG1Click(*Form1, Form1); break;
    case OutputCommand::Bmp: SpeedButton19Click(*Form1, Form1); break;
    case OutputCommand::Svg: ArquivoVetorialWMF1Click(*Form1, Form1); break;
    }
    QStringList asked, expected;
    for (const auto& shown : prompts->shown)
        if (shown.kind == QLatin1String("MessageDlg")) asked << shown.text;
    for (const char* f : c.questions)
        expected << ReplaceQuestion(out + QLatin1Char('/') + QString::fromUtf8(f));
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(prompts->Pending(), 0);
    QStringList before;
    for (const char* f : c.existing) before << QString::fromUtf8(f);
    for (const char* f : c.questions)
        EXPECT_EQ(readAll(out + QLatin1Char('/') + QString::fromUtf8(f)) != old, c.replaced) << f;
    for (const char* f : c.kept) EXPECT_EQ(readAll(out + QLatin1Char('/') + QString::fromUtf8(f)), old) << f;
    if (!c.replaced) {
        QStringList now = QDir(out).entryList(QDir::Files);
        now.sort();
        before.sort();
        EXPECT_EQ(now, before) << "a file was written after a refusal";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacingFiles,
    ::testing::Values(
        ReplaceCase{"ChosenJpegKept",
                    OutputCommand::Jpeg,
                    "brasil.jpg",
                    "Brasil",
                    0,
                    {"brasil.jpg"},
                    {vcl::mrNo},
                    {"brasil.jpg"},
                    false,
                    {}},
        ReplaceCase{"ChosenJpegReplaced",
                    OutputCommand::Jpeg,
                    "brasil.jpg",
                    "Brasil",
                    0,
                    {"brasil.jpg"},
                    {vcl::mrYes},
                    {"brasil.jpg"},
                    true,
                    {}},
        ReplaceCase{"SecondCompanionRefused",
                    OutputCommand::Jpeg,
                    "brasil.jpg",
                    "externa",
                    1,
                    {"brasil.CAMADA.jpg", "brasil.legenda.jpg"},
                    {vcl::mrYes, vcl::mrNo},
                    {"brasil.CAMADA.jpg", "brasil.legenda.jpg"},
                    false,
                    {}},
        ReplaceCase{"CompanionsReplaced",
                    OutputCommand::Jpeg,
                    "brasil.jpg",
                    "externa",
                    1,
                    {"brasil.jpg", "brasil.CAMADA.jpg", "brasil.legenda.jpg"},
                    {vcl::mrYes, vcl::mrYes, vcl::mrYes},
                    {"brasil.jpg", "brasil.CAMADA.jpg", "brasil.legenda.jpg"},
                    true,
                    {}},
        ReplaceCase{"JpegInsteadOfTyped",
                    OutputCommand::Jpeg,
                    "brasil.png",
                    "Brasil",
                    0,
                    {"brasil.png", "brasil.jpg"},
                    {vcl::mrNo},
                    {"brasil.jpg"},
                    false,
                    {"brasil.png"}},
        ReplaceCase{"BmpInsteadOfTyped",
                    OutputCommand::Bmp,
                    "mapa.jpg",
                    "Brasil",
                    0,
                    {"mapa.jpg", "mapa.BMP"},
                    {vcl::mrNo},
                    {"mapa.BMP"},
                    false,
                    {"mapa.jpg"}},
        ReplaceCase{"SvgInsteadOfTypedKept",
                    OutputCommand::Svg,
                    "mapa.png",
                    "Brasil",
                    0,
                    {"mapa.png", "mapa.svg"},
                    {vcl::mrNo},
                    {"mapa.svg"},
                    false,
                    {"mapa.png"}},
        ReplaceCase{"SvgInsteadOfTypedReplaced",
                    OutputCommand::Svg,
                    "mapa.png",
                    "Brasil",
                    0,
                    {"mapa.png", "mapa.svg"},
                    {vcl::mrYes},
                    {"mapa.svg"},
                    true,
                    {"mapa.png"}},
        ReplaceCase{
            "NewFilesNoQuestion", OutputCommand::Jpeg, "novo.jpg", "externa", 1, {}, {}, {}, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapOutput, TheJpegPageHoldsTheMapAndTheLegendRows)
{
    paintMap();
    GeoFileName = QStringLiteral("Brasil");
    saveJpeg(out + QStringLiteral("/pagina.jpg"));
    const QImage page(out + QStringLiteral("/pagina.jpg"));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(Form15->Image1->Width(), Form15->Image1->Height()));
    EXPECT_GE(page.width(), Form7->Width());
    // The background is grey wherever nothing is drawn.
    EXPECT_TRUE(near(vcl::fromQColor(page.pixelColor(page.width() - 3, page.height() - 3)), vcl::clGray));
}

TEST_F(MapOutput, CancellingTheSaveDialogWritesNothing)
{
    paintMap();
    prompts->AnswerCancel();
    ArquivoImagemJPEG1Click(*Form1, Form1);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(shownMessages().isEmpty());
}

TEST_F(MapOutput, AnUnwritableTargetGivesOneErrorAndNoFile)
{
    paintMap();
    saveJpeg(out + QStringLiteral("/nao/existe/mapa.jpg"));
    ASSERT_EQ(prompts->shown.back().kind, QStringLiteral("Error"));
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/nao")));
}

TEST_F(MapOutput, TheBmpKeepsTheMapWithItsSmallLegend)
{
    paintMap();
    prompts->AnswerFile(out + QStringLiteral("/mapa.jpg"));
    SpeedButton19Click(*Form1, Form1);
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("O sistema só grava dados com extensão BMP")});
    const QString file = out + QStringLiteral("/mapa.BMP");
    EXPECT_TRUE(runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m"), file})
                    .startsWith(QLatin1String("BMP")));
    const QImage image(file);
    ASSERT_EQ(image.size(), QSize(Form7->MapLT1->Width(), Form7->MapLT1->Height()));
    // Rows 1 and 2 always: their boxes at y 322 and 337.
    if (image.height() > 347) {
        EXPECT_EQ(vcl::fromQColor(image.pixelColor(12, 327)), Form7->ClassSwatches[0]->Color());
        EXPECT_EQ(vcl::fromQColor(image.pixelColor(12, 342)), Form7->ClassSwatches[1]->Color());
    }
}

// ---- SVG -----------------------------------------------------------------------------------

// python3 reads the SVG and prints: the texts, one per line after "T:",
// the fills of rectangles after "R:", and the number of shapes after "S:".
const char* kSvgReader = R"(
import sys, xml.etree.ElementTree as ET
ns = '{http://www.w3.org/2000/svg}'
root = ET.parse(sys.argv[1]).getroot()
print('V:' + root.get('viewBox', ''))
shapes = 0
def walk(e, fill):
    global shapes
    fill = e.get('fill', fill)
    tag = e.tag.replace(ns, '')
    if tag == 'text':
        print('T:' + ''.join(e.itertext()).strip())
    elif tag in ('rect', 'path', 'polygon'):
        print('R:' + fill)
        if tag != 'rect':
            shapes += 1
    for c in e:
        walk(c, fill)
walk(root, '')
print('S:' + str(shapes))
)";

struct SvgRead {
    QStringList texts, fills;
    int shapes = -1;
    QRect viewBox;
};

SvgRead readSvg(const QString& file)
{
    SvgRead r;
    const QString output =
        runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kSvgReader), file});
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("T:"))) r.texts << line.mid(2);
        if (line.startsWith(QLatin1String("R:"))) r.fills << line.mid(2).toLower();
        if (line.startsWith(QLatin1String("S:"))) r.shapes = line.mid(2).toInt();
        if (line.startsWith(QLatin1String("V:"))) {
            const QStringList v = line.mid(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (v.size() == 4)
                r.viewBox = QRect(int(v[0].toDouble()), int(v[1].toDouble()), int(v[2].toDouble()),
                                  int(v[3].toDouble()));
        }
    }
    return r;
}

QString svgColour(vcl::TColor c) { return vcl::toQColor(c).name(); }

TEST_F(MapOutput, TheSvgHoldsTheMapAsShapesAndTheLegendAsTextAndBoxes)
{
    paintMap();
    Form7->Memo2->Lines()->setStringList({QStringLiteral("Fonte: teste")});
    const vcl::TColor colours[5] = {vcl::RGB(255, 0, 0), vcl::RGB(0, 200, 0), vcl::RGB(0, 0, 255),
                                    vcl::RGB(255, 255, 0), vcl::RGB(255, 0, 255)};
    // Both legends show the rows, as the painter writes them.
    for (int k = 0; k < 5; ++k) {
        Form10->ClassSwatches[k]->SetColor(colours[k]);
        Form7->ClassSwatches[k]->SetColor(colours[k]);
    }
    const QString file = out + QStringLiteral("/mapa.svg");
    prompts->AnswerFile(file);
    ArquivoVetorialWMF1Click(*Form1, Form1);
    ASSERT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    const SvgRead svg = readSvg(file);
    EXPECT_TRUE(svg.texts.contains(Form7->Panel13->Caption()));
    EXPECT_TRUE(svg.texts.contains(Form7->Panel14->Caption()));
    EXPECT_TRUE(svg.texts.contains(QStringLiteral("Variável :")));
    EXPECT_TRUE(svg.texts.contains(QStringLiteral("Faixas")));
    EXPECT_TRUE(svg.texts.contains(QStringLiteral("Fonte: teste")));
    // Every limit whole, the last class's "= ou >" too.
    ASSERT_GE(ClassCount, 2);
    for (int k = 0; k < ClassCount; ++k) {
        for (const vcl::TLabel* label : {Form10->LowerLabels[k], Form10->UpperLabels[k]}) {
            const QString limit = label->Caption().trimmed();
            if (!limit.isEmpty()) {
                EXPECT_TRUE(svg.texts.contains(limit)) << limit.toStdString();
            }
        }
        EXPECT_TRUE(svg.fills.contains(svgColour(Form10->ClassSwatches[k]->Color()))) << k;
    }
    EXPECT_TRUE(svg.texts.contains(QStringLiteral("= ou >")));
    // Every feature is a shape of its own (the legend's boxes add their own).
    EXPECT_GE(svg.shapes, Form7->MapLT1->Layers.Item(BaseFileName)->FeatureCount());

    // Rendered by librsvg: the class boxes' colours at their places.
    const QString png = out + QStringLiteral("/mapa.png");
    runTool(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), png, file});
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(svg.viewBox.isValid());
    const int y0 = 200; // large screen
    for (int k = 1; k <= ClassCount; ++k) {
        const QPoint p = QPoint(-235, y0 + 80 + 10 * k + 5) - svg.viewBox.topLeft();
        EXPECT_TRUE(near(vcl::fromQColor(image.pixelColor(p)), Form10->ClassSwatches[k - 1]->Color(), 8))
            << k;
    }
}

// The SVG's legend shows the texts of the legend every page draws (the
// printed page, the JPEG page): the title, the unit line under the
// variable's title, the observation heading and the rows.
TEST_F(MapOutput, TheSvgLegendCarriesTheTextsOfEveryPagesLegend)
{
    paintMap();
    Form10->ShowUnit(QStringLiteral("pessoas"));
    const MapLegendView view = ReadMapLegend();
    ASSERT_EQ(view.unit.trimmed(), QStringLiteral("em pessoas"));
    ASSERT_EQ(view.categoryLegend, 0);
    QStringList legend{view.title.trimmed(), view.unit.trimmed(), view.observationHeading};
    for (int k = 1; k <= 5; ++k)
        if (ClassRowDrawn(k, view.classCount))
            legend << view.rows[size_t(k - 1)].lower.trimmed() << view.rows[size_t(k - 1)].upper.trimmed();
    legend.removeAll(QString());
    const QString file = out + QStringLiteral("/legenda.svg");
    prompts->AnswerFile(file);
    ArquivoVetorialWMF1Click(*Form1, Form1);
    ASSERT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    const SvgRead svg = readSvg(file);
    for (const QString& t : legend) EXPECT_TRUE(svg.texts.contains(t)) << "missing: " << t.toStdString();
    // The unit line stands under the variable's title, before the headings.
    const qsizetype unit = svg.texts.indexOf(view.unit.trimmed());
    EXPECT_GT(unit, svg.texts.indexOf(view.title.trimmed()));
    EXPECT_LT(unit, svg.texts.indexOf(QStringLiteral("Faixas")));
}

// A map picture of one red rectangle of `size`.
QPicture redMap(QSize size)
{
    QPicture map;
    QPainter p(&map);
    p.fillRect(QRect(QPoint(0, 0), size), QColor(255, 0, 0));
    p.end();
    return map;
}

// The SVG written to `file` as read back and as librsvg draws it on white;
// `at` gives the colour at a point of the drawing's own coordinates.
struct RenderedSvg {
    SvgRead svg;
    QImage image;
    vcl::TColor at(int x, int y) const
    {
        return vcl::fromQColor(image.pixelColor(QPoint(x, y) - svg.viewBox.topLeft()));
    }
};

RenderedSvg renderSvg(const QByteArray& bytes, const QString& file)
{
    writeBytes(file, bytes);
    RenderedSvg r{readSvg(file), {}};
    const QString png = file + QStringLiteral(".png");
    runTool(QStringLiteral("rsvg-convert"),
            {QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-o"), png, file});
    r.image = QImage(png);
    return r;
}

// The map picture goes beside the legend: rendered by librsvg, the legend's
// place shows no map, and the map is whole to its right.
TEST_F(MapOutput, TheSvgMapLiesBesideTheLegend)
{
    VectorLegend l;
    l.view.institute = QStringLiteral("VELQ");
    l.view.title = QStringLiteral("Variável :");
    l.view.observationHeading = QStringLiteral("Obs.");
    l.view.mapPainted = 1;
    l.view.classCount = 2;
    l.view.rows[0] = {
        QStringLiteral("0,00"), QStringLiteral("-"), QStringLiteral("70,00"), {}, vcl::RGB(0, 0, 255)};
    l.view.rows[1] = {QStringLiteral("= ou >"), QString(), QStringLiteral("70,00"), {}, vcl::RGB(0, 160, 0)};
    const RenderedSvg r = renderSvg(VectorPicture(redMap(QSize(300, 400)), QPoint(-261, -100), l),
                                    out + QStringLiteral("/lado.svg"));
    const SvgRead& svg = r.svg;
    ASSERT_TRUE(svg.viewBox.isValid());
    EXPECT_TRUE(svg.texts.contains(QStringLiteral("70,00")));
    EXPECT_TRUE(svg.texts.contains(QStringLiteral("= ou >")));
    ASSERT_FALSE(r.image.isNull());
    auto at = [&](int x, int y) { return r.at(x, y); };
    // The class boxes at their places, and no red anywhere across the legend's rows.
    EXPECT_TRUE(near(at(-235, l.y0 + 95), vcl::RGB(0, 0, 255), 8));
    EXPECT_TRUE(near(at(-235, l.y0 + 105), vcl::RGB(0, 160, 0), 8));
    int red = 0, redRightOfLegend = 0;
    for (int y = svg.viewBox.top(); y <= svg.viewBox.bottom(); y += 4)
        for (int x = svg.viewBox.left(); x <= svg.viewBox.right(); x += 4)
            if (near(at(x, y), vcl::RGB(255, 0, 0), 8)) {
                ++red;
                if (x > -20) ++redRightOfLegend;
            }
    for (int x = -240; x < -20; x += 2)
        for (int y = l.y0; y < l.y0 + 140; y += 2)
            ASSERT_FALSE(near(at(x, y), vcl::RGB(255, 0, 0), 8)) << x << "," << y;
    EXPECT_GT(red, 0);
    EXPECT_EQ(red, redRightOfLegend);
}

// A map whose picture lies north of the legend still stands east of it,
// level with the legend's top; the limits stand on white beside dark boxes.
TEST_F(MapOutput, TheSvgMapStandsEastOfTheLegendLevelWithItAndItsLimitsOnWhite)
{
    VectorLegend l;
    l.view.institute = QStringLiteral("VELQ");
    l.view.title = QStringLiteral("Variável :");
    l.view.observationHeading = QStringLiteral("Obs.");
    l.view.mapPainted = 1;
    l.view.classCount = 1;
    l.view.rows[0] = {
        QStringLiteral("1634"), QStringLiteral("-"), QStringLiteral("3884"), {}, vcl::RGB(0, 0, 128)};
    // Placed by its offset far above the legend's anchor.
    const RenderedSvg r = renderSvg(VectorPicture(redMap(QSize(200, 150)), QPoint(-261, -400), l),
                                    out + QStringLiteral("/leste.svg"));
    const SvgRead& svg = r.svg;
    ASSERT_TRUE(svg.viewBox.isValid());
    ASSERT_FALSE(r.image.isNull());
    auto at = [&](int x, int y) { return r.at(x, y); };
    // Nothing above the legend's header: the picture starts at its top.
    EXPECT_EQ(svg.viewBox.top(), l.y0);
    int redRows = 0, redWestOfLegend = 0;
    for (int y = svg.viewBox.top(); y <= svg.viewBox.bottom(); ++y)
        for (int x = svg.viewBox.left(); x <= svg.viewBox.right(); ++x)
            if (near(at(x, y), vcl::RGB(255, 0, 0), 8)) {
                if (x < -20) ++redWestOfLegend;
                if (x == svg.viewBox.right() - 5) ++redRows;
            }
    EXPECT_EQ(redWestOfLegend, 0);
    EXPECT_GE(redRows, 140) << "the map is not whole east of the legend";
    // The lower limit's ground is white, not the row's navy.
    int navyUnderLimit = 0;
    for (int x = -195; x < -170; ++x)
        for (int y = l.y0 + 91; y < l.y0 + 99; ++y)
            if (near(at(x, y), vcl::RGB(0, 0, 128), 8)) ++navyUnderLimit;
    EXPECT_EQ(navyUnderLimit, 0);
}

TEST_F(MapOutput, TheVectorLegendRowsFollowTheClassCountAndSkipWhiteCategories)
{
    VectorLegend l;
    l.view.mapPainted = 1;
    l.view.classCount = 3;
    l.y0 = 200;
    for (int k = 0; k < 5; ++k)
        l.view.rows[size_t(k)] = {
            QStringLiteral("lim%1").arg(k + 1), {}, QStringLiteral("0"), {}, vcl::RGB(40 * k, 0, 0)};
    auto texts = [](const VectorLegend& legend) {
        const QString file = QDir::temp().filePath(QStringLiteral("virdantex-legend-test.svg"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(VectorPicture(QPicture(), QPoint(), legend));
        f.close();
        const SvgRead r = readSvg(file);
        QFile::remove(file);
        return r;
    };
    SvgRead r = texts(l);
    EXPECT_TRUE(r.texts.contains(QStringLiteral("lim3")));
    EXPECT_FALSE(r.texts.contains(QStringLiteral("lim4")));
    EXPECT_FALSE(r.texts.contains(QStringLiteral("lim5")));

    l.view.categorical = true;
    l.fromCategoryWindow = true;
    l.categories = {{QStringLiteral("000001Soja"), vcl::RGB(0, 128, 0), 4},
                    {QStringLiteral("000002Nada"), vcl::clWhite, 2},
                    {QStringLiteral("000003Milho"), vcl::RGB(200, 200, 0), 1}};
    r = texts(l);
    EXPECT_TRUE(r.texts.contains(QStringLiteral("Soja")));
    EXPECT_FALSE(r.texts.contains(QStringLiteral("Nada")));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("Milho")));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("outras categorias")));
}

// ---- Comparison and the selection table -----------------------------------------------------

TEST_F(MapOutput, AJpegWithBothCompanionsOpensThreeWindowsAtTheCorner)
{
    paintMap();
    GeoFileName = QStringLiteral("externa");
    insertLayers(2);
    saveJpeg(out + QStringLiteral("/brasil.jpg"));
    ASSERT_TRUE(QFileInfo::exists(out + QStringLiteral("/brasil.legenda.jpg")));
    prompts->AnswerFile(out + QStringLiteral("/brasil.jpg"));
    toolbarButton(ToolbarButton::CompareMaps)->Click();
    ASSERT_NE(Form25, nullptr);
    EXPECT_TRUE(Form25->Visible());
    EXPECT_EQ(Form25->Caption(), out + QStringLiteral("/brasil.jpg"));
    ASSERT_EQ(Form25->Legends.size(), 2u);
    const TForm17* legend = Form25->Legends[0];
    const TForm17* layers = Form25->Legends[1];
    EXPECT_TRUE(legend->Visible());
    EXPECT_TRUE(layers->Visible());
    EXPECT_TRUE(legend->Label1->Visible());
    EXPECT_FALSE(layers->Label1->Visible());
    EXPECT_EQ(legend->Width(), Form16->Width());
    EXPECT_EQ(layers->Height(), Form35->Height());
    EXPECT_EQ(Form17, layers);
    for (const TForm17* f : {legend, layers}) {
        EXPECT_EQ(f->Left() + f->Width(), Form25->Left() + Form25->Width());
        EXPECT_EQ(f->Top() + f->Height(), Form25->Top() + Form25->Height());
    }
    EXPECT_TRUE(toolbarButton(ToolbarButton::CompareMaps) && Form1->ZoomBtn->Down());
    // Esc closes the comparison as its close box does, releasing it with
    // its legend pictures.
    EXPECT_TRUE(Form25->DialogKey(27));
    vcl::Application->ProcessMessages();
    EXPECT_EQ(Form25, nullptr);
}

TEST_F(MapOutput, CancellingTheComparisonMakesNoWindowAndNoCompanionsOpenOnlyTheMap)
{
    prompts->AnswerCancel();
    SpeedButton18Click(*Form1, Form1);
    EXPECT_EQ(Form25, nullptr);
    EXPECT_TRUE(Form1->FindComponent(QStringLiteral("Form25")) == nullptr);

    paintMap();
    GeoFileName = QStringLiteral("Brasil");
    saveJpeg(out + QStringLiteral("/so.jpg"));
    prompts->AnswerFile(out + QStringLiteral("/so.jpg"));
    SpeedButton18Click(*Form1, Form1);
    ASSERT_NE(Form25, nullptr);
    EXPECT_TRUE(Form25->Legends.empty());
}

TEST_F(MapOutput, ANonImageGivesOneErrorAndNoWindow)
{
    QFile f(out + QStringLiteral("/falso.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();
    prompts->AnswerFile(f.fileName());
    SpeedButton18Click(*Form1, Form1);
    EXPECT_EQ(Form25, nullptr);
    ASSERT_FALSE(prompts->shown.empty());
    EXPECT_EQ(prompts->shown.back().kind, QStringLiteral("Error"));
}

TEST_F(MapOutput, TheSelectionTableButtonShowsTheCategoryTableOrTheItemTable)
{
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
    CategoryMapPainted = 1;
    toolbarButton(ToolbarButton::ItemsSheet)->Click();
    EXPECT_TRUE(Form31->Visible());
    Form31->Hide();
    CategoryMapPainted = 0;
    toolbarButton(ToolbarButton::ItemsSheet)->Click();
    EXPECT_TRUE(Form13->Visible());
    EXPECT_FALSE(Form31->Visible());
}

} // namespace
} // namespace census::test
