// The census program on the generated national demo data (5,570
// municipalities, and the ~300,000 census sectors for the sector
// benchmarks): the paths a user waits on at start, when opening data and
// when looking for a variable.
#include "chooser/Unit11.h"
#include "census_fixture.h"
#include "common/SharedState.h"
#include "common/TableFileIndex.h"
#include "chooser/variavel.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"
#include "writer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

// Opening the municipalities of the whole country again, with the layer's
// KML and the working copies of the first opening already in the
// application folder: the copies that match their sources are taken again,
// the KML converted anew, the base layer drawn. The first opening is not
// timed. With argument 0 the converter is not found (the program's own work
// alone: its copies and their record), with 1 ogr2ogr converts the layer.
void BM_ReopenNationalMunicipalities(benchmark::State& state)
{
    startProgram();
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir noPrograms;
    if (state.range(0) == 0) qputenv("PATH", QFile::encodeName(noPrograms.path()));
    const QString folder =
        demoFolder() + QStringLiteral("/Base de Informaçoes/Perfil dos Municipios/Perfil 2009");
    const auto open = [&] {
        census::Form11->DirectoryListBox1->SetDirectory(folder);
        auto* list = census::Form11->ListBox1;
        list->SetItemIndex(list->Items()->IndexOf(QStringLiteral("Brasil - Todo os municípios Brasil")));
        census::Form11->ListBox1Click(list);
        benchmark::DoNotOptimize(census::Form7->MapLT1->Image().width());
    };
    open();
    if (census::Form7->MapLT1->Layers.Count() == 0) state.SkipWithError("the level did not open");
    for (auto _ : state) open();
    qputenv("PATH", path);
}
BENCHMARK(BM_ReopenNationalMunicipalities)
    ->ArgName("converter")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// A catalogue of 5,000 lines in a data folder of its own; the program's
// catalogue in force is this one.
const QString& benchCatalogueFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const char* const words[] = {"População", "Taxa",  "Domicílios", "Pessoas",   "Rendimento",
                                     "Educação",  "Saúde", "Área",       "Densidade", "Média"};
        QStringList lines;
        for (int i = 0; i < 5000; ++i) {
            const QString description =
                QStringLiteral("%1 de %2 residentes em domicílios - tabela %3 - grupo %4")
                    .arg(QString::fromUtf8(words[i % 10]))
                    .arg(QString::fromUtf8(words[(i / 10) % 10]).toLower())
                    .arg(i / 250)
                    .arg(i % 37);
            lines << demo::fixed(description, 199) + demo::fixed(QStringLiteral("bench_municipio.txt"), 35) +
                         QStringLiteral("     %1").arg(i % 250 + 1, 3, 10, QLatin1Char('0')) +
                         QStringLiteral("1");
        }
        demo::writeText(dir.path() + QStringLiteral("/var_Bench.txt"), lines);
        return dir.path();
    }();
    return folder;
}

void openBenchCatalogue()
{
    startProgram();
    census::DataDir = benchCatalogueFolder();
    census::VarTable = QStringLiteral("var_Bench");
    census::vari1->FormActivate(census::vari1);
}

// The keyword search over the 5,000-line catalogue file, results listed.
void BM_CatalogueSearch(benchmark::State& state)
{
    openBenchCatalogue();
    for (auto _ : state) {
        census::vari1->Button5->SetVisible(false);
        census::vari1->Button4->SetVisible(true);
        census::vari1->Edit1->SetText(QStringLiteral("taxa de"));
        census::vari1->Catalogue().Search();
    }
    state.counters["hits"] = census::vari1->Edit5->Text().toInt();
}
BENCHMARK(BM_CatalogueSearch)->Unit(benchmark::kMillisecond);

// The refinement of the 5,000 rows a blank-only search leaves.
void BM_CatalogueRefinement(benchmark::State& state)
{
    openBenchCatalogue();
    for (auto _ : state) {
        state.PauseTiming();
        census::vari1->Edit1->SetText(QStringLiteral(" "));
        census::vari1->Catalogue().Search();
        census::vari1->Edit1->SetText(QStringLiteral("taxa de pop"));
        state.ResumeTiming();
        census::vari1->Catalogue().Refine();
    }
    state.counters["hits"] = census::vari1->Edit5->Text().toInt();
}
BENCHMARK(BM_CatalogueRefinement)->Unit(benchmark::kMillisecond);

// A row click's look-up of its table below the application folder of the
// demo tree with the national sectors: the tree read and searched (the
// first click of an activation), then a click on a table already seen.
void BM_TableLookupFirstClick(benchmark::State& state)
{
    const QString root = sectorFolder();
    for (auto _ : state) {
        census::TableFileIndex index;
        benchmark::DoNotOptimize(
            index.Find(root, QStringLiteral("perfil_Brasilmunicipio.txt"), census::TableMatch::First));
        state.counters["files"] = index.FileCount();
    }
}
BENCHMARK(BM_TableLookupFirstClick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TableLookupNextClick(benchmark::State& state)
{
    const QString root = sectorFolder();
    census::TableFileIndex index;
    index.Find(root, QStringLiteral("perfil_Brasilmunicipio.txt"), census::TableMatch::First);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            index.Find(root, QStringLiteral("SINOPSE_Acre06.txt"), census::TableMatch::First));
}
BENCHMARK(BM_TableLookupNextClick)->Unit(benchmark::kMicrosecond);

// The outside anchor on the same tree: GNU find -iname <base>.txt.
void BM_FindAnchor(benchmark::State& state)
{
    const QString root = sectorFolder();
    for (auto _ : state) {
        QProcess find;
        find.start(QStringLiteral("find"),
                   {root, QStringLiteral("-iname"), QStringLiteral("perfil_Brasilmunicipio.txt")});
        find.waitForFinished(-1);
        benchmark::DoNotOptimize(find.readAllStandardOutput().size());
    }
}
BENCHMARK(BM_FindAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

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
