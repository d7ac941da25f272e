// The indicator sheet's chart, save and print commands and the chart
// window, driven headless: a selected block charted in the chart window
// (series, a "-" point, axis, legends from the sheet's variable
// descriptions and the legend window's names, a second chart replacing the
// first), the refusals, the chart's print with its many-cells question and
// its PDF, the bitmap saved under the typed name (ImageMagick's identify),
// the sheet saved as .XLS under its name rule and printed to a PDF
// (pdfinfo), and the context-help mode.
#include "test_files.h"
#include "window_fixture.h"

#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/MapViewState.h"
#include "common/ThematicState.h"
#include "indicators/Grafico.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "shell/StarterMap.h"
#include "panels/Unit57.h"

#include <chartfx/tchartfx.h>
#include <f1book/files.h>
#include <f1book/tf1book.h>
#include <vcl/printers.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace census::test {
namespace {

// Holds the sheet the tests chart: seven items with 10 to 70 in column C and 0.5 to 6.5 in column
// D. Tests press the windows' own buttons; the modal driver stands in for the user at the chart
// window, and `prompts` keeps what was asked or told.
class IndicatorChart : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        HomeDir = StartDir = DataDir = AppDir = app.root;
        sheet = find->F1Book1;
        sheet->SetTextRC(kIndicatorHeadingRow, 1, QStringLiteral("Código"));
        sheet->SetTextRC(kIndicatorHeadingRow, 3, VariableHeading(1));
        sheet->SetTextRC(kIndicatorHeadingRow, 4, ResultHeading(1));
        for (int i = 0; i < 7; ++i) {
            sheet->SetTextRC(kIndicatorFirstItemRow + i, 1, QStringLiteral("Município %1").arg(i + 1));
            sheet->SetNumberRC(kIndicatorFirstItemRow + i, 3, 10 * (i + 1));
            sheet->SetNumberRC(kIndicatorFirstItemRow + i, 4, i + 0.5);
        }
        // The two legend sources count differently: the slot label at index 0 belongs to
        // VariableHeading(1), the name edit at 1 to ResultHeading(1).
        find->SlotLabels[0]->SetCaption(QStringLiteral("População residente"));
        fleg->NameEdit(1)->SetText(QStringLiteral("Razão população/domicílio"));
        // Counts the chart windows, so a test can tell a refused block from a charted one; other
        // forms are left alone.
        vcl::Application->ModalDriver = [this](vcl::TForm* f) {
            if (f != Fgrafico) return;
            ++chartsShown;
            Fgrafico->SpeedButton1Click(Fgrafico);
        };
    }
    void TearDown() override
    {
        // The driver captures this fixture and must be gone before the fixture is.
        vcl::Application->ModalDriver = nullptr;
        ProgramTest::TearDown();
    }
    // The texts of the messages and questions shown, without the dialogs.
    QStringList shownMessages() const
    {
        // Kinds such as "PrintDialog" end in "Dialog" and are left out; "MessageDlg" does not and
        // stays.
        QStringList out;
        for (const auto& s : prompts->shown)
            if (!s.kind.endsWith(QLatin1String("Dialog"))) out << s.text;
        return out;
    }
    QStringList shownKinds() const
    {
        QStringList out;
        for (const auto& s : prompts->shown) out << s.kind;
        return out;
    }
    void chartBlock(int c1, int r1, int c2, int r2)
    {
        // SetSelection takes the row before the column, the reverse of this helper's arguments.
        sheet->SetSelection(r1, c1, r2, c2);
        find->SpeedButton18->Click();
    }

    f1book::TF1Book* sheet = nullptr;
    int chartsShown = 0;
};

