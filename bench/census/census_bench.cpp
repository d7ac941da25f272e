// The census program on the generated national demo data (5,570
// municipalities, and the ~300,000 census sectors for the last benchmark):
// the paths a user waits on at start and when opening data.
#include "catalogue/Unit11.h"
#include "census_fixture.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"

#include <benchmark/benchmark.h>

namespace {

using census::bench::DemoFolder;

const QString& demoFolder() { return DemoFolder(); }
const QString& sectorFolder() { return DemoFolder(true); }

// A fresh program with its windows created, started from the demo folder.
void startProgram(const QString& folder = demoFolder()) { census::bench::StartProgram(folder); }

void BM_StartToDrawnMap(benchmark::State& state)
{
    demoFolder();
    for (auto _ : state) {
        startProgram();
        benchmark::DoNotOptimize(census::Form7->MapLT1->Image().width());
    }
}
BENCHMARK(BM_StartToDrawnMap)->Unit(benchmark::kMillisecond);

void BM_ToolbarActivation(benchmark::State& state)
{
    startProgram();
    for (auto _ : state) census::Form1->FormActivate(census::Form1);
    state.counters["dictionary lines"] = census::Form1->ListBox4->Items()->Count();
}
BENCHMARK(BM_ToolbarActivation)->Unit(benchmark::kMicrosecond);

// 27 census-sector tables, each caption looked up in the municipal table.
void BM_ListSectorFolder(benchmark::State& state)
{
    startProgram();
    const QString folder =
        demoFolder() + QStringLiteral("/Base de Informaçoes/Setores Censitarios/Setores 2010");
    for (auto _ : state) {
        census::Form11->DirectoryListBox1->SetDirectory(demoFolder());
        census::Form11->DirectoryListBox1->SetDirectory(folder);
    }
    state.counters["captions"] = census::Form11->ListBox1->Items()->Count();
}
BENCHMARK(BM_ListSectorFolder)->Unit(benchmark::kMillisecond);

// Opening the municipalities of one state: copies, ogr2ogr to KML, the new
// base layer drawn.
void BM_OpenStateDataSet(benchmark::State& state)
{
    startProgram();
    const QString folder =
        demoFolder() + QStringLiteral("/Base de Informaçoes/Perfil dos Municipios/Perfil 2009");
    for (auto _ : state) {
        census::Form11->DirectoryListBox1->SetDirectory(folder);
        auto* list = census::Form11->ListBox1;
        list->SetItemIndex(list->Items()->IndexOf(QStringLiteral("Rio Grande do Sul")));
        census::Form11->ListBox1Click(list);
        benchmark::DoNotOptimize(census::Form7->MapLT1->Image().width());
    }
}
BENCHMARK(BM_OpenStateDataSet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Opening the sector level of the whole country: no KML conversion for this
// level, the layer of about 300,000 sectors read and drawn.
void BM_OpenNationalSectors(benchmark::State& state)
{
    startProgram(sectorFolder());
    const QString folder =
        sectorFolder() + QStringLiteral("/Base de Informaçoes/Setores Censitarios/Setores Brasil");
    for (auto _ : state) {
        census::Form11->DirectoryListBox1->SetDirectory(folder);
        auto* list = census::Form11->ListBox1;
        list->SetItemIndex(list->Items()->IndexOf(QStringLiteral("Setor")));
        census::Form11->ListBox1Click(list);
        benchmark::DoNotOptimize(census::Form7->MapLT1->Image().width());
    }
    state.counters["sectors"] = census::Form7->MapLT1->Layers.Item(0)->FeatureCount();
}
BENCHMARK(BM_OpenNationalSectors)->Unit(benchmark::kMillisecond)->Iterations(2);
