// Paths users wait on in the window layer: filling the large grids and
// sorted lists the census windows load, and reading dictionary-sized text.
#include "vcl/vcl.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace vcl;

namespace {

QString name(int i) { return QStringLiteral("Município %1 de São José").arg((i * 7919) % 100000); }

} // namespace

// A sheet window's grid: 5500 rows of five cells, written then read.
static void BM_GridFillAndRead(benchmark::State& state)
{
    TForm form(nullptr);
    auto* grid = new TStringGrid(&form);
    grid->SetParent(&form);
    const int rows = int(state.range(0));
    grid->SetRowCount(rows);
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 5; ++c) grid->Cells[c][r] = name(r + c);
        qsizetype total = 0;
        for (int r = 0; r < rows; ++r) total += grid->Cell(1, r).size();
        benchmark::DoNotOptimize(total);
        grid->ClearCells();
    }
    state.SetItemsProcessed(state.iterations() * rows * 5);
}
BENCHMARK(BM_GridFillAndRead)->Arg(5500);

// A sorted list box filled one name at a time (the name lists of a level).
static void BM_SortedListBoxAdd(benchmark::State& state)
{
    TForm form(nullptr);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetSorted(true);
    const int n = int(state.range(0));
    for (auto _ : state) {
        list->Items()->BeginUpdate();
        for (int i = 0; i < n; ++i) list->Items()->Add(name(i));
        list->Items()->EndUpdate();
        benchmark::DoNotOptimize(list->Items()->IndexOf(name(n / 2)));
        list->Clear();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortedListBoxAdd)->Arg(5570);

// A variable dictionary read into a memo's lines (Windows-1252, CR LF).
static void BM_LoadLines(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("var_municipio.txt");
    TStrings source;
    for (int i = 0; i < state.range(0); ++i) source.Add(name(i).leftJustified(244, QLatin1Char(' ')));
    source.SaveToFile(file);
    TStrings lines;
    for (auto _ : state) {
        lines.LoadFromFile(file);
        benchmark::DoNotOptimize(lines.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadLines)->Arg(10000);
