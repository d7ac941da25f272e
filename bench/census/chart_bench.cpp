// The indicator sheet's chart of a selected block at municipal scale: five
// columns of 5,570 item rows selected, "Mostra Gráfico da Área
// Selecionada" clicked, and the chart window's "grava gráfico" writing the
// chart as a bitmap. Aim: under 500 ms for chart and bitmap together.
#include "census_fixture.h"
#include "common/FolderState.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "indicators/Grafico.h"
#include "indicators/tabind.h"

#include <f1book/tf1book.h>
#include <vcl/dialogs.h>
#include <vcl/forms.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 5570;
constexpr int kSeries = 5;

void BM_IndicatorChartOfFiveColumnsSavedAsBitmap(benchmark::State& state)
{
    vcl::TScriptedPrompts* prompts = census::bench::StartProgram(census::bench::DemoFolder());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grafico.bmp"));
    f1book::TF1Book* sheet = census::find->F1Book1;
    const int first = census::kIndicatorFirstItemRow;
    const int firstColumn = census::kIndicatorFirstVariableColumn;
    for (int c = 0; c < kSeries; ++c)
        sheet->SetTextRC(census::kIndicatorHeadingRow, firstColumn + c, census::VariableHeading(c + 1));
    for (int i = 0; i < kItems; ++i) {
        sheet->SetTextRC(first + i, 1, QStringLiteral("Município %1").arg(i + 1));
        for (int c = 0; c < kSeries; ++c)
            sheet->SetNumberRC(first + i, firstColumn + c, (i * 37 + c * 11) % 1000);
    }
    // The chart window, once shown, saves the bitmap and goes back.
    vcl::Application->ModalDriver = [&](vcl::TForm* f) {
        if (f != census::Fgrafico) return;
        prompts->AnswerFile(file);
        census::Fgrafico->SpeedButton3Click(census::Fgrafico);
        census::Fgrafico->SpeedButton1Click(census::Fgrafico);
    };
    for (auto _ : state) {
        sheet->SetSelection(first, firstColumn, first + kItems - 1, firstColumn + kSeries - 1);
        census::find->SpeedButton18Click(census::find);
    }
    vcl::Application->ModalDriver = nullptr;
    if (census::ChartCellCount != kItems || QFileInfo(file).size() == 0)
        state.SkipWithError("no chart saved");
    state.counters["bitmap_bytes"] = double(QFileInfo(file).size());
}
BENCHMARK(BM_IndicatorChartOfFiveColumnsSavedAsBitmap)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