TEST_F(IndicatorChart, ABlockIsChartedSeriesByColumn)
{
    sheet->SetTextRC(7, 4, QStringLiteral("-"));
    chartBlock(3, 4, 4, 10);
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
    ASSERT_EQ(chartsShown, 1);
    // The count is the block's 7 rows, not its 14 cells.
    EXPECT_EQ(ChartCellCount, 7);
    EXPECT_EQ(ChartSkipWarning, 0);
    chartfx::TChartfx* fx = Fgrafico->ChartFX1;
    ASSERT_EQ(fx->NSeries(), 2);
    ASSERT_EQ(fx->NValues(), 7);
    EXPECT_EQ(fx->ValueOf(0, 6), 70);
    EXPECT_TRUE(std::isnan(fx->ValueOf(1, 3))); // D7 holds "-"
    EXPECT_EQ(fx->ValueOf(1, 4), 4.5);
    // The largest value, 70, gives 70 + 10 as maximum and 70 / 10 as step.
    EXPECT_EQ(fx->Adm(chartfx::Max), 80);
    EXPECT_EQ(fx->Adm(chartfx::Min), 0);
    EXPECT_EQ(fx->Adm(chartfx::STEP), 7);
    EXPECT_EQ(fx->SerLeg(0), QStringLiteral("População residente"));
    EXPECT_EQ(fx->SerLeg(1), QStringLiteral("Razão população/domicílio"));
    EXPECT_EQ(fx->KeyLeg(2), QStringLiteral("3"));
    EXPECT_EQ(fx->Legend(2), QStringLiteral("Município 3"));
    EXPECT_EQ(fx->Title(chartfx::TitleSub), QStringLiteral(" "));
    EXPECT_EQ(fx->Title(chartfx::TitleTop), QStringLiteral("VELQ - VELQUARA"));
    EXPECT_EQ(fx->LegendWidth, 199);
    EXPECT_EQ(fx->Type_, 4354);
    // Cell takes the column first: (3, 4) is D7, the dash, shown as empty text.
    EXPECT_EQ(Fgrafico->StringGrid1->Cell(2, 0), VariableHeading(1));
    EXPECT_EQ(Fgrafico->StringGrid1->Cell(3, 4), QString());
    EXPECT_TRUE(Fgrafico->Memo1->Visible());

    // A second chart replaces the first entirely.
    fleg->NameEdit(1)->SetText(QString());
    chartBlock(4, 4, 4, 6);
    ASSERT_EQ(chartsShown, 2);
    ASSERT_EQ(fx->NSeries(), 1);
    ASSERT_EQ(fx->NValues(), 3);
    EXPECT_EQ(fx->SerLeg(0), QStringLiteral("Result1"));
    EXPECT_EQ(fx->Adm(chartfx::Max), 12.5);
    EXPECT_EQ(ChartCellCount, 3);
}

TEST_F(IndicatorChart, RefusedBlocksShowNoChart)
{
    chartBlock(2, 4, 3, 6);
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Área de seleção para o gráfico incorreta")});
    // B4:C6 is refused, yet its three rows have been counted.
    EXPECT_EQ(ChartCellCount, 3);
    prompts->ClearShown();
    // C4:C6 holds good numbers, so the flag alone causes this refusal.
    VariableTypeFlag = QStringLiteral("c");
    chartBlock(3, 4, 3, 6);
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Variável Categorizada - gráfico impossível")});
    EXPECT_EQ(chartsShown, 0);
}

struct PrintCase {
    const char* name;
    int cells, skip;
    bool asked;
};
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class ChartPrint : public IndicatorChart, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(ChartPrint, AsksFirstOnlyAboveThirtyCells)
{
    const PrintCase& c = GetParam();
    // Set directly, without charting a block, because the print command decides on these two
    // values.
    ChartCellCount = c.cells;
    ChartSkipWarning = c.skip;
    Fgrafico->ChartFX1->Style = 16;
    // Answered No: nothing printed.
    if (c.asked) prompts->Answer(vcl::mrNo);
    // When the question is answered No this reply stays unused, and the kinds below show that no
    // print dialog followed. In the other cases it cancels the dialog.
    prompts->AnswerCancel();
    Fgrafico->SpeedButton6->Click();
    const QStringList expected =
        c.asked ? QStringList{QStringLiteral("MessageDlg")} : QStringList{QStringLiteral("PrintDialog")};
    EXPECT_EQ(shownKinds(), expected);
    // The style set to 16 above reads -1 afterwards, even though nothing was printed.
    EXPECT_EQ(Fgrafico->ChartFX1->Style, -1);
    if (c.asked) {
        EXPECT_TRUE(shownMessages().value(0).startsWith(
            QStringLiteral("A impressão deste Gráfico não terá boa resolução, acima de 30 células")));
    }
}

