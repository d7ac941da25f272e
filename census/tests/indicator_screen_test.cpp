// The indicators on screen (offscreen platform) on the demo data, through
// the controls as a user works: the municipal main table opened, "Calcula
// Indicador" clicked, a keyword typed with Enter, two variables
// double-clicked (the second not aggregated), the sheet opened from its
// button, a ratio typed in the sheet's edit bar and repeated down its
// column; the legend's name typed; a block of the sheet charted, the chart
// saved as a bitmap and printed, the sheet printed; the windows' pictures
// saved for a look.
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/SharedState.h"
#include "demo_screen_fixture.h"
#include "indicator_screen_support.h"
#include "indicators/AggregatedLists.h"
#include "indicators/Grafico.h"
#include "indicators/indicador.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "test_files.h"

#include <bde/table.h>
#include <f1book/tf1book.h>
#include <f1book/view.h>

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace census::test {
namespace {

#ifdef DEMO_DATA_PROGRAM

const QString kUniversoFolder =
    QStringLiteral("Base de Informaçoes/Populaçao e Condiçao de Vida/Censo Demografico 2010 - Universo");

// The codes of a level's main table, in record order.
QStringList tableCodes(const QString& folder, const QString& table)
{
    bde::TTable t;
    t.setDatabaseName(folder);
    t.setTableName(table);
    t.Open();
    QStringList codes;
    for (t.First(); !t.Eof(); t.Next()) codes << t.Fields[0].AsString().trimmed();
    return codes;
}

// A workbook as Perl's Spreadsheet::ParseExcel reads it: the heading of
// row 3, column 1, then column 1 of every row from row 4 on, one a line.
QStringList parseExcelColumn1(const QString& path)
{
    QProcess perl;
    perl.start(QStringLiteral("perl"),
               {QStringLiteral("-MSpreadsheet::ParseExcel"), QStringLiteral("-e"),
                QStringLiteral("my $b = Spreadsheet::ParseExcel->new->parse($ARGV[0]) or die;"
                               "my $s = ($b->worksheets)[0];"
                               "my ($lo, $hi) = $s->row_range; binmode STDOUT, ':utf8';"
                               "for my $r (2..$hi) { my $c = $s->get_cell($r, 0);"
                               " print defined $c ? $c->value : '', \"\\n\" }"),
                path});
    if (!perl.waitForFinished(60000) || perl.exitCode() != 0) return {};
    return QString::fromUtf8(perl.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class IndicatorOnScreen : public DemoScreenTest {
protected:
    void SetUp() override { startProgram(); }
    // "Calcula Indicador" clicked on the municipal main table.
    void openIndicatorWindow()
    {
        openTable(kUniversoFolder, QStringLiteral("Universo_Brasilmunicipio.dbf"));
        Form1->Show();
        pump();
        click(toolbarButton(ToolbarButton::Indicator));
        ASSERT_TRUE(ind->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    }
    void chartTheRatioAndPrint();
};

// The sheet's chart on screen: the block C4:E10 selected with the mouse,
// "Mostra Gráfico da Área Selecionada" clicked; in the chart window "grava
// gráfico" with a typed name (ImageMagick's identify reads a bitmap of the
// chart's size) and "Imprime Gráfico" to a PDF file; then the sheet printed
// to a PDF file (pdfinfo reads both).
void IndicatorOnScreen::chartTheRatioAndPrint()
{
    f1book::TF1Book* sheet = find->F1Book1;
    selectSheetBlock(sheet, 4, 3, 10, 5);
    ASSERT_EQ(sheet->SelStartCol(), 3);
    ASSERT_EQ(sheet->SelStartRow(), 4);
    ASSERT_EQ(sheet->SelEndCol(), 5);
    ASSERT_EQ(sheet->SelEndRow(), 10);

    const QString bitmap = folder + QStringLiteral("/grafico da razão");
    const QString chartPdf = folder + QStringLiteral("/grafico.pdf");
    QImage chartWindow;
    vcl::Application->ModalDriver = [&](vcl::TForm* f) {
        if (f != Fgrafico) return;
        pump();
        chartWindow = Fgrafico->GetFormImage();
        prompts->AnswerFile(bitmap);
        click(Fgrafico->SpeedButton3);
        prompts->AnswerFile(chartPdf);
        click(Fgrafico->SpeedButton6);
        click(Fgrafico->SpeedButton1);
    };
    prompts->ClearShown();
    click(find->SpeedButton18);
    vcl::Application->ModalDriver = nullptr;
    EXPECT_EQ(ChartCellCount, 7);
    ASSERT_FALSE(chartWindow.isNull());
    save(chartWindow, "TFgrafico.png");
    expectInside(Fgrafico, chartWindow);
    EXPECT_EQ(Fgrafico->Caption(), QStringLiteral("Virdantex"));
    EXPECT_EQ(Fgrafico->ChartFX1->NSeries(), 3);
    EXPECT_EQ(Fgrafico->ChartFX1->SerLeg(2), QStringLiteral("Razão população total/urbana"));
    EXPECT_EQ(bitmapFormat(bitmap),
              QStringLiteral("BMP %1 %2").arg(Fgrafico->ChartFX1->Width()).arg(Fgrafico->ChartFX1->Height()));
    EXPECT_EQ(pdfPages(chartPdf), 1);

    const QString sheetPdf = folder + QStringLiteral("/planilha.pdf");
    prompts->AnswerFile(sheetPdf);
    click(find->SpeedButton8);
    EXPECT_GE(pdfPages(sheetPdf), 1);
    for (const auto& shown : prompts->shown)
        EXPECT_NE(shown.kind, QStringLiteral("ShowMessage")) << shown.text.toStdString();
}

// The demo's templates list the items of the levels' main tables in record
// order, as an independent reader sees them.
TEST_F(IndicatorOnScreen, DemoTemplatesReadBackByParseExcel)
{
    for (const char* level : {"Brasilmunicipio", "Acre"}) {
        const QString key = QString::fromLatin1(level);
        const QStringList codes = tableCodes(folder + QLatin1Char('/') + kUniversoFolder,
                                             QStringLiteral("Universo_") + key + QStringLiteral(".dbf"));
        ASSERT_GT(codes.size(), 10) << level;
        const QStringList read =
            parseExcelColumn1(folder + QStringLiteral("/xls_") + key + QStringLiteral(".xls"));
        ASSERT_FALSE(read.isEmpty()) << level;
        EXPECT_EQ(read.first(), QStringLiteral("Código")) << level;
        EXPECT_EQ(read.mid(1), codes) << level;
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/ind_") + key + QStringLiteral(".txt"))) << level;
    }
}

// The indicator window scaled to the screen: the mouse over a short theme
// shows no hover panel, over a theme longer than the list the panel shows
// it whole, in the height the window's scaling gave it.
TEST_F(IndicatorOnScreen, TheHoverPanelShowsAThemeTheListCuts)
{
    ASSERT_NO_FATAL_FAILURE(openIndicatorWindow());
    const int height = ind->Panel2->Height();
    ind->StringGrid6->OnMouseMove(ind->StringGrid6, {}, 10, 18 + 5);
    pump();
    EXPECT_EQ(ind->StringGrid6->Cell(0, 1).trimmed(), QStringLiteral("002 População"));
    EXPECT_FALSE(ind->Panel2->Visible()) << "a panel over a short theme";
    ind->StringGrid6->OnMouseMove(ind->StringGrid6, {}, 10, 2 * 18 + 5);
    pump();
    ASSERT_TRUE(ind->Panel2->Visible()) << "no panel over a theme the list cuts";
    EXPECT_EQ(ind->Panel2->Caption().trimmed(),
              QStringLiteral("003 Domicílios, saneamento básico e serviços urbanos"));
    EXPECT_EQ(ind->Panel2->Height(), height);
    const QImage image = ind->GetFormImage();
    save(image, "Tind_hover_panel.png");
    expectInside(ind, image);
}

TEST_F(IndicatorOnScreen, TwoPicksARatioFilledDownAndTheWindowsPictures)
{
    ASSERT_NO_FATAL_FAILURE(openIndicatorWindow());
    EXPECT_EQ(prompts->Texts(), QStringList{});
    ASSERT_FALSE(find->F1Book1->TextRC(kIndicatorFirstItemRow, 1).isEmpty()) << "the template read";

    // A keyword typed in the query box, Enter.
    QLineEdit* query = widgetOf<QLineEdit>(ind->Edit1);
    ASSERT_TRUE(query);
    query->setFocus();
    typeText(query, QStringLiteral("residente"));
    QTest::keyClick(query, Qt::Key_Return);
    pump();
    ASSERT_TRUE(ind->StringGrid5->Visible());
    const QString table = QStringLiteral("Universo_Brasilmunicipio.txt");
    const int total = indicatorRowOf(table, QStringLiteral("001"));
    const int urban = indicatorRowOf(table, QStringLiteral("002"));
    ASSERT_GE(total, 0);
    ASSERT_GE(urban, 0);

    // Two variables double-clicked; the second is not aggregated.
    doubleClickRow(ind->StringGrid5, total);
    ASSERT_EQ(IndicatorColumn, 1) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    prompts->Answer(vcl::mrNo);
    doubleClickRow(ind->StringGrid5, urban);
    ASSERT_EQ(IndicatorColumn, 2) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ind->SlotEdits[1]->Visible());
    const QImage indicatorWindow = ind->GetFormImage();
    save(indicatorWindow, "Tind.png");
    expectInside(ind, indicatorWindow);
    EXPECT_EQ(ind->Caption(), QStringLiteral("Cálculo de Indicador"));
    EXPECT_EQ(ind->Label7->Caption(), QStringLiteral("Variáveis selecionadas "));

    // The first slot's list window.
    click(ind->SlotButtons[0]);
    ASSERT_TRUE(Form52->Visible());
    EXPECT_EQ(Form52->Caption(), QStringLiteral("Variável 1"));
    EXPECT_EQ(Form52->ListBox1->Items()->Count(), 1);
    const QImage list = Form52->GetFormImage();
    save(list, "TForm52.png");
    expectInside(Form52, list);
    Form52->Close();
    pump();

    // The sheet, the ratio typed in the edit bar and repeated down.
    click(ind->SpeedButton6);
    ASSERT_TRUE(find->Visible());
    f1book::F1BookView* view = find->F1Book1->view();
    ASSERT_TRUE(view);
    QLineEdit* bar = view->editBar();
    ASSERT_TRUE(bar->isVisible());
    bar->setFocus();
    bar->clear();
    QTest::keyClicks(bar, QStringLiteral("=C4/D4"));
    QTest::keyClick(bar, Qt::Key_Return);
    pump();
    click(find->SpeedButton5);

    // Each item's ratio of the two tables' values.
    bde::TTable universo;
    universo.setDatabaseName(folder + QLatin1Char('/') + kUniversoFolder);
    universo.setTableName(QStringLiteral("Universo_Brasilmunicipio.dbf"));
    universo.Open();
    f1book::TF1Book* sheet = find->F1Book1;
    int row = kIndicatorFirstItemRow, checked = 0;
    for (universo.First(); !universo.Eof(); universo.Next(), ++row) {
        const double a = universo.Fields[9].AsFloat(), b = universo.Fields[10].AsFloat();
        if (b == 0) continue;
        ASSERT_DOUBLE_EQ(sheet->NumberRC(row, 5), a / b) << row;
        ++checked;
    }
    EXPECT_EQ(row - kIndicatorFirstItemRow, IndicatorColumnBase + 1);
    EXPECT_GT(checked, 5000);
    const QImage sheetWindow = find->GetFormImage();
    save(sheetWindow, "Tfind.png");
    EXPECT_EQ(find->Label1->Caption(),
              QStringLiteral("Cada indicador é calculado para todos os ítens geográficos"));

    // The legend: the first result's row editable.
    click(find->SpeedButton4);
    ASSERT_TRUE(fleg->Visible());
    EXPECT_FALSE(fleg->NameEdit(1)->ReadOnly());
    EXPECT_TRUE(fleg->NameEdit(2)->ReadOnly());
    typeText(widgetOf<QLineEdit>(fleg->NameEdit(1)), QStringLiteral("Razão população total/urbana"));
    pump();
    EXPECT_EQ(fleg->NameEdit(1)->Text(), QStringLiteral("Razão população total/urbana"));
    const QImage legend = fleg->GetFormImage();
    save(legend, "Tfleg.png");
    expectInside(fleg, legend);
    click(fleg->Button1);

    chartTheRatioAndPrint();
}

#endif

} // namespace
} // namespace census::test
