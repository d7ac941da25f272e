// Painting a numeric thematic map on the generated national demo data: the
// statistics, the ordered values, the class limits, the items sheet and the
// drawn map, for the 5,570 municipalities and for about 300,000 sectors. A
// first paint (the table read for the queries) and a repaint are measured
// apart. Each reports hashes of the drawn map's pixels and of the items
// sheet's cells, to compare what two builds paint.
#include "anonymous_memory.h"
#include "chooser/Unit11.h"
#include "census_fixture.h"
#include "shell/StarterMap.h"
#include "thematic/NumericPainter.h"
#include "shell/Unit7.h"
#include "shell/tabela.h"

#include <bde/query.h>
#include <f1book/tf1book.h>
#include <vcl/dialogs.h>

#include <QHash>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

// The demo folder with the sector level, written once per run.
const QString& demoFolder() { return census::bench::DemoFolder(true); }

vcl::TScriptedPrompts* prompts = nullptr;

void startProgram() { prompts = census::bench::StartProgram(demoFolder()); }

// One paint as the callers run it: the layers go, then the painter runs and
// the map is drawn.
void paintOnce()
{
    census::Form7->MapLT1->Layers.Clear();
    census::RenderBtnClick(*census::Form1, census::Form1);
    benchmark::DoNotOptimize(census::Form7->MapLT1->Image().width());
}

// A hash in the 32 bits a counter holds exactly.
double counterHash(size_t h) { return double(std::uint32_t(h ^ (h >> 32))); }

double pictureHash()
{
    const QImage& image = census::Form7->MapLT1->Image();
    return counterHash(qHashBits(image.constBits(), size_t(image.sizeInBytes())));
}

double sheetHash()
{
    size_t h = 0;
    census::Form4->F1Book1->sheet().forEachCell([&](int r, int c, const f1book::Cell& cell) {
        h = qHashMulti(h, r, c, int(cell.kind), cell.text, cell.format.text(), cell.number);
    });
    return counterHash(h);
}

void report(benchmark::State& state)
{
    state.counters["units"] = census::PaintedRowCount.toInt();
    state.counters["picture"] = pictureHash();
    state.counters["sheet"] = sheetHash();
    if (!prompts->Texts().isEmpty()) {
        static std::string message;
        message = prompts->Texts().join(QLatin1Char(' ')).toStdString();
        state.SkipWithError(message.c_str());
    }
}

// A first paint: the table has not been read for queries in this process.
// Cold for the files' own reading only when it is the first benchmark of its
// process (`--benchmark_filter=FirstPaint`); later first paints find the
// files in the system's cache.
void firstPaint(benchmark::State& state, bool sectors)
{
    using namespace census::bench;
    AnonymousMemoryWatch process;
    std::size_t before = 0, peak = 0;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        startProgram();
        if (sectors) census::bench::OpenNationalSectors();
        bde::ClearQueryCache();
        census::bench::ChooseFirstVariable();
        before = AnonymousBytes();
        faults = MinorFaults();
        AnonymousMemoryWatch paint;
        state.ResumeTiming();
        paintOnce();
        state.PauseTiming();
        peak = paint.stop();
        faults = MinorFaults() - faults;
        state.ResumeTiming();
    }
    report(state);
    constexpr double kMiB = 1 << 20;
    state.counters["anon_before_MiB"] = double(before) / kMiB;
    state.counters["paint_fresh_MiB"] = double(peak - std::min(peak, before)) / kMiB;
    state.counters["paint_faults"] = double(faults);
    state.counters["process_anon_peak_MiB"] = double(process.stop()) / kMiB;
}

// A first paint with the level's opening: the sector layer read and drawn
// in the level chooser, then the paint, as the outside programs count
// reading the shapes.
void BM_PaintNationalSectorVariableOpenAndFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        startProgram();
        bde::ClearQueryCache();
        state.ResumeTiming();
        census::bench::OpenNationalSectors();
        census::bench::ChooseFirstVariable();
        paintOnce();
    }
    report(state);
}
BENCHMARK(BM_PaintNationalSectorVariableOpenAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

// A repaint of the same variable, the table and the layer already read.
void repaint(benchmark::State& state, bool sectors)
{
    startProgram();
    if (sectors) census::bench::OpenNationalSectors();
    census::bench::ChooseFirstVariable();
    paintOnce();
    for (auto _ : state) paintOnce();
    report(state);
}

void BM_PaintMunicipalVariableFirstPaint(benchmark::State& state) { firstPaint(state, false); }
BENCHMARK(BM_PaintMunicipalVariableFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PaintMunicipalVariableRepaint(benchmark::State& state) { repaint(state, false); }
BENCHMARK(BM_PaintMunicipalVariableRepaint)->Unit(benchmark::kMillisecond);

void BM_PaintNationalSectorVariableFirstPaint(benchmark::State& state) { firstPaint(state, true); }
BENCHMARK(BM_PaintNationalSectorVariableFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PaintNationalSectorVariableRepaint(benchmark::State& state) { repaint(state, true); }
BENCHMARK(BM_PaintNationalSectorVariableRepaint)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
