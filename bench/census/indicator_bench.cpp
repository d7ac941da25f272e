// The indicator sheet on the generated national demo data (5,570
// municipalities): one variable column loaded from the level's main table,
// five loads of which four are added into the first column, and five
// formula columns repeated down the 5,570 item rows and recalculated.
// Aims: a load under 100 ms; the fill down with recalculation of the five
// columns under 300 ms.
#include "census_fixture.h"
#include "common/FolderState.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/SharedState.h"
#include "common/VariableCatalogue.h"
#include "indicators/indicador.h"
#include "indicators/tabind.h"

#include <f1book/tf1book.h>

#include <benchmark/benchmark.h>

namespace {

using census::bench::DemoFolder;

const QString kUniversoFolder =
    QStringLiteral("/Base de Informaçoes/Populaçao e Condiçao de Vida/Censo Demografico 2010 - Universo");

// The program started with the municipal main table current and the
// level's template in the sheet.
void prepareLevel()
{
    census::bench::StartProgram(DemoFolder());
    census::AppDir = DemoFolder();
    census::DataDir = DemoFolder() + kUniversoFolder;
    census::XlsTable = QStringLiteral("xls_Brasilmunicipio");
    const census::TableNames names = census::MainTableNames(QStringLiteral("Universo_Brasilmunicipio"));
    census::BaseFileName = names.BaseFileName;
    census::BaseDbfName = names.BaseDbfName;
    census::DictionaryFile = names.DictionaryFile;
    census::SourceNoteFile = names.SourceNoteFile;
    census::ind->LoadSheetTemplate();
}

// Variable `field` of the main table into slot `slot`, or added into it.
bool load(int slot, int field, bool aggregate)
{
    census::ind->Edit8->SetText(QStringLiteral("%1").arg(field, 3, 10, QLatin1Char('0')));
    census::IndicatorColumn = slot;
    census::AggregateWithPrevious = aggregate ? 1 : 0;
    return census::find->LoadVariableColumn(census::ind->Edit8->Text(), census::ind->Edit9,
                                            census::ind->Gauge1);
}

void BM_IndicatorColumnLoad(benchmark::State& state)
{
    prepareLevel();
    for (auto _ : state)
        if (!load(1, 1, false)) state.SkipWithError("load refused");
    benchmark::DoNotOptimize(census::IndicatorColumnBase);
}
BENCHMARK(BM_IndicatorColumnLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IndicatorFiveLoadsAggregated(benchmark::State& state)
{
    prepareLevel();
    for (auto _ : state)
        for (int field = 1; field <= 5; ++field)
            if (!load(1, field, field > 1)) state.SkipWithError("load refused");
}
BENCHMARK(BM_IndicatorFiveLoadsAggregated)->Unit(benchmark::kMillisecond)->Iterations(5);

// Five result columns, each a formula over the two variable columns typed
// in its first item row and repeated down the column by the sheet's
// "Repete Função na Coluna".
void BM_IndicatorFillDownFiveColumns(benchmark::State& state)
{
    prepareLevel();
    load(1, 1, false);
    load(2, 2, false);
    const QStringList formulas = {QStringLiteral("=C4/D4"), QStringLiteral("=C4-D4"),
                                  QStringLiteral("=C4*100/D4"), QStringLiteral("=C4+D4"),
                                  QStringLiteral("=(C4-D4)/C4")};
    f1book::TF1Book* sheet = census::find->F1Book1;
    const int first = census::ResultColumn(census::IndicatorColumn, 1);
    for (auto _ : state) {
        state.PauseTiming();
        sheet->ClearRange(census::kIndicatorFirstItemRow, first, census::Tfind::LastItemRow(), first + 4,
                          f1book::ClearAll);
        state.ResumeTiming();
        for (int j = 0; j < 5; ++j) {
            sheet->SetActiveCell(census::kIndicatorFirstItemRow, first + j);
            sheet->SetEntry(formulas[j]);
            census::find->SpeedButton5Click(census::find);
        }
        benchmark::DoNotOptimize(sheet->NumberRC(census::Tfind::LastItemRow(), first + 4));
    }
}
BENCHMARK(BM_IndicatorFillDownFiveColumns)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
