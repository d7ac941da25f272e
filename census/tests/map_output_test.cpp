// The map's output commands on a small painted map: the printed page to a
// PDF file read back by pdfinfo and pdftoppm, the JPEG page and its
// companions by ImageMagick's identify, the BMP, the files each command
// replaces, and the comparison windows and the selection-table button (the
// Windows metafile: map_metafile_test.cpp).
#include "map_output_fixture.h"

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

#include "disk_room.h"

namespace census::test {
namespace {

// ---- Printing ------------------------------------------------------------------------------

struct PrintCase {
    // Becomes the last part of the test's name in the suite below, so it must be unique among the
    // cases and made of letters and digits.
    const char* name;
    // Put into GeoFileName after the painting. For a level that IsRecognisedLevel refuses, the
    // class legend goes on a sheet of its own.
    const char* geo;
    // At most 3, because insertLayers takes one colour per layer from an array of three.
    int layers;
    bool categorical;
    // One for the map page, plus one for an unrecognised level, one for any inserted layers and
    // one for a categorical map. "externa" with 2 layers gives 1 + 1 + 1 = 3; the number of layers
    // does not matter beyond zero or more.
    int pages;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure;
// without it the report would show the struct's raw bytes. It must stay in the namespace of the
// struct.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

// SetUp and TearDown of MapOutput run around every parameter, so the cases share neither output
// folder nor temporary folder.
class MapPrinting : public MapOutput, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(MapPrinting, ToAFileOnePdfWithOnePagePerJob)
{
    const PrintCase& c = GetParam();
    paintMap();
    // Set only after paintMap, so the seven municipalities are painted the same way in all cases
    // and just the output command meets the level under test.
    GeoFileName = QString::fromLatin1(c.geo);
    insertLayers(c.layers);
    if (c.categorical) VariableTypeFlag = QStringLiteral("c");
    // Read after painting, because the command has to give back the colour the map had at the
    // moment of the click.
    const maplt::TColor before = Form7->MapLT1->BackColor;
    const QString pdf = out + QStringLiteral("/mapa.pdf");
    // The answer is queued before the click, since the dialog opens and is answered inside Click.
    prompts->AnswerFile(pdf);
    toolbarButton(ToolbarButton::PrintMap)->Click();
    // Stops here when there is no file, as pdfPages would have nothing to count; the program's own
    // messages then tell why.
    ASSERT_TRUE(QFileInfo::exists(pdf)) << shownMessages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pdfPages(pdf), c.pages);
    EXPECT_EQ(Form7->MapLT1->BackColor, before);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

// The five cases cover the extra sheets alone and combined. "Categorical" reaches 3 by the map
// page, the category sheet and the legend of its one layer.
INSTANTIATE_TEST_SUITE_P(Cases, MapPrinting,
                         ::testing::Values(PrintCase{"RecognisedLevel", "Brasilmunicipio", 0, false, 1},
                                           PrintCase{"UnrecognisedLevel", "teste_municipio", 0, false, 2},
                                           PrintCase{"RecognisedWithLayers", "Brasilmunicipio", 3, false, 2},
                                           PrintCase{"UnrecognisedWithLayers", "externa", 2, false, 3},
                                           PrintCase{"Categorical", "Brasilmunicipio", 1, true, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The page printed to a file on a disk that fills (the test's files grow
// to 1 KiB at most): the file that was there stays as it was, the failure
// names the file and why, and no temporary is left.
TEST_F(MapOutput, APrintToAFileThatCannotBeWrittenWholeLeavesTheFileThatWasThere)
{
    const QString pdf = out + QStringLiteral("/mapa.pdf");
    // A known content stands in the target, so that a truncated, emptied or replaced file can be
    // told from an untouched one.
    writeBytes(pdf, "o mapa anterior");
    // The pixels vary in all three channels so that the page compresses badly; a blank page might
    // fit into 1 KiB and be written whole. Pixel (10, 20) gets red 70, green 260 % 256 = 4 and
    // blue 10 ^ 20 = 30.
    QImage page(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    vcl::TPrintDialog dialog(nullptr);
    dialog.PrintToFile = true;
    dialog.FileName = pdf;
    // Stays empty if nothing is thrown, which makes the check on the file name below fail as well.
    QString said;
    try {
        // Declared inside the try block: unwinding destroys it before the handler runs, so the
        // limit does not reach the checks that follow.
        const wintest::DiskRoom room(1024);
        PrintJobs({{QStringLiteral("Form46"), page}}, dialog);
    } catch (const vcl::EFCreateError& e) {
        said = e.Message();
    }
    EXPECT_TRUE(said.contains(pdf)) << "said: " << said.toStdString();
    EXPECT_EQ(readAll(pdf), QByteArray("o mapa anterior"));
    // Hidden files are listed too, because a temporary may carry a leading dot. The exact list
    // allows the old file and nothing else.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mapa.pdf")});
}

TEST_F(MapOutput, ThePrintedPageShowsTheLegendColoursAtTheirPlaces)
{
    paintMap();
    GeoFileName = QStringLiteral("Brasilmunicipio");
    // The flag and the panel's colour are set by hand in place of a real selection. The orange is
    // easy to tell from the grey background checked below.
    SelectionPainted = 1;
    Form7->Panel16->SetColor(kSelectionColour);
    const QString pdf = out + QStringLiteral("/cores.pdf");
    prompts->AnswerFile(pdf);
    SpeedButton9Click(*Form1, Form1);
    ASSERT_EQ(pdfPages(pdf), 1);
    // Rendered at the screen's own resolution, so that a pixel of the PNG falls on the same
    // coordinates as in the page window's image. With -singlefile the tool adds no page number,
    // and the result is exactly pagina.png.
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
    // The page's vertical offset. The class boxes are probed at y = 150 + 321 + 15 * k + 6, which
    // is 477 for the first and 492 for the second; the selection box at x = -130 + 330 = 200, y =
    // 525.
    const int y = 150;
    std::vector<QPoint> points;
    for (int k = 0; k < ClassCount; ++k) points.push_back(QPoint(12, y + 321 + 15 * k + 6));
    points.push_back(QPoint(-130 + 330, y + 375));
    points.push_back(QPoint(60, 100));
    points.push_back(QPoint(400, 580));
    // Compared with a tolerance of 24 per channel, since the printed page has gone through a PDF
    // and back to pixels.
    for (const QPoint& p : points)
        EXPECT_TRUE(near(vcl::fromQColor(page.pixelColor(p)), vcl::fromQColor(composed.pixelColor(p))))
            << p.x() << "," << p.y() << " " << page.pixelColor(p).name().toStdString() << " "
            << composed.pixelColor(p).name().toStdString();
    // The loop proves only that print and page window agree, which two blank pages would do too.
    // These two checks tie the page window's image to known colours.
    EXPECT_TRUE(near(vcl::fromQColor(composed.pixelColor(-130 + 330, y + 375)), kSelectionColour));
    EXPECT_TRUE(near(vcl::fromQColor(composed.pixelColor(400, 580)), vcl::clGray));
}

TEST_F(MapOutput, PrintingToThePrinterSendsOneJobPerSheetInOrder)
{
    paintMap();
    // An unrecognised level with one layer yields all three sheets of a numeric map, which is what
    // makes the order worth checking.
    GeoFileName = QStringLiteral("externa");
    insertLayers(1);
    QStringList titles;
    // The callback holds references to locals of this test. TearDown resets OnJob, so it is not
    // called once they are gone.
    vcl::Printer()->OnJob = [&](const QString& title, const std::vector<QImage>& pages) {
        titles << title;
        EXPECT_EQ(pages.size(), 1u);
    };
    prompts->AnswerOk();
    SpeedButton9Click(*Form1, Form1);
    // The map page comes first, then the separate class legend, then the layer legend, each job
    // titled by the form it was composed on.
    EXPECT_EQ(titles, (QStringList{"Form46", "Form37", "Form35"}));
}

TEST_F(MapOutput, CancellingThePrintDialogPrintsNothingAndKeepsTheBackground)
{
    paintMap();
    // An unusual colour, so that a command which resets the background to some default instead of
    // restoring it is caught.
    Form7->MapLT1->BackColor = maplt::RGB(1, 2, 3);
    int jobs = 0;
    vcl::Printer()->OnJob = [&](const QString&, const std::vector<QImage>&) { ++jobs; };
    prompts->AnswerCancel();
    SpeedButton9Click(*Form1, Form1);
    EXPECT_EQ(jobs, 0);
    EXPECT_EQ(Form7->MapLT1->BackColor, maplt::RGB(1, 2, 3));
    EXPECT_TRUE(shownMessages().isEmpty());
    // The cursor must be back to normal on the cancelled path too, not only after a print.
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

// A categorical map's printed legend: Memo1, Label3 "Variáveis" and Label4
// "Categorias" stand in place of the two edits while the sheet is composed;
// a cancelled print leaves them so, a print puts the edits back.
struct CategoryPrintCase {
    const char* name;
    // Chooses the answer to the print dialog: true for OK, false for Cancel.
    bool printed;
};

void PrintTo(const CategoryPrintCase& c, std::ostream* os) { *os << c.name; }

class CategoryLegendPrint : public MapOutput, public ::testing::WithParamInterface<CategoryPrintCase> {};

TEST_P(CategoryLegendPrint, TheLegendShowsItsPrintedCaptionsWhileComposed)
{
    paintMap();
    // Changed after a numeric painting: the print goes by this flag, so no categorical table is
    // needed here.
    VariableTypeFlag = QStringLiteral("c");
    Form29->Memo1->Lines()->setStringList({QStringLiteral("Porte populacional")});
    // Counts just the jobs titled Form29, because the map page passes through the same callback.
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
    // The captions' visibility must equal this value and the edits' must be its opposite. After a
    // print it is false: Label3 and Label4 are hidden again and the edits are shown.
    const bool composedState = !GetParam().printed;
    EXPECT_EQ(Form29->Label3->Visible(), composedState);
    EXPECT_EQ(Form29->Label4->Visible(), composedState);
    EXPECT_FALSE(Form29->Label2->Visible());
    EXPECT_EQ(Form29->Edit1->Visible(), !composedState);
    EXPECT_EQ(Form29->Edit2->Visible(), !composedState);
    EXPECT_TRUE(Form29->Memo1->Visible());
    // Holds in both cases, as hiding a label leaves its caption in place.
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
    // Whether the program must tell the user that it writes only JPG; true where the typed name
    // lacks that extension.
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
    // Made for all cases, though only "DotInFolder" writes there. Its dot lies in the folder's
    // name and must not be taken for the start of the file's extension.
    QDir().mkpath(out + QStringLiteral("/dados.2010"));
    const QStringList before = QDir(out).entryList(QDir::Files);
    saveJpeg(out + QLatin1Char('/') + QString::fromUtf8(c.typed));
    const QStringList expectedMessages =
        c.message ? QStringList{QStringLiteral("O sistema só grava dados com extensão JPG")} : QStringList{};
    EXPECT_EQ(shownMessages(), expectedMessages);
    // Both folders are listed, so a file that lands in the wrong one, or an extra companion,
    // breaks the comparison as much as a lacking file does.
    QStringList written;
    for (const QString& f : QDir(out).entryList(QDir::Files)) written << f;
    for (const QString& f : QDir(out + QStringLiteral("/dados.2010")).entryList(QDir::Files))
        written << QStringLiteral("dados.2010/") + f;
    QStringList expected;
    for (const char* f : c.files) expected << QString::fromUtf8(f);
    // Sorted on both sides, because the cases list the files in reading order and not in the
    // directory's order.
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
    // The content is asked for, not the name: identify reports the format and the quality, so a
    // PNG named .jpg or a lower quality would fail.
    for (const QString& f : expected) {
        const QString format =
            runTool(QStringLiteral("identify"),
                    {QStringLiteral("-format"), QStringLiteral("%m %Q"), out + QLatin1Char('/') + f});
        EXPECT_EQ(format, QStringLiteral("JPEG 100")) << f.toStdString();
    }
}

// "brasil" and "brasil.png" both end as brasil.jpg with the message. An unrecognised level adds
// the .legenda companion and inserted layers add .CAMADA, independently of each other.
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

enum class OutputCommand { Jpeg, Bmp, Wmf };
struct ReplaceCase {
    const char* name;
    OutputCommand command;
    const char* typed;
    const char* geo;
    int layers;
    std::vector<const char*> existing;  // before the command, relative to the output folder
    // One answer per expected question. A refusal ends the questions, so vcl::mrNo can only come
    // last.
    std::vector<int> answers;           // to the questions, in order
    std::vector<const char*> questions; // the files asked about, in order
    // Describes the command as a whole: with answers yes and then no it is false for both files,
    // since one refusal cancels everything.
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
    // The answers are queued in the order the program asks: first the file dialog, then the
    // questions about existing files.
    prompts->AnswerFile(out + QLatin1Char('/') + QString::fromUtf8(c.typed));
    for (int a : c.answers) prompts->Answer(a);
    switch (c.command) {
    case OutputCommand::Jpeg: ArquivoImagemJPEG1Click(*Form1, Form1); break;
    case OutputCommand::Bmp: SpeedButton19Click(*Form1, Form1); break;
    case OutputCommand::Wmf: ArquivoVetorialWMF1Click(*Form1, Form1); break;
    }
    QStringList asked, expected;
    // Other kinds of prompt are skipped, such as the message about the extension, which a name
    // like brasil.png also brings up.
    for (const auto& shown : prompts->shown)
        if (shown.kind == QLatin1String("MessageDlg")) asked << shown.text;
    // The expected text comes from the program's own ReplaceQuestion, so this checks which files
    // are asked about and in which order, not the wording.
    for (const char* f : c.questions)
        expected << ReplaceQuestion(out + QLatin1Char('/') + QString::fromUtf8(f));
    EXPECT_EQ(asked, expected);
    // An answer left over means that the program asked fewer questions than the case foresees.
    EXPECT_EQ(prompts->Pending(), 0);
    QStringList before;
    for (const char* f : c.existing) before << QString::fromUtf8(f);
    // The old content is a plain word, so a file written anew is sure to differ from it.
    for (const char* f : c.questions)
        EXPECT_EQ(readAll(out + QLatin1Char('/') + QString::fromUtf8(f)) != old, c.replaced) << f;
    // These are bystanders, such as the typed brasil.png when brasil.jpg is written in its place,
    // or mapa.emf beside mapa.wmf.
    for (const char* f : c.kept) EXPECT_EQ(readAll(out + QLatin1Char('/') + QString::fromUtf8(f)), old) << f;
    // Catches a file created before the refusal. In "SecondCompanionRefused" brasil.jpg does not
    // exist beforehand and must not appear, although the first question got a yes.
    if (!c.replaced) {
        QStringList now = QDir(out).entryList(QDir::Files);
        now.sort();
        before.sort();
        EXPECT_EQ(now, before) << "a file was written after a refusal";
    }
}

// The chosen file is asked about first, then the .CAMADA companion, then .legenda. In the
// "InsteadOfTyped" cases the question names the file that will be written, not the one typed.
// "NewFilesNoQuestion" has empty lists, so it checks that nothing is asked.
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
        ReplaceCase{"WmfInsteadOfTypedKept",
                    OutputCommand::Wmf,
                    "mapa.png",
                    "Brasil",
                    0,
                    {"mapa.png", "mapa.wmf", "mapa.emf"},
                    {vcl::mrNo},
                    {"mapa.wmf"},
                    false,
                    {"mapa.png", "mapa.emf"}},
        ReplaceCase{"WmfInsteadOfTypedReplaced",
                    OutputCommand::Wmf,
                    "mapa.png",
                    "Brasil",
                    0,
                    {"mapa.png", "mapa.wmf", "mapa.emf"},
                    {vcl::mrYes},
                    {"mapa.wmf"},
                    true,
                    {"mapa.png", "mapa.emf"}},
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
    // The saved page has the full size of the canvas it was composed on, neither cropped nor
    // scaled.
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
    // Neither folder of this path exists, so the write has to fail.
    saveJpeg(out + QStringLiteral("/nao/existe/mapa.jpg"));
    ASSERT_EQ(prompts->shown.back().kind, QStringLiteral("Error"));
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
    // The failed command must not have created the lacking folders on its way.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/nao")));
}

TEST_F(MapOutput, TheBmpKeepsTheMapWithItsSmallLegend)
{
    paintMap();
    // A .jpg name is typed on purpose: the command keeps the stem, changes the extension to an
    // upper-case .BMP and says so.
    prompts->AnswerFile(out + QStringLiteral("/mapa.jpg"));
    SpeedButton19Click(*Form1, Form1);
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("O sistema só grava dados com extensão BMP")});
    const QString file = out + QStringLiteral("/mapa.BMP");
    // Only the start is compared, since identify may name a variant of the format, such as BMP3.
    EXPECT_TRUE(runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m"), file})
                    .startsWith(QLatin1String("BMP")));
    const QImage image(file);
    // Stops on a wrong size, because the pixels below are read at fixed coordinates.
    ASSERT_EQ(image.size(), QSize(Form7->MapLT1->Width(), Form7->MapLT1->Height()));
    // Rows 1 and 2 always: their boxes at y 322 and 337.
    if (image.height() > 347) {
        // Compared exactly, without the tolerance used for the printed page, as a BMP loses no
        // colour. The probes lie 5 pixels below the tops of the boxes: 322 + 5 and 337 + 5.
        EXPECT_EQ(vcl::fromQColor(image.pixelColor(12, 327)), Form7->ClassSwatches[0]->Color());
        EXPECT_EQ(vcl::fromQColor(image.pixelColor(12, 342)), Form7->ClassSwatches[1]->Color());
    }
}

// ---- Comparison and the selection table -----------------------------------------------------

TEST_F(MapOutput, AJpegWithBothCompanionsOpensThreeWindowsAtTheCorner)
{
    paintMap();
    // The level and the layers are set before saving, because the companions written now are the
    // files that the comparison opens later.
    GeoFileName = QStringLiteral("externa");
    insertLayers(2);
    saveJpeg(out + QStringLiteral("/brasil.jpg"));
    ASSERT_TRUE(QFileInfo::exists(out + QStringLiteral("/brasil.legenda.jpg")));
    prompts->AnswerFile(out + QStringLiteral("/brasil.jpg"));
    toolbarButton(ToolbarButton::CompareMaps)->Click();
    ASSERT_NE(Form25, nullptr);
    EXPECT_TRUE(Form25->Visible());
    EXPECT_EQ(Form25->Caption(), out + QStringLiteral("/brasil.jpg"));
    // The class legend comes first and the layer legend second; the checks below rely on this
    // order.
    ASSERT_EQ(Form25->Legends.size(), 2u);
    const TForm17* legend = Form25->Legends[0];
    const TForm17* layers = Form25->Legends[1];
    EXPECT_TRUE(legend->Visible());
    EXPECT_TRUE(layers->Visible());
    EXPECT_TRUE(legend->Label1->Visible());
    EXPECT_FALSE(layers->Label1->Visible());
    EXPECT_EQ(legend->Width(), Form16->Width());
    EXPECT_EQ(layers->Height(), Form35->Height());
    // The global ends up pointing at the legend window made last, so the first can be reached only
    // through Form25->Legends.
    EXPECT_EQ(Form17, layers);
    // Both legends share the comparison window's bottom right corner: left plus width and top plus
    // height agree, whatever their sizes.
    for (const TForm17* f : {legend, layers}) {
        EXPECT_EQ(f->Left() + f->Width(), Form25->Left() + Form25->Width());
        EXPECT_EQ(f->Top() + f->Height(), Form25->Top() + Form25->Height());
    }
    EXPECT_TRUE(toolbarButton(ToolbarButton::CompareMaps) && Form1->ZoomBtn->Down());
    // Esc closes the comparison as its close box does, releasing it with
    // its legend pictures.
    EXPECT_TRUE(Form25->DialogKey(27));
    // The windows are released through the message queue, so Form25 is tested only after it has
    // run. The pointers legend and layers must not be used from here on.
    vcl::Application->ProcessMessages();
    EXPECT_EQ(Form25, nullptr);
}

TEST_F(MapOutput, CancellingTheComparisonMakesNoWindowAndNoCompanionsOpenOnlyTheMap)
{
    // The cancelled half comes before any painting, so it also shows that the command can be
    // started without a painted map.
    prompts->AnswerCancel();
    SpeedButton18Click(*Form1, Form1);
    EXPECT_EQ(Form25, nullptr);
    // Looks in the owner's component list as well, so a window that was made and merely forgotten
    // by the global would be found.
    EXPECT_TRUE(Form1->FindComponent(QStringLiteral("Form25")) == nullptr);

    paintMap();
    GeoFileName = QStringLiteral("Brasil");
    saveJpeg(out + QStringLiteral("/so.jpg"));
    prompts->AnswerFile(out + QStringLiteral("/so.jpg"));
    SpeedButton18Click(*Form1, Form1);
    ASSERT_NE(Form25, nullptr);
    // A recognised level without layers wrote no companions, so there is nothing to open beside
    // the map.
    EXPECT_TRUE(Form25->Legends.empty());
}

TEST_F(MapOutput, ANonImageGivesOneErrorAndNoWindow)
{
    QFile f(out + QStringLiteral("/falso.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    // Closed before the command runs, so that the bytes are on disk when the program reads the
    // file.
    f.close();
    prompts->AnswerFile(f.fileName());
    SpeedButton18Click(*Form1, Form1);
    EXPECT_EQ(Form25, nullptr);
    ASSERT_FALSE(prompts->shown.empty());
    EXPECT_EQ(prompts->shown.back().kind, QStringLiteral("Error"));
}

TEST_F(MapOutput, TheSelectionTableButtonShowsTheCategoryTableOrTheItemTable)
{
    // Enabled by hand, because no map is painted in this test and a disabled button would ignore
    // the click.
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
    CategoryMapPainted = 1;
    toolbarButton(ToolbarButton::ItemsSheet)->Click();
    EXPECT_TRUE(Form31->Visible());
    // Hidden between the two clicks; otherwise the last check would still see the window opened by
    // the first one.
    Form31->Hide();
    CategoryMapPainted = 0;
    toolbarButton(ToolbarButton::ItemsSheet)->Click();
    EXPECT_TRUE(Form13->Visible());
    EXPECT_FALSE(Form31->Visible());
}

} // namespace
} // namespace census::test
