// The item sheets of the census program at the scale of the municipalities:
// 5,570 rows of code, name and 18 value columns.
#include "f1book/book.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Together 5,570 * 20 = 111,400 cells, within the 65,536 rows and 256 columns that an Excel 97
// sheet can hold.
constexpr int kRows = 5570;
constexpr int kCols = 20;

void fill(f1book::Book& b)
{
    for (int r = 1; r <= kRows; ++r) {
        // The book is filled through its current cell: SetRow and SetCol move it, and the text,
        // number and format calls that follow apply there. The row is set once and holds for all
        // 20 columns.
        b.SetRow(r);
        b.SetCol(1);
        b.SetText(QString::number(1100015 + r * 7));
        b.SetCol(2);
        b.SetText(QStringLiteral("Município %1").arg(r));
        for (int c = 3; c <= kCols; ++c) {
            b.SetCol(c);
            b.SetNumber(r * 1234.5678 / c);
            // Columns 3 to 20 alternate between the two formats, nine columns each: odd ones show
            // two decimals, even ones whole numbers. Row 1, column 3 holds 1234.5678 / 3, about
            // 411.52.
            b.SetNumberFormat(c % 2 ? QStringLiteral("### ### ##0,00") : QStringLiteral("## ### ### ##0"));
        }
    }
}

// Fill, format and write as .xls: what "Grava Planilha Excel" costs the user.
void BM_FillFormatWriteXls(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tabela.XLS");
    for (auto _ : state) {
        // A new book for each pass puts building and filling it inside the measured time, along
        // with the write.
        f1book::Book b;
        fill(b);
        b.Write(path, f1book::FileExcel97);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FillFormatWriteXls)->Unit(benchmark::kMillisecond);

void BM_FormattedTextOfEveryCell(benchmark::State& state)
{
    f1book::Book b;
    fill(b);
    for (auto _ : state) {
        qsizetype n = 0;
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) n += b.TextRC(r, c).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FormattedTextOfEveryCell)->Unit(benchmark::kMillisecond);

void BM_SortByNameThenClearWholeSheet(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        f1book::Book b;
        fill(b);
        state.ResumeTiming();
        // The sort range ends at column 3 and its key is column 2, the name, so columns 4 to 20
        // take no part. Sorting changes the book, which is why each pass fills a new one while the
        // clock is stopped.
        b.Sort(1, 1, kRows, 3, true, {2});
        b.ClearRange(1, 1, 16384, 256, f1book::ClearAll);
    }
}
BENCHMARK(BM_SortByNameThenClearWholeSheet)->Unit(benchmark::kMillisecond);

void BM_ReadXls(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tabela.xls");
    {
        // The inner scope frees the source book before the timed reads begin.
        f1book::Book b;
        fill(b);
        b.Write(path, f1book::FileExcel97);
    }
    for (auto _ : state) {
        f1book::Book b;
        int type = 0;
        b.Read(path, type);
        benchmark::DoNotOptimize(type);
    }
}
BENCHMARK(BM_ReadXls)->Unit(benchmark::kMillisecond);

} // namespace
