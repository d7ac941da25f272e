// The selection table builders on the generated national demo data (5,570
// municipalities painted): Table and Paint with 10, 1,000 and 5,570
// selected codes of which 10 % are not in the item table, the group table
// of all municipalities of the 27 states, and reading back a selection file
// of 5,570 codes.
#include "selection/Unit12.h"
#include "selection/Unit36.h"
#include "census_fixture.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "selection/SelectionCommands.h"
#include "selection/Unit48.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"
#include "shell/tabela.h"

#include <f1book/files.h>
#include <vcl/dialogs.h>

#include <QDir>

#include <benchmark/benchmark.h>

namespace {

using census::bench::DemoFolder;

// The item table of a painted whole-number map: the base layer's codes with
// a value each. The codes of the table, in its order.
QStringList paintItems()
{
    QStringList codes;
    auto layer = census::Form7->MapLT1->Layers.Item(census::BaseFileName);
    if (!layer) return codes;
    const int field = layer->FieldIndex(QStringLiteral("ID_"));
    f1book::TF1Book* sheet = census::Form4->F1Book1;
    const int n = layer->FeatureCount();
    // Items start at row 9, so the last of n lies in row n + 8: with 5,570 municipalities that is
    // row 5578 of at least 5590. The sheet is only ever enlarged, since a bigger one left by
    // earlier work does no harm.
    if (sheet->MaxRow() < n + 20) sheet->SetMaxRow(n + 20);
    for (int i = 0; i < n; ++i) {
        // The same trimmed string goes into the sheet and into the returned list, so a code that
        // fillSelection later puts in the grid is equal to its table entry character for
        // character.
        const QString code = layer->Value(i, field).trimmed();
        codes << code;
        sheet->SetTextRC(i + 9, 1, code);
        sheet->SetTextRC(i + 9, 2, QStringLiteral("item"));
        sheet->SetNumberRC(i + 9, 3, i);
    }
    // No painting command runs in this function; the state of a painted map is set by hand. The
    // row count has to agree with the rows just written from row 9 on.
    census::MapPainted = 1;
    census::PaintedRowCount = n;
    census::VariableDecimals = 1;
    census::VariableTypeFlag = QStringLiteral(" ");
    return codes;
}

// `count` codes spread over the table, one in ten not in it.
void fillSelection(const QStringList& items, int count)
{
    vcl::TStringGrid* grid = census::form12->StringGrid7;
    // The cells are emptied before the resize, so that no code of an earlier, longer selection
    // stays behind in the rows that are kept. One row more than the selection is left empty at the
    // end.
    grid->ClearCells();
    grid->SetRowCount(count + 1);
    for (int i = 0; i < count; ++i) {
        // With 5,570 items and count 10, i = 3 takes item 3 * 5570 / 10 = 1671 and i = 9 gives the
        // unknown code "x9"; with count 5570 the index is i itself. Multiplying before dividing
        // spreads the picks evenly, and the index stays below items.size() because i is below
        // count.
        const QString code =
            i % 10 == 9 ? QStringLiteral("x%1").arg(i) : items[int((long long)i * items.size() / count)];
        grid->SetCell(0, i, QStringLiteral("item"));
        grid->SetCell(1, i, code);
    }
    // Counts the unknown codes too, but not the spare last row of the grid.
    census::SelectedItemCount = count;
}

void BM_SelectionTable(benchmark::State& state)
{
    census::bench::StartProgram(DemoFolder());
    const QStringList items = paintItems();
    const int count = int(state.range(0));
    // The item table is painted once, but the selection grid and the draw state are put back
    // before each click with the clock stopped, so every pass starts from the same input and only
    // the click is timed.
    for (auto _ : state) {
        state.PauseTiming();
        fillSelection(items, count);
        census::MapDrawState = 0;
        state.ResumeTiming();
        census::form12->SpeedButton3Click(census::form12);
    }
    state.counters["rows"] = double(census::SelectionRowCount);
}
BENCHMARK(BM_SelectionTable)->Arg(10)->Arg(1000)->Arg(5570)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectionPaint(benchmark::State& state)
{
    census::bench::StartProgram(DemoFolder());
    const QStringList items = paintItems();
    const int count = int(state.range(0));
    // The form is answered in code, as nobody is there to close a modal dialog: the driver types a
    // name into Form48 and presses its button. For another form it returns without doing anything.
    vcl::Application->ModalDriver = [](vcl::TForm* f) {
        if (f != census::Form48) return;
        census::Form48->Edit1->SetText(QStringLiteral("seleção"));
        census::Form48->Button1->Click();
    };
    for (auto _ : state) {
        state.PauseTiming();
        fillSelection(items, count);
        census::MapDrawState = 0;
        // Emptied for each pass, so list entries from the previous click don't pile up and make
        // later passes do different work.
        census::form12->ListBox1->Clear();
        state.ResumeTiming();
        census::form12->SpeedButton1Click(census::form12);
    }
    // The application object outlives this function, so the driver is taken off again; otherwise
    // it would go on answering Form48 in the benchmarks that follow.
    vcl::Application->ModalDriver = nullptr;
    state.counters["found"] = double(census::FoundFeatures.size());
}
BENCHMARK(BM_SelectionPaint)->Arg(10)->Arg(1000)->Arg(5570)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GroupTableAllStates(benchmark::State& state)
{
    census::bench::StartProgram(DemoFolder());
    paintItems();
    census::Form36->RadioGroup1->SetItemIndex(2);
    census::Form36->RadioGroup1Click(census::Form36);
    for (auto _ : state) {
        state.PauseTiming();
        // Running the choice handler again, untimed, gives each pass the state that this choice
        // sets up, rather than the one left by the previous pass's double clicks.
        census::Form36->RadioGroup1Click(census::Form36);
        state.ResumeTiming();
        for (int r = 0; r < census::Form36->StringGrid6->RowCount(); ++r) {
            // The double-click handler gets no row as an argument, so the row must be made current
            // first. The timed part covers these clicks for every row as well as the button that
            // follows.
            census::Form36->StringGrid6->SetRow(r);
            census::Form36->StringGrid6DblClick(census::Form36);
        }
        census::Form36->SpeedButton1Click(census::Form36);
    }
    state.counters["members"] = double(census::GroupMemberCount);
    state.counters["rows"] = double(census::GroupRowCount);
}
BENCHMARK(BM_GroupTableAllStates)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadBackSelectionFile(benchmark::State& state)
{
    vcl::TScriptedPrompts* prompts = census::bench::StartProgram(DemoFolder());
    const QStringList items = paintItems();
    f1book::Sheet sheet;
    // Sheet rows count from 1 while the list counts from 0, so the first code lands in row 1, with
    // no heading above it. The file is written once, before the clock starts.
    for (int i = 0; i < items.size(); ++i) sheet.setText(i + 1, 1, items[i]);
    const QString file = QDir::tempPath() + QStringLiteral("/virdantex_selection_bench.xls");
    f1book::writeXls(sheet, file);
    for (auto _ : state) {
        // The answer has to be in place before the click that asks for a file, and one is given
        // for each pass.
        prompts->AnswerFile(file);
        census::SpeedButton36Click(*census::Form1, census::Form1);
    }
    state.counters["codes"] = double(census::GroupRowCount);
    QFile::remove(file);
}
BENCHMARK(BM_ReadBackSelectionFile)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
