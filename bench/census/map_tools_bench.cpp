// The map tools on the generated national demo data: painting 5,000
// selected codes (the hidden step SpeedButton7 that the selection painter
// runs) on the municipal level and on the national census-sector level, and
// the name finder's list read from dtb_municipio.
#include "chooser/Unit11.h"
#include "selection/Unit12.h"
#include "census_fixture.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "selection/ToolbarSelection.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"

#include <vcl/dialogs.h>

#include <benchmark/benchmark.h>

namespace {

using census::bench::DemoFolder;

constexpr int kSelected = 5000;

// The selection grid filled with 5,000 codes of the map (spread over the
// layer), as the selection painter leaves it.
bool fillSelection(benchmark::State& state)
{
    auto layer = census::Form7->MapLT1->Layers.Item(census::BaseFileName);
    if (!layer) {
        state.SkipWithError("no base layer");
        return false;
    }
    const int field = layer->FieldIndex(QStringLiteral("ID_"));
    const int count = layer->FeatureCount();
    vcl::TStringGrid* grid = census::form12->StringGrid7;
    if (grid->RowCount() < kSelected) grid->SetRowCount(kSelected);
    for (int i = 0; i < kSelected; ++i) {
        const int feature = int((long long)i * count / kSelected);
        grid->SetCell(0, i, QStringLiteral("item"));
        grid->SetCell(1, i, layer->Value(feature, field).trimmed());
    }
    return true;
}

void paintSelected(benchmark::State& state)
{
    if (!fillSelection(state)) return;
    for (auto _ : state) {
        census::MapDrawState = 1;
        census::SelectionGridRows = kSelected + 2;
        census::SelectionRowCount = kSelected;
        census::SelectionTotalsDone = 0;
        census::form12->ListBox1->Clear();
        census::SpeedButton7Click(*census::Form1, census::Form1);
    }
    state.counters["found"] = double(census::FoundFeatures.size());
    if (census::FoundFeatures.size() != std::size_t(kSelected))
        state.SkipWithError("not every code was found");
}

void BM_PaintSelectedMunicipal(benchmark::State& state)
{
    census::bench::StartProgram(DemoFolder());
    paintSelected(state);
}
BENCHMARK(BM_PaintSelectedMunicipal)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PaintSelectedNationalSectors(benchmark::State& state)
{
    census::bench::StartProgram(DemoFolder(true));
    census::bench::OpenNationalSectors();
    paintSelected(state);
}
BENCHMARK(BM_PaintSelectedNationalSectors)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NameListMunicipal(benchmark::State& state)
{
    census::bench::StartProgram(DemoFolder());
    census::SetMunicipalDefaults(false);
    for (auto _ : state) census::Form9->LoadNameList();
    state.counters["rows"] = double(census::Form9->StringGrid1->RowCount());
}
BENCHMARK(BM_NameListMunicipal)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