// Thirty-one is the first count that asks; thirty, or a skip flag of 1, goes straight to the print
// dialog.
INSTANTIATE_TEST_SUITE_P(Counts, ChartPrint,
                         ::testing::Values(PrintCase{"ThirtyOne", 31, 0, true},
                                           PrintCase{"Thirty", 30, 0, false},
                                           PrintCase{"ThirtyOneSkipped", 31, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IndicatorChart, ChartPrintedToAPdfPage)
{
    chartBlock(3, 4, 4, 10);
    // Has to follow chartBlock, which sets the count to 7 and so would leave the question out.
    ChartCellCount = 40;
    const QString pdf = app.path(QStringLiteral("grafico.pdf"));
    // Replies are queued in the order the prompts appear: the question, then the print dialog.
    prompts->Answer(vcl::mrYes);
    prompts->AnswerFile(pdf);
    Fgrafico->SpeedButton6->Click();
    EXPECT_EQ(shownKinds(), (QStringList{QStringLiteral("MessageDlg"), QStringLiteral("PrintDialog")}));
    EXPECT_EQ(pdfPages(pdf), 1);
    ASSERT_EQ(vcl::Printer()->LastJob.size(), 1u);
    // The chart is drawn on the page: blue bars.
    const QImage& page = vcl::Printer()->LastJob[0];
    int blue = 0;
    // Looks at one pixel in 64, every eighth in both directions, so more than 100 hits stand for
    // roughly 6,400 pixels of pure blue.
    for (int y = 0; y < page.height(); y += 8)
        for (int x = 0; x < page.width(); x += 8) blue += page.pixel(x, y) == qRgb(0, 0, 255);
    EXPECT_GT(blue, 100);
    // The printer object is reached from outside the fixture, so its file name is cleared by hand.
    vcl::Printer()->FileName.clear();
}

TEST_F(IndicatorChart, BitmapSavedUnderTheTypedName)
{
    chartBlock(3, 4, 4, 10);
    chartfx::TChartfx* fx = Fgrafico->ChartFX1;
    const QString file = app.path(QStringLiteral("grafico"));
    prompts->AnswerFile(file);
    Fgrafico->SpeedButton3->Click();
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
    // The typed name has no extension, and the file is looked for under exactly that name.
    EXPECT_EQ(bitmapFormat(file), QStringLiteral("BMP %1 %2").arg(fx->Width()).arg(fx->Height()));
    EXPECT_EQ(fx->Style, -1);
    if (QClipboard* clip = QGuiApplication::clipboard()) {
        EXPECT_EQ(clip->image().size(), QSize(fx->Width(), fx->Height()));
    }

    // A file that cannot be written: one message, the style put back.
    prompts->AnswerFile(app.path(QStringLiteral("nada/grafico.bmp")));
    Fgrafico->SpeedButton3->Click();
    // The folder "nada" is not created here, which makes the write fail. The first save showed no
    // message, so a count of 1 belongs to this failure alone.
    EXPECT_EQ(shownMessages().size(), 1);
    EXPECT_EQ(fx->Style, -1);
    EXPECT_FALSE(QFileInfo::exists(app.path(QStringLiteral("nada/grafico.bmp"))));
}

class SheetSave : public IndicatorChart, public ::testing::WithParamInterface<SheetSaveCase> {};

TEST_P(SheetSave, KeepsItsNameRule)
{
    const SheetSaveCase& c = GetParam();
    prompts->AnswerFile(app.path(QString::fromLatin1(c.typed)));
    find->SpeedButton19->Click();
    const QString written = app.path(QString::fromLatin1(c.written));
    EXPECT_EQ(shownMessages(), sheetSaveMessages(c.warned, written));
    const f1book::LoadedSheet back = f1book::readXls(written);
    EXPECT_EQ(back.fileType, f1book::FileExcel97);
    bool found = false;
    // Row 10 is the seventh item, 4 + 6, and holds 10 * 7 = 70 in column C.
    for (const f1book::LoadedCell& cell : back.cells)
        found = found || (cell.row == 10 && cell.col == 3 && cell.value.number == 70);
    EXPECT_TRUE(found);
}

// What follows the last dot gives way to XLS, with a warning when it was some other extension:
// relatorio.final loses "final" and becomes relatorio.XLS, while relatorio.final.xls keeps it.
INSTANTIATE_TEST_SUITE_P(
    Names, SheetSave,
    ::testing::Values(SheetSaveCase{"WithXlsExtension", "relatorio.final.xls", "relatorio.final.XLS", false},
                      SheetSaveCase{"WithOtherExtension", "relatorio.final", "relatorio.XLS", true},
                      SheetSaveCase{"WithoutExtension", "dados", "dados.XLS", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IndicatorChart, SheetSaveFailureAndCancel)
{
    // Form57 is shown first to prove that even a cancelled save hides it.
    Form57->Show();
    prompts->AnswerCancel();
    find->SpeedButton19->Click();
    EXPECT_FALSE(Form57->Visible());
    EXPECT_TRUE(shownMessages().isEmpty());
    prompts->AnswerFile(app.path(QStringLiteral("nada/dados.xls")));
    find->SpeedButton19->Click();
    EXPECT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(shownMessages().value(0).startsWith(QStringLiteral("Não foi possível gravar o arquivo ")));
}

TEST_F(IndicatorChart, SheetPrintedToAPdfPage)
{
    const QString pdf = app.path(QStringLiteral("planilha.pdf"));
    prompts->AnswerFile(pdf);
    find->SpeedButton8->Click();
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
    // The print settings stay on the sheet after the command: a scale of 85 rather than fit to
    // page.
    EXPECT_TRUE(sheet->PrintHCenter);
    EXPECT_EQ(sheet->PrintScale(), 85);
    EXPECT_FALSE(sheet->PrintFitToPage());
    EXPECT_EQ(pdfPages(pdf), 1);
}

TEST_F(IndicatorChart, ContextHelpOpensTheSheetTopicOnly)
{
    for (vcl::TSpeedButton* b : {find->SpeedButton8, find->SpeedButton18, find->SpeedButton19}) {
        // Set again for each button, since a click in help mode puts it back to 0.
        ContextHelpMode = 1;
        b->Click();
        EXPECT_EQ(ContextHelpMode, 0);
    }
    // Neither a dialog nor a message comes up: the click asks for the help topic in place of
    // running the command.
    EXPECT_TRUE(prompts->shown.empty());
    ASSERT_EQ(help.requests.size(), 3u);
    for (const auto& r : help.requests) EXPECT_EQ(r.topic, QStringLiteral("TABELA"));
    EXPECT_EQ(chartsShown, 0);
}

} // namespace
} // namespace census::test
