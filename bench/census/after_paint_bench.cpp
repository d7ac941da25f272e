// The map window after a paint on the generated national demo data: the
// whole hover handler over 1,000 scripted pointer positions on the municipal
// level and on the national census-sector level (p50 and p95 in
// microseconds), and a redraw of the municipal map with and without a
// selection of 3,000 items drawn over it.
#include "chooser/Unit11.h"
#include "census_fixture.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "thematic/NumericPainter.h"
#include "shell/Unit7.h"

#include <vcl/dialogs.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using census::bench::DemoFolder;

vcl::TScriptedPrompts* prompts = nullptr;

// The first variable of the open table painted, the whole country in view.
void paintFirstVariable()
{
    census::CurrentVariable = QStringLiteral("v01");
    census::VariableSource = 3;
    census::VariableFieldNumber = 1;
    census::VariableDecimals = 0;
    census::ClassCount = 5;
    census::Form7->MapLT1->Layers.Clear();
    census::RenderBtnClick(*census::Form1, census::Form1);
    maplt::TMapLT* map = census::Form7->MapLT1;
    map->SetExtent(map->FullExtent());
    map->Image();
}

bool failed(benchmark::State& state)
{
    if (census::MapPainted == 1 && prompts->Texts().isEmpty()) return false;
    static std::string message;
    message = ("not painted: " + prompts->Texts().join(QLatin1Char(' '))).toStdString();
    state.SkipWithError(message.c_str());
    return true;
}

// 1,000 pointer positions spread over the map control, over items and
// between them.
std::vector<QPoint> pointerPositions()
{
    const maplt::TMapLT* map = census::Form7->MapLT1;
    std::vector<QPoint> points;
    for (int i = 0; i < 1000; ++i)
        points.emplace_back((i * 37 + 11) % std::max(1, map->Width()),
                            (i * 53 + 7) % std::max(1, map->Height()));
    return points;
}

void hover(benchmark::State& state)
{
    maplt::TMapLT* map = census::Form7->MapLT1;
    const std::vector<QPoint> points = pointerPositions();
    std::vector<double> micros, items;
    micros.reserve(points.size() * 4);
    for (auto _ : state) {
        for (const QPoint& p : points) {
            const auto start = std::chrono::steady_clock::now();
            map->MouseMove({}, p.x(), p.y());
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            micros.push_back(us);
            if (census::Form7->Panel3->Caption() != QLatin1String(" ")) items.push_back(us);
        }
    }
    auto percentile = [](std::vector<double>& v, size_t p) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() * p / 100];
    };
    state.counters["p50_us"] = percentile(micros, 50);
    state.counters["p95_us"] = percentile(micros, 95);
    // The moves that found an item under the pointer.
    state.counters["item_p50_us"] = percentile(items, 50);
    state.counters["item_p95_us"] = percentile(items, 95);
    state.counters["identified_pct"] = 100.0 * double(items.size()) / double(micros.size());
}

void BM_HoverMunicipal(benchmark::State& state)
{
    prompts = census::bench::StartProgram(DemoFolder());
    paintFirstVariable();
    if (failed(state)) return;
    hover(state);
}
BENCHMARK(BM_HoverMunicipal)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HoverNationalSectors(benchmark::State& state)
{
    prompts = census::bench::StartProgram(DemoFolder(true));
    census::bench::OpenNationalSectors();
    paintFirstVariable();
    if (failed(state)) return;
    hover(state);
}
BENCHMARK(BM_HoverNationalSectors)->Unit(benchmark::kMillisecond)->Iterations(2);

// A redraw of the painted municipal map; with `overlay`, 3,000 selected
// items drawn over it (draw state 3).
void redraw(benchmark::State& state, bool overlay)
{
    prompts = census::bench::StartProgram(DemoFolder());
    paintFirstVariable();
    if (failed(state)) return;
    maplt::TMapLT* map = census::Form7->MapLT1;
    auto layer = map->Layers.Item(census::BaseFileName);
    census::FoundFeatures.clear();
    for (int i = 0; overlay && i < 3000 && i < layer->FeatureCount(); ++i)
        census::FoundFeatures.push_back(layer->FeatureAt(i));
    census::SelectionListCount = int(census::FoundFeatures.size());
    for (auto _ : state) {
        census::MapDrawState = 3;
        map->Refresh();
        benchmark::DoNotOptimize(map->Image().width());
    }
    state.counters["overlay items"] = double(census::FoundFeatures.size());
}

void BM_RedrawMunicipal(benchmark::State& state) { redraw(state, false); }
BENCHMARK(BM_RedrawMunicipal)->Unit(benchmark::kMillisecond);

void BM_RedrawMunicipalWithOverlay(benchmark::State& state) { redraw(state, true); }
BENCHMARK(BM_RedrawMunicipalWithOverlay)->Unit(benchmark::kMillisecond);

} // namespace
