// The import of outside tables on the generated national demo data: a
// 5,570-row text file of 20 variables into the municipal mesh, and a
// 300,000-row text file of 5 variables into a mesh made from the
// census-sector layer (about 316,000 records). The file read with its
// checks, the staging table, the layer copy, the unique index and the join
// are timed separately (counters, ms); the data set is built in its
// temporary folder and removed again. Anchor, same run: ogr2ogr converting
// the same text file into a .dbf. Aims: 5,570 rows under 1 s; 300,000 rows
// within 4× the anchor.
#include "catalogue/OutsideImport.h"
#include "catalogue/OutsideTableReaders.h"
#include "census_fixture.h"
#include "common/OutsideImportRules.h"

#include <bde/table.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using census::bench::DemoFolder;

// A text file of `rows` codes of `mesh` (folder, table) with `variables`
// values each, every third variable with decimals.
QString writeTextFile(const QString& folder, const QString& table, int rows, int variables,
                      const QString& path)
{
    if (QFile::exists(path)) return path;
    bde::TTable t;
    t.setDatabaseName(folder);
    t.setTableName(table);
    t.Open();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    QByteArray header = "codigo";
    for (int v = 1; v <= variables; ++v) header += ";v" + QByteArray::number(v);
    f.write(header + "\r\n");
    int i = 0;
    for (t.First(); !t.Eof() && i < rows; t.Next(), ++i) {
        QByteArray line = t.Fields[0].AsString().toLatin1();
        for (int v = 1; v <= variables; ++v) {
            line += ';';
            line += QByteArray::number((i * 37 + v * 11) % 100000);
            if (v % 3 == 0) line += ',' + QByteArray::number((i + v) % 100);
        }
        f.write(line + "\r\n");
    }
    return path;
}

// The mesh of the sector level: the national sector layer copied as
// ind_Setor10 into the folder (once).
void makeSectorMesh(const QString& app)
{
    const QString source =
        app + QStringLiteral("/Base de Informaçoes/Setores Censitarios/Setores Brasil/setores_Setor");
    for (const char* ext : {".dbf", ".shp", ".shx"}) {
        const QString target = app + QStringLiteral("/ind_Setor10") + QLatin1String(ext);
        if (!QFile::exists(target)) QFile::copy(source + QLatin1String(ext), target);
    }
}

void runImport(benchmark::State& state, const QString& app, const QString& mesh, const QString& csv)
{
    census::ImportTimes sum;
    double read = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const census::OutsideRead file = census::ReadOutsideTable(csv);
        const census::StagedImport staged = census::StageOutsideTable(file.table);
        read += double(timer.nsecsElapsed()) / 1e6;
        if (!file.refusal.isEmpty() || !staged.refusal.isEmpty()) {
            state.SkipWithError((file.refusal + staged.refusal).toUtf8().constData());
            return;
        }
        census::ImportWork work;
        work.target = {app, mesh, QStringLiteral("bench")};
        census::ImportTimes times;
        const QString failure = census::BuildImport(staged, work, &times);
        state.PauseTiming();
        census::AbandonImport(work);
        state.ResumeTiming();
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toUtf8().constData());
            return;
        }
        sum.staging += times.staging;
        sum.copy += times.copy;
        sum.index += times.index;
        sum.join += times.join;
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = read / n;
    state.counters["staging_ms"] = sum.staging / n;
    state.counters["copy_ms"] = sum.copy / n;
    state.counters["index_ms"] = sum.index / n;
    state.counters["join_ms"] = sum.join / n;
}

// ogr2ogr: the text file into a .dbf.
void runAnchor(benchmark::State& state, const QString& csv)
{
    QTemporaryDir out;
    for (auto _ : state) {
        const QString target = out.path() + QStringLiteral("/anchor.dbf");
        QFile::remove(target);
        const int code = QProcess::execute(
            QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), target, csv});
        if (code != 0) {
            state.SkipWithError("ogr2ogr failed");
            return;
        }
    }
}

QString municipalCsv()
{
    const QString app = DemoFolder();
    return writeTextFile(app, QStringLiteral("ind_Brasilmunicipio10.dbf"), 5570, 20,
                         app + QStringLiteral("/bench_import_5570.csv"));
}

QString sectorCsv()
{
    const QString app = DemoFolder(true);
    makeSectorMesh(app);
    return writeTextFile(app, QStringLiteral("ind_Setor10.dbf"), 300000, 5,
                         app + QStringLiteral("/bench_import_300000.csv"));
}

void BM_ImportMunicipal5570x20(benchmark::State& state)
{
    runImport(state, DemoFolder(), QStringLiteral("ind_Brasilmunicipio10"), municipalCsv());
}
BENCHMARK(BM_ImportMunicipal5570x20)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Anchor_Ogr2ogrCsvToDbf5570(benchmark::State& state) { runAnchor(state, municipalCsv()); }
BENCHMARK(BM_Anchor_Ogr2ogrCsvToDbf5570)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ImportSectors300000x5(benchmark::State& state)
{
    runImport(state, DemoFolder(true), QStringLiteral("ind_Setor10"), sectorCsv());
}
BENCHMARK(BM_ImportSectors300000x5)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Anchor_Ogr2ogrCsvToDbf300000(benchmark::State& state) { runAnchor(state, sectorCsv()); }
BENCHMARK(BM_Anchor_Ogr2ogrCsvToDbf300000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
