// Folder searches and tree copies over synthetic trees: the whole-tree file
// search walks a drive with FindFirst/FindNext and ChDir, and the data copy
// copies a data folder with progress.
#include "win/files.h"
#include "win/path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// `folders` folders of `files` files each, two levels deep.
void makeTree(const QString& root, int folders, int files)
{
    // Ten Sub folders share one Pasta folder: d = 37 gives "Pasta 3/Sub37".
    for (int d = 0; d < folders; ++d) {
        const QString dir = QStringLiteral("%1/Pasta %2/Sub%3").arg(root).arg(d / 10).arg(d);
        QDir().mkpath(dir);
        for (int f = 0; f < files; ++f) {
            // Every third file, starting with number 0, is a TXT and the others are dbf: 50 files
            // give 17 TXT and 33 dbf.
            QFile file(QStringLiteral("%1/Arquivo%2.%3").arg(dir).arg(f).arg(f % 3 ? "dbf" : "TXT"));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(256, 'x'));
        }
    }
}

// Depth first, as the program's whole-tree search does it.
void search(const QString& mask, int& hits)
{
    // Two passes over the current folder: the first counts the files matching the mask, the second
    // enters each subfolder and recurses. The record is closed between the passes before it is
    // used again, and each recursion level has its own, so a parent's enumeration survives the
    // visit to a child.
    win::TSearchRec rec;
    for (int rc = win::FindFirst(mask, 0, rec); rc == 0; rc = win::FindNext(rec)) ++hits;
    win::FindClose(rec);
    for (int rc = win::FindFirst(QStringLiteral("*.*"), win::faDirectory, rec); rc == 0;
         rc = win::FindNext(rec)) {
        // Entering "." or ".." would make the recursion revisit the same folders without end.
        if (!(rec.Attr & win::faDirectory) || rec.Name == QLatin1String(".") ||
            rec.Name == QLatin1String(".."))
            continue;
        // The mask is relative, so the search follows the process's current folder. Each descent
        // is paired with a step back to "..", which leaves the caller where it was for the next
        // subfolder.
        win::ChDir(rec.Name);
        search(mask, hits);
        win::ChDir(QStringLiteral(".."));
    }
    win::FindClose(rec);
}

void BM_TreeSearch(benchmark::State& state)
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), static_cast<int>(state.range(0)), 50);
    // The search moves the current folder into the temporary tree. Restoring it after the loop
    // happens before tmp is destroyed, so the tree is not removed from under the process and later
    // benchmarks start where this one did.
    const QString start = QDir::currentPath();
    int hits = 0;
    for (auto _ : state) {
        win::ChDir(tmp.path());
        hits = 0;
        // Of files 0 to 49, the TXT ones whose number begins with 1 are 12, 15 and 18. With case
        // ignored that is 3 hits a folder, or 60 for 20 folders.
        search(QStringLiteral("arquivo1*.txt"), hits);
        benchmark::DoNotOptimize(hits);
    }
    QDir::setCurrent(start);
    state.counters["folders"] = static_cast<double>(state.range(0));
    state.counters["hits"] = hits;
}
BENCHMARK(BM_TreeSearch)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_FolderListing(benchmark::State& state)
{
    QTemporaryDir tmp;
    makeTree(tmp.path(), 1, static_cast<int>(state.range(0)));
    // With one folder, makeTree creates "Pasta 0/Sub0". The mask spells it with backslashes and
    // other letter case, so the listing also exercises the path resolution of the win layer.
    const QString mask = tmp.path() + QStringLiteral("\\pasta 0\\SUB0\\*.txt");
    for (auto _ : state) {
        int n = 0;
        win::TSearchRec rec;
        for (int rc = win::FindFirst(mask, 0, rec); rc == 0; rc = win::FindNext(rec)) ++n;
        win::FindClose(rec);
        benchmark::DoNotOptimize(n);
    }
    // Items are all the files in the folder, not only the matches: 5000 files hold 1667 TXT.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FolderListing)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_TreeCopy(benchmark::State& state)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("cd"));
    makeTree(src, static_cast<int>(state.range(0)), 20);
    int copied = 0;
    for (auto _ : state) {
        // Emptying the target is kept out of the timing, and it makes each pass a copy into an
        // empty folder rather than an overwrite.
        state.PauseTiming();
        QDir(tmp.filePath(QStringLiteral("app"))).removeRecursively();
        QDir().mkpath(tmp.filePath(QStringLiteral("app"))); // the copy fills a folder that is there
        state.ResumeTiming();
        win::CopyCallbacks cb;
        cb.progress = [](const QString&, std::int64_t, std::int64_t) { return true; };
        copied = win::copyFiles(src + QStringLiteral("\\*.*"), tmp.filePath(QStringLiteral("app")), cb)
                     .filesCopied;
    }
    // The count from the last pass; a full copy of 50 folders with 20 files each is 1000.
    state.counters["files"] = copied;
}
BENCHMARK(BM_TreeCopy)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
