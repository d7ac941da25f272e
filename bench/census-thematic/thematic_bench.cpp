// Painting a numeric thematic map on the generated national demo data: the
// statistics, the ordered values, the class limits, the items sheet and the
// drawn map, for the 5,570 municipalities and for about 300,000 sectors.
#include "catalogue/Unit11.h"
#include "census_fixture.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"

#include <vcl/dialogs.h>

#include <benchmark/benchmark.h>

namespace {

// The demo folder with the sector level, written once per run.
const QString& demoFolder() { return census::bench::DemoFolder(true); }

vcl::TScriptedPrompts* prompts = nullptr;

void startProgram() { prompts = census::bench::StartProgram(demoFolder()); }

// The first variable of the open table, painted as the select command does.
void paintFirstVariable(benchmark::State& state)
{
    census::CurrentVariable = QStringLiteral("v01");
    census::VariableSource = 3;
    census::VariableFieldNumber = 1;
    census::VariableDecimals = 1;
    census::ClassCount = 5;
    for (auto _ : state) {
        census::Form7->MapLT1->Layers.Clear();
        census::Form1->RenderBtnClick(census::Form1);
        benchmark::DoNotOptimize(census::Form7->MapLT1->Image().width());
    }
    state.counters["units"] = census::PaintedRowCount.toInt();
    if (!prompts->Texts().isEmpty()) {
        static std::string message;
        message = prompts->Texts().join(QLatin1Char(' ')).toStdString();
        state.SkipWithError(message.c_str());
    }
}

void BM_PaintMunicipalVariable(benchmark::State& state)
{
    startProgram();
    paintFirstVariable(state);
}
BENCHMARK(BM_PaintMunicipalVariable)->Unit(benchmark::kMillisecond);

void BM_PaintNationalSectorVariable(benchmark::State& state)
{
    startProgram();
    const QString folder =
        demoFolder() + QStringLiteral("/Base de Informaçoes/Setores Censitarios/Setores Brasil");
    census::Form11->DirectoryListBox1->SetDirectory(folder);
    auto* list = census::Form11->ListBox1;
    list->SetItemIndex(list->Items()->IndexOf(QStringLiteral("Setor")));
    census::Form11->ListBox1Click(list);
    paintFirstVariable(state);
}
BENCHMARK(BM_PaintNationalSectorVariable)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
